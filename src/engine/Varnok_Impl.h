#pragma once
// The facade on a window system: the main window and its 3D device, the main
// loop with its frame limiter, the window's events turned into input, and the
// automation switches of test runs.

#include <memory>
#include <string>

#include "assets/FileManager.h"
#include "engine/LogFile.h"
#include "engine/InputRecording.h"
#include "engine/LiveReload.h"
#include "engine/Varnok.h"
#include "engine/WindowSystem.h"
#include "render/GraphicsDevice.h"

class vk_Config;

// Switches of automated runs (the README lists the variables that set them).
struct vk_Automation {
    int64_t frameLimit = 0;      // quit after this many frames; 0: no limit
    float fixedStep = 0.0f;      // every frame is this many seconds long, without waiting; 0: real time
    std::string screenshotPath;  // the last presented frame goes here as a PNG on exit
    std::string startLevel;      // a level module to start at instead of the configured first one
    std::string recordPath;      // every input event and frame step is written here
    std::string replayPath;      // a recording played back instead of the window's input
    bool watch = false;          // changed assets are reloaded while the game runs

    // Whether nobody is at the game to answer it: a run that ends by itself
    // after a number of frames, runs on a simulated clock or plays a
    // recording. Recording, live reload and a chosen start level are a
    // person's runs.
    bool IsUnattended() const { return frameLimit > 0 || fixedStep > 0.0f || !replayPath.empty(); }

    // From VARNOK_FRAMES, VARNOK_FIXED_STEP, VARNOK_SCREENSHOT, VARNOK_START_LEVEL,
    // VARNOK_RECORD, VARNOK_REPLAY and VARNOK_WATCH.
    static vk_Automation FromEnvironment();
};

class Varnok_Impl : public Varnok, public vk_SaveFolderOwner {
public:
    // Names come from the configuration ("Varnok.publisherName", "Varnok.gameName").
    // The log file is the one engine start-up made early, or a new one.
    Varnok_Impl(std::unique_ptr<vk_WindowSystem> windowSystem, const vk_Config* config,
                std::unique_ptr<vk_LogFile> earlyLog = nullptr);
    ~Varnok_Impl() override;

    void Init() override;
    float GetFps() const override { return fps; }
    void Quit() override;
    vk_Resolution GetDesktopResolution() override;
    vk_Resolution GetLargestResolution() override;
    bool CreateDevice(const vk_WindowParams& params) override;
    bool ApplyDisplayMode(const vk_WindowParams& params) override;
    // The main loop: StartLoop, then Step until it answers false, then EndLoop.
    void MainLoop() override;
    // Whether frames can be run at all: without a display device the run
    // ends at once with the reason on screen.
    bool StartLoop();
    // One pass of the main loop: the window's events, then a frame when one
    // is due. False when the game is to end (a close request, the frame limit
    // of an automated run, the end of a recording).
    bool Step();
    // After the last step: the screenshot of an automated run.
    void EndLoop();
    // Whoever calls Step also paces it (a browser calls it once per animation
    // frame): a frame runs whenever it is nearly due and Step never waits, and
    // a script that keeps one step from returning for longer than
    // `scriptBudgetMs` is stopped, since no close request can reach it.
    void SetPacedByCaller(bool paced) { pacedByCaller = paced; }
    void CreateRenderer() override;
    void ReleaseRenderer() override {}

    // The window procedure: one window event in engine terms.
    void HandleWindowEvent(const vk_WindowEvent& event);
    bool ResetDevice(const vk_WindowParams& params);

    std::string GetPublisherName() const override { return Varnok::GetPublisherName(); }
    std::string GetGameName() const override { return Varnok::GetGameName(); }

    vk_WindowSystem& GetWindowSystem() { return *windowSystem; }
    vk_GraphicsDevice* GetDevice() const { return device.get(); }
    void SetAutomation(const vk_Automation& switches) { automation = switches; }
    const vk_Automation& GetAutomation() const { return automation; }
    // Live reload, run at the start of every frame; null (the default): none.
    void SetLiveReload(std::unique_ptr<vk_LiveReload> reload) { liveReload = std::move(reload); }
    vk_LiveReload* GetLiveReload() const { return liveReload.get(); }

private:
    // One frame after the limiter let it through.
    void RunFrame(double now);
    void RunFrame(const vk_FrameTime& frameTime, double now);
    // One input event into the game (and into the recording).
    void DeliverInput(const vk_InputEvent& input);
    // Alt+Enter: full screen or window, as the player switches it (and as a
    // recording of their run switches it again).
    void SwitchDisplayMode();
    // The window gained or lost the keyboard focus: the sounds and the game pause with it.
    void ChangeFocus(bool gained);
    // One frame of a recording instead of the window's input and clock.
    bool ReplayStep();
    void WriteScreenshot();

    std::unique_ptr<vk_WindowSystem> windowSystem;
    std::unique_ptr<vk_GraphicsDevice> device;
    std::unique_ptr<vk_LogFile> logFile;
    std::string deviceError;  // why the display device could not be made
    vk_Automation automation;
    double lastFrameTick = 0.0;
    int32_t frameCount = 0;
    float fps = 0.0f;
    double fpsStamp = 0.0;
    double simulatedTick = 0.0;
    int64_t framesRun = 0;
    int64_t framesThisRun = 0;
    bool pacedByCaller = false;
    double stepStarted = 0.0;
    static constexpr double scriptBudgetMs = 10000.0;
    std::unique_ptr<vk_InputRecorder> recorder;
    std::unique_ptr<vk_InputReplay> replay;
    std::unique_ptr<vk_LiveReload> liveReload;
};
