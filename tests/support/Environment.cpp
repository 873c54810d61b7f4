/*
 * Gives the tests one way to set and clear environment variables on Windows and other systems, to
 * make a fresh temporary folder, and to probe whether a folder's file names depend on case; no
 * call keeps state between calls.
 */
#include "support/Environment.h"

#include <cstdlib>
#include <fstream>
#include <random>
#include <stdexcept>
#include <system_error>

void SetEnvironment(const char* name, const std::string& value) {
#ifdef _WIN32
    _putenv_s(name, value.c_str());
#else
    setenv(name, value.c_str(), 1);
#endif
}

void UnsetEnvironment(const char* name) {
#ifdef _WIN32
    _putenv_s(name, "");  // an empty value removes the variable there
#else
    unsetenv(name);
#endif
}

std::filesystem::path MakeTemporaryFolder(const std::string& prefix) {
    namespace fs = std::filesystem;
    std::random_device seed;
    std::mt19937_64 random(seed());
    const fs::path base = fs::temp_directory_path();
    for (int attempt = 0; attempt < 100; ++attempt) {
        const fs::path folder = base / (prefix + std::to_string(random() % 1000000000000ull));
        std::error_code error;
        // create_directory returns false when the name already exists, so a clash simply tries the
        // next random name; after 100 failed tries the function throws.
        if (fs::create_directory(folder, error)) return folder;
    }
    throw std::runtime_error("cannot make a temporary folder");
}

bool FileNamesAreCaseSensitive(const std::filesystem::path& folder) {
    namespace fs = std::filesystem;
    const fs::path probe = folder / "case-probe.tmp";
    { std::ofstream(probe) << "probe"; }
    std::error_code error;
    // The probe was written in lower case, so failing to find the upper-case name means the two
    // names are different files.
    const bool sensitive = !fs::exists(folder / "CASE-PROBE.TMP", error);
    fs::remove(probe, error);
    return sensitive;
}
