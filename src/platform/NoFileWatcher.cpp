// Live reload where the system's file notifications are not used (Windows,
// the browser): a game maker's tool that is off there, with one line, and the
// game runs on without it.

#include "foundation/Log.h"
#include "platform/Platform.h"

std::unique_ptr<vk_FileWatcher> vk_CreateFileWatcher(const std::string& folder) {
    LogMessage("Error: live reload is off: watching %s for changes is not available on this platform", folder.c_str());
    return nullptr;
}
