// The platform's entry points that differ by operating system, on Windows.

#include "platform/Platform.h"

// The system heap keeps freed blocks for reuse by itself (its low-fragmentation
// front end): there is nothing to set.
void vk_KeepFreedMemory() {}
