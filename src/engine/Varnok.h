#pragma once
// The engine facade: runs the application, owns the renderer and the frame,
// and hands every frame's process, draw and input passes to its listeners.

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "foundation/Input.h"
#include "foundation/Types.h"
#include "engine/Listeners.h"

class vk_Cursor;
class vk_Render;

class Varnok {
public:
    Varnok();
    virtual ~Varnok();
    Varnok(const Varnok&) = delete;
    Varnok& operator=(const Varnok&) = delete;

    virtual void Init();
    virtual void Shutdown();
    virtual void Run(vk_Application* application);
    virtual void Process(const vk_FrameTime& frameTime);
    virtual void Draw();
    virtual void HandleInput(const vk_InputEvent& event);
    int32_t GetWidth() const { return width; }
    int32_t GetHeight() const { return height; }
    void SetMaxFps(float fps) { minFrameTime = 1.0f / fps; }
    virtual float GetFps() const { return 1.0f / minFrameTime; }
    // Frames per second over the last 60 frames (those recorded so far at start).
    float GetAverageFps() const;
    virtual void EnableMultitouch(bool) {}
    void SetGamma(float value) { gamma = value; }
    float GetGamma() const { return gamma; }
    virtual void Quit() {}
    virtual vk_Resolution GetDesktopResolution() { return {}; }
    virtual vk_Resolution GetLargestResolution() { return {}; }
    virtual bool CreateDevice(const vk_WindowParams& params);
    virtual bool ApplyDisplayMode(const vk_WindowParams& params);
    virtual void MainLoop() = 0;
    virtual void CreateRenderer() = 0;
    virtual void ReleaseRenderer() = 0;

    void SetApplication(vk_Application* newApplication);
    vk_Application* GetApplication() const { return application; }
    void AddInputListener(vk_InputListener* listener) { inputListeners.push_back(listener); }
    void RemoveInputListener(vk_InputListener* listener);
    bool SetFullscreen(bool flag);
    bool IsFullscreen() const { return fullscreen; }
    void NotifyGainFocus();
    void NotifyLoseFocus();
    void NotifyDeviceRestored();
    const std::string& GetPublisherName() const { return publisherName; }
    const std::string& GetGameName() const { return gameName; }
    void SetGameName(const std::string& name) { gameName = name; }
    vk_Render* GetRender() const { return render.get(); }

protected:
    // Notes every mode that was applied and tells the draw listeners.
    bool ApplyModeBase(const vk_WindowParams& params);

    vk_Application* application = nullptr;
    std::vector<vk_ApplicationListener*> applicationListeners;
    std::vector<vk_InputListener*> inputListeners;
    std::vector<vk_DrawListener*> drawListeners;
    std::vector<vk_ProcessListener*> processListeners;
    float minFrameTime = 1.0f / 60.0f;
    int32_t width = 0;
    int32_t height = 0;
    bool fullscreen = false;
    float gamma = 1.0f;
    std::string publisherName = "Hollowmere";
    std::string gameName = "Game";
    std::unique_ptr<vk_Render> render;
    std::array<float, 60> frameTimes{};
    int32_t frameTimeIndex = 0;
    // The game cursor, made by the platform facade: it knows where the pointer
    // was last seen, and the synthetic move of every frame and the wheel and
    // leave events happen there.
    std::unique_ptr<vk_Cursor> cursor;
};

// The running facade, or null outside its lifetime.
Varnok* GetVarnok();
