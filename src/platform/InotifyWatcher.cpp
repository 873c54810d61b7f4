#include "platform/InotifyWatcher.h"

#include <sys/inotify.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "foundation/Log.h"

namespace {

// A file counts once it is closed after writing (an editor that truncates and
// writes) or moved into place (one that writes a temporary file and renames
// it); folders made or moved in are watched as they come.
constexpr uint32_t watchMask = IN_CLOSE_WRITE | IN_MOVED_TO | IN_CREATE | IN_ONLYDIR;

}  // namespace

std::unique_ptr<vk_InotifyWatcher> vk_InotifyWatcher::Create(const std::string& folder) {
    const int descriptor = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (descriptor < 0) {
        LogMessage("Error: live reload is off: inotify could not be set up (%s)", std::strerror(errno));
        return nullptr;
    }
    std::unique_ptr<vk_InotifyWatcher> watcher(new vk_InotifyWatcher(descriptor));
    if (!watcher->WatchFolder(folder)) {
        LogMessage("Error: live reload is off: %s cannot be watched (%s)", folder.c_str(), std::strerror(errno));
        return nullptr;
    }
    watcher->WatchTree(folder, nullptr);
    LogMessage("Live reload watches %s for changes", folder.c_str());
    return watcher;
}

vk_InotifyWatcher::~vk_InotifyWatcher() { close(fd); }

bool vk_InotifyWatcher::WatchFolder(const std::string& folder) {
    const int watch = inotify_add_watch(fd, folder.c_str(), watchMask);
    if (watch < 0) return false;
    folders[watch] = folder;  // a folder watched again keeps its descriptor under its new path
    return true;
}

void vk_InotifyWatcher::WatchTree(const std::string& folder, std::vector<std::string>* existing) {
    bool all = WatchFolder(folder);
    std::error_code error;
    namespace fs = std::filesystem;
    for (fs::recursive_directory_iterator entry(folder, fs::directory_options::skip_permission_denied, error), end;
         !error && entry != end; entry.increment(error)) {
        if (entry->is_directory(error))
            all = WatchFolder(entry->path().generic_string()) && all;
        else if (existing && entry->is_regular_file(error))
            existing->push_back(entry->path().generic_string());
    }
    if (!all && !limitLogged) {
        // Usually the system's limit of watches per user (fs.inotify.max_user_watches).
        LogMessage("Error: live reload cannot watch every folder below %s (%s); changes there are not seen",
                   folder.c_str(), std::strerror(errno));
        limitLogged = true;
    }
}

void vk_InotifyWatcher::Poll(std::vector<std::string>& changed) {
    alignas(inotify_event) char buffer[16 * 1024];
    for (;;) {
        const ssize_t length = read(fd, buffer, sizeof buffer);
        if (length <= 0) return;  // nothing more for now (EAGAIN), or the watch is unusable
        for (ssize_t at = 0; at + static_cast<ssize_t>(sizeof(inotify_event)) <= length;) {
            inotify_event event;
            std::memcpy(&event, buffer + at, sizeof event);
            const char* entryName = buffer + at + sizeof event;
            at += static_cast<ssize_t>(sizeof event + event.len);
            if (event.mask & IN_Q_OVERFLOW) {
                if (!missedLogged) LogMessage("Error: too many files changed at once: live reload missed some");
                missedLogged = true;
                continue;
            }
            if (event.mask & IN_IGNORED) {
                folders.erase(event.wd);  // the folder is gone
                continue;
            }
            const auto folder = folders.find(event.wd);
            if (folder == folders.end() || event.len == 0 || at > length) continue;
            const std::string path = folder->second + "/" + std::string(entryName, strnlen(entryName, event.len));
            if (event.mask & IN_ISDIR)
                WatchTree(path, &changed);  // files written before its watch existed count too
            else if (event.mask & (IN_CLOSE_WRITE | IN_MOVED_TO))
                changed.push_back(path);
        }
    }
}
