/*
 * Gives each test a fresh temporary game folder as its working directory, with XDG_DATA_HOME
 * pointing at that folder's userdata; the destructor undoes both and deletes the folder.
 */
#include "support/TempGameFolder.h"

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "support/Environment.h"

namespace fs = std::filesystem;

TempGameFolder::TempGameFolder() {
    root = MakeTemporaryFolder("varnok-test-");
    userData = root / "userdata";
    previousDirectory = fs::current_path();
    fs::current_path(root);
    // Tells an unset variable from an empty one, so either one is restored.
    if (const char* old = std::getenv("XDG_DATA_HOME")) {
        hadDataHome = true;
        previousDataHome = old;
    }
    SetEnvironment("XDG_DATA_HOME", userData.string());
}

TempGameFolder::~TempGameFolder() {
    std::error_code ignored;
    // The working directory moves out of the folder before the folder is removed; the error_code
    // forms keep filesystem errors from throwing in the destructor.
    fs::current_path(previousDirectory, ignored);
    if (hadDataHome)
        SetEnvironment("XDG_DATA_HOME", previousDataHome);
    else
        UnsetEnvironment("XDG_DATA_HOME");
    fs::remove_all(root, ignored);
}

void TempGameFolder::Write(const std::string& relativePath, const std::string& bytes) const {
    const fs::path target = root / relativePath;
    fs::create_directories(target.parent_path());
    std::ofstream(target, std::ios::binary) << bytes;
}

std::string TempGameFolder::ReadFile(const fs::path& path) {
    std::ifstream file(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << file.rdbuf();
    return bytes.str();
}
