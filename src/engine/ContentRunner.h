#pragma once
// Stands in for the game application until it exists: opens the window as the
// configuration asks, loads the start module ("start_point.module") and runs
// its start code ("start_point.func").

#include "engine/Listeners.h"

class vk_WindowSystem;

class vk_ContentRunner : public vk_Application {
public:
    vk_ContentRunner(int32_t width, int32_t height) : baseWidth(width), baseHeight(height) {}

    // The start-up guard: false when another copy runs (it is raised instead)
    // or the game's configuration is missing or does not parse (an error box
    // says so).
    bool Initialize(vk_WindowSystem& windowSystem);

    void GetWindowParams(vk_WindowParams& params) override;
    void GetWindowParams(vk_WindowParams& params, bool fullscreen) override;
    void OnInit() override;
    void Process(const vk_FrameTime&) override {}

private:
    int32_t baseWidth;
    int32_t baseHeight;
};
