// The window system's native part in a browser: the canvas is the window,
// and the page, not the engine, sizes it and takes it to full screen.

#include <SDL.h>

#include "platform/NativeWindows.h"

// The page sizes the canvas; SDL keeps its backing store at that size times
// the screen's pixel density, so the game stays sharp on dense screens.
void vk_NativePrepareVideo(const char*) { SDL_SetHint(SDL_HINT_EMSCRIPTEN_KEYBOARD_ELEMENT, "#canvas"); }

// The page cannot lose its display.
void vk_NativeVideoStarted() {}

// Every tab is a game of its own.
bool vk_NativeRaiseWindow(const std::string&, const std::string&) { return false; }

void vk_NativeStyleWindow(SDL_Window*, const vk_WindowParams&, bool) {}

bool vk_NativeWindowSize(SDL_Window* window, int& width, int& height) {
    SDL_GetWindowSize(window, &width, &height);
    return true;
}

unsigned long vk_NativeX11Window(SDL_Window*) { return 0; }
