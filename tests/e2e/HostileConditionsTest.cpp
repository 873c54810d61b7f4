// The sample game under conditions a player or a support person meets: a
// configuration that does not parse, a script that never returns while the
// game is asked to close, the display going away. The game always ends, and
// its log or its output says why.

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
#include <regex>
#include <string>
#include <utility>

#include "e2e/GameProcess.h"
#include "support/TempGameFolder.h"

namespace fs = std::filesystem;

namespace {

const fs::path gameFolder = VARNOK_DEMO_GAME_DIR;
const std::string corrupted = "Game assets is corrupted.\nPlease reinstall the game to fix the problem.";

class HostileConditionsTest : public ::testing::Test {
protected:
    void SetUp() override { CopyGameFolder(gameFolder, folder.root); }

    fs::path LogPath() const { return folder.userData / "Varnok Sample Works" / "The Lantern House" / "logfile.txt"; }
    std::string Log() const { return TempGameFolder::ReadFile(LogPath()); }

    // The configuration with its start code replaced, started there.
    void StartWith(const std::string& code) {
        std::string config = TempGameFolder::ReadFile(folder.root / "assets" / "config.json");
        config = std::regex_replace(config, std::regex("\"func\"\\s*:\\s*\"[^\"]*\""), "\"func\" : \"" + code + "\"");
        folder.Write("assets/config.json", config);
        startLevel.clear();
    }

    std::map<std::string, std::string> Environment(const std::string& display) const {
        std::map<std::string, std::string> environment{{"DISPLAY", display}, {"XDG_DATA_HOME", folder.userData.string()}};
        if (!startLevel.empty()) environment["VARNOK_START_LEVEL"] = startLevel;
        return environment;
    }

    TempGameFolder folder;
    TempGameFolder output;
    std::string startLevel = "assets/levels/attic";  // past the intro and the menu
};

TEST_F(HostileConditionsTest, AConfigurationThatDoesNotParseEndsLikeAMissingOneAndSaysWhy) {
    const std::string config = TempGameFolder::ReadFile(folder.root / "assets" / "config.json");
    folder.Write("assets/config.json", config.substr(0, config.size() / 2));
    GameProcess game(folder.root / "varnok", Environment(""), output.root);
    ASSERT_TRUE(game.Started());
    EXPECT_EQ(game.WaitForExit(20.0), std::optional<int>(0));
    EXPECT_NE(game.ReadStandardError().find(corrupted), std::string::npos) << game.ReadStandardError();
    EXPECT_NE(game.ReadStandardOutput().find("Error. vk_JsonParser"), std::string::npos) << game.ReadStandardOutput();
}

TEST_F(HostileConditionsTest, OnTheDesktopADamagedConfigurationShowsTheLoadingErrorBox) {
    const char* display = std::getenv("DISPLAY");
    if (!display || !*display) GTEST_SKIP() << "the loading-error box needs an X display: run it under xvfb-run";
    folder.Write("assets/config.json", "{\"Varnok\": ");
    // A busy virtual display now and then refuses the box its connection; the
    // game then says it on standard error instead.
    std::string missed;
    for (int attempt = 0; attempt < 3; ++attempt) {
        GameProcess game(folder.root / "varnok", Environment(display), output.root);
        ASSERT_TRUE(game.Started());
        auto box = WaitForWindowNamed("Loading Error", 20.0);
        if (!box) {
            missed += game.ReadStandardError() + "\n";
            continue;
        }
        ASSERT_TRUE(Xdotool("key --window " + *box + " Return"));
        EXPECT_EQ(game.WaitForExit(20.0), std::optional<int>(0));
        return;
    }
    FAIL() << "no error box came up:\n" << missed;
}

// Benchmarks and tests start the game with nobody at it to close a box: such
// a run says why on standard error and ends as the closed box would have it
// end, on a display where the box could have come up.
TEST_F(HostileConditionsTest, AnUnattendedRunNeverWaitsOnTheLoadingErrorBox) {
    TempGameFolder serverOutput;  // the server's own output stays out of the game's
    PrivateDisplay display(serverOutput.root);
    ASSERT_TRUE(display.Started());
    // The save folder's name is required: a configuration without it is damaged.
    const std::regex saveSettings("\"save_settings\"\\s*:\\s*\\{\\s*\"folder\"\\s*:\\s*\"[^\"]*\"\\s*\\}\\s*,");
    const std::string config =
        std::regex_replace(TempGameFolder::ReadFile(folder.root / "assets" / "config.json"), saveSettings, "");
    ASSERT_EQ(config.find("save_settings"), std::string::npos);
    folder.Write("assets/config.json", config);
    const std::pair<const char*, std::string> switches[] = {{"VARNOK_FRAMES", "60"},
                                                            {"VARNOK_FIXED_STEP", "0.0166667"},
                                                            {"VARNOK_REPLAY", (output.root / "run.txt").string()}};
    for (const auto& [variable, value] : switches) {
        SCOPED_TRACE(variable);
        auto environment = Environment(display.GetName());
        environment[variable] = value;
        GameProcess game(folder.root / "varnok", environment, output.root);
        ASSERT_TRUE(game.Started());
        EXPECT_EQ(game.WaitForExit(20.0), std::optional<int>(0));
        EXPECT_NE(game.ReadStandardError().find(corrupted), std::string::npos) << game.ReadStandardError();
    }
}

TEST_F(HostileConditionsTest, LinesOfStartUpReachTheLogFileFirst) {
    PrivateDisplay display(output.root);
    ASSERT_TRUE(display.Started());
    folder.Write("assets/strings/en.xml", "<strings><table>");  // read before the log file opens
    auto environment = Environment(display.GetName());
    environment["VARNOK_FRAMES"] = "60";
    GameProcess game(folder.root / "varnok", environment, output.root);
    ASSERT_TRUE(game.Started());
    EXPECT_EQ(game.WaitForExit(20.0), std::optional<int>(0));
    const std::string log = Log();
    EXPECT_EQ(log.rfind("Error: can't parse assets/strings/en.xml\n", 0), 0u) << log;
    EXPECT_NE(log.find("attic ready"), std::string::npos) << log;
}

TEST_F(HostileConditionsTest, AScriptThatNeverReturnsIsStoppedWhenTheGameIsAskedToEnd) {
    PrivateDisplay display(output.root);
    ASSERT_TRUE(display.Started());
    StartWith("DbgTrace('spinning') while true do end");
    GameProcess game(folder.root / "varnok", Environment(display.GetName()), output.root);
    ASSERT_TRUE(game.Started());
    ASSERT_TRUE(WaitForFileText(LogPath(), "spinning", 20.0)) << game.ReadStandardOutput();
    EXPECT_FALSE(game.WaitForExit(0.5));  // it really spins
    game.Signal(SIGTERM);
    EXPECT_EQ(game.WaitForExit(5.0), std::optional<int>(0));
    EXPECT_NE(Log().find("Error: the game is closing: a script that did not return was stopped at"), std::string::npos)
        << Log();
}

TEST_F(HostileConditionsTest, LosingTheDisplayEndsTheGamePromptlyWithALine) {
    PrivateDisplay display(output.root);
    ASSERT_TRUE(display.Started());
    GameProcess game(folder.root / "varnok", Environment(display.GetName()), output.root);
    ASSERT_TRUE(game.Started());
    ASSERT_TRUE(WaitForFileText(LogPath(), "attic ready", 20.0)) << game.ReadStandardOutput();
    display.Kill();
    EXPECT_EQ(game.WaitForExit(5.0), std::optional<int>(1));
    EXPECT_NE(Log().find("Error: the connection to the display was lost; the game ends."), std::string::npos) << Log();
}

}  // namespace
