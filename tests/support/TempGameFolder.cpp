#include "support/TempGameFolder.h"

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace fs = std::filesystem;

TempGameFolder::TempGameFolder() {
    std::string pattern = (fs::temp_directory_path() / "varnok-test-XXXXXX").string();
    if (!mkdtemp(pattern.data())) throw std::runtime_error("cannot make a temporary folder");
    root = pattern;
    userData = root / "userdata";
    previousDirectory = fs::current_path();
    fs::current_path(root);
    if (const char* old = std::getenv("XDG_DATA_HOME")) {
        hadDataHome = true;
        previousDataHome = old;
    }
    setenv("XDG_DATA_HOME", userData.c_str(), 1);
}

TempGameFolder::~TempGameFolder() {
    std::error_code ignored;
    fs::current_path(previousDirectory, ignored);
    if (hadDataHome)
        setenv("XDG_DATA_HOME", previousDataHome.c_str(), 1);
    else
        unsetenv("XDG_DATA_HOME");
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
