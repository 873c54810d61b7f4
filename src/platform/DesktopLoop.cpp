// The main loop on the desktop: the engine's own, paced by its frame limiter.

#include "platform/Platform.h"

void vk_RunMainLoop(std::function<bool()> step, std::function<void()> finish) {
    while (step()) {
    }
    finish();
}

bool vk_MainLoopIsPaced() { return false; }
