// The platform's entry points that differ by operating system, on Windows.

#include "foundation/Log.h"
#include "platform/Platform.h"

// Live reload is a game maker's tool; on Windows it is not built yet, and the
// game runs on without it.
std::unique_ptr<vk_FileWatcher> vk_CreateFileWatcher(const std::string& folder) {
    LogMessage("Error: live reload is off: watching %s for changes is not available on this platform", folder.c_str());
    return nullptr;
}

// The system heap keeps freed blocks for reuse by itself (its low-fragmentation
// front end): there is nothing to set.
void vk_KeepFreedMemory() {}
