#include "engine/Varnok_Impl.h"

#include <algorithm>
#include <cstdlib>

#include "anim/Cursor.h"
#include "engine/GameFolder.h"
#include "foundation/Log.h"
#include "foundation/Config.h"
#include "foundation/Mediator.h"
#include "foundation/Messages.h"
#include "foundation/ScriptHostInterface.h"
#include "media/SoundHub.h"
#include "render/GeneratedTexture.h"
#include "render/ImageFile.h"
#include "render/Render.h"
#include "scene/Scene.h"

vk_Automation vk_Automation::FromEnvironment() {
    vk_Automation switches;
    if (const char* frames = std::getenv("VARNOK_FRAMES"))
        switches.frameLimit = std::max<long long>(0, std::strtoll(frames, nullptr, 10));
    if (const char* step = std::getenv("VARNOK_FIXED_STEP"))
        switches.fixedStep = std::max(0.0f, static_cast<float>(std::strtod(step, nullptr)));
    if (const char* path = std::getenv("VARNOK_SCREENSHOT")) switches.screenshotPath = path;
    if (const char* level = std::getenv("VARNOK_START_LEVEL")) switches.startLevel = level;
    if (const char* path = std::getenv("VARNOK_RECORD")) switches.recordPath = path;
    if (const char* path = std::getenv("VARNOK_REPLAY")) switches.replayPath = path;
    // "1" turns it on; so does any other value but "0", as a game maker would expect of "yes".
    if (const char* watch = std::getenv("VARNOK_WATCH")) switches.watch = *watch && std::string(watch) != "0";
    return switches;
}

Varnok_Impl::Varnok_Impl(std::unique_ptr<vk_WindowSystem> system, const vk_Config* config,
                         std::unique_ptr<vk_LogFile> earlyLog)
    : windowSystem(std::move(system)), logFile(std::move(earlyLog)) {
    if (config) {
        publisherName = config->GetString("Varnok.publisherName", "Hollowmere");
        gameName = config->GetString("Varnok.gameName", "Game");
    }
    cursor = std::make_unique<vk_Cursor_Impl>(windowSystem ? windowSystem->GetSystemPointers() : nullptr);
    if (vk_FileManager* files = GetFileManager()) files->SetSaveFolderOwner(this);
    if (!logFile) logFile = std::make_unique<vk_LogFile>();
}

Varnok_Impl::~Varnok_Impl() {
    if (vk_ScriptHostInterface* host = GetScriptHost()) host->SetStopCheck({});
    render.reset();
    if (GetGraphicsDevice() == device.get()) SetGraphicsDevice(nullptr);
    device.reset();
    if (windowSystem) windowSystem->DestroyMainWindow();
    // Before the window system: the cursor uses its pointers.
    cursor.reset();
    logFile.reset();
    if (vk_FileManager* files = GetFileManager(); files && files->GetSaveFolderOwner() == this)
        files->SetSaveFolderOwner(nullptr);
}

void Varnok_Impl::Init() {
    // Nothing binds the process to one processor: on Linux the mask would be
    // inherited by every thread started later (the GL driver's, the audio
    // library's) and serialise them on one core.

    vk_EnterGameFolder();
    // Every run starts a fresh log, which begins with the lines of start-up.
    if (vk_FileManager* files = GetFileManager()) logFile->Open(*files);
    // A script that never returns must not keep the game from closing, nor
    // (where no close request can reach it) keep the page frozen for good.
    if (vk_ScriptHostInterface* host = GetScriptHost())
        host->SetStopCheck([this] {
            return windowSystem->IsQuitPending() ||
                   (pacedByCaller && windowSystem->GetTicks() - stepStarted > scriptBudgetMs);
        });
    if (!automation.replayPath.empty()) {
        replay = std::make_unique<vk_InputReplay>();
        if (!replay->Load(automation.replayPath)) replay.reset();
    } else if (!automation.recordPath.empty()) {
        recorder = std::make_unique<vk_InputRecorder>();
        if (!recorder->Open(automation.recordPath)) recorder.reset();
    }
    Varnok::Init();
    stepStarted = windowSystem->GetTicks();
    lastFrameTick = automation.fixedStep > 0.0f ? simulatedTick : windowSystem->GetTicks();
    fpsStamp = lastFrameTick;
}

void Varnok_Impl::Quit() { windowSystem->RequestClose(); }

vk_Resolution Varnok_Impl::GetDesktopResolution() { return windowSystem->GetDesktopResolution(); }

vk_Resolution Varnok_Impl::GetLargestResolution() { return windowSystem->GetLargestResolution(); }

bool Varnok_Impl::CreateDevice(const vk_WindowParams& params) {
    bool made = true;
    if (!device) {
        windowSystem->CreateMainWindow(params);
        std::string error;
        device = windowSystem->CreateDevice(params, error);
        if (device) {
            SetGraphicsDevice(device.get());
            // Only a screenshot needs the frames kept; otherwise the device may draw into the window.
            device->SetReadable(!automation.screenshotPath.empty());
            // Without an audio device this fails quietly: every sound then
            // plays as silence and goes at the next update.
            if (vk_AudioLibrary* audio = GetAudioLibrary()) audio->Init();
        } else {
            LogMessage("Error. Could not create DirectX device. Error: %d. Size: %d x %d. DeviceType: %d.", -1,
                       params.width, params.height, 1);
            LogMessage("Error. The display device could not be made: %s", error.c_str());
            deviceError = error;
            made = false;
        }
    }
    ApplyModeBase(params);
    return made;
}

bool Varnok_Impl::ApplyDisplayMode(const vk_WindowParams& params) {
    vk_WindowParams applied = params;
    windowSystem->RestyleWindow(params);
    if (device && !ResetDevice(params)) {
        // The switch goes on with the size the back buffer still has; the window follows it.
        applied.width = width;
        applied.height = height;
        windowSystem->RestyleWindow(applied);
    }
    NotifyDeviceRestored();
    if (vk_Scene* scene = GetScene()) scene->GetOrigin().OnDisplayModeChanged(true);
    return ApplyModeBase(applied);
}

bool Varnok_Impl::ResetDevice(const vk_WindowParams& params) {
    vk_RenderTargetTexture_Impl::ReleaseAll();
    if (render) render->Release();
    if (!device->Reset(params)) {
        LogMessage("Error. Could not reset DirectX device.");
        // The device keeps its old back buffer: the renderer stays usable at that size.
        if (render) render->Init(static_cast<float>(width), static_cast<float>(height));
        return false;
    }
    if (render) render->Init(static_cast<float>(params.width), static_cast<float>(params.height));
    return true;
}

void Varnok_Impl::CreateRenderer() {
    if (!device) return;
    auto made = std::make_unique<vk_Render_Impl>(*device, [this] { return gamma; });
    // The game cursor is drawn last in every frame, over the gamma overlay.
    made->SetOverlay([this](vk_Render& target) {
        if (cursor) cursor->Draw(target);
    });
    render = std::move(made);
    render->Init(static_cast<float>(width), static_cast<float>(height));
}

void Varnok_Impl::MainLoop() {
    if (!StartLoop()) return;
    while (Step()) {
    }
    EndLoop();
}

bool Varnok_Impl::StartLoop() {
    framesThisRun = 0;
    if (device) return true;
    // Without a device nothing can ever be shown: the run ends with the reason
    // on screen instead of an empty loop.
    std::string text = "Could not create the display device.";
    if (!deviceError.empty()) text += "\n" + deviceError;
    windowSystem->ShowErrorBox(text, "Loading Error");
    return false;
}

bool Varnok_Impl::Step() {
    // Only a paced step has a budget (see the stop check in Init).
    if (pacedByCaller) stepStarted = windowSystem->GetTicks();
    if (replay) return ReplayStep();
    vk_WindowEvent event;
    while (windowSystem->PollEvent(event)) {
        if (event.type == vk_WindowEventType::Quit) return false;
        HandleWindowEvent(event);
    }
    double now = 0.0;
    if (automation.fixedStep > 0.0f) {
        simulatedTick += static_cast<double>(automation.fixedStep) * 1000.0;
        now = simulatedTick;
    } else {
        now = windowSystem->GetTicks();
        const float rawDelta = static_cast<float>((now - lastFrameTick) / 1000.0);
        // A caller's pace (the display's refresh) jitters around the frame
        // time: a frame a little early runs now rather than a whole refresh late.
        const float early = pacedByCaller ? 0.25f * minFrameTime : 0.0f;
        if (minFrameTime - early > rawDelta) {
            // Wait for the window instead of spinning: the next frame is due then.
            if (!pacedByCaller) windowSystem->WaitForEvent((minFrameTime - rawDelta) * 1000.0);
            return true;
        }
    }
    RunFrame(now);
    return automation.frameLimit <= 0 || ++framesThisRun < automation.frameLimit;
}

void Varnok_Impl::EndLoop() {
    if (!automation.screenshotPath.empty()) WriteScreenshot();
}

// A recording's frame, after its inputs, with its own step and time: the
// window is only asked whether the game should end.
bool Varnok_Impl::ReplayStep() {
    vk_WindowEvent event;
    bool quit = false;
    while (windowSystem->PollEvent(event)) quit = quit || event.type == vk_WindowEventType::Quit;
    if (quit) return false;
    const vk_InputReplay::Frame* frame = replay->Next();
    if (!frame) return false;  // the recording has ended, and so does the run
    for (const vk_InputReplay::Step& step : frame->steps) {
        switch (step.kind) {
            case vk_InputReplay::Step::Kind::Input:
                DeliverInput(step.input);
                break;
            case vk_InputReplay::Step::Kind::DisplaySwitch:
                SwitchDisplayMode();
                break;
            case vk_InputReplay::Step::Kind::FocusLost:
                ChangeFocus(false);
                break;
            case vk_InputReplay::Step::Kind::FocusGained:
                ChangeFocus(true);
                break;
        }
    }
    RunFrame(frame->frameTime, static_cast<double>(frame->frameTime.time) * 1000.0);
    return automation.frameLimit <= 0 || ++framesThisRun < automation.frameLimit;
}

void Varnok_Impl::RunFrame(double now) {
    const float rawDelta = static_cast<float>((now - lastFrameTick) / 1000.0);
    lastFrameTick = now;
    // A fixed step is the step, whatever its length; real time is clamped so
    // that a stall does not make everything jump.
    const float delta = automation.fixedStep > 0.0f ? rawDelta : std::min(rawDelta, 3.0f * minFrameTime);
    RunFrame({delta, rawDelta, static_cast<float>(now / 1000.0)}, now);
}

void Varnok_Impl::RunFrame(const vk_FrameTime& frameTime, double now) {
    ++framesRun;
    if (recorder) recorder->Frame(framesRun, frameTime);
    // Before anything of the frame runs, so that the whole frame sees the new files.
    if (liveReload) liveReload->Update();
    ++frameCount;
    if (now - fpsStamp > 250.0) {
        fps = static_cast<float>(frameCount * 1000.0 / (now - fpsStamp));
        frameCount = 0;
        fpsStamp = now;
    }
    Process(frameTime);
    if (vk_SoundHub* sounds = GetSoundHub()) sounds->Update(frameTime);
    if (cursor) cursor->Process(frameTime);

    if (render && device) {
        const vk_DeviceState state = device->TestState();
        bool drawable = state != vk_DeviceState::Lost;
        if (state == vk_DeviceState::ResetReady) {
            vk_WindowParams params;
            params.fullscreen = fullscreen;
            params.width = width;
            params.height = height;
            drawable = ResetDevice(params);
            if (drawable) NotifyDeviceRestored();
        }
        if (drawable) {
            Draw();
            device->Present();
        }
    }
}

void Varnok_Impl::HandleWindowEvent(const vk_WindowEvent& event) {
    vk_InputEvent input;
    switch (event.type) {
        case vk_WindowEventType::FocusGained:
            ChangeFocus(true);
            return;
        case vk_WindowEventType::FocusLost:
            ChangeFocus(false);
            return;
        case vk_WindowEventType::AltEnter:
            SwitchDisplayMode();
            return;
        case vk_WindowEventType::KeyDown:
        case vk_WindowEventType::KeyUp:
        case vk_WindowEventType::AltKey:
        case vk_WindowEventType::F10Key:
            input.kind = event.type == vk_WindowEventType::KeyUp ? vk_InputKind::KeyUp : vk_InputKind::KeyDown;
            input.code = event.type == vk_WindowEventType::AltKey   ? vk_keyAlt
                         : event.type == vk_WindowEventType::F10Key ? vk_keyF10
                                                                 : event.code;
            break;
        case vk_WindowEventType::Character:
            input.kind = vk_InputKind::Character;
            input.value = event.code;
            break;
        case vk_WindowEventType::MouseMove:
        case vk_WindowEventType::ButtonDown:
        case vk_WindowEventType::ButtonUp:
            input.kind = event.type == vk_WindowEventType::MouseMove    ? vk_InputKind::Move
                         : event.type == vk_WindowEventType::ButtonDown ? vk_InputKind::ButtonDown
                                                                    : vk_InputKind::ButtonUp;
            input.code = vk_mouseCode;
            input.x = event.x;
            input.y = event.y;
            break;
        case vk_WindowEventType::Wheel:
        case vk_WindowEventType::MouseLeave:
            input.kind = event.type == vk_WindowEventType::Wheel ? vk_InputKind::Wheel : vk_InputKind::Leave;
            input.value = event.type == vk_WindowEventType::Wheel ? event.code : 0;
            if (cursor) {
                const vk_CursorPosition at = cursor->GetPosition();
                input.x = at.x;
                input.y = at.y;
            }
            break;
        case vk_WindowEventType::OtherButton:
            // No event; only the system pointer stays hidden while the game draws its own.
            if (cursor && !cursor->IsSystemCursor())
                if (vk_SystemPointers* pointers = windowSystem->GetSystemPointers()) pointers->Show(nullptr);
            return;
        case vk_WindowEventType::Quit:
            return;
    }
    DeliverInput(input);
}

void Varnok_Impl::ChangeFocus(bool gained) {
    if (gained) {
        NotifyGainFocus();
        if (vk_SoundHub* sounds = GetSoundHub()) sounds->PauseAll(false);
    } else {
        if (vk_SoundHub* sounds = GetSoundHub()) sounds->PauseAll(true);
        NotifyLoseFocus();
    }
}

void Varnok_Impl::SwitchDisplayMode() {
    if (recorder) recorder->DisplaySwitch(framesRun + 1);
    const bool switched = SetFullscreen(!fullscreen);
    if (vk_Mediator* mediator = GetMediator()) {
        vk_DataTable payload;
        mediator->Send(msg::Event_AltEnterToggled, &payload);
    }
    if (switched) NotifyDeviceRestored();
}

void Varnok_Impl::DeliverInput(const vk_InputEvent& input) {
    if (recorder) recorder->Input(framesRun + 1, input);
    HandleInput(input);
    if (input.kind == vk_InputKind::Leave && cursor) cursor->MarkOutside();
}

void Varnok_Impl::WriteScreenshot() {
    std::vector<uint8_t> pixels;
    int32_t shotWidth = 0, shotHeight = 0;
    std::string error;
    if (!device || !device->ReadBackBuffer(pixels, shotWidth, shotHeight) ||
        !vk_WritePng(automation.screenshotPath, pixels.data(), shotWidth, shotHeight, error))
        LogMessage("Error: could not write the screenshot %s. %s", automation.screenshotPath.c_str(), error.c_str());
}
