#include "platform/SdlWindow.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "platform/GlApi.h"
#include "platform/NativeWindows.h"

vk_PresentRect vk_PresentRect::Fit(int32_t backWidth, int32_t backHeight, int32_t outWidth, int32_t outHeight) {
    vk_PresentRect rect;
    if (backWidth <= 0 || backHeight <= 0 || outWidth <= 0 || outHeight <= 0) return rect;
    const double scale =
        std::min(static_cast<double>(outWidth) / backWidth, static_cast<double>(outHeight) / backHeight);
    rect.width = std::clamp(static_cast<int32_t>(std::lround(backWidth * scale)), 1, outWidth);
    rect.height = std::clamp(static_cast<int32_t>(std::lround(backHeight * scale)), 1, outHeight);
    rect.x = (outWidth - rect.width) / 2;
    rect.y = (outHeight - rect.height) / 2;
    return rect;
}

void vk_PresentRect::ToBackBuffer(float outX, float outY, int32_t backWidth, int32_t backHeight, float& backX,
                                  float& backY) const {
    if (width <= 0 || height <= 0 || backWidth <= 0 || backHeight <= 0) {
        backX = outX;
        backY = outY;
        return;
    }
    // Whole pixels, like the positions of a window that shows the back buffer unscaled; a position on a
    // black bar counts as the nearest edge of the picture.
    const double mappedX = std::floor((outX - x) * static_cast<double>(backWidth) / width);
    const double mappedY = std::floor((outY - y) * static_cast<double>(backHeight) / height);
    backX = static_cast<float>(std::clamp(mappedX, 0.0, static_cast<double>(backWidth - 1)));
    backY = static_cast<float>(std::clamp(mappedY, 0.0, static_cast<double>(backHeight - 1)));
}

std::shared_ptr<vk_SdlVideo> vk_SdlVideo::Open(std::string& error) {
    vk_NativePrepareVideo(vk_windowClassName);
    // The X server now and then refuses a connection made just as another client disconnects; a moment
    // later it accepts it.
    for (int attempt = 0; attempt < vk_displayAttempts; ++attempt) {
        if (attempt > 0) SDL_Delay(vk_displayRetryMilliseconds);
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) == 0) return std::shared_ptr<vk_SdlVideo>(new vk_SdlVideo());
    }
    error = SDL_GetError();
    return nullptr;
}

vk_SdlVideo::~vk_SdlVideo() {
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    // The last user of SDL lets go of what SDL itself holds (its D-Bus connection among others).
    if (SDL_WasInit(SDL_INIT_EVERYTHING) == 0) SDL_Quit();
}

std::shared_ptr<vk_SdlWindow> vk_SdlWindow::Create(std::shared_ptr<vk_SdlVideo> video, const std::string& title,
                                                   int32_t width, int32_t height, bool fullscreen,
                                                   std::string& error) {
    if (!video || width <= 0 || height <= 0) {
        error = "no video or an empty window size";
        return nullptr;
    }
    // The window's own surface is only the target of the presentation; the engine draws off screen.
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, 0);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 0);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 0);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    vk_RequestGlContext();

    uint32_t flags = SDL_WINDOW_OPENGL | (fullscreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
#ifdef __EMSCRIPTEN__
    // The page sizes the canvas to fit its window; SDL follows it and keeps
    // the canvas's pixels at that size times the screen's density, into which
    // the back buffer is presented: sharp on dense screens.
    flags |= SDL_WINDOW_ALLOW_HIGHDPI | SDL_WINDOW_RESIZABLE;
#endif
    SDL_Window* made = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height,
                                        flags);
    if (!made) {
        error = SDL_GetError();
        return nullptr;
    }
    std::shared_ptr<vk_SdlWindow> window(new vk_SdlWindow());
    window->video = std::move(video);
    window->window = made;
    window->id = SDL_GetWindowID(made);
    window->backWidth = width;
    window->backHeight = height;
    return window;
}

vk_SdlWindow::~vk_SdlWindow() {
    if (window) SDL_DestroyWindow(window);
}
