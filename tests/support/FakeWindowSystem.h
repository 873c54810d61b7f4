#pragma once
// Test double of the window system: a scripted clock and event queue, and a
// recording 3D device.

#include <cmath>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "engine/WindowSystem.h"
#include "render/RecordingDevice.h"

class FakeWindowSystem : public vk_WindowSystem {
public:
    double GetTicks() override { return tickGranularity > 0 ? std::floor(now / tickGranularity) * tickGranularity : now; }
    bool RaiseExistingWindow(const std::string& className, const std::string& title) override {
        raiseRequests.push_back(className + "/" + title);
        return otherCopyRunning;
    }
    bool CreateMainWindow(const vk_WindowParams& params) override {
        windows.push_back(params);
        return true;
    }
    void RestyleWindow(const vk_WindowParams& params) override { restyles.push_back(params); }
    std::unique_ptr<vk_GraphicsDevice> CreateDevice(const vk_WindowParams& params, std::string& error) override {
        if (failDevice) {
            error = "no device here";
            return nullptr;
        }
        auto made = std::make_unique<vk_RecordingDevice>(params.width, params.height);
        device = made.get();
        return made;
    }
    void DestroyMainWindow() override { ++windowsDestroyed; }
    bool PollEvent(vk_WindowEvent& event) override {
        if (events.empty()) return false;
        event = events.front();
        events.pop_front();
        return true;
    }
    void WaitForEvent(double milliseconds) override {
        waits.push_back(milliseconds);
        now += milliseconds;  // time passes while the engine waits
    }
    void RequestClose() override { events.push_back({vk_WindowEventType::Quit}); }
    bool IsQuitPending() override {
        for (const auto& event : events)
            if (event.type == vk_WindowEventType::Quit) return true;
        return false;
    }
    vk_Resolution GetDesktopResolution() override { return desktop; }
    vk_Resolution GetLargestResolution() override { return {2560, 1440, 0}; }
    // Nothing is opened in tests: the address is only noted.
    bool OpenUrl(const std::string& url) override {
        openedUrls.push_back(url);
        return false;
    }

    // A desktop with a wallpaper and a screen-saver setting, when asked for one.
    bool HasDesktopSettings() const override { return desktopSettings; }
    bool SetWallpaper(const std::string& picture, std::string& error) override {
        wallpapers.push_back(picture);
        error = "refused by the fake";
        return !refuseSettings;
    }
    bool SetScreensaver(const std::string& program, std::string& error) override {
        screensavers.push_back(program);
        error = "refused by the fake";
        return !refuseSettings;
    }

    double now = 0.0;              // milliseconds
    double tickGranularity = 0.0;  // the clock only moves in steps of this many ms
    std::deque<vk_WindowEvent> events;
    std::vector<double> waits;
    std::vector<std::string> errorBoxes;
    std::vector<std::string> raiseRequests;
    std::vector<vk_WindowParams> windows;
    std::vector<vk_WindowParams> restyles;
    std::vector<std::string> openedUrls;
    bool desktopSettings = false;
    bool refuseSettings = false;
    std::vector<std::string> wallpapers;
    std::vector<std::string> screensavers;
    int windowsDestroyed = 0;
    bool otherCopyRunning = false;
    vk_Resolution desktop{1920, 1080, 0};  // what the desktop answers
    bool failDevice = false;
    vk_RecordingDevice* device = nullptr;
    bool noBoxes = false;  // like a desktop without a display: no box can be shown

protected:
    bool ShowModalErrorBox(const std::string& text, const std::string& caption) override {
        if (noBoxes) return false;
        errorBoxes.push_back(caption + ": " + text);
        return true;
    }
};
