// The game application: the start-up guard, the window and layout it
// chooses for each desktop, level switches behind the loading screen, pause
// on focus loss, and its answers to the application messages.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "assets/ConfigFile.h"
#include "assets/FileManager.h"
#include "assets/StringStore.h"
#include "engine/Engine.h"
#include "engine/Varnok_Impl.h"
#include "foundation/Config.h"
#include "foundation/Mediator.h"
#include "foundation/Messages.h"
#include "game/Application.h"
#include "game/CheatHighlight.h"
#include "game/Interface.h"
#include "game/Level.h"
#include "game/Profiles.h"
#include "foundation/ScriptHostInterface.h"
#include "scene/ObjectFactory.h"
#include "scene/Scene.h"
#include "support/FakeAudioLibrary.h"
#include "support/FakeFileWatcher.h"
#include "support/FakeWindowSystem.h"
#include "support/LogCapture.h"
#include "support/PointerEvent.h"
#include "support/TempGameFolder.h"

namespace {

class StartUpGuardTest : public ::testing::Test {
protected:
    TempGameFolder folder;
    LogCapture log;
    vk_StringStore strings;
    vk_FileManager files;
    FakeWindowSystem window;
    vg_Application runner;
};

TEST_F(StartUpGuardTest, ASecondCopyRaisesTheFirstAndStops) {
    folder.Write("assets/config.json", "{}");
    strings.LoadTableFromText("t", "<strings><table><row><id>window_title</id><text>Lamps</text></row></table></strings>");
    window.otherCopyRunning = true;
    EXPECT_FALSE(runner.StartUp(window));
    EXPECT_EQ(window.raiseRequests, (std::vector<std::string>{"Varnok/Lamps"}));
    EXPECT_TRUE(window.errorBoxes.empty());
}

TEST_F(StartUpGuardTest, AMissingConfigurationStopsWithTheLoadingError) {
    EXPECT_FALSE(runner.StartUp(window));
    ASSERT_EQ(window.errorBoxes.size(), 1u);
    EXPECT_EQ(window.errorBoxes[0],
              "Loading Error: Game assets is corrupted.\nPlease reinstall the game to fix the problem.");
}

TEST_F(StartUpGuardTest, AConfigurationThatDoesNotParseStopsLikeAMissingOne) {
    const struct {
        const char* text;
        const char* line;  // what says what is wrong
    } cases[] = {
        {"{\"Varnok\":{\"gameName\":", "Error. vk_JsonParser"},
        {"\x89PNG garbage", "Error. vk_JsonParser"},
        {"", "Error: file not found assets/config.json."},  // an empty file counts as absent
        {"[1, 2]", "Error: assets/config.json is not a usable configuration."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        folder.Write("assets/config.json", c.text);
        log.lines.clear();
        window.errorBoxes.clear();
        vk_Config config;
        LoadConfigFile(config, "assets/config");
        EXPECT_FALSE(runner.StartUp(window));
        ASSERT_EQ(window.errorBoxes.size(), 1u);
        EXPECT_EQ(window.errorBoxes[0],
                  "Loading Error: Game assets is corrupted.\nPlease reinstall the game to fix the problem.");
        EXPECT_TRUE(log.Contains(c.line));
    }
}

TEST_F(StartUpGuardTest, WithoutItsSaveFolderTheGameDoesNotStart) {
    folder.Write("assets/config.json", R"({"Varnok": {"gameName": "Lamps"}})");
    vk_Config config;
    LoadConfigFile(config, "assets/config");
    vg_Application application;
    EXPECT_FALSE(application.StartUp(window));
    EXPECT_EQ(window.errorBoxes.size(), 1u);
    EXPECT_TRUE(log.Contains("Error: The option 'save_settings.folder' is not found."));
}

TEST_F(StartUpGuardTest, OtherwiseTheGameStartsWithItsTitle) {
    folder.Write("assets/config.json",
                 R"({"save_settings": {"folder": "Lamps"}, "default_settings": {"fullscreen": false, "widescreen": false}})");
    vk_Config config;
    LoadConfigFile(config, "assets/config");
    vg_Application application;
    EXPECT_TRUE(application.StartUp(window));
    vk_WindowParams params;
    application.GetWindowParams(params);
    EXPECT_EQ(params.title, "window_title");  // no table: the key itself
    EXPECT_FALSE(params.fullscreen);          // the configured default
}

}  // namespace
namespace {

// Runs `code` at once in the game's script host.
void RunLuaAndRead(vk_ScriptHostInterface& host, const std::string& code) {
    host.Run(host.MakeFunction(code), "", false);
}

// What the probe saw at the end of one frame's application step.
struct FrameSeen {
    const vg_Level* level = nullptr;
    int32_t state = -1;
    float loadingAlpha = -1.0f;  // -1: no loading screen in sight
    bool loadingAsked = false;   // what "Request_Level_IsLoading" answered
};

// The application as the engine runs it, looking at its level after every step.
class ProbedApplication : public vg_Application {
public:
    // The engine makes the executable's folder the working one as it starts;
    // the test's game folder is elsewhere.
    void OnInit() override {
        std::filesystem::current_path(gameFolder);
        vg_Application::OnInit();
    }
    void Process(const vk_FrameTime& frameTime) override {
        vg_Application::Process(frameTime);
        FrameSeen seen;
        seen.level = GetLevel();
        if (seen.level) seen.state = seen.level->GetState();
        const vk_Scene* scene = GetScene();
        const vk_Object* loading = scene ? scene->FindObject("int_loading") : nullptr;
        if (loading && loading->GetParent() == seen.level && loading->IsVisible())
            seen.loadingAlpha = loading->GetDrawState().alpha;
        vk_DataTable request;
        GetMediator()->Send(msg::Request_Level_IsLoading, &request);
        request.GetValue("loading", seen.loadingAsked);
        frames.push_back(seen);
        if (onFrame) onFrame(frames.size());
    }
    std::vector<FrameSeen> frames;
    std::filesystem::path gameFolder = std::filesystem::current_path();
    // Called after each frame's step with the number of frames so far.
    std::function<void(size_t)> onFrame;
};

// A game folder with two levels and a loading screen, run by the whole engine
// on a fake window and audio library, in fixed steps of a tenth of a second.
class ApplicationRunTest : public ::testing::Test {
protected:
    ApplicationRunTest() {
        folder.Write("assets/config.json",
                     R"json({"Varnok": {"publisherName": "Pub", "gameName": "Lamps"},
                         "save_settings": {"folder": "Lamps"},
                         "start_point": {"module": "assets/levels/first", "func": "first.Start()"},
                         "default_settings": {"fullscreen": false, "widescreen": false}})json");
        Module("assets/shared/interface/int_loading", "<obj name=\"int_loading\"/>",
               "function public.Init() DbgTrace('loading ready') end");
        // The first level runs for a while, then asks for the second; it
        // leaves an object waiting in the storage root.
        Module("assets/levels/first",
               "<obj name=\"first_thing\"/><obj name=\"first_parked\"/>"
               "<timer name=\"first_timer\"/>",
               "function public.Start()\n"
               "  DbgTrace('first start')\n"
               "  ObjAttach('first_thing', 'vg_level_internal')\n"
               "  ObjAttach('first_timer', 'vg_level_internal')\n"
               "  ObjSet('first_timer', {time = 0.75, playing = true, endtrig = private.Next})\n"
               "end\n"
               "function private.Next() SwitchLevel('assets/levels/second', 'second.Start()') end\n");
        Module("assets/levels/second", "",
               "function public.Start()\n"
               "  DbgTrace('second start; first thing ' .. tostring(ObjGet('first_thing') ~= nil) ..\n"
               "           ', parked ' .. tostring(ObjGet('first_parked') ~= nil))\n"
               "end\n");
    }
    ~ApplicationRunTest() override {
        app.reset();
        EngineShutdown();
    }

    void Module(const std::string& path, const std::string& objects, const std::string& lua) {
        const std::string name = path.substr(path.rfind('/') + 1);
        folder.Write(path + ".xml", "<module name=\"" + name + "\"><objs><obj>" + objects + "</obj></objs></module>");
        folder.Write(path + ".lua", lua);
    }
    void Start(vk_Resolution desktop = {1280, 1024, 0}) {
        auto system = std::make_unique<FakeWindowSystem>();
        window = system.get();
        window->desktop = desktop;
        EngineInit("assets/config", std::move(system), std::make_unique<FakeAudioLibrary>());
        app = std::make_unique<ProbedApplication>();
    }
    void Run(int64_t frames) {
        vk_Automation automation;
        automation.frameLimit = frames;
        automation.fixedStep = 0.1f;
        GetEngineFacade()->SetAutomation(automation);
        GetEngineFacade()->Run(app.get());
    }
    // The run's log file, line by line: the engine's log file takes the lines once it runs.
    std::vector<std::string> LogLines() const {
        std::vector<std::string> lines;
        std::string text = TempGameFolder::ReadFile(folder.userData / "Pub" / "Lamps" / "logfile.txt");
        for (size_t start = 0; start < text.size();) {
            const size_t end = text.find('\n', start);
            lines.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
            start = end == std::string::npos ? text.size() : end + 1;
        }
        return lines;
    }
    size_t LogAt(const std::string& text) const {
        const std::vector<std::string> lines = LogLines();
        for (size_t i = 0; i < lines.size(); ++i)
            if (lines[i].find(text) != std::string::npos) return i;
        return SIZE_MAX;
    }

    TempGameFolder folder;
    LogCapture log;
    FakeWindowSystem* window = nullptr;
    std::unique_ptr<ProbedApplication> app;
};

TEST_F(ApplicationRunTest, LevelsSwitchBehindTheLoadingScreen) {
    Start();
    Run(20);
    // Frame by frame after the application's step: the level's state, the
    // loading screen's alpha over the level (-1: parked out of sight), and
    // whether the level says it is loading.
    struct Expected {
        int32_t state;
        float alpha;
        bool loading;
    };
    const Expected expected[] = {
        // The first level: shown one frame, revealed for 0.4 s under a loading
        // screen kept transparent (the first of a run), then running until its
        // timer asks for the second level at 0.75 s.
        {vg_Level::Created, 0.0f, true},
        {vg_Level::Revealing, 0.0f, true},
        {vg_Level::Revealing, 0.0f, true},
        {vg_Level::Revealing, 0.0f, true},
        {vg_Level::Revealing, 0.0f, true},
        {vg_Level::Running, -1.0f, false},
        {vg_Level::Running, -1.0f, false},
        {vg_Level::Running, -1.0f, false},
        {vg_Level::Running, -1.0f, false},
        // Going away, the loading screen fades in over 0.4 s ...
        {vg_Level::Closing, 0.25f, false},
        {vg_Level::Closing, 0.5f, false},
        {vg_Level::Closing, 0.75f, false},
        // ... and, full, covers the second level as it comes up and fades out.
        {vg_Level::Created, 1.0f, true},
        {vg_Level::Revealing, 1.0f, true},
        {vg_Level::Revealing, 0.75f, true},
        {vg_Level::Revealing, 0.5f, true},
        {vg_Level::Revealing, 0.25f, true},
        {vg_Level::Running, -1.0f, false},
    };
    const std::vector<FrameSeen>& frames = app->frames;
    ASSERT_GE(frames.size(), std::size(expected));
    for (size_t i = 0; i < std::size(expected); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(frames[i].state, expected[i].state);
        EXPECT_NEAR(frames[i].loadingAlpha, expected[i].alpha, 1e-4);
        EXPECT_EQ(frames[i].loadingAsked, expected[i].loading);
    }
    // The old level, and what it left waiting in the storage root, were gone
    // before the new module loaded; the loading screen initialises with each level.
    EXPECT_LT(LogAt("loading ready"), LogAt("first start"));
    EXPECT_LT(LogAt("first start"), LogAt("second start"));
    EXPECT_NE(LogAt("second start; first thing false, parked false"), SIZE_MAX);
}

TEST_F(ApplicationRunTest, TheGameWidgetsAreMadeByNameAndALevelsSceneIsAZoomViewThatStaysPut) {
    Module("assets/levels/first", "<obj name=\"first_thing\" pos_x=\"-300\" pos_y=\"200\"/><timer name=\"later\"/>",
           "function public.Start()\n"
           "  ObjAttach('later', 'vg_level_internal')\n"
           "  ObjAttach('first_thing', 'vg_level_internal')\n"
           "  ObjSet('later', {time = 0.3, playing = true, endtrig = private.Check})\n"
           "  local c = ObjGet('vg_level_internal')\n"
           "  DbgTrace('container drag ' .. tostring(c.candrag) .. ', zoom ' .. tostring(c.canzoom))\n"
           "end\n"
           "function private.Check()\n"
           "  local t = ObjGet('first_thing')\n"
           "  DbgTrace('thing at ' .. t.pos_x .. ' ' .. t.pos_y)\n"
           "end\n");
    Start();
    Run(8);
    for (const char* kind : {"partsys_pm", "partsys_gm", "zoomview", "transparentobject", "scrollcontainer"}) {
        const std::unique_ptr<vk_Object> made = GetObjectFactory()->Create(kind);
        ASSERT_NE(made, nullptr) << kind;
        EXPECT_EQ(made->GetTypeName(), kind);
    }
    EXPECT_NE(LogAt("container drag false, zoom false"), SIZE_MAX);
    // The level's content, off the screen's corner, stays where its module
    // put it: the container only follows it.
    EXPECT_NE(LogAt("thing at -300 200"), SIZE_MAX);
}

TEST_F(ApplicationRunTest, ALevelThatNeverReadsThePlayersDataDoesNotWriteOverIt) {
    // The first level makes a player with some progress and saves it, then
    // goes on to a level that never reads it back.
    Module("assets/levels/first", "",
           "function public.Start()\n"
           "  AddProfile('Ann'); SetCurrentProfile('Ann')\n"
           "  vg_global = {coins = 5}; SaveProfiles()\n"
           "  SwitchLevel('assets/levels/second', 'second.Start()')\n"
           "end\n");
    Module("assets/levels/second", "", "function public.Start() DbgTrace('second start') end\n");
    Start();
    Run(20);  // the second level runs, and goes when the game ends
    ASSERT_NE(LogAt("second start"), SIZE_MAX);
    app.reset();
    EngineShutdown();

    // Started again, a level that reads the player's data finds it whole.
    Module("assets/levels/first", "",
           "function public.Start() LoadCurrentProfile(); DbgTrace('coins ' .. tostring(vg_global.coins)) end\n");
    Start();
    Run(5);
    EXPECT_NE(LogAt("coins 5"), SIZE_MAX);
}

TEST_F(ApplicationRunTest, ALevelsExitSaveKeepsProgressInItsOwnPlayersSaveOnly) {
    // Two players with saves of their own; then a menu does something and
    // goes on to a level that reads the current player's data back.
    const std::string players =
        "  AddProfile('Ann'); AddProfile('Bob')\n"
        "  SetCurrentProfile('Ann'); vg_global = {coins = 1}; SaveProfiles()\n"
        "  SetCurrentProfile('Bob'); vg_global = {coins = 2}; SaveProfiles()\n";
    struct Story {
        const char* what;
        const char* menu;
        const char* seen;  // what the next level reads back
    };
    const Story stories[] = {
        // A new player made current and given progress, never saved by the
        // script: the level's exit save keeps it.
        {"new player", "AddProfile('Cid'); SetCurrentProfile('Cid'); vg_global.coins = 3", "Cid coins 3"},
        // Ann's data loaded, then Bob chosen: Bob's save is not overwritten by Ann's.
        {"other player chosen", "SetCurrentProfile('Ann'); LoadCurrentProfile(); SetCurrentProfile('Bob')",
         "Bob coins 2"},
        // Ann's data loaded, then Ann deleted: Bob becomes current and keeps his own.
        {"current player deleted", "SetCurrentProfile('Ann'); LoadCurrentProfile(); DeleteProfile('Ann')",
         "Bob coins 2"},
        // A level that only reads the list leaves every save as it is.
        {"nothing read", "DbgTrace('menu')", "Bob coins 2"},
    };
    for (const Story& story : stories) {
        SCOPED_TRACE(story.what);
        // Each story starts without players.
        std::error_code noFolderYet;
        for (const auto& entry : std::filesystem::directory_iterator(folder.userData / "Pub" / "Lamps", noFolderYet))
            if (entry.path().filename().string().rfind("p_", 0) == 0 ||
                entry.path().filename() == "profile_list.json")
                std::filesystem::remove(entry.path());
        Module("assets/levels/first", "",
               "function public.Start()\n" + players + "  " + story.menu +
                   "\n  SwitchLevel('assets/levels/second', 'second.Start()')\nend\n");
        Module("assets/levels/second", "",
               "function public.Start()\n"
               "  LoadCurrentProfile()\n"
               "  DbgTrace('read ' .. GetCurrentProfile() .. ' coins ' .. tostring(vg_global.coins))\n"
               "end\n");
        Start();
        Run(20);
        EXPECT_NE(LogAt(std::string("read ") + story.seen), SIZE_MAX) << story.menu;
        app.reset();
        EngineShutdown();
    }
}

// A pointer event as the window sends it, in window pixels.
void Pointer(vk_InputKind kind, float x, float y) { GetEngineFacade()->HandleInput(PointerEvent(kind, x, y)); }

TEST_F(ApplicationRunTest, AZoomedViewPansInCanvasUnitsToItsEdgesInEveryWindow) {
    // A close-up of a screen-sized picture at 2.5 times, centred.
    Module("assets/levels/first",
           "<zoomview name=\"close\" max_scale=\"4\" inputrect_init=\"1\" inputrect_w=\"1024\" inputrect_h=\"768\">"
           "<obj name=\"picture\"/></zoomview>",
           "function public.Start()\n"
           "  ObjAttach('close', 'vg_level_internal')\n"
           "  ObjSet('close', {scale = 2.5})\n"
           "  ObjSet('picture', {pos_x = -768, pos_y = -576})\n"
           "end\n");
    struct Case {
        const char* what;
        vk_Resolution desktop;
        bool toFullScreen;  // switched after the level started
        float width, height, scale;  // the window, and how the canvas is scaled into it
    };
    const Case cases[] = {
        {"small window", {1366, 768, 0}, false, 800, 600, 600.0f / 768.0f},
        {"window", {1280, 1024, 0}, false, 1024, 768, 1.0f},
        {"full screen", {1920, 1080, 0}, true, 1920, 1080, 1080.0f / 768.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Start(c.desktop);
        struct Seen {
            float panX = 0.0f, panY = 0.0f;  // after one pan from the middle
            float leftX = 0.0f, upY = 0.0f;   // after sweeping towards the right and bottom edges
            float rightX = 0.0f, downY = 0.0f;
        } seen;
        const auto picture = [] { return GetScene()->FindObject("picture"); };
        // One pointer event a frame, on whole pixels, as a player's hand gives
        // them; the view moves its content as each frame is processed.
        std::vector<std::function<void()>> plan;
        const auto press = [&](vk_InputKind kind, float x, float y) {
            plan.push_back([=] { Pointer(kind, std::round(x), std::round(y)); });
        };
        const auto note = [&](float& x, float& y) {
            plan.push_back([&x, &y, &picture] {
                x = picture()->GetPosX();
                y = picture()->GetPosY();
            });
        };
        // Drags across the window `times` times, from one corner to the other.
        const auto sweep = [&](float fromX, float fromY, float toX, float toY, int times) {
            for (int i = 0; i < times; ++i) {
                press(vk_InputKind::ButtonDown, fromX, fromY);
                for (int k = 1; k <= 10; ++k)
                    press(vk_InputKind::Move, fromX + (toX - fromX) * k / 10, fromY + (toY - fromY) * k / 10);
                press(vk_InputKind::ButtonUp, toX, toY);
            }
        };
        const float midX = c.width / 2, midY = c.height / 2;
        press(vk_InputKind::ButtonDown, midX, midY);
        press(vk_InputKind::Move, midX + 40, midY + 30);
        press(vk_InputKind::Move, midX + 160, midY + 120);
        note(seen.panX, seen.panY);
        press(vk_InputKind::ButtonUp, midX + 160, midY + 120);
        sweep(c.width - 10, c.height - 10, 10, 10, 3);
        note(seen.leftX, seen.upY);
        sweep(10, 10, c.width - 10, c.height - 10, 3);
        note(seen.rightX, seen.downY);
        constexpr size_t firstStep = 12;  // the level runs by then
        app->onFrame = [&](size_t frame) {
            if (frame == 10 && c.toFullScreen) GetEngineFacade()->SetFullscreen(true);
            if (frame >= firstStep && frame - firstStep < plan.size()) plan[frame - firstStep]();
        };
        Run(static_cast<int64_t>(firstStep + plan.size() + 1));
        EXPECT_EQ(GetEngineFacade()->GetWidth(), static_cast<int32_t>(c.width));
        EXPECT_EQ(GetEngineFacade()->GetHeight(), static_cast<int32_t>(c.height));
        // The picture moves as far as the pointer, in canvas units.
        EXPECT_NEAR(seen.panX, -768.0f + 160.0f / c.scale, 1e-2);
        EXPECT_NEAR(seen.panY, -576.0f + 120.0f / c.scale, 1e-2);
        // It reaches its right and bottom edges exactly, and not beyond ...
        EXPECT_NEAR(seen.leftX, 1024.0f - 1024.0f * 2.5f, 1e-2);
        EXPECT_NEAR(seen.upY, 768.0f - 768.0f * 2.5f, 1e-2);
        // ... and its left and top ones.
        EXPECT_NEAR(seen.rightX, 0.0f, 1e-2);
        EXPECT_NEAR(seen.downY, 0.0f, 1e-2);
        app.reset();
        EngineShutdown();
    }
}

TEST_F(ApplicationRunTest, ScriptsHearTheKeysPressedWhileTheLevelRuns) {
    Module("assets/levels/first", "",
           "function public.Start()\n"
           "  MsgSubscribe('Event_Level_KeyPressed', function(_, p) DbgTrace('key ' .. p.key) end)\n"
           "end\n");
    Start();
    app->onFrame = [](size_t frame) {
        vk_InputEvent key;
        key.kind = vk_InputKind::KeyDown;
        key.code = frame == 1 ? 13 : 27;  // the first comes while the level is still coming up
        if (frame == 1 || frame == 10) GetEngineFacade()->HandleInput(key);
        key.kind = vk_InputKind::KeyUp;
        if (frame == 11) GetEngineFacade()->HandleInput(key);
    };
    Run(12);
    EXPECT_EQ(LogAt("key 13"), SIZE_MAX);
    EXPECT_NE(LogAt("key 27"), SIZE_MAX);
    const std::vector<std::string> lines = LogLines();
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(), [](const std::string& l) { return l.find("key ") == 0; }), 1);
}

TEST_F(ApplicationRunTest, TabOutlinesTheLevelOnlyForTheCheatPlayerOfACheatBuild) {
    struct Case {
        bool cheatBuild;
        const char* player;
        bool outlined;
    };
    const Case cases[] = {
        {true, "gULVosk", true},  // the name in any letter case
        {true, "Ann", false},
        {false, "Gulvosk", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.player);
        Start();
        app->SetCheater(c.cheatBuild);
        GetEngineFacade()->SetApplication(app.get());
        GetEngineFacade()->Init();
        ASSERT_TRUE(GetProfiles()->AddProfile(c.player));
        GetProfiles()->SelectProfile(c.player);
        app->Process({0.1f, 0.1f, 0.0f});  // the first level
        vg_Level* level = app->GetLevel();
        ASSERT_TRUE(level);
        vk_PickEvent tab;
        tab.event.kind = vk_InputKind::KeyDown;
        tab.event.code = vk_keyTab;
        level->OnInput(tab, nullptr, vk_DrawState());
        EXPECT_EQ(level->GetHighlight()->IsEnabled(), c.outlined);
        level->OnInput(tab, nullptr, vk_DrawState());
        EXPECT_FALSE(level->GetHighlight()->IsEnabled());
        app.reset();
        EngineShutdown();
    }
}

TEST_F(ApplicationRunTest, AMissingLevelModuleSaysSoAndTheLevelStillRuns) {
    std::filesystem::remove("assets/levels/first.xml");
    std::filesystem::remove("assets/levels/first.lua");
    Start();
    Run(8);
    EXPECT_NE(LogAt("Error: file not found assets/levels/first.xml."), SIZE_MAX);
    EXPECT_NE(LogAt("attempt to index global 'first'"), SIZE_MAX);  // its start code finds no module
    ASSERT_FALSE(app->frames.empty());
    EXPECT_EQ(app->frames.back().state, vg_Level::Running);
}

TEST_F(ApplicationRunTest, AThingAppliesToATargetInTheSceneOnlyWhileTheLevelRuns) {
    Start();
    GetEngineFacade()->SetApplication(app.get());
    GetEngineFacade()->Init();
    app->Process({0.1f, 0.1f, 0.0f});  // the first level
    vg_Level* level = app->GetLevel();
    ASSERT_TRUE(level);
    vk_ScriptHostInterface& host = *GetScriptHost();
    const auto ask = [&](const std::string& call) {
        RunLuaAndRead(host, "applied = tostring(" + call + ")");
        const std::unique_ptr<vk_Data> answer = host.GetGlobal("applied");
        return answer ? answer->GetString() : std::string();
    };
    // Two squares that overlap; the target lies in the level's scene container.
    host.Run(host.MakeFunction(
                 "local r = {inputrect_init = true, inputrect_x = 0, inputrect_y = 0, inputrect_w = 20, inputrect_h = 20}\n"
                 "ObjCreate('piece', 'obj'); ObjSet('piece', r); ObjSet('piece', {pos_x = 10, pos_y = 10})\n"
                 "ObjCreate('slot', 'obj'); ObjSet('slot', r); ObjAttach('slot', 'vg_level_internal')\n"
                 "ObjCreate('far', 'obj'); ObjSet('far', r); ObjSet('far', {pos_x = 500}); ObjAttach('far', 'vg_level_internal')"),
             "", false);
    EXPECT_EQ(ask("ApplyObj('piece', 'slot')"), "false");  // the level is still coming up
    for (int i = 0; i < 6; ++i) GetScene()->ProcessScene({0.1f, 0.1f, 0.0f});
    ASSERT_EQ(level->GetState(), vg_Level::Running);
    EXPECT_EQ(ask("ApplyObj('piece', 'slot')"), "true");
    EXPECT_EQ(ask("ApplyObj('piece', 'far')"), "false");                 // apart
    EXPECT_EQ(ask("ApplyObj('piece', 'slot', 'vg_interface')"), "false");  // not in that parent
    EXPECT_EQ(ask("ApplyObj('piece', 'nothing')"), "false");
    level->Close();
    EXPECT_EQ(ask("ApplyObj('piece', 'slot')"), "false");
}

TEST_F(ApplicationRunTest, ChangingTheRunningLevelsDescriptionSwitchesToItAgain) {
    Module("assets/levels/first", "<obj name=\"first_thing\"/>",
           "function public.Start() DbgTrace('first start ' .. tostring(ObjGet('first_added') ~= nil)) end\n");
    Start();
    auto fake = std::make_unique<FakeFileWatcher>();
    fake->beforePoll = [this, watcher = fake.get()](int frame) {
        if (frame != 8) return;  // the level runs by then
        Module("assets/levels/first", "<obj name=\"first_thing\"/><obj name=\"first_added\"/>",
               "function public.Start() DbgTrace('first start ' .. tostring(ObjGet('first_added') ~= nil)) end\n");
        watcher->queued = {"assets/levels/first.xml"};
    };
    GetEngineFacade()->SetLiveReload(std::make_unique<vk_LiveReload>(std::move(fake)));
    Run(20);

    const size_t reloading = LogAt("Reloading level assets/levels/first.xml");
    ASSERT_NE(reloading, SIZE_MAX);
    EXPECT_LT(LogAt("first start false"), reloading);
    EXPECT_GT(LogAt("first start true"), reloading);  // the same level and start code, from the new description
    // It went as a switch goes: behind the loading screen, and back.
    ASSERT_GE(app->frames.size(), 20u);
    EXPECT_EQ(app->frames[7].state, vg_Level::Closing);
    // A new level once the old one had gone.
    EXPECT_NE(std::find_if(app->frames.begin() + 8, app->frames.end(),
                           [](const FrameSeen& seen) { return seen.state == vg_Level::Created; }),
              app->frames.end());
    EXPECT_EQ(app->frames.back().state, vg_Level::Running);
}

TEST_F(ApplicationRunTest, PausingALevelStopsOnlyItsSceneContainer) {
    Start();
    GetEngineFacade()->SetApplication(app.get());
    GetEngineFacade()->Init();
    app->Process({0.1f, 0.1f, 0.0f});  // the first level
    vg_Level* level = app->GetLevel();
    ASSERT_TRUE(level);
    for (const auto& [pause, active] :
         {std::pair{1, false}, std::pair{2, true}, std::pair{1, false}, std::pair{0, true}}) {
        SCOPED_TRACE(pause);
        vk_DataTable payload;
        payload.SetValue("pause", pause);
        GetMediator()->Send(msg::Command_Level_Pause, &payload);
        EXPECT_EQ(level->GetSceneContainer()->IsActive(), active);
        EXPECT_TRUE(level->IsActive());
        EXPECT_TRUE(level->GetInterface()->IsActive());  // the interface works on
    }
}

TEST_F(ApplicationRunTest, TheWindowAndTheLayoutFollowTheDesktop) {
    struct Case {
        float desktopWidth, desktopHeight;
        bool wide, fullscreen;  // asked for
        // The window chosen, and where the 1024 x 768 scene lands in it.
        int32_t width, height;
        bool fullscreenMade, widescreen;
        float scaleX, scaleY, posX, posY;
    };
    const Case cases[] = {
        // Wide screen is refused on a 5 : 4 desktop.
        {1280, 1024, true, false, 1024, 768, false, false, 1.0f, 1.0f, 0.0f, 0.0f},
        // A desktop just 768 high gets the small window, wide when it may be.
        {1366, 768, true, false, 1068, 600, false, true, 1068.0f / 1366.0f, 600.0f / 768.0f, 133.696f, 0.0f},
        {1366, 768, false, false, 800, 600, false, false, 600.0f / 768.0f, 600.0f / 768.0f, 0.0f, 0.0f},
        // A desktop less than 768 high gets full screen whatever was asked; it
        // is wider than 1366 : 768, so the height sets both scales.
        {1366, 700, true, false, 1366, 700, true, true, 700.0f / 768.0f, 700.0f / 768.0f, 216.333f, 0.0f},
        // Slightly narrower than 1366 : 768, the whole width is used ...
        {1920, 1080, true, true, 1920, 1080, true, true, 1.4055637f, 1.40625f, 240.35f, 0.0f},
        // ... wider, the height sets the scale and the sides stay empty.
        {2560, 1080, true, true, 2560, 1080, true, true, 1.40625f, 1.40625f, 560.0f, 0.0f},
        // Without wide screen the 4 : 3 canvas keeps its shape in full screen:
        // bars at the sides of a 16 : 9 display, above and below on a 5 : 4 one.
        {1920, 1080, false, true, 1920, 1080, true, false, 1.40625f, 1.40625f, 240.0f, 0.0f},
        {1280, 1024, false, true, 1280, 1024, true, false, 1.25f, 1.25f, 0.0f, 32.0f},
        {1024, 768, false, true, 1024, 768, true, false, 1.0f, 1.0f, 0.0f, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.desktopWidth) + " x " + std::to_string(c.desktopHeight) +
                     (c.wide ? " wide" : "") + (c.fullscreen ? " full screen" : ""));
        Start({c.desktopWidth, c.desktopHeight, 0.0f});
        vk_DataTable wide;
        wide.SetValue("widescreen", c.wide);
        GetMediator()->Send(msg::Command_Application_ChangeWidescreen, &wide);
        vk_WindowParams params;
        app->GetWindowParams(params, c.fullscreen);
        EXPECT_EQ(params.width, c.width);
        EXPECT_EQ(params.height, c.height);
        EXPECT_EQ(params.fullscreen, c.fullscreenMade);
        const vk_AppInfo info = app->GetAppInfo(c.fullscreen);
        EXPECT_EQ(info.widescreen, c.widescreen);
        EXPECT_NEAR(info.scaleX, c.scaleX, 1e-5);
        EXPECT_NEAR(info.scaleY, c.scaleY, 1e-5);
        EXPECT_NEAR(info.posX, c.posX, 1e-2);
        EXPECT_NEAR(info.posY, c.posY, 1e-2);
        app.reset();
        EngineShutdown();
    }
}

TEST_F(ApplicationRunTest, ItAnswersForItsMatrixItsWidthAndAForcedFullScreen) {
    Start({1366, 700, 0.0f});  // too low for a window: full screen is forced
    GetEngineFacade()->SetApplication(app.get());
    GetEngineFacade()->Init();
    vk_DataTable forced;
    GetMediator()->Send(msg::Request_Application_IsForceFullscreen, &forced);
    bool result = false;
    EXPECT_TRUE(forced.GetValue("result", result) && result);

    // The root is scaled and placed for the window: its matrix says so.
    vk_DataTable matrix;
    GetMediator()->Send(msg::Request_Application_GetMatrix, &matrix);
    vk_Data* numbers = matrix.Find("matrix");
    ASSERT_TRUE(numbers && numbers->AsArray());
    ASSERT_EQ(numbers->AsArray()->Count(), 16u);
    // Without wide screen the canvas keeps its shape, centred between bars.
    EXPECT_NEAR(numbers->AsArray()->At(0)->GetFloat(), 700.0f / 768.0f, 1e-5);
    EXPECT_NEAR(numbers->AsArray()->At(5)->GetFloat(), 700.0f / 768.0f, 1e-5);
    EXPECT_NEAR(numbers->AsArray()->At(12)->GetFloat(), (1366.0f - 1024.0f * 700.0f / 768.0f) / 2.0f, 1e-3);

    vk_DataTable width;
    GetMediator()->Send(msg::Request_Application_GetWidht, &width);
    float answer = 0.0f;
    EXPECT_TRUE(width.GetValue("width", answer));
    EXPECT_NEAR(answer, 1024.0f, 1e-3);  // the settings ask for no wide screen
}

TEST_F(ApplicationRunTest, AFocusLossPausesTheGameOnceAndTheFirstTenthIsIgnored) {
    Start();
    GetEngineFacade()->SetApplication(app.get());
    GetEngineFacade()->Init();  // the window, the stores and the root, without the loop
    int shows = 0, hides = 0;
    struct Counter : vk_Listener {
        int& shows;
        int& hides;
        Counter(int& s, int& h) : shows(s), hides(h) {}
        void OnMessage(const vk_MessageId& id, vk_DataTable*) override {
            (&id == &msg::Command_Pause_Show ? shows : hides) += 1;
        }
    } counter(shows, hides);
    GetMediator()->Subscribe(msg::Command_Pause_Show, &counter);
    GetMediator()->Subscribe(msg::Command_Pause_Hide, &counter);

    vg_Application::SetActivateTimer(0.05f);  // the window still settling
    app->OnLoseFocus();
    EXPECT_FALSE(app->IsPaused());
    vg_Application::SetActivateTimer(0.1f);
    app->OnLoseFocus();
    app->OnLoseFocus();
    EXPECT_TRUE(app->IsPaused());
    EXPECT_EQ(shows, 1);
    ASSERT_TRUE(app->GetRoot());
    EXPECT_FALSE(app->GetRoot()->IsActive());  // nothing processes or takes clicks
    EXPECT_FALSE(app->GetRoot()->TakesInput());
    EXPECT_NE(LogAt("vg_Application::LoseFocus f_ActivateHackTimmer = 0.100000"), SIZE_MAX);
    app->OnGainFocus();
    EXPECT_FALSE(app->IsPaused());
    EXPECT_EQ(hides, 1);
    EXPECT_TRUE(app->GetRoot()->IsActive());
}

}  // namespace
