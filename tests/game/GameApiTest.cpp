// The game layer's script functions as game content calls them, registered
// after the engine's as the game application does.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>

#include "anim/Cursor.h"
#include "foundation/FileSystem.h"
#include "foundation/Mediator.h"
#include "foundation/Messages.h"
#include "game/Edition.h"
#include "game/GameScriptApi.h"
#include "game/Profiles.h"
#include "game/Settings.h"
#include "scene/ObjectFactory.h"
#include "scene/Scene.h"
#include "engine/EngineScriptApi.h"
#include "../script/ScriptTestSupport.h"
#include "GameWorld.h"
#include "support/Environment.h"

namespace {

namespace fs = std::filesystem;

// Stands in for the game application: answers its requests and notes what it is told.
class ApplicationStandIn : public vk_Listener {
public:
    // Subscribes to the three application requests, the wide-screen command and the update event,
    // so that while this object lives the script functions' messages reach it instead of going
    // unanswered.
    ApplicationStandIn() {
        for (const vk_MessageId* id :
             {&msg::Request_Application_GetMatrix, &msg::Request_Application_GetWidht,
              &msg::Request_Application_IsForceFullscreen, &msg::Command_Application_ChangeWidescreen,
              &msg::Event_Ostra_Version_Check_Perform_Update})
            GetMediator()->Subscribe(*id, this);
    }
    // Every id that arrives is recorded by name in arrival order, so tests can check which
    // messages were sent. Only the three requests get an answer written into the payload; the
    // command and the event are only recorded.
    void OnMessage(const vk_MessageId& id, vk_DataTable* payload) override {
        heard.push_back(id.GetName());
        if (&id == &msg::Request_Application_GetMatrix) {
            // The wide-screen layout: the game canvas 32 pixels in and 16 down.
            vk_DataArray* matrix = payload->NewArray("matrix");
            // `i % 5 == 0` holds for indices 0, 5, 10 and 15, the diagonal of a 4×4 identity.
            // Items 12 and 13 are then replaced by the translation. GetObjPosByObj('key') later
            // shows the effect: 110 − 32 = 78 and 70 − 16 = 54.
            for (int i = 0; i < 16; ++i) matrix->PushValue(i % 5 == 0 ? 1.0f : 0.0f);
            matrix->items[12] = std::make_unique<vk_DataFloat>(32.0f);
            matrix->items[13] = std::make_unique<vk_DataFloat>(16.0f);
        }
        // This width is what GetAppWidth answers. Without a listener, the same call gives 0.
        if (&id == &msg::Request_Application_GetWidht) payload->SetValue("width", 1280);
        if (&id == &msg::Request_Application_IsForceFullscreen) payload->SetValue("result", true);
    }
    std::vector<std::string> heard;
};

class GameApiTest : public ::testing::Test {
protected:
    // The game API is registered after the engine API. The display mode is then applied once from
    // the application's window parameters, and this first mode is the first of the three restyles
    // that the settings test counts.
    GameApiTest() {
        RegisterSceneKinds(factory);
        RegisterEngineScriptApi(host);
        RegisterGameScriptApi(host);
        vk_WindowParams params;
        world.application.GetWindowParams(params, false);
        world.facade->ApplyDisplayMode(params);
    }
    void Lua(const std::string& code) { RunLua(host, code); }
    // Describe tags each value with its type: "i:" for integers, "f:" for floats, "b:" for
    // booleans, "s:" for strings and "null" for no value. Arrays appear as "[…]" and tables as
    // "{key=value}" with keys in sorted order.
    std::string Value(const std::string& expression) { return Describe(Evaluate(host, expression).get()); }
    // Each expectation carries its expression as the failure message, so a failing case names
    // itself.
    void ExpectValues(const std::vector<std::pair<std::string, std::string>>& cases) {
        for (const auto& [expression, expected] : cases) EXPECT_EQ(Value(expression), expected) << expression;
    }

    // The world is declared first, so it is built before the scene, factory, host and stores below
    // and destroyed after them. The hint, skip and inventory entries feed the ConfigGet cases, and
    // the URL feeds GetUrl.
    GameWorld world{R"({"publisher_settings": {"url": "https://example.org/games"},
                        "interface_settings": {"hint_time": {"easy": 60}, "skip_time": {"easy": 30.5},
                                               "inventory_size": 12},
                        "version": {"currentVersion": "1.0.3"}})"};
    vk_Scene scene;
    vk_ObjectFactory factory;
    vk_ScriptHost host;
    // Neither store is named by the tests. Constructing them is what gives the settings and
    // profile functions a live store to reach, as GetProfiles() returning the newest vg_Profiles
    // shows in the profile tests.
    vg_Settings settings;
    vg_Profiles profiles;
};

TEST_F(GameApiTest, FixedAnswersOnTheDesktop) {
    const char* silent[] = {"iOS_iSplashPressed", "iOS_TellFriendPressed", "iOS_MoreGamesPressed", "iOS_RateItPressed",
                            "iOS_Terms",          "iOS_Policy",            "iOS_Support",          "iOS_RateMe",
                            "iOS_RegisterGameplay", "iOS_ManageAds",       "iOS_LogEvents",        "iOS_EnableMultiTouch",
                            "iOS_InstallGameFinder", "OpenAppStore",       "DbgPrintCallstack"};
    // Each of these takes an argument and returns nothing, which Describe prints as "null".
    for (const char* name : silent) EXPECT_EQ(Value(std::string(name) + "(1)"), "null") << name;
    // Edition answers are checked against whatever GetEdition() holds in this build rather than a
    // fixed value.
    const auto flag = [](bool value) { return value ? "b:1" : "b:0"; };
    // The ConfigGet cases show the fallback rules. A configured key wins over the default, so
    // inventory size 9 gives 12. A missing key gives the default, 5, or 0 when none is passed. The
    // skip time 30.5 comes back truncated to 30. GetGuideUrl has no entry, so it answers an empty
    // string.
    ExpectValues({
        {"IsEditor()", "b:0"},
        {"iOS_IsRated(3)", "i:3"},
        {"iOS_IsiSplashPressed('2')", "i:2"},
        {"iOS_IsGameFinderInstalled()", "i:0"},
        {"iOS_GetLang()", "s:en"},
        {"IsIpad()", "b:0"},
        {"IsIphone()", "b:0"},
        {"ObbInit()", "s:ready"},
        {"GetScreenSize()", "{h=i:768, w=i:1024}"},
        {"IsCollectorsEdition()", flag(GetEdition().collectors)},
        {"IsDemoEdition()", flag(GetEdition().demo)},
        {"IsSurveyEdition()", flag(GetEdition().survey)},
        {"IsCheater()", flag(GetEdition().cheater)},
        {"IsStreaming()", flag(GetEdition().streaming)},
        {"GetUrl()", "s:https://example.org/games"},
        {"GetGuideUrl()", "s:"},
        {"ConfigGetHintTime('easy')", "i:60"},
        {"ConfigGetHintTime('hard', 5)", "i:5"},
        {"ConfigGetSkipTime('easy', 5)", "i:30"},
        {"ConfigGetSkipTime('hard')", "i:0"},
        {"ConfigGetInventorySize(9)", "i:12"},
        {"ConfigGetProjectVersion()", "s:1.0.3"},
        {"IsNoSoundDevice()", "b:1"},  // the audio library found no device
    });
    // Once the fake library has a device, the same call answers b:0. The answer is therefore read
    // at each call, not fixed at registration.
    world.audio->Init();
    EXPECT_EQ(Value("IsNoSoundDevice()"), "b:0");
}

TEST_F(GameApiTest, ApplicationQueriesGoThroughItsRequests) {
    // The room sits at 100,50 under vk_origin and the key at 10,20 under the room, so the key's
    // absolute position is 110,70.
    Lua("ObjCreate('room', 'obj'); ObjSet('room', {pos_x = 100, pos_y = 50}); ObjAttach('room', 'vk_origin')");
    Lua("ObjCreate('key', 'obj'); ObjSet('key', {pos_x = 10, pos_y = 20}); ObjAttach('key', 'room')");
    GetCursor()->SetPos(100, 100);
    // Whole numbers come back from Lua as integers.
    const std::vector<std::pair<std::string, std::string>> alone = {
        {"IsForceFullscreen()", "b:0"},
        {"GetAppWidth()", "i:0"},
        {"GetObjPosByObj('key')", "[i:110, i:70]"},
        {"GetGameCursorPos()", "[i:100, i:100]"},
    };
    // With nobody subscribed, every request goes unanswered: no forced full screen, width 0, and
    // positions returned without the canvas offset.
    ExpectValues(alone);

    ApplicationStandIn application;
    // The matrix offset is subtracted from absolute positions. The key becomes 78,54 and the
    // cursor 68,84. Naming the room gives the key's position relative to it, 10,20, untransformed.
    // An unknown parent falls back to the untransformed absolute 110,70, and an unknown object
    // gives an empty table.
    ExpectValues({
        {"IsForceFullscreen()", "b:1"},
        {"GetAppWidth()", "i:1280"},
        {"GetObjPosByObj('key')", "[i:78, i:54]"},
        {"GetObjPosByObj('key', '')", "[i:78, i:54]"},
        {"GetObjPosByObj('key', 'room')", "[i:10, i:20]"},
        {"GetObjPosByObj('key', 'nobody')", "[i:110, i:70]"},
        {"GetObjPosByObj('nobody')", "{}"},
        {"GetGameCursorPos()", "[i:68, i:84]"},
    });
    Lua("PerformUpdate()");
    EXPECT_EQ(application.heard.back(), "Event_Ostra_Version_Check_Perform_Update");
}

TEST_F(GameApiTest, SoundsPlayOnTheirChannels) {
    // Only the .ogg file exists, and the scripts name it without an extension. Its bytes are not
    // audio, yet four sounds are still counted below.
    world.folder.Write("assets/sounds/click.ogg", "not really a sound");
    Lua("PlaySfx('assets/sounds/click', true, 0.5); PlayEnv('assets/sounds/click', false)");
    Lua("PlaySoundtrack('assets/sounds/click', true); PlayVoice('assets/sounds/click')");
    const auto& sounds = world.sounds->GetSounds();
    ASSERT_EQ(sounds.size(), 4u);
    const char* channels[] = {"sfx", "env", "soundtrack", "voice"};
    // Sounds appear in call order. Looping follows the boolean given to the first three calls and
    // is off for the voice, which gets none. Only the sfx sound carries the flag.
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(sounds[i]->GetChannel(), channels[i]);
        EXPECT_EQ(sounds[i]->GetFlag(), i == 0) << channels[i];
        EXPECT_EQ(sounds[i]->GetLoop(), i % 2 == 0) << channels[i];
    }
}

TEST_F(GameApiTest, SettingsFunctionsReachTheStore) {
    ApplicationStandIn application;
    ExpectValues({
        {"GetPerformanceMode()", "i:1"},
        {"GetGamma()", "i:1"},
        {"GetFullScreen()", "b:1"},
        {"GetWideScreen()", "b:1"},
        {"GetSysCursor()", "b:0"},
        {"GetSoundVolume('sfx')", "f:0.7"},
        {"GetSoundVolume('music')", "i:0"},
        {"SetFullScreen(false)", "b:1"},
        {"SetWideScreen(false)", "b:1"},
    });
    // One restyle comes from the fixture's first display mode, then one each from
    // SetFullScreen(false) and SetWideScreen(false).
    EXPECT_EQ(world.window->restyles.size(), 3u);  // the first mode, then the two switches
    // The getters and the full-screen switch send none of the watched messages; only the
    // wide-screen switch sends its command.
    EXPECT_EQ(application.heard, std::vector<std::string>{"Command_Application_ChangeWidescreen"});
    // Reading back afterwards shows that a voice volume of 2 is held to 1, while a gamma of 1.5 is
    // kept as a float.
    Lua("SetPerformanceMode(0); SetGamma(1.5); SetSysCursor(true); SetSoundVolume('voice', 2)");
    ExpectValues({
        {"GetPerformanceMode()", "i:0"},
        {"GetGamma()", "f:1.5"},
        {"GetSysCursor()", "b:1"},
        {"GetSoundVolume('voice')", "i:1"},
    });
    // SetSysCursor reaches the shared cursor, not only the store.
    EXPECT_TRUE(GetCursor()->IsSystemCursor());
    // Changing settings writes nothing to disk; only SaveSettings does.
    EXPECT_FALSE(world.SaveExists("settings.json"));
    Lua("SaveSettings()");
    EXPECT_NE(world.ReadSave("settings.json").find("\"voice_volume\" : 1"), std::string::npos);
}

TEST_F(GameApiTest, ProfileFunctionsReachTheStore) {
    // With no profiles, the current name reads "vg_noprofiles". A repeated name and an empty name
    // are both refused. LoadCurrentProfile fails while nothing is current.
    ExpectValues({
        {"GetProfileList()", "{}"},
        {"GetCurrentProfile()", "s:vg_noprofiles"},
        {"AddProfile('Ann')", "b:1"},
        {"AddProfile('Bob')", "b:1"},
        {"AddProfile('Ann')", "b:0"},
        {"AddProfile('')", "b:0"},
        {"GetProfileList()", "[s:Ann, s:Bob]"},
        {"LoadCurrentProfile()", "b:0"},
    });
    // vg_global is cleared after saving, so that the load below must restore it from the save.
    Lua("SetCurrentProfile('Bob'); vg_global = {door = 'open'}; SaveProfiles(); vg_global = nil");
    ExpectValues({
        {"GetCurrentProfile()", "s:Bob"},
        {"LoadCurrentProfile()", "b:1"},
        {"vg_global.door", "s:open"},
    });
    // Deleting a different profile leaves Bob current.
    Lua("DeleteProfile('Ann')");
    ExpectValues({{"GetProfileList()", "[s:Bob]"}, {"GetCurrentProfile()", "s:Bob"}});
}

// Points HOME at a temporary folder whose user-dirs file names "My Papers" as the documents
// folder, then restores the environment afterwards.
class DesktopTest : public GameApiTest {
protected:
    DesktopTest() {
        home = world.folder.root / "home";
        fs::create_directories(home / ".config");
        std::ofstream(home / ".config" / "user-dirs.dirs") << "# written by the desktop\n"
                                                             "XDG_DESKTOP_DIR=\"$HOME/Desktop\"\n"
                                                             "XDG_DOCUMENTS_DIR=\"$HOME/My Papers\"\n";
        // An unset variable is recorded as nullopt, so the destructor unsets it again rather than
        // setting an empty value.
        for (const char* name : {"HOME", "XDG_CONFIG_HOME"}) {
            const char* old = std::getenv(name);
            saved.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
        }
        SetEnvironment("HOME", home.string());
        // With XDG_CONFIG_HOME unset, the lookup reads $HOME/.config, the file written above.
        UnsetEnvironment("XDG_CONFIG_HOME");
        // The freedesktop rules read the folders above; other systems name their own documents folder.
        documents = vk_Path(vk_DocumentsFolder());
        // This is true only when the lookup used the user-dirs entry. Tests that depend on that
        // file check it first.
        freedesktop = documents == home / "My Papers";
        // Clears a Lamps folder left by an earlier run. Lamps is the game name that GameWorld adds
        // to the configuration.
        fs::remove_all(documents / "Lamps");
    }
    // Cleanup ignores errors, so a missing folder cannot stop the environment from being restored.
    ~DesktopTest() override {
        std::error_code ignored;
        fs::remove_all(documents / "Lamps", ignored);
        for (const auto& [name, value] : saved)
            value ? SetEnvironment(name.c_str(), *value) : UnsetEnvironment(name.c_str());
    }

    fs::path home;
    fs::path documents;
    bool freedesktop = false;
    std::vector<std::pair<std::string, std::optional<std::string>>> saved;
};

TEST_F(DesktopTest, CopiesOnlyLooseGameFilesIntoTheDocumentsFolder) {
    world.folder.Write("assets/extras/poster.jpg", "poster v1");
    const fs::path copy = documents / "Lamps" / "poster.jpg";
    // The copy lands in a folder named after the game, inside the documents folder.
    EXPECT_EQ(Value("CopyFileToMyDocs('assets/extras/poster.jpg')"), "b:1");
    EXPECT_EQ(TempGameFolder::ReadFile(copy), "poster v1");
    world.folder.Write("assets/extras/poster.jpg", "poster v2");
    // Each "\\\\" in the C++ text becomes one backslash in the Lua string, so backslash-separated
    // paths name the same game file.
    EXPECT_EQ(Value("CopyFileToMyDocs('assets\\\\extras\\\\poster.jpg')"), "b:1");  // overwrites the copy
    EXPECT_EQ(TempGameFolder::ReadFile(copy), "poster v2");

    // The refused paths are an absolute path, paths that climb out with "..", a missing file, a
    // directory, an empty path and a path ending in a separator. Each is refused with exactly one
    // log line.
    for (const char* refused :
         {"/etc/passwd", "../outside.txt", "assets/../../outside.txt", "assets/missing.jpg", "assets/extras", "",
          "assets/extras/"}) {
        const size_t before = world.log.lines.size();
        EXPECT_EQ(Value("CopyFileToMyDocs('" + std::string(refused) + "')"), "b:0") << refused;
        EXPECT_EQ(world.log.lines.size(), before + 1) << refused;
    }
    // After all the refusals, the Lamps folder still holds only the one copied file.
    EXPECT_EQ(std::distance(fs::directory_iterator(copy.parent_path()), fs::directory_iterator()), 1);

    // Without a user-dirs entry the documents folder is ~/Documents.
    if (!freedesktop) return;
    // With the user-dirs file removed, the documents folder falls back to ~/Documents.
    fs::remove(home / ".config" / "user-dirs.dirs");
    EXPECT_EQ(Value("CopyFileToMyDocs('assets/extras/poster.jpg')"), "b:1");
    EXPECT_TRUE(fs::exists(home / "Documents" / "Lamps" / "poster.jpg"));
}

TEST_F(DesktopTest, OnlyWebAndMailAddressesReachTheDesktop) {
    const std::vector<std::pair<std::string, bool>> cases = {
        {"https://example.org/guide?page=2", true}, {"http://example.org", true}, {"HTTPS://EXAMPLE.ORG", true},
        {"mailto:support@example.org", true},       {"file:///etc/passwd", false}, {"javascript:alert(1)", false},
        {"-h", false},                              {"http:example.org", false},   {"example.org", false},
        {"", false},                                {"ftp://example.org", false},
    };
    // The fake opens nothing, so every call answers b:0. Accepted addresses are recorded in
    // openedUrls and log nothing. Each refused address logs exactly one line.
    for (const auto& [address, opened] : cases) {
        const size_t before = world.log.lines.size();
        EXPECT_EQ(Value("OpenBrowser('" + address + "')"), "b:0") << address;  // the fake opens nothing
        EXPECT_EQ(world.log.lines.size(), before + (opened ? 0 : 1)) << address;
    }
    // Only http and https followed by "//", in any letter case, and mailto reach the window
    // system, in call order.
    EXPECT_EQ(world.window->openedUrls, (std::vector<std::string>{"https://example.org/guide?page=2",
                                                                  "http://example.org", "HTTPS://EXAMPLE.ORG",
                                                                  "mailto:support@example.org"}));
}

TEST_F(DesktopTest, WallpaperAndScreenSaverAnswerFailure) {
    // The default fake has no desktop settings, so both calls fail with their named log line.
    EXPECT_EQ(Value("SetWallpaper('poster.jpg')"), "b:0");
    EXPECT_EQ(world.Lines("SetWallpaper: this desktop has no portable way to set the wallpaper"), 1);
    EXPECT_EQ(Value("SetScreensaver('saver/lamps.scr')"), "b:0");
    EXPECT_EQ(world.Lines("SetScreensaver: this desktop has no portable way to install a screen saver"), 1);
    // Failing calls leave no copy in the documents folder.
    EXPECT_FALSE(fs::exists(documents / "Lamps"));
}

TEST_F(DesktopTest, WhereTheDesktopHasTheSettingsTheyAreSetFromACopyInTheDocumentsFolder) {
    world.window->desktopSettings = true;
    world.folder.Write("assets/extras/poster.jpg", "poster");
    world.folder.Write("assets/saver/lamps.scr", "program");
    world.folder.Write("assets/saver/lamps.dat", "data");
    const fs::path papers = documents / "Lamps";
    fs::create_directories(papers / "saver");
    // A stale file from an earlier copy is placed in the saver folder, to show that the folder is
    // replaced rather than merged.
    std::ofstream(papers / "saver" / "stale.dat") << "from an earlier copy";

    EXPECT_EQ(Value("SetWallpaper('assets/extras/poster.jpg')"), "b:1");
    // The window system is handed the copy's path in the documents folder, not the game file's
    // path.
    EXPECT_EQ(world.window->wallpapers, std::vector<std::string>{vk_PathText(papers / "poster.jpg")});
    EXPECT_EQ(TempGameFolder::ReadFile(papers / "poster.jpg"), "poster");
    // The screen saver's whole folder is copied afresh: its program may read files beside it.
    EXPECT_EQ(Value("SetScreensaver('assets/saver/lamps.scr')"), "b:1");
    EXPECT_EQ(world.window->screensavers, std::vector<std::string>{vk_PathText(papers / "saver" / "lamps.scr")});
    EXPECT_EQ(TempGameFolder::ReadFile(papers / "saver" / "lamps.dat"), "data");
    EXPECT_FALSE(fs::exists(papers / "saver" / "stale.dat"));

    // A file that is not a loose game file is never handed over; a refusal of the desktop is one line.
    const size_t before = world.log.lines.size();
    EXPECT_EQ(Value("SetWallpaper('/etc/passwd')"), "b:0");
    EXPECT_EQ(world.window->wallpapers.size(), 1u);
    // The fake now declines, so the screen saver call fails after the copy is made.
    world.window->refuseSettings = true;
    EXPECT_EQ(Value("SetScreensaver('assets/saver/lamps.scr')"), "b:0");
    EXPECT_EQ(world.Lines("SetScreensaver could not make"), 1);
    EXPECT_EQ(world.log.lines.size(), before + 2);
}

}  // namespace
