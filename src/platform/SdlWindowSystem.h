#pragma once
// The window system on SDL2: one main window of class "Varnok", its events in
// the engine's terms, message boxes, display resolutions, and (through the
// system's own calls) the single-instance lookup of a running copy.

#include <deque>
#include <memory>
#include <optional>
#include <string>

#include "engine/WindowSystem.h"
#include "platform/SdlInput.h"
#include "platform/SdlSystemPointers.h"

class vk_SdlVideo;
class vk_SdlWindow;

class vk_SdlWindowSystem : public vk_WindowSystem {
public:
    vk_SdlWindowSystem();
    ~vk_SdlWindowSystem() override;

    double GetTicks() override;
    bool RaiseExistingWindow(const std::string& className, const std::string& title) override;

    bool CreateMainWindow(const vk_WindowParams& params) override;
    void RestyleWindow(const vk_WindowParams& params) override;
    std::unique_ptr<vk_GraphicsDevice> CreateDevice(const vk_WindowParams& params, std::string& error) override;
    // The window stays on screen until a device made on it is gone too.
    void DestroyMainWindow() override;

    bool PollEvent(vk_WindowEvent& event) override;
    void WaitForEvent(double milliseconds) override;
    void RequestClose() override;
    bool IsQuitPending() override;

    vk_Resolution GetDesktopResolution() override;
    vk_Resolution GetLargestResolution() override;
    vk_SystemPointers* GetSystemPointers() override { return &pointers; }
    bool OpenUrl(const std::string& url) override;
    bool HasDesktopSettings() const override;
    bool SetWallpaper(const std::string& picture, std::string& error) override;
    bool SetScreensaver(const std::string& program, std::string& error) override;

    // For tests and diagnostics: the main window's size in screen pixels, its
    // full-screen state and its X11 window id (0 without a window or off X11).
    bool GetWindowSize(int32_t& width, int32_t& height) const;
    bool IsFullscreen() const;
    unsigned long GetX11Window() const;
    // Why the last window could not be made.
    const std::string& GetWindowError() const { return videoError; }

protected:
    bool ShowModalErrorBox(const std::string& text, const std::string& caption) override;

private:
    bool OpenVideo();
    vk_SdlInputState InputState() const;
    void Translate(const SDL_Event& event);

    std::shared_ptr<vk_SdlVideo> video;
    std::shared_ptr<vk_SdlWindow> window;
    std::optional<vk_SdlEventTranslator> translator;
    std::deque<vk_WindowEvent> pending;
    std::string videoError;
    uint64_t startCounter = 0;
    // Last: its cursors are freed while SDL's video still runs.
    vk_SdlSystemPointers pointers;
};
