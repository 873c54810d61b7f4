#pragma once
// The four ways the game application (and a few widgets) take part in every
// frame, and the application itself.

#include "foundation/Input.h"
#include "foundation/Types.h"

class vk_Render;

class vk_ApplicationListener {
public:
    virtual ~vk_ApplicationListener() = default;
    // Once the display device and the renderer exist.
    virtual void OnInit() {}
    // Once the main loop has ended.
    virtual void OnShutdown() {}
};

class vk_ProcessListener {
public:
    virtual ~vk_ProcessListener() = default;
    // False keeps the scene from being processed this frame.
    virtual bool PreProcess(const vk_FrameTime&) { return true; }
    virtual void Process(const vk_FrameTime& frameTime) = 0;
    // A hook the engine does not call.
    virtual void Idle() {}
};

class vk_DrawListener {
public:
    virtual ~vk_DrawListener() = default;
    // False keeps the scene from being drawn this frame.
    virtual bool PreDraw(vk_Render&) { return true; }
    // Drawn over the scene.
    virtual void PostDraw(vk_Render&) {}
    // After the display device was reset or the display mode changed.
    virtual void OnDeviceRestored() {}
    // Asked before a switch between full screen and windowed mode.
    virtual bool CanSwitchMode(bool) { return true; }
    // After a switch attempt, with the current full-screen flag.
    virtual void OnModeSwitched(bool) {}
    // Whenever a display mode has been applied.
    virtual void OnModeApplied(const vk_WindowParams&) {}
};

class vk_InputListener {
public:
    virtual ~vk_InputListener() = default;
    // False keeps the event from the scene.
    virtual bool PreInput(const vk_InputEvent&) { return true; }
    virtual void PostInput(const vk_InputEvent&) {}
    virtual void OnGainFocus() {}
    virtual void OnLoseFocus() {}
    // A platform back button; never called on the desktop.
    virtual void OnBackPressed() {}
};

class vk_Application : public vk_ApplicationListener,
                       public vk_DrawListener,
                       public vk_InputListener,
                       public vk_ProcessListener {
public:
    // Full screen, 1024 x 768, no title.
    virtual void GetWindowParams(vk_WindowParams& params) {
        params = {};
        params.fullscreen = true;
        params.width = 1024;
        params.height = 768;
    }
    // 1024 x 768 with the given flag, no title.
    virtual void GetWindowParams(vk_WindowParams& params, bool fullscreen) {
        params = {};
        params.fullscreen = fullscreen;
        params.width = 1024;
        params.height = 768;
    }
};
