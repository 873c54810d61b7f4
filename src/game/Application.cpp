/*
 * Runs the game application. The constructor subscribes to the application messages and calls
 * ResetState, which names the save folder from the configuration and loads the settings; StartUp
 * then refuses to run without them. GetWindowParams passes to ChooseWindowSize, which fits the
 * wide or normal canvas to a desktop size that is read only once. GetAppInfo and UpdateLayout turn
 * that size into the root object's scale, offset and crop rectangle. OnInit registers the game
 * kinds and the script API, creates the root under the scene origin and queues the configured
 * first level, and Process performs any queued switch once the current level has closed. Focus
 * changes pause and resume sound and root input, but only after activateTimer passes a tenth of a
 * second, and OnMessage serves level switches and layout queries.
 */
#include "game/Application.h"

#include <algorithm>
#include <cstdio>

#include "assets/FileManager.h"
#include "assets/StringStore.h"
#include "engine/Engine.h"
#include "engine/Varnok.h"
#include "engine/Varnok_Impl.h"
#include "engine/WindowSystem.h"
#include "foundation/Config.h"
#include "foundation/Exception.h"
#include "foundation/Log.h"
#include "foundation/Messages.h"
#include "foundation/ScriptHostInterface.h"
#include "game/Edition.h"
#include "game/GameScriptApi.h"
#include "game/GatedParticles.h"
#include "game/Level.h"
#include "game/Profiles.h"
#include "game/ScrollContainer.h"
#include "game/Settings.h"
#include "game/TextAdapt.h"
#include "game/TextEdit.h"
#include "game/TransparentObject.h"
#include "game/ZoomView.h"
#include "media/SoundHub.h"
#include "render/Render.h"
#include "scene/ObjectFactory.h"
#include "scene/Scene.h"

namespace {

constexpr float kSettleSeconds = 0.1f;
// Logical canvas widths. The wide canvas is 1366 units and the normal one 1024, and both are 768
// high. Half the difference, (1366 - 1024) / 2 = 171, is the crop offset used in UpdateLayout.
constexpr float kWideWidth = 1366.0f;
constexpr float kNormalWidth = 1024.0f;
constexpr float kHeight = 768.0f;

// This is file-level state shared by every vg_Application and reached through the static
// accessors. Process stops adding to it once it passes kSettleSeconds, so it can overshoot by at
// most one frame's delta.
float activateTimer = 0.0f;

// The constructor subscribes to each of these ids. OnMessage tells them apart by comparing
// addresses, so it must test against these same objects.
const vk_MessageId* const applicationMessages[] = {
    &msg::Command_Application_SwitchLevel,       &msg::Request_Application_GetMatrix,
    &msg::Request_Application_IsForceFullscreen, &msg::Command_Application_ChangeWidescreen,
    &msg::Request_Application_GetWidht,          &msg::Event_Level_CheaterSaveScreenshot,
    &msg::Event_ObbDownloadProgress_Internal,    &msg::Event_ObbDownloadCompleted_Internal,
    &msg::Event_ObbDownloadStateChanged_Internal};

// Without a string store the key itself comes back, so the window title becomes "window_title".
std::string Localised(const std::string& key) {
    const vk_StringStore* strings = GetStringStore();
    return strings ? strings->GetText(key) : key;
}

// Without a mediator the message is dropped silently.
void Send(const vk_MessageId& id, vk_DataTable* payload) {
    if (vk_Mediator* mediator = GetMediator()) mediator->Send(id, payload);
}

// The facade's live reload, when the game runs with it.
vk_LiveReload* LiveReload() {
    const Varnok_Impl* facade = GetEngineFacade();
    return facade ? facade->GetLiveReload() : nullptr;
}

}  // namespace

// The desktop's size, asked once: later answers would describe the game's own
// full-screen mode.
vk_Resolution vg_Application::DesktopResolution() {
    // Having no facade, or getting a zero or negative size, gives 1024 x 768 instead. This keeps
    // the width / height ratios in ChooseWindowSize and GetAppInfo from dividing by zero.
    if (!desktop) {
        Varnok* facade = GetVarnok();
        vk_Resolution answer = facade ? facade->GetDesktopResolution() : vk_Resolution{};
        if (answer.width <= 0.0f || answer.height <= 0.0f) answer = {kNormalWidth, kHeight, 0.0f};
        desktop = answer;
    }
    return *desktop;
}

float vg_Application::GetActivateTimer() { return activateTimer; }
void vg_Application::SetActivateTimer(float seconds) { activateTimer = seconds; }

// ResetState runs inside the constructor, so the configuration and settings are read before
// StartUp checks `configured`.
vg_Application::vg_Application() : cheater(GetEdition().cheater) {
    if (vk_Mediator* mediator = GetMediator())
        for (const vk_MessageId* id : applicationMessages) mediator->Subscribe(*id, this);
    ResetState();
}

vg_Application::~vg_Application() {
    if (vk_Mediator* mediator = GetMediator()) mediator->UnsubscribeAll(this);
    // Live reload outlives the application: it must not ask one that is gone for its level.
    if (vk_LiveReload* reload = LiveReload(); reload && reload->GetLevelReloader() == this)
        reload->SetLevelReloader(nullptr);
}

// root and level are only cleared here, not freed, because the scene owns them. If
// "save_settings.folder" is missing, no settings store is made and widescreen stays true. With a
// folder "X" in a collector's survey edition, the game name becomes "X CE Survey".
void vg_Application::ResetState() {
    root = nullptr;
    level = nullptr;
    pendingSwitch.reset();
    paused = forceFullscreen = screenshotRequested = false;
    widescreen = true;
    configured = false;
    const vk_Config* config = GetConfig();
    if (!config) return;
    try {
        std::string folder = config->GetRequiredString("save_settings.folder");
        if (GetEdition().collectors) folder += " CE";
        if (GetEdition().survey) folder += " Survey";
        if (Varnok* facade = GetVarnok()) facade->SetGameName(folder);
        configured = true;
    } catch (const vk_Exception&) {
        return;  // the configuration's own line names the missing option; StartUp refuses to run
    }
    // The store is created only after SetGameName has been given the folder name.
    settings = std::make_unique<vg_Settings>();
    settings->Load();
    widescreen = settings->GetWidescreen();
}

bool vg_Application::StartUp(vk_WindowSystem& windowSystem) {
    // When a copy is already running, that copy's window is raised and this one returns false
    // before any configuration check.
    if (windowSystem.RaiseExistingWindow("Varnok", Localised("window_title"))) return false;
    const vk_FileManager* files = GetFileManager();
    // A configuration that exists but does not parse is as unusable as a missing one.
    const vk_Config* config = GetConfig();
    // Four failures lead to the same box: no file manager, a missing config file, a config that is
    // present but invalid, or ResetState not finding the save folder.
    if (!files || files->Exists("assets/config.json") != vk_FileStatus::Ok || (config && !config->IsValid()) ||
        !configured) {
        windowSystem.ShowErrorBox("Game assets is corrupted.\nPlease reinstall the game to fix the problem.",
                                  "Loading Error");
        return false;
    }
    return true;
}

// ---- the window and the layout ----------------------------------------------------------

void vg_Application::GetWindowParams(vk_WindowParams& params) {
    // With no settings store the window defaults to full screen.
    const bool fullscreenSetting = settings ? settings->GetFullscreen() : true;
    GetWindowParams(params, fullscreenSetting);
    if (settings) {
        // This writes back the mode that was actually chosen, because ChooseWindowSize may have
        // dropped wide screen or forced full screen. It passes true as the second argument, unlike
        // the script setters.
        settings->SetWidescreen(widescreen, true);
        settings->SetFullscreen(params.fullscreen, true);
    }
    // This records that a window was asked for but the desktop was too small for one.
    // Request_Application_IsForceFullscreen reports it.
    if (!fullscreenSetting && params.fullscreen) forceFullscreen = true;
}

void vg_Application::GetWindowParams(vk_WindowParams& params, bool fullscreen) {
    params = {};
    params.fullscreen = fullscreen;
    params.height = static_cast<int32_t>(kHeight);
    params.title = Localised("window_title");
    if (GetEdition().collectors) params.title += " Collector's Edition";
    ChooseWindowSize(params);
}

void vg_Application::ChooseWindowSize(vk_WindowParams& params) {
    const vk_Resolution desktop = DesktopResolution();
    bool ws = widescreen;
    // Wide screen is dropped on desktops of 4:3 or narrower, or under 1366 wide. For example, 1280
    // x 1024 (1.25) and 1280 x 720 (too narrow) both give the normal canvas, while 1920 x 1080
    // stays wide. Nothing here turns it back on, so once false it stays false until
    // Command_Application_ChangeWidescreen sets it.
    if (ws && (desktop.width / desktop.height <= 4.0f / 3.0f || desktop.width < kWideWidth)) ws = false;
    bool small = false;
    // A desktop under 768 high forces full screen, and one from 768 to 800 high gets the 600-high
    // small window. For example, a windowed 1366 x 768 desktop that stays wide gets a 1068 x 600
    // window.
    if (!params.fullscreen) {
        if (desktop.height < kHeight)
            params.fullscreen = true;
        else if (desktop.height <= 800.0f)
            small = true;
    }
    if (params.fullscreen) {
        params.width = static_cast<int32_t>(desktop.width);
        params.height = static_cast<int32_t>(desktop.height);
    } else if (small) {
        params.width = ws ? 1068 : 800;
        params.height = 600;
    } else {
        params.width = ws ? 1366 : 1024;
        params.height = 768;
    }
    // These members change as a side effect, so every GetWindowParams or GetAppInfo call updates
    // the stored size and wide flag.
    width = params.width;
    height = params.height;
    widescreen = ws;
}

vk_AppInfo vg_Application::GetAppInfo(bool fullscreen) {
    vk_WindowParams params;
    GetWindowParams(params, fullscreen);
    vk_AppInfo info;
    info.widescreen = widescreen;
    const float logicalWidth = widescreen ? kWideWidth : kNormalWidth;
    const vk_Resolution desktop = DesktopResolution();
    const float aspect = desktop.width / desktop.height;
    info.scaleY = static_cast<float>(params.height) / kHeight;
    // Example: full screen on 1920 x 1080, wide. scaleY = 1080 / 768 = 1.40625. The aspect 1.7778
    // is just under 1366 / 768 = 1.7786, so scaleX = 1920 / 1366 = 1.4056. On 2560 x 1080 the
    // aspect is 2.37 and scaleX = 2560 / (768 * 2.37) = 1.406, which is the vertical scale.
    if (!widescreen) {
        // The 4 : 3 canvas keeps its shape on any screen: the smaller factor
        // scales both axes and bars fill the rest, so circles stay round and
        // text is not squashed on a 16 : 9 or 5 : 4 display.
        const float scale = std::min(static_cast<float>(params.width) / logicalWidth, info.scaleY);
        info.scaleX = scale;
        info.scaleY = scale;
    } else if (aspect >= kWideWidth / kHeight) {
        // Displays wider than 1366 : 768 keep the vertical scale and show side bars.
        info.scaleX = static_cast<float>(params.width) / (kHeight * aspect);
    } else {
        info.scaleX = static_cast<float>(params.width) / logicalWidth;
    }
    // The offset centres the 1024-wide core even in wide mode, and the extra 171 units show on
    // either side. Normal canvas on 1920 x 1080: scale = min(1.875, 1.40625) = 1.40625, so posX =
    // (1920 - 1440) / 2 = 240 and posY = 0.
    info.posX = (static_cast<float>(params.width) - kNormalWidth * info.scaleX) * 0.5f;
    info.posY = (static_cast<float>(params.height) - kHeight * info.scaleY) * 0.5f;
    LogMessage("GetApplicationInfo: Display mode: % dx % d, fullscreen = % d, widescreen = %d", params.width,
               params.height, params.fullscreen ? 1 : 0, widescreen ? 1 : 0);
    LogMessage("GetApplicationInfo: AppInfo: posx = % f posy = % f, scalex = % f, scaley = %f",
               static_cast<double>(info.posX), static_cast<double>(info.posY), static_cast<double>(info.scaleX),
               static_cast<double>(info.scaleY));
    return info;
}

void vg_Application::UpdateLayout(bool fullscreen) {
    // GetAppInfo runs before the root check, so its side effects on width, height and widescreen
    // happen even without a root.
    const vk_AppInfo info = GetAppInfo(fullscreen);
    if (!root) return;
    root->SetScale(info.scaleX, info.scaleY);
    root->SetPosition(info.posX, info.posY, root->GetPosZ());
    // The scene is made for 1024 x 768; a wide screen shows 171 more units on each side.
    vk_DataTable crop;
    crop.SetValue("croprect_init", true);
    crop.SetValue("croprect_x", info.widescreen ? -171.0f : 0.0f);
    crop.SetValue("croprect_y", 0.0f);
    crop.SetValue("croprect_w", info.widescreen ? kWideWidth : kNormalWidth);
    crop.SetValue("croprect_h", kHeight);
    root->SetProperties(crop);
    // The crop is read back only for the log line below.
    vk_DataTable readBack;
    root->GetProperties(readBack, false);
    float x = 0.0f, y = 0.0f, w = 0.0f, h = 0.0f;
    readBack.GetValue("croprect_x", x);
    readBack.GetValue("croprect_y", y);
    readBack.GetValue("croprect_w", w);
    readBack.GetValue("croprect_h", h);
    LogMessage("UpdateApplicationParams: CropRect: % f % f, width = % f, height = %f", static_cast<double>(x),
               static_cast<double>(y), static_cast<double>(w), static_cast<double>(h));
}

// ---- start, frames and levels -----------------------------------------------------------

void vg_RegisterGameKinds(vk_ObjectFactory& factory) {
    factory.RegisterKind<vg_ParticleSystemPm>();
    factory.RegisterKind<vg_ParticleSystemGm>();
    factory.RegisterKind<vg_ZoomView>();
    factory.RegisterKind<vg_TransparentObject>();
    factory.RegisterKind<vg_ScrollContainer>();
    factory.RegisterKind<vg_TextAdapt>();
    factory.RegisterKind<vg_TextEdit>();
}

void vg_Application::OnInit() {
    // Kinds and script functions are registered before the first level is queued, so that level's
    // content can use them.
    if (vk_ObjectFactory* factory = GetObjectFactory()) vg_RegisterGameKinds(*factory);
    if (vk_ScriptHostInterface* host = GetScriptHost()) RegisterGameScriptApi(*host);
    // The store already exists unless ResetState stopped at a missing folder. Creating one here
    // keeps the settings-> call below from touching null.
    if (!settings) {
        settings = std::make_unique<vg_Settings>();
        settings->Load();
    }
    profiles = std::make_unique<vg_Profiles>();
    // Without a scene, root stays null. UpdateLayout then only computes sizes, and SwitchLevel
    // makes no level.
    if (vk_Scene* scene = GetScene()) root = scene->GetOrigin().AddChild(std::make_unique<vk_Object>("vg_application"));
    UpdateLayout(settings->GetFullscreen());
    const vk_Config* config = GetConfig();
    std::string module = config ? config->GetString("start_point.module", "") : std::string();
    std::string func = config ? config->GetString("start_point.func", "") : std::string();
    // A developer (or a test) may start at another level: "assets/levels/study"
    // runs "study.Start()".
    if (const Varnok_Impl* facade = GetEngineFacade(); facade && !facade->GetAutomation().startLevel.empty()) {
        module = facade->GetAutomation().startLevel;
        // When there is no '/', rfind gives npos and npos + 1 wraps to 0, so the whole name is
        // used: "study" gives "study.Start()".
        func = module.substr(module.rfind('/') + 1) + ".Start()";
    }
    // The first level is only queued here. Process starts it on the first frame, because level is
    // still null.
    pendingSwitch = std::make_unique<vk_DataTable>();
    pendingSwitch->SetValue("module", module);
    pendingSwitch->SetValue("func", func);
    // The destructor removes this registration again.
    if (vk_LiveReload* reload = LiveReload()) reload->SetLevelReloader(this);
}

void vg_Application::Process(const vk_FrameTime& frameTime) {
    if (activateTimer < kSettleSeconds) activateTimer += frameTime.delta;
    // A queued switch waits until the current level reports Closed. The request is reset before
    // SwitchLevel runs, so it is consumed exactly once.
    if ((!level || level->GetState() == vg_Level::Closed) && pendingSwitch) {
        std::string module, func;
        pendingSwitch->GetValue("module", module);
        pendingSwitch->GetValue("func", func);
        pendingSwitch.reset();
        SwitchLevel(module, func);
    }
}

void vg_Application::SwitchLevel(const std::string& module, const std::string& func) {
    // The old level is unloaded even when there is no root to hold a new one.
    UnloadLevel();
    if (!root) return;
    auto next = std::make_unique<vg_Level>(module, func);
    next->SetCheatKeys(cheater);
    // The level gets the cheat flag before it is added. The cast relies on AddChild returning the
    // object it was given, and `level` does not own it.
    level = static_cast<vg_Level*>(root->AddChild(std::move(next)));
}

void vg_Application::UnloadLevel() {
    // RemoveChild hands ownership back, and reset destroys the level at once. After that the
    // scene's storage children are deleted and every sound is stopped.
    if (level && root) root->RemoveChild(level, false).reset();
    level = nullptr;
    if (vk_Scene* scene = GetScene()) scene->GetStorage().DeleteChildren();
    if (vk_SoundHub* hub = GetSoundHub()) hub->StopAll(2.0f);
}

// Shutdown runs in this order: the closing event while the level still exists, then saving the
// settings, unloading the level, deleting the root's children and detaching the root. The detached
// root is destroyed at the end of its block, and the profiles go last.
void vg_Application::OnShutdown() {
    vk_DataTable empty;
    Send(msg::Event_Application_Closing, &empty);
    if (settings) settings->Save();
    UnloadLevel();
    if (root) {
        root->DeleteChildren();
        std::unique_ptr<vk_Object> detached = root->Detach();
        root = nullptr;
    }
    profiles.reset();
}

// ---- focus, pause and display modes ----------------------------------------------------

void vg_Application::OnGainFocus() {
    LogMessage("vg_Application::GainFocus f_ActivateHackTimmer = %f", static_cast<double>(activateTimer));
    // Before the window settles, no pause can have been set, so there is nothing to resume.
    if (activateTimer >= kSettleSeconds) SetPaused(false);
}

void vg_Application::OnLoseFocus() {
    LogMessage("vg_Application::LoseFocus f_ActivateHackTimmer = %f", static_cast<double>(activateTimer));
    // Focus lost during settling neither saves the settings nor pauses the game.
    if (activateTimer < kSettleSeconds) return;
    LogMessage("vg_Application::LoseFocus");
    if (settings) settings->Save();
    SetPaused(true);
}

void vg_Application::OnBackPressed() { Send(msg::Event_Android_BackPressed, nullptr); }

void vg_Application::SetPaused(bool pause) {
    // A repeated call with the same value does nothing, so sounds and the pause screen messages
    // are never sent twice.
    if (pause == paused) return;
    paused = pause;
    if (vk_SoundHub* hub = GetSoundHub()) hub->PauseAll(pause);
    vk_DataTable empty;
    Send(pause ? msg::Command_Pause_Show : msg::Command_Pause_Hide, &empty);
    if (root) {
        // The whole game stops processing and taking clicks.
        vk_DataTable flags;
        flags.SetValue("active", !pause);
        flags.SetValue("input", !pause);
        root->SetProperties(flags);
    }
}

void vg_Application::OnModeSwitched(bool fullscreen) {
    UpdateLayout(fullscreen);
    vk_DataTable toggled;
    // Both flags compare the stored settings with the new state before the settings are
    // overwritten. `widescreen` here already reflects UpdateLayout, which may have turned it off.
    toggled.SetValue("togglewidescreen", settings && settings->GetWidescreen() != widescreen);
    toggled.SetValue("togglefullscreen", settings && fullscreen != settings->GetFullscreen());
    if (settings) {
        settings->SetWidescreen(widescreen, true);
        settings->SetFullscreen(fullscreen, true);
    }
    Send(msg::Event_Application_ToggleFullScreen, &toggled);
    vk_DataTable empty;
    Send(msg::Command_Interface_UpdateTextures, &empty);
}

// A screenshot request lasts only until the end of the next drawn frame.
void vg_Application::PostDraw(vk_Render&) { screenshotRequested = false; }

void vg_Application::RequestSwitch(const std::string& module, const std::string& func) {
    // Close only begins closing the level; Process makes the switch once the level's state is
    // Closed. With no level, the next Process switches at once.
    if (level) level->Close();
    // A later request before the switch replaces the earlier one.
    pendingSwitch = std::make_unique<vk_DataTable>();
    pendingSwitch->SetValue("module", module);
    pendingSwitch->SetValue("func", func);
}

// A pending switch wins over the running level, so live reload sees the level that is about to
// load.
std::string vg_Application::GetLevelModule() const {
    std::string module;
    if (pendingSwitch)
        pendingSwitch->GetValue("module", module);
    else if (level)
        module = level->GetModule();
    return module;
}

void vg_Application::ReloadLevel() {
    // A switch already asked for loads its level afresh anyway.
    if (level && !pendingSwitch) RequestSwitch(level->GetModule(), level->GetStartCode());
}

// ---- messages ---------------------------------------------------------------------------

void vg_Application::OnMessage(const vk_MessageId& id, vk_DataTable* payload) {
    // A missing payload still switches, using an empty module and func.
    if (&id == &msg::Command_Application_SwitchLevel) {
        std::string module, func;
        if (payload) {
            payload->GetValue("module", module);
            payload->GetValue("func", func);
        }
        RequestSwitch(module, func);
    } else if (&id == &msg::Request_Application_GetMatrix) {
        // The matrix is flattened row by row into 16 numbers under "matrix", and is the identity
        // when there is no root.
        if (!payload) return;
        const vk_Matrix matrix = root ? root->GetWorldMatrix() : vk_Matrix::Identity();
        auto numbers = std::make_unique<vk_DataArray>();
        for (int row = 0; row < 4; ++row)
            for (int column = 0; column < 4; ++column) numbers->PushValue(matrix.m[row][column]);
        payload->Set("matrix", std::move(numbers));
    } else if (&id == &msg::Request_Application_IsForceFullscreen) {
        if (payload) payload->SetValue("result", forceFullscreen);
    } else if (&id == &msg::Command_Application_ChangeWidescreen) {
        // value starts as the current flag, so the flag is kept unless the payload sets it. The
        // new layout takes effect only at the next window or mode calculation.
        bool value = widescreen;
        if (payload) payload->GetValue("widescreen", value);
        widescreen = value;
    } else if (&id == &msg::Request_Application_GetWidht) {
        if (!payload) return;
        // Example: wide, scaleX 1.4056, so the full width is 1366 * 1.4056 = 1920. A back buffer
        // of 1918 or more answers 1366, while 1600 answers 1600 / 1.4056 = 1138 units. A scale of
        // zero counts as 1, so it is never divided by.
        const float logicalWidth = settings && settings->GetWidescreen() ? kWideWidth : kNormalWidth;
        const float scaleX = root && root->GetScaleX() != 0.0f ? root->GetScaleX() : 1.0f;
        const Varnok* facade = GetVarnok();
        const float backBuffer = facade ? static_cast<float>(facade->GetWidth()) : logicalWidth * scaleX;
        payload->SetValue("width", backBuffer < logicalWidth * scaleX - 2.0f ? backBuffer / scaleX : logicalWidth);
    } else if (&id == &msg::Event_Level_CheaterSaveScreenshot) {
        screenshotRequested = true;
    }
}
