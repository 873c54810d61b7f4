#pragma once
// The game application: the one application the entry point hands to the
// engine. It chooses the window from the player's settings and the desktop,
// lays the scene out for normal (4:3) or wide-screen presentation, registers
// the game layer's kinds and script functions, keeps the settings and profile
// stores, starts the configured first level and performs every later level
// switch, and pauses the game while the window has no focus.

#include <memory>
#include <optional>
#include <string>

#include "engine/Listeners.h"
#include "engine/LiveReload.h"
#include "foundation/Data.h"
#include "foundation/Mediator.h"

class vg_Level;
class vg_Settings;
class vg_Profiles;
class vk_Object;
class vk_WindowSystem;
class vk_ObjectFactory;

// The kinds of object the game layer adds to the factory (its widgets); the
// application registers them at start, the content checker too.
void vg_RegisterGameKinds(vk_ObjectFactory& factory);

// Where the 1024 x 768 scene lands in the window, and whether the window is wide.
struct vk_AppInfo {
    float posX = 0.0f;
    float posY = 0.0f;
    float scaleX = 1.0f;
    float scaleY = 1.0f;
    bool widescreen = false;
};

class vg_Application : public vk_Application, public vk_Listener, public vk_LevelReloader {
public:
    vg_Application();
    ~vg_Application() override;

    // The start-up guard: false when another copy runs (it is raised
    // instead), when the game's configuration is missing or does not parse (an
    // error box says so), or when it lacks what the game needs to start.
    bool StartUp(vk_WindowSystem& windowSystem);

    void OnInit() override;
    void OnShutdown() override;
    void GetWindowParams(vk_WindowParams& params) override;
    void GetWindowParams(vk_WindowParams& params, bool fullscreen) override;
    void PostDraw(vk_Render& render) override;
    void OnModeSwitched(bool fullscreen) override;
    void OnGainFocus() override;
    void OnLoseFocus() override;
    void OnBackPressed() override;
    void Process(const vk_FrameTime& frameTime) override;
    void OnMessage(const vk_MessageId& id, vk_DataTable* payload) override;
    // Live reload: the level switched to last, and switching to it again.
    std::string GetLevelModule() const override;
    void ReloadLevel() override;

    void ResetState();
    void SetPaused(bool pause);
    void SwitchLevel(const std::string& module, const std::string& func);
    void UnloadLevel();
    void ChooseWindowSize(vk_WindowParams& params);
    vk_AppInfo GetAppInfo(bool fullscreen);
    void UpdateLayout(bool fullscreen);

    // The cheat flag of the edition; levels made from now on take it.
    void SetCheater(bool flag) { cheater = flag; }
    vg_Level* GetLevel() const { return level; }
    vk_Object* GetRoot() const { return root; }
    bool IsPaused() const { return paused; }
    bool IsWidescreen() const { return widescreen; }
    int32_t GetWidth() const { return width; }
    int32_t GetHeight() const { return height; }

    // Seconds since the start, counted up to a tenth: focus changes before
    // that are the window settling, not the player.
    static float GetActivateTimer();
    static void SetActivateTimer(float seconds);

private:
    vk_Resolution DesktopResolution();
    // The current level goes away; `module` starts with `func` once it has.
    void RequestSwitch(const std::string& module, const std::string& func);

    vk_Object* root = nullptr;  // owned by the scene's origin
    vg_Level* level = nullptr;  // owned by `root`
    std::unique_ptr<vk_DataTable> pendingSwitch;
    bool paused = false;
    bool widescreen = true;
    bool forceFullscreen = false;
    bool screenshotRequested = false;
    int32_t width = 1024;
    int32_t height = 768;
    bool configured = false;  // the save folder's name was found
    bool cheater = false;
    std::optional<vk_Resolution> desktop;
    std::unique_ptr<vg_Settings> settings;
    std::unique_ptr<vg_Profiles> profiles;
};
