#pragma once
// The file watcher on Linux: one inotify instance watching a folder and every
// folder below it, folders made later included.

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/FileWatcher.h"

class vk_InotifyWatcher final : public vk_FileWatcher {
public:
    // Null, with one log line, when inotify cannot watch `folder`.
    static std::unique_ptr<vk_InotifyWatcher> Create(const std::string& folder);
    ~vk_InotifyWatcher() override;
    vk_InotifyWatcher(const vk_InotifyWatcher&) = delete;
    vk_InotifyWatcher& operator=(const vk_InotifyWatcher&) = delete;

    void Poll(std::vector<std::string>& changed) override;

private:
    explicit vk_InotifyWatcher(int descriptor) : fd(descriptor) {}
    // Watches `folder` and the folders below it. With `existing`, the files
    // already in them count as changed: a folder that arrives whole (moved in,
    // or filled before its watch was made) brings them.
    void WatchTree(const std::string& folder, std::vector<std::string>* existing);
    bool WatchFolder(const std::string& folder);

    int fd;
    std::map<int, std::string> folders;  // watch descriptor -> folder path
    bool missedLogged = false;           // events were lost
    bool limitLogged = false;            // a folder could not be watched
};
