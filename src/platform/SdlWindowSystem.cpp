#include "platform/SdlWindowSystem.h"

#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#endif

#include <algorithm>

#include "platform/GlDevice.h"
#include "platform/NativeWindows.h"
#include "platform/SdlWindow.h"

vk_SdlWindowSystem::vk_SdlWindowSystem() : startCounter(SDL_GetPerformanceCounter()) {}

vk_SdlWindowSystem::~vk_SdlWindowSystem() = default;

double vk_SdlWindowSystem::GetTicks() {
    return static_cast<double>(SDL_GetPerformanceCounter() - startCounter) * 1000.0 /
           static_cast<double>(SDL_GetPerformanceFrequency());
}

bool vk_SdlWindowSystem::ShowModalErrorBox(const std::string& text, const std::string& caption) {
#ifdef __EMSCRIPTEN__
    // A page has no modal boxes that wait: the page shows the text over the
    // canvas, and the game goes on as it would after the box.
    EM_ASM(
        {
            if (Module.varnokShowError) Module.varnokShowError(UTF8ToString($0), UTF8ToString($1));
        },
        caption.c_str(), text.c_str());
    return true;
#else
    SDL_Window* parent = window ? window->Get() : nullptr;
    return SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, caption.c_str(), text.c_str(), parent) == 0;
#endif
}

bool vk_SdlWindowSystem::RaiseExistingWindow(const std::string& className, const std::string& title) {
    return vk_NativeRaiseWindow(className, title);
}

// SDL hands the address to the desktop's opener (xdg-open, the shell's open
// verb) as its one argument: no command line is ever read.
bool vk_SdlWindowSystem::OpenUrl(const std::string& url) { return SDL_OpenURL(url.c_str()) == 0; }

bool vk_SdlWindowSystem::HasDesktopSettings() const { return vk_NativeHasDesktopSettings(); }

bool vk_SdlWindowSystem::SetWallpaper(const std::string& picture, std::string& error) {
    return vk_NativeSetWallpaper(picture, error);
}

bool vk_SdlWindowSystem::SetScreensaver(const std::string& program, std::string& error) {
    return vk_NativeSetScreensaver(program, error);
}

bool vk_SdlWindowSystem::OpenVideo() {
    if (!video) {
        video = vk_SdlVideo::Open(videoError);
        if (video) vk_NativeVideoStarted();
    }
    return video != nullptr;
}

bool vk_SdlWindowSystem::CreateMainWindow(const vk_WindowParams& params) {
    if (window) return true;
    if (!OpenVideo()) return false;
    window = vk_SdlWindow::Create(video, params.title, params.width, params.height, params.fullscreen, videoError);
    if (!window) return false;
    translator.emplace(window->GetId());
    SDL_StartTextInput();
    vk_NativeStyleWindow(window->Get(), params, true);
    return true;
}

void vk_SdlWindowSystem::RestyleWindow(const vk_WindowParams& params) {
    if (!window) return;
    SDL_Window* sdlWindow = window->Get();
    // Full screen covers the desktop at its own mode and the device scales the picture into it: real
    // mode changes are unreliable on today's desktops and impossible on virtual displays.
    if (params.fullscreen) {
        SDL_SetWindowFullscreen(sdlWindow, SDL_WINDOW_FULLSCREEN_DESKTOP);
    } else {
        SDL_SetWindowFullscreen(sdlWindow, 0);
        SDL_SetWindowSize(sdlWindow, params.width, params.height);
        SDL_SetWindowPosition(sdlWindow, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED);
    }
    vk_NativeStyleWindow(sdlWindow, params, false);
}

std::unique_ptr<vk_GraphicsDevice> vk_SdlWindowSystem::CreateDevice(const vk_WindowParams& params,
                                                                    std::string& error) {
    if (!window) {
        error = "there is no main window";
        if (!videoError.empty()) error += ": " + videoError;
        return nullptr;
    }
    return vk_GlDevice::Create(window, params, error);
}

void vk_SdlWindowSystem::DestroyMainWindow() {
    if (!window) return;
    SDL_StopTextInput();
    translator.reset();
    window.reset();
    pending.clear();
}

vk_SdlInputState vk_SdlWindowSystem::InputState() const {
    vk_SdlInputState state;
    state.buttons = SDL_GetMouseState(nullptr, nullptr);
    state.modifiers = static_cast<uint16_t>(SDL_GetModState());
    if (window) {
        state.minimised = (SDL_GetWindowFlags(window->Get()) & SDL_WINDOW_MINIMIZED) != 0;
        SDL_GetWindowSize(window->Get(), &state.windowWidth, &state.windowHeight);
        state.backWidth = window->backWidth;
        state.backHeight = window->backHeight;
    }
    return state;
}

void vk_SdlWindowSystem::Translate(const SDL_Event& event) {
    if (translator) translator->Translate(event, InputState(), pending);
}

bool vk_SdlWindowSystem::PollEvent(vk_WindowEvent& event) {
    while (pending.empty()) {
        SDL_Event sdlEvent;
        if (!video || !SDL_PollEvent(&sdlEvent)) return false;
        Translate(sdlEvent);
    }
    event = pending.front();
    pending.pop_front();
    return true;
}

void vk_SdlWindowSystem::WaitForEvent(double milliseconds) {
    if (!pending.empty() || !video || milliseconds < 1.0) return;
    SDL_Event sdlEvent;
    // What arrives is translated now and handed out by the next PollEvent.
    if (SDL_WaitEventTimeout(&sdlEvent, static_cast<int>(milliseconds))) Translate(sdlEvent);
}

bool vk_SdlWindowSystem::IsQuitPending() {
    if (!video) return false;
    // Pumping turns a pending close request or termination signal into SDL's quit event.
    SDL_PumpEvents();
    SDL_Event quit;
    return SDL_PeepEvents(&quit, 1, SDL_PEEKEVENT, SDL_QUIT, SDL_QUIT) > 0;
}

void vk_SdlWindowSystem::RequestClose() {
    if (!video) return;
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    SDL_PushEvent(&quit);
}

#ifdef __EMSCRIPTEN__
// In a browser the page is the desktop, and the screen it stands on is none of
// the game's business: the page scales the canvas to the tab (or to the
// screen in full screen). A roomy 5:4 desktop makes a game choose its
// windowed 4:3 layout at 1024 x 768 every time, as the page expects.
vk_Resolution vk_SdlWindowSystem::GetDesktopResolution() { return {1280.0f, 1024.0f}; }

vk_Resolution vk_SdlWindowSystem::GetLargestResolution() { return GetDesktopResolution(); }
#else
vk_Resolution vk_SdlWindowSystem::GetDesktopResolution() {
    vk_Resolution resolution;
    SDL_DisplayMode mode{};
    if (OpenVideo() && SDL_GetDesktopDisplayMode(0, &mode) == 0) {
        resolution.width = static_cast<float>(mode.w);
        resolution.height = static_cast<float>(mode.h);
    }
    return resolution;
}

vk_Resolution vk_SdlWindowSystem::GetLargestResolution() {
    vk_Resolution resolution;
    if (!OpenVideo()) return resolution;
    const int count = SDL_GetNumDisplayModes(0);
    for (int i = 0; i < count; ++i) {
        SDL_DisplayMode mode{};
        if (SDL_GetDisplayMode(0, i, &mode) != 0) continue;
        // The first of several modes of the greatest width wins.
        if (static_cast<float>(mode.w) > resolution.width) {
            resolution.width = static_cast<float>(mode.w);
            resolution.height = static_cast<float>(mode.h);
        }
    }
    return resolution;
}
#endif

bool vk_SdlWindowSystem::GetWindowSize(int32_t& width, int32_t& height) const {
    return window && vk_NativeWindowSize(window->Get(), width, height);
}

bool vk_SdlWindowSystem::IsFullscreen() const {
    return window && (SDL_GetWindowFlags(window->Get()) & SDL_WINDOW_FULLSCREEN) != 0;
}

unsigned long vk_SdlWindowSystem::GetX11Window() const { return window ? vk_NativeX11Window(window->Get()) : 0; }
