// Files and folders on a POSIX system with the freedesktop conventions:
// narrow names are UTF-8 already, saves go under $XDG_DATA_HOME and the
// documents folder is the one the desktop's user directories name. In a
// browser the same calls work on the page's in-memory file system, whose
// save folder the page keeps in IndexedDB.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#endif

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <system_error>

#include "foundation/FileSystem.h"

namespace {

std::string Environment(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

}  // namespace

std::FILE* vk_OpenFile(const std::string& path, const char* mode) { return std::fopen(path.c_str(), mode); }

bool vk_SeekFile(std::FILE* file, int64_t offset, int whence) {
    return fseeko(file, static_cast<off_t>(offset), whence) == 0;
}

int64_t vk_TellFile(std::FILE* file) { return static_cast<int64_t>(ftello(file)); }

bool vk_SyncFile(std::FILE* file) { return std::fflush(file) == 0 && ::fsync(fileno(file)) == 0; }

bool vk_ReplaceFile(const std::string& from, const std::string& to) {
    if (std::rename(from.c_str(), to.c_str()) != 0) return false;
#ifdef __EMSCRIPTEN__
    // The whole file is written: now it is copied into the page's IndexedDB,
    // where it outlives the page (asynchronously; writes close together are
    // copied together).
    EM_ASM(
        {
            if (Module.varnokSyncSaves) Module.varnokSyncSaves(UTF8ToString($0));
        },
        to.c_str());
#else
    // The new name lives in the folder's own entry: sync that too.
    const std::string folder = std::filesystem::path(to).parent_path().string();
    if (const int directory = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY); directory >= 0) {
        ::fsync(directory);
        ::close(directory);
    }
#endif
    return true;
}

bool vk_RemoveFile(const std::string& path) { return std::remove(path.c_str()) == 0; }

bool vk_IsRegularFile(const std::string& path) {
    struct stat status {};
    return ::stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode);
}

std::string vk_ExecutablePath() {
#ifdef __EMSCRIPTEN__
    return "/varnok";  // the page puts the game folder at the root of its file system
#else
    std::error_code error;
    const std::filesystem::path executable = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? std::string() : executable.string();
#endif
}

std::string vk_UserDataFolder() {
    if (const std::string data = Environment("XDG_DATA_HOME"); !data.empty() && data[0] == '/') return data;
    if (const std::string home = Environment("HOME"); !home.empty()) return home + "/.local/share";
    return {};
}

// The folder XDG_DOCUMENTS_DIR names in user-dirs.dirs, else ~/Documents.
std::string vk_DocumentsFolder() {
#ifdef __EMSCRIPTEN__
    return {};  // a page cannot put files where the player would find them
#else
    const std::string home = Environment("HOME");
    std::string config = Environment("XDG_CONFIG_HOME");
    if (config.empty() || config[0] != '/') config = home + "/.config";
    std::ifstream dirs(config + "/user-dirs.dirs");
    const std::string key = "XDG_DOCUMENTS_DIR=";
    for (std::string line; std::getline(dirs, line);) {
        if (line.compare(0, key.size(), key) != 0) continue;
        std::string value;
        for (size_t i = key.size(); i < line.size(); ++i) {
            if (line[i] == '"') continue;
            if (line[i] == '\\' && i + 1 < line.size()) ++i;
            value += line[i];
        }
        // Only "$HOME/..." and absolute paths are valid entries.
        if (value.compare(0, 6, "$HOME/") == 0 && !home.empty()) return home + "/" + value.substr(6);
        if (!value.empty() && value[0] == '/') return value;
    }
    return home.empty() ? std::string() : home + "/Documents";
#endif
}
