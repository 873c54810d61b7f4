// The window system's native part on Linux: X11 through Xlib, beside SDL's
// own X11 video driver.

#include <algorithm>
#include <cstdlib>

#include "platform/NativeWindows.h"
#include "platform/X11Windows.h"

// Last: it brings the X11 headers and their macros.
#include <SDL.h>
#include <SDL_syswm.h>

namespace {

bool X11Info(SDL_Window* window, SDL_SysWMinfo& info) {
    SDL_VERSION(&info.version);
    return window && SDL_GetWindowWMInfo(window, &info) && info.subsystem == SDL_SYSWM_X11;
}

}  // namespace

void vk_NativePrepareVideo(const char* className) {
    // SDL names the X11 class (WM_CLASS) of its windows after this variable, read when video starts.
    setenv("SDL_VIDEO_X11_WMCLASS", className, 1);
    // X11 (XWayland on Wayland desktops), where the class and the single-instance lookup live; without a
    // display there is no window rather than an invisible off-screen one. SDL_VIDEODRIVER still overrides.
    SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, "x11", SDL_HINT_DEFAULT);
}

void vk_NativeVideoStarted() { vk_X11EndOnLostDisplay(); }

bool vk_NativeRaiseWindow(const std::string& className, const std::string& title) {
    return vk_RaiseX11Window(className, title);
}

// SDL asks the window manager for full screen. Where none answers (a bare or virtual X server) the
// request is lost and the window would keep its old place: put it where it belongs ourselves.
void vk_NativeStyleWindow(SDL_Window* window, const vk_WindowParams& params, bool created) {
    // A new window in windowed mode is where SDL put it.
    if (created && !params.fullscreen) return;
    SDL_SysWMinfo info;
    if (!X11Info(window, info)) return;
    if (vk_X11WindowManagerDoesFullscreen(info.info.x11.display)) return;
    SDL_Rect bounds{};
    if (SDL_GetDisplayBounds(std::max(0, SDL_GetWindowDisplayIndex(window)), &bounds) != 0) return;
    if (params.fullscreen)
        vk_X11PlaceWindow(info.info.x11.display, info.info.x11.window, bounds.x, bounds.y, bounds.w, bounds.h);
    else
        vk_X11PlaceWindow(info.info.x11.display, info.info.x11.window, bounds.x + (bounds.w - params.width) / 2,
                          bounds.y + (bounds.h - params.height) / 2, params.width, params.height);
}

bool vk_NativeWindowSize(SDL_Window* window, int& width, int& height) {
    SDL_SysWMinfo info;
    if (X11Info(window, info)) return vk_X11WindowSize(info.info.x11.display, info.info.x11.window, width, height);
    SDL_GetWindowSize(window, &width, &height);
    return true;
}

unsigned long vk_NativeX11Window(SDL_Window* window) {
    SDL_SysWMinfo info;
    return X11Info(window, info) ? static_cast<unsigned long>(info.info.x11.window) : 0;
}
