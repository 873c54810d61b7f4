#pragma once
// The SDL video subsystem and the main window as shared resources. The window
// system and the 3D device made on the window both hold the window, so neither
// can pull it away from under the other; the window holds the video subsystem.

#include <SDL.h>

#include <cstdint>
#include <memory>
#include <string>

// The X11 class of every window this process opens; the single-instance test
// looks windows up by it.
inline constexpr const char* vk_windowClassName = "Varnok";

// Connecting to the display is tried this often, this far apart.
inline constexpr int vk_displayAttempts = 4;
inline constexpr int vk_displayRetryMilliseconds = 25;

// Where a back buffer of one size is shown in an output of another: scaled to
// fit with its aspect kept, centred, black bars on the two free sides.
struct vk_PresentRect {
    int32_t x = 0;
    int32_t y = 0;  // from the top of the output
    int32_t width = 0;
    int32_t height = 0;

    static vk_PresentRect Fit(int32_t backWidth, int32_t backHeight, int32_t outWidth, int32_t outHeight);
    // An output position (pixels from the top-left corner) as a back-buffer
    // position, kept inside the back buffer.
    void ToBackBuffer(float outX, float outY, int32_t backWidth, int32_t backHeight, float& backX,
                      float& backY) const;
};

// SDL's video subsystem, initialised while an instance exists.
class vk_SdlVideo {
public:
    // Null with `error` set when there is no display to open.
    static std::shared_ptr<vk_SdlVideo> Open(std::string& error);
    ~vk_SdlVideo();
    vk_SdlVideo(const vk_SdlVideo&) = delete;
    vk_SdlVideo& operator=(const vk_SdlVideo&) = delete;

private:
    vk_SdlVideo() = default;
};

// One SDL window with an OpenGL-capable surface.
class vk_SdlWindow {
public:
    // Null with `error` set on failure.
    static std::shared_ptr<vk_SdlWindow> Create(std::shared_ptr<vk_SdlVideo> video, const std::string& title,
                                                int32_t width, int32_t height, bool fullscreen, std::string& error);
    ~vk_SdlWindow();
    vk_SdlWindow(const vk_SdlWindow&) = delete;
    vk_SdlWindow& operator=(const vk_SdlWindow&) = delete;

    SDL_Window* Get() const { return window; }
    uint32_t GetId() const { return id; }

    // The size of the picture the window shows (the device's back buffer);
    // mouse positions are reported in it.
    int32_t backWidth = 0;
    int32_t backHeight = 0;

private:
    vk_SdlWindow() = default;

    std::shared_ptr<vk_SdlVideo> video;
    SDL_Window* window = nullptr;
    uint32_t id = 0;
};
