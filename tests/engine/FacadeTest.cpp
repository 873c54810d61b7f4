/*
 * These tests drive the engine facade Varnok_Impl over a fake window system, with a probe
 * application that journals its callbacks and exposes hooks to steer them. The fixture hands the
 * fake to the facade and keeps a raw pointer to inspect it. It also loads a config naming the
 * publisher and the game. A test either runs the whole loop through Run with a vk_Automation frame
 * limit and optional fixed step, or calls Start (SetApplication, then Init) and drives StartLoop,
 * Step, Draw and HandleWindowEvent itself. Time moves only when a test or a hook advances the
 * fake's clock, so every delta is set by the test.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "assets/ConfigFile.h"
#include "assets/StringStore.h"
#include "foundation/Log.h"
#include "engine/Varnok_Impl.h"
#include "foundation/Config.h"
#include "foundation/Messages.h"
#include "media/SoundHub.h"
#include "render/Render.h"
#include "support/FakeAudioLibrary.h"
#include "support/FakeScriptHost.h"
#include "support/FakeWindowSystem.h"
#include "support/LogCapture.h"
#include "support/TempGameFolder.h"

namespace {

// An application that records every call it gets, with hooks to steer it.
class ProbeApplication : public vk_Application {
public:
    // The journal is held by reference and must outlive the probe. The name prefixes each entry,
    // so two probes with separate journals stay distinguishable.
    explicit ProbeApplication(std::vector<std::string>& j, std::string n = "app") : journal(j), name(std::move(n)) {}

    // Fullscreen asks for 1280 x 1024 and windowed for 1024 x 768, so a width check shows which
    // mode's parameters the facade applied.
    void GetWindowParams(vk_WindowParams& params, bool fullscreen) override {
        params = {};
        params.fullscreen = fullscreen;
        params.width = fullscreen ? 1280 : 1024;
        params.height = fullscreen ? 1024 : 768;
        params.title = "Probe";
    }
    void GetWindowParams(vk_WindowParams& params) override { GetWindowParams(params, false); }
    void OnInit() override { journal.push_back(name + ".OnInit"); }
    void OnShutdown() override { journal.push_back(name + ".OnShutdown"); }
    // The veto only decides what PreProcess returns; Process still records the frame if the facade
    // calls it.
    bool PreProcess(const vk_FrameTime&) override { return allowProcess; }
    // The hook runs after the frame is recorded, so inside the third frame frames.size() is
    // already 3.
    void Process(const vk_FrameTime& frameTime) override {
        frames.push_back(frameTime);
        if (onProcess) onProcess();
    }
    bool PreDraw(vk_Render&) override {
        journal.push_back(name + ".PreDraw");
        return allowDraw;
    }
    void PostDraw(vk_Render&) override { journal.push_back(name + ".PostDraw"); }
    // Every event is recorded and accepted, so inputs holds all translated events in arrival
    // order.
    bool PreInput(const vk_InputEvent& event) override {
        inputs.push_back(event);
        return true;
    }
    // The hook runs after the journal entry, so it can read journal.back() to tell which focus
    // change fired it.
    void OnGainFocus() override {
        journal.push_back(name + ".OnGainFocus");
        if (onFocus) onFocus();
    }
    void OnLoseFocus() override {
        journal.push_back(name + ".OnLoseFocus");
        if (onFocus) onFocus();
    }
    void OnDeviceRestored() override { journal.push_back(name + ".OnDeviceRestored"); }
    bool CanSwitchMode(bool) override { return allowSwitch; }
    void OnModeSwitched(bool full) override { journal.push_back(name + (full ? ".Switched full" : ".Switched window")); }

    std::vector<std::string>& journal;
    std::string name;
    bool allowProcess = true;
    bool allowDraw = true;
    bool allowSwitch = true;
    std::vector<vk_FrameTime> frames;
    std::vector<vk_InputEvent> inputs;
    std::function<void()> onProcess;
    std::function<void()> onFocus;
};

class FacadeTest : public ::testing::Test {
protected:
    // The raw pointer is taken before the move empties the unique_ptr. It stays valid because the
    // facade owns the fake for the fixture's lifetime. The config is loaded first, because the
    // facade reads the publisher and game names that later form the save folder path.
    FacadeTest() {
        auto system = std::make_unique<FakeWindowSystem>();
        window = system.get();
        config.LoadFromText(R"({"Varnok":{"publisherName":"Pub","gameName":"Lamps"}})");
        facade = std::make_unique<Varnok_Impl>(std::move(system), &config);
    }
    // Makes the window, the device and the renderer without running the loop.
    void Start() {
        facade->SetApplication(&app);
        facade->Init();
    }
    // A count of 0 means no frame limit (see QuitEndsTheLoop). A fixedStep of 0 leaves timing to
    // the fake clock and the limiter.
    void RunFrames(int64_t count, float fixedStep = 0.0f) {
        vk_Automation automation;
        automation.frameLimit = count;
        automation.fixedStep = fixedStep;
        facade->SetAutomation(automation);
        facade->Run(&app);
    }

    TempGameFolder folder;
    LogCapture log;
    vk_FileManager files;
    vk_Config config;
    std::vector<std::string> journal;
    // Declared after journal because it binds a reference to it, and members are built in
    // declaration order.
    ProbeApplication app{journal};
    // Non-owning; the facade owns the fake window system.
    FakeWindowSystem* window = nullptr;
    std::unique_ptr<Varnok_Impl> facade;
};

TEST_F(FacadeTest, RunsTheApplicationThroughItsLife) {
    // After three frames the facade is the global instance and owns the save folder. The window
    // has the probe's title and the windowed width. OnInit and OnShutdown bracket the journal, and
    // each frame presented once.
    RunFrames(3);
    EXPECT_EQ(GetVarnok(), facade.get());
    EXPECT_EQ(facade->GetPublisherName(), "Pub");
    EXPECT_EQ(files.GetSaveFolderOwner(), facade.get());
    ASSERT_EQ(window->windows.size(), 1u);
    EXPECT_EQ(window->windows[0].title, "Probe");
    EXPECT_EQ(facade->GetWidth(), 1024);
    EXPECT_EQ(journal.front(), "app.OnInit");
    EXPECT_EQ(journal.back(), "app.OnShutdown");
    EXPECT_EQ(app.frames.size(), 3u);
    EXPECT_EQ(window->device->presents, 3);
}

// With a 10 ms clock and a 500 ms stall added inside the third frame's Process, the fourth frame's
// rawDelta is about 0.5. The 0.011 tolerance covers one tick of rounding. Its delta is clamped to
// 3/60 = 0.05.
TEST_F(FacadeTest, TheLimiterWaitsForTheWindowAndClampsDelta) {
    window->tickGranularity = 10.0;  // a 10 ms clock
    app.onProcess = [this] {
        if (app.frames.size() == 3) window->now += 500.0;  // a stall inside the third frame
    };
    RunFrames(5);
    ASSERT_EQ(app.frames.size(), 5u);
    for (size_t i = 0; i < app.frames.size(); ++i) {
        EXPECT_GE(app.frames[i].rawDelta, 1.0f / 60.0f) << i;  // never before the minimum frame time
        // No delta exceeds the 0.05 clamp beyond float slack.
        EXPECT_LE(app.frames[i].delta, 0.05f + 1e-6f) << i;
    }
    // Index 3 is the fourth frame, the first one measured across the stall.
    EXPECT_NEAR(app.frames[3].rawDelta, 0.5f, 0.011f);
    EXPECT_FLOAT_EQ(app.frames[3].delta, 3.0f / 60.0f);
    EXPECT_FALSE(window->waits.empty());  // it waited instead of spinning
}

TEST_F(FacadeTest, AFixedStepIsEveryFramesStepWithoutWaiting) {
    // Four fixed steps of 0.25 give a fourth-frame time of 4 × 0.25 = 1.0, so time includes the
    // current frame's step. No real time passes, so the limiter never waits.
    RunFrames(4, 0.25f);
    ASSERT_EQ(app.frames.size(), 4u);
    for (const vk_FrameTime& frame : app.frames) {
        EXPECT_FLOAT_EQ(frame.delta, 0.25f);
        EXPECT_FLOAT_EQ(frame.rawDelta, 0.25f);
    }
    EXPECT_FLOAT_EQ(app.frames[3].time, 1.0f);
    EXPECT_TRUE(window->waits.empty());
}

// Where the caller paces the steps (a browser's animation frames), a step
// never waits, and runs a frame when one is due or nearly so: the refresh
// jitters around the frame time, and a frame a little early runs rather than
// a whole refresh late.
TEST_F(FacadeTest, PacedStepsRunTheFramesThatAreNearlyDueAndNeverWait) {
    struct Case {
        const char* pace;
        double interval;  // ms between the caller's steps
        float maxFps;
        int framesIn12Steps;
    };
    // Worked cases. At 60 Hz and 60 fps, each 16.67 ms step runs one frame: 12. Steps of 15.9 ms
    // are nearly due, so they still run: 12. At 120 Hz, 8.33 ms steps run a frame every other
    // step: 6. A 60 Hz display at 30 fps needs 33.3 ms per frame: 6. At 30 Hz each 33.3 ms step
    // runs one frame, not two: 12.
    const Case cases[] = {
        {"a 60 Hz display", 1000.0 / 60.0, 60.0f, 12},
        {"a 60 Hz display running a little early", 15.9, 60.0f, 12},
        {"a 120 Hz display", 1000.0 / 120.0, 60.0f, 6},
        {"a 60 Hz display and 30 frames a second", 1000.0 / 60.0, 30.0f, 6},
        {"a 30 Hz display", 1000.0 / 30.0, 60.0f, 12},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pace);
        // The fixture is shared across cases, so the recorded frames and waits are cleared. The
        // loop and facade are shut down at the end of each case so the next Init starts fresh.
        app.frames.clear();
        window->waits.clear();
        facade->SetMaxFps(c.maxFps);
        facade->SetPacedByCaller(true);
        Start();
        ASSERT_TRUE(facade->StartLoop());
        for (int step = 0; step < 12; ++step) {
            window->now += c.interval;
            ASSERT_TRUE(facade->Step());
        }
        EXPECT_EQ(static_cast<int>(app.frames.size()), c.framesIn12Steps);
        EXPECT_TRUE(window->waits.empty());
        facade->EndLoop();
        facade->Shutdown();
    }
}

// A script that never returns is stopped by a close request on the desktop;
// where no close request can reach it (the caller paces the steps), by a
// budget of time for the step it keeps from ending.
TEST_F(FacadeTest, AStepThatAScriptKeepsFromEndingIsStoppedWhereTheCallerPacesIt) {
    FakeScriptHost host;
    Start();
    // Start must have installed the host's stop check, or the calls below would invoke an empty
    // function.
    ASSERT_TRUE(host.stopCheck);
    ASSERT_TRUE(facade->StartLoop());
    ASSERT_TRUE(facade->Step());
    // On the desktop, elapsed time alone never stops the script; only the queued close request
    // does.
    window->now += 60000.0;  // a minute inside one step
    EXPECT_FALSE(host.stopCheck()) << "the desktop waits for a close request";
    window->RequestClose();
    EXPECT_TRUE(host.stopCheck());
    // Removes the close request from the fake's queue before the paced part.
    window->events.clear();

    facade->SetPacedByCaller(true);
    ASSERT_TRUE(facade->Step());
    // The paced budget lies between 9 s and 10.5 s of one step: 9000 ms is still within it, 10500
    // ms is over.
    window->now += 9000.0;
    EXPECT_FALSE(host.stopCheck());
    window->now += 1500.0;
    EXPECT_TRUE(host.stopCheck());
    ASSERT_TRUE(facade->Step());  // the next step has its own budget
    EXPECT_FALSE(host.stopCheck());
}

TEST_F(FacadeTest, AProcessVetoStillProcessesEveryListener) {
    // PreProcess vetoes every frame, yet both frames still reach Process.
    app.allowProcess = false;
    RunFrames(2, 0.1f);
    EXPECT_EQ(app.frames.size(), 2u);
    // Only two of the 60 slots hold a frame yet: 60 / (0.1 + 0.1).
    EXPECT_NEAR(facade->GetAverageFps(), 300.0f, 0.01f);
}

TEST_F(FacadeTest, AVetoedDrawStillGetsItsPostDraw) {
    // Start runs Init, so the journal is cleared to keep only this draw's calls.
    Start();
    journal.clear();
    app.allowDraw = false;
    facade->Draw();
    EXPECT_EQ(journal, (std::vector<std::string>{"app.PreDraw", "app.PostDraw"}));
}

TEST_F(FacadeTest, WindowEventsBecomeInputEvents) {
    Start();
    const vk_WindowEvent events[] = {
        {vk_WindowEventType::KeyDown, 27, 0, 0},   {vk_WindowEventType::Character, 27, 0, 0},
        {vk_WindowEventType::KeyUp, 65, 0, 0},     {vk_WindowEventType::AltKey, 0, 0, 0},
        {vk_WindowEventType::F10Key, 0, 0, 0},     {vk_WindowEventType::MouseMove, 0, 40, 50},
        {vk_WindowEventType::ButtonDown, 0, 41, 51}, {vk_WindowEventType::Wheel, 120 << 16, 0, 0},
        {vk_WindowEventType::MouseLeave, 0, 0, 0}, {vk_WindowEventType::OtherButton, 0, 5, 5},
    };
    // Ten events go in and nine inputs come out; OtherButton yields none.
    for (const auto& event : events) facade->HandleWindowEvent(event);
    struct Expected {
        int32_t kind, code, value;
        float x, y;
    };
    // A Character carries its code in value, not code. AltKey and F10Key become kind 0 with their
    // own codes. MouseMove and ButtonDown share code 3840. Wheel and MouseLeave report 41, 51, the
    // last mouse position from ButtonDown, not their own zeros. The wheel value passes through
    // unchanged.
    const Expected expected[] = {{0, 27, 0, 0, 0},      {1, 0, 27, 0, 0},           {2, 65, 0, 0, 0},
                                 {0, 18, 0, 0, 0},      {0, 121, 0, 0, 0},          {5, 3840, 0, 40, 50},
                                 {3, 3840, 0, 41, 51},  {7, 0, 120 << 16, 41, 51},  {6, 0, 0, 41, 51}};
    ASSERT_EQ(app.inputs.size(), std::size(expected));
    for (size_t i = 0; i < app.inputs.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(static_cast<int32_t>(app.inputs[i].kind), expected[i].kind);
        EXPECT_EQ(app.inputs[i].code, expected[i].code);
        EXPECT_EQ(app.inputs[i].value, expected[i].value);
        EXPECT_FLOAT_EQ(app.inputs[i].x, expected[i].x);
        EXPECT_FLOAT_EQ(app.inputs[i].y, expected[i].y);
    }
}

TEST_F(FacadeTest, AltEnterSwitchesModeAndAnnouncesIt) {
    Start();
    struct Announcements : vk_Listener {
        int count = 0;
        // Counts only messages that carry a payload.
        void OnMessage(const vk_MessageId&, vk_DataTable* payload) override { count += payload ? 1 : 0; }
    } announcements;
    GetMediator()->Subscribe(msg::Event_AltEnterToggled, &announcements);
    journal.clear();

    // A switch restyles the window once and resizes the back buffer and the renderer to the
    // fullscreen 1280. It restores the device on both sides of the OnModeSwitched call.
    facade->HandleWindowEvent({vk_WindowEventType::AltEnter});
    EXPECT_TRUE(facade->IsFullscreen());
    EXPECT_EQ(facade->GetWidth(), 1280);
    ASSERT_EQ(window->restyles.size(), 1u);
    EXPECT_TRUE(window->restyles[0].fullscreen);
    EXPECT_EQ(window->device->GetBackBufferWidth(), 1280);
    EXPECT_FLOAT_EQ(facade->GetRender()->GetWidth(), 1280);
    EXPECT_EQ(announcements.count, 1);
    EXPECT_EQ(journal, (std::vector<std::string>{"app.OnDeviceRestored", "app.Switched full", "app.OnDeviceRestored"}));

    app.allowSwitch = false;  // a listener refuses: nothing changes, it is not told
    journal.clear();
    facade->HandleWindowEvent({vk_WindowEventType::AltEnter});
    EXPECT_TRUE(facade->IsFullscreen());
    // The announcement is still sent when the switch is refused, so the count reaches 2.
    EXPECT_EQ(announcements.count, 2);
    EXPECT_TRUE(journal.empty());
}

TEST_F(FacadeTest, FocusNotifiesListenersInOrder) {
    Start();
    journal.clear();
    facade->HandleWindowEvent({vk_WindowEventType::FocusLost});
    facade->HandleWindowEvent({vk_WindowEventType::FocusGained});
    EXPECT_EQ(journal, (std::vector<std::string>{"app.OnLoseFocus", "app.OnGainFocus"}));
}

TEST_F(FacadeTest, TheSoundHubStartsWithTheDeviceStepsEachFrameAndPausesWithTheFocus) {
    // The write is needed even though the fake library opens any loose file.
    folder.Write("assets/rain.ogg", "x");  // the fake library opens any loose file
    auto fake = std::make_unique<FakeAudioLibrary>();
    FakeAudioLibrary* library = fake.get();
    vk_SoundHub_Impl hub(std::move(fake));
    app.onProcess = [&] {
        // Plays only inside the first frame's Process.
        if (app.frames.size() != 1) return;
        std::filesystem::current_path(folder.root);  // start-up moved into the test program's folder
        hub.Play("assets/rain", "env", true, false, 1.0f);
    };
    RunFrames(2, 0.25f);
    EXPECT_TRUE(library->initialised);  // started once the device existed
    ASSERT_EQ(hub.GetSounds().size(), 1u);
    const vk_Sound& rain = *hub.GetSounds()[0];
    // Two fixed steps of 0.25 each advance the fade by one step, giving 2 × 0.25 = 0.5, including
    // the frame in which Play was called.
    EXPECT_FLOAT_EQ(rain.GetCurrent(), 0.5f);  // both frames stepped the fade after processing

    // Losing the focus pauses before the listeners hear of it; gaining it
    // resumes after them.
    app.onFocus = [&] { journal.push_back(rain.IsPaused() ? "paused" : "playing"); };
    journal.clear();
    facade->HandleWindowEvent({vk_WindowEventType::FocusLost});
    facade->HandleWindowEvent({vk_WindowEventType::FocusGained});
    // The sound reads paused in both callbacks: it is paused before OnLoseFocus and still paused
    // during OnGainFocus.
    EXPECT_EQ(journal, (std::vector<std::string>{"app.OnLoseFocus", "paused", "app.OnGainFocus", "paused"}));
    EXPECT_FALSE(rain.IsPaused());
    EXPECT_FLOAT_EQ(rain.GetCurrent(), 1.0f);  // resuming set the channel volume
}

TEST_F(FacadeTest, AResetFailureIsLoggedAndTheFrameSkipsDrawing) {
    // The first run creates the device. The presents counter carries over, since later runs reuse
    // the same fake device.
    RunFrames(1, 0.1f);
    window->device->state = vk_DeviceState::ResetReady;
    window->device->failReset = true;
    const int presented = window->device->presents;
    // With the device awaiting a reset that fails, neither frame presents, and the failure is
    // logged.
    RunFrames(2, 0.1f);
    EXPECT_EQ(window->device->presents, presented);
    EXPECT_TRUE(log.Contains("Error. Could not reset DirectX device."));
    window->device->failReset = false;
    // Once the reset can succeed, a single frame presents exactly once.
    RunFrames(1, 0.1f);
    EXPECT_EQ(window->device->presents, presented + 1);
}

TEST_F(FacadeTest, WithoutADeviceTheRunEndsWithAnErrorBoxThatSaysWhy) {
    // With device creation failing, no frame runs. The log gives the error code, the windowed size
    // and the device type. One box titled "Loading Error" shows the message and the reason.
    window->failDevice = true;
    RunFrames(5);
    EXPECT_TRUE(app.frames.empty());
    EXPECT_TRUE(log.Contains("Error. Could not create DirectX device. Error: -1. Size: 1024 x 768. DeviceType: 1."));
    EXPECT_TRUE(log.Contains("Error. The display device could not be made: no device here"));
    ASSERT_EQ(window->errorBoxes.size(), 1u);
    EXPECT_EQ(window->errorBoxes[0], "Loading Error: Could not create the display device.\nno device here");
}

TEST_F(FacadeTest, AModeSwitchWhoseResetFailsGoesOnAtTheOldSizeAndStillDraws) {
    Start();
    facade->SetGamma(1.5f);  // every frame then draws the gamma overlay
    window->device->failReset = true;
    // The reset fails, yet the facade reports fullscreen while keeping the 1024 x 768 size. A
    // second restyle puts the window back to the back buffer's size.
    facade->HandleWindowEvent({vk_WindowEventType::AltEnter});
    EXPECT_TRUE(log.Contains("Error. Could not reset DirectX device."));
    EXPECT_TRUE(facade->IsFullscreen());
    EXPECT_EQ(facade->GetWidth(), 1024);
    EXPECT_EQ(facade->GetHeight(), 768);
    EXPECT_FLOAT_EQ(facade->GetRender()->GetWidth(), 1024);
    ASSERT_EQ(window->restyles.size(), 2u);
    EXPECT_EQ(window->restyles.back().width, 1024);  // the window follows the back buffer

    window->device->submissions.clear();
    RunFrames(1, 0.1f);
    // One frame still submits its gamma overlay draw after the failed switch.
    EXPECT_EQ(window->device->submissions.size(), 1u);
}

TEST_F(FacadeTest, QuitEndsTheLoop) {
    // Quit during the first frame ends the loop after exactly that frame.
    app.onProcess = [this] { facade->Quit(); };
    RunFrames(0, 0.1f);  // no frame limit: only the close request ends it
    EXPECT_EQ(app.frames.size(), 1u);
}

TEST_F(FacadeTest, TheLogReachesTheSaveFolder) {
    RunFrames(1, 0.1f);
    LogMessage("a line for the file");
    // The path is built from the publisher and game names loaded in the fixture. The comparison is
    // exact, so the file holds only this line and its newline.
    const auto path = folder.userData / "Pub" / "Lamps" / "logfile.txt";
    EXPECT_EQ(TempGameFolder::ReadFile(path), "a line for the file\n");
}

}  // namespace



namespace {

// A run written down as it happens and played back: the same inputs reach
// the game before the same frames, which get the same steps, whatever the
// window does meanwhile.
TEST_F(FacadeTest, ARecordedRunPlaysBackWithTheSameInputsAndSteps) {
    const std::string recording = (folder.root / "run.txt").string();
    // Three events queued before the run all reach the first frame, so inputsSeen starts at 3.
    window->events.push_back({vk_WindowEventType::MouseMove, 0, 100.0f, 200.0f});
    window->events.push_back({vk_WindowEventType::ButtonDown, 0, 100.0f, 200.0f});
    window->events.push_back({vk_WindowEventType::Character, 'x', 0.0f, 0.0f});
    std::vector<size_t> inputsSeen, inputsSeenAgain;  // inputs received by each frame
    std::vector<bool> fullScreen, fullScreenAgain;    // the display mode of each frame
    app.onProcess = [&] {
        inputsSeen.push_back(app.inputs.size());
        fullScreen.push_back(facade->IsFullscreen());
        // Inputs arriving between frames: a release and Alt+Enter during the second.
        if (app.frames.size() == 2) {
            window->events.push_back({vk_WindowEventType::ButtonUp, 0, 110.0f, 205.0f});
            window->events.push_back({vk_WindowEventType::AltEnter, 0, 0.0f, 0.0f});
        }
    };
    // A 7 ms clock makes real steps uneven. The replay must still match them exactly, since the
    // comparisons below use EXPECT_EQ, not a tolerance.
    window->tickGranularity = 7.0;  // uneven real steps
    vk_Automation record;
    record.frameLimit = 4;
    record.recordPath = recording;
    facade->SetAutomation(record);
    facade->Run(&app);
    ASSERT_EQ(app.frames.size(), 4u);
    // Four inputs, not five: the AltEnter switches the mode but yields no input.
    ASSERT_EQ(app.inputs.size(), 4u);

    std::vector<std::string> replayJournal;
    ProbeApplication replayed{replayJournal, "replay"};
    auto system = std::make_unique<FakeWindowSystem>();
    // The second facade ignores this queued event, since the replay supplies all input.
    system->events.push_back({vk_WindowEventType::ButtonDown, 0, 5.0f, 5.0f});  // not played: the recording is the input
    Varnok_Impl second(std::move(system), &config);
    replayed.onProcess = [&] {
        inputsSeenAgain.push_back(replayed.inputs.size());
        fullScreenAgain.push_back(second.IsFullscreen());
    };
    vk_Automation replay;
    replay.replayPath = recording;
    second.SetAutomation(replay);
    // No frame limit is set, so only the end of the recording stops this run.
    second.Run(&replayed);  // ends with the recording

    ASSERT_EQ(replayed.frames.size(), app.frames.size());
    for (size_t i = 0; i < app.frames.size(); ++i) {
        EXPECT_EQ(replayed.frames[i].rawDelta, app.frames[i].rawDelta) << i;
        EXPECT_EQ(replayed.frames[i].delta, app.frames[i].delta) << i;
    }
    EXPECT_EQ(inputsSeen, (std::vector<size_t>{3, 3, 4, 4}));
    EXPECT_EQ(inputsSeenAgain, inputsSeen);
    // The replay switches the display mode where the player did.
    EXPECT_EQ(fullScreen, (std::vector<bool>{false, false, true, true}));
    EXPECT_EQ(fullScreenAgain, fullScreen);
    // The mode switch is filed in the recording under frame 3, the frame that first ran
    // fullscreen.
    EXPECT_NE(TempGameFolder::ReadFile(recording).find("\naltenter 3\n"), std::string::npos);
    ASSERT_EQ(replayed.inputs.size(), app.inputs.size());
    for (size_t i = 0; i < app.inputs.size(); ++i) {
        EXPECT_EQ(replayed.inputs[i].kind, app.inputs[i].kind) << i;
        EXPECT_EQ(replayed.inputs[i].value, app.inputs[i].value) << i;
        EXPECT_EQ(replayed.inputs[i].x, app.inputs[i].x) << i;
        EXPECT_EQ(replayed.inputs[i].y, app.inputs[i].y) << i;
    }
}

// A tool's recording may hold focus changes; the replay makes them in their
// place, between the inputs of their frame.
TEST_F(FacadeTest, AReplayMakesTheFocusChangesARecordingHolds) {
    // Frame 2's two input lines bracket "focus 2 0", and "focus 3 1" precedes frame 3. So focus is
    // lost after one input and regained after two. The last field of the frame lines grows by
    // 0x1p-6 per frame.
    folder.Write("run.txt",
                 "frame 1 0x1p-6 0x1p-6 0x1p-6\n"
                 "input 2 7 0 7864320 0x0p+0 0x0p+0 0\n"
                 "focus 2 0\n"
                 "input 2 7 0 7864320 0x0p+0 0x0p+0 0\n"
                 "frame 2 0x1p-6 0x1p-6 0x1p-5\n"
                 "focus 3 1\n"
                 "frame 3 0x1p-6 0x1p-6 0x1.8p-5\n");
    std::vector<std::string> seen;  // what the application saw, in order
    // journal.back() is the focus callback's own entry, since the probe journals before running
    // the hook.
    app.onFocus = [&] { seen.push_back(journal.back() + " after " + std::to_string(app.inputs.size())); };
    vk_Automation replay;
    replay.replayPath = (folder.root / "run.txt").string();
    facade->SetAutomation(replay);
    facade->Run(&app);
    EXPECT_EQ(app.frames.size(), 3u);
    EXPECT_EQ(seen, (std::vector<std::string>{"app.OnLoseFocus after 1", "app.OnGainFocus after 2"}));
}

TEST_F(FacadeTest, ARecordingThatCannotBeReadSaysSoAndTheGameRunsOnItsWindow) {
    // The first frame line cannot be parsed, so the recording is rejected with a warning. The run
    // then takes its input from the window and stops at the frame limit of 2.
    folder.Write("run.txt", "frame 1 nonsense\ninput 9 3 0 0 0x1p+0 0x1p+0 0\n");
    vk_Automation replay;
    replay.replayPath = (folder.root / "run.txt").string();
    replay.frameLimit = 2;
    facade->SetAutomation(replay);
    facade->Run(&app);
    EXPECT_EQ(app.frames.size(), 2u);
    EXPECT_TRUE(log.Contains("Warning: the input recording"));
    EXPECT_TRUE(log.Contains("holds no frame."));
}

}  // namespace
