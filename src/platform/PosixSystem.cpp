// The platform's entry points that differ by operating system, on Linux.

#include <malloc.h>

#include "platform/InotifyWatcher.h"
#include "platform/Platform.h"

std::unique_ptr<vk_FileWatcher> vk_CreateFileWatcher(const std::string& folder) {
    return vk_InotifyWatcher::Create(folder);
}

// Script calls convert their arguments into fresh values and free them when
// they return: a few megabytes a frame when a script moves thousands of
// objects. With the allocator's defaults that memory went back to the system
// at the end of every call and was faulted in again on the next, which cost
// more than the conversion itself. The heap now keeps 16 MiB spare and gives
// memory back only when more than 64 MiB is free at its top.
void vk_KeepFreedMemory() {
    mallopt(M_TOP_PAD, 16 << 20);
    mallopt(M_TRIM_THRESHOLD, 64 << 20);
}
