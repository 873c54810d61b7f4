// The platform's entry points in a browser: the page calls the main loop once
// per animation frame, and the heap is the module's own.

#include <emscripten.h>

#include "platform/Platform.h"

namespace {

struct MainLoop {
    std::function<bool()> step;
    std::function<void()> finish;
};

// The game ends: the loop stops, the engine shuts down as it does when a
// desktop window closes (the level's progress and the settings are saved),
// and the page is told, unless it is going away itself.
void EndGame(MainLoop* loop, bool tellPage) {
    emscripten_cancel_main_loop();
    loop->finish();
    delete loop;
    EM_ASM(
        {
            Module.varnokLoop = 0;
            if ($0 && Module.varnokEnded) Module.varnokEnded();
        },
        tellPage);
}

void RunStep(void* data) {
    auto* loop = static_cast<MainLoop*>(data);
    if (!loop->step()) EndGame(loop, true);
}

}  // namespace

// The page is being left (closed, reloaded, navigated away): the player
// closed the game. Called by the page with the loop it was given.
extern "C" EMSCRIPTEN_KEEPALIVE void varnok_page_closing(void* loop) {
    if (loop) EndGame(static_cast<MainLoop*>(loop), false);
}

// The heap grows as the module's memory grows; there is nothing to set.
void vk_KeepFreedMemory() {}

void vk_RunMainLoop(std::function<bool()> step, std::function<void()> finish) {
    // Owned by the browser's loop from here until the game ends, which frees it.
    auto* running = new MainLoop{std::move(step), std::move(finish)};
    // Frames per second 0: the browser's own pace (its animation frames);
    // not simulating an endless loop, so that main returns and the page runs on.
    emscripten_set_main_loop_arg(&RunStep, running, 0, 0);
    EM_ASM({ Module.varnokLoop = $0; }, running);
}

bool vk_MainLoopIsPaced() { return true; }
