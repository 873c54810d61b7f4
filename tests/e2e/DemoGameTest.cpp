// The staged sample game played for real: a separate process on the X display,
// mouse and keyboard input from xdotool, and what the player would see checked
// in the screenshot the game writes on exit and in its log.

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "e2e/GameProcess.h"
#include "support/ImageFixtures.h"
#include "support/TempGameFolder.h"

namespace {

namespace fs = std::filesystem;

const fs::path gameFolder = VARNOK_DEMO_GAME_DIR;

// Where the game's own parts sit on the 1024 x 768 canvas (the module places
// each picture by its middle).
struct Point {
    int x, y;
};
constexpr Point ringHole{502, 344};  // the transparent middle of the ring
constexpr Point ringBand{502 + 20, 344};
constexpr Point starCentre{182, 182};
constexpr Point heartCentre{962, 152};
constexpr Point keyShaft{230, 575};
constexpr Point lockCorner{808 - 48, 455 - 60};
constexpr Point lockBody{808, 455 + 20};
constexpr Point emptyWall{600, 250};

// A picture file, or an empty image when it cannot be read.
vk_Image LoadPicture(const fs::path& path) {
    vk_Image image;
    ReadPngFile(path, image);
    return image;
}

bool Loaded(const vk_Image& image) { return image.width > 0 && image.height > 0; }

std::array<int, 4> Colour(const vk_Image& image, Point p) { return ImagePixel(image, p.x, p.y); }

bool SameColour(const std::array<int, 4>& a, const std::array<int, 4>& b) {
    for (int i = 0; i < 3; ++i)
        if (std::abs(a[i] - b[i]) > 3) return false;
    return true;
}

// The tests that show a window need an X display; like the other windowed
// tests they are skipped without one (make test always provides one).
bool HaveDisplay() {
    const char* display = std::getenv("DISPLAY");
    return display && *display;
}

class DemoGameTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!HaveDisplay()) GTEST_SKIP() << "the end-to-end tests need an X display: run them under xvfb-run";
        ASSERT_TRUE(fs::exists(gameFolder / "varnok")) << "the sample game is not staged";
    }

    // Starts the game; it is ready once the start module has run. Its window
    // comes after the log of an earlier run was removed, so the log read then
    // is this run's.
    void Start() {
        game = std::make_unique<GameProcess>(gameFolder / "varnok", Environment(), folder.root);
        ASSERT_TRUE(game->Started());
        auto found = WaitForWindowOf(game->GetPid(), 20.0);
        ASSERT_TRUE(found) << game->ReadStandardError();
        window = *found;
        ASSERT_TRUE(WaitForLog("attic ready")) << Log();
    }

    std::map<std::string, std::string> Environment() const {
        return {{"XDG_DATA_HOME", folder.userData.string()},
                {"VARNOK_FIXED_STEP", "0.02"},
                {"VARNOK_SCREENSHOT", Screenshot().string()}};
    }

    fs::path LogPath() const { return folder.userData / "Varnok Sample Works" / "The Lantern House" / "logfile.txt"; }
    std::string Log() const { return TempGameFolder::ReadFile(LogPath()); }
    bool WaitForLog(const std::string& text) const { return WaitForFileText(LogPath(), text, 20.0); }
    fs::path Screenshot() const { return folder.root / "shot.png"; }

    // Input in canvas pixels: the window shows the canvas one to one.
    std::string At(Point p) const {
        return "mousemove --window " + window + " " + std::to_string(p.x) + " " + std::to_string(p.y) + " sleep 0.1";
    }
    void Click(Point p) const { ASSERT_TRUE(Xdotool(At(p) + " click 1")); }
    // Presses on `from`, moves through `via` and releases on `to`.
    void Drag(Point from, Point via, Point to) const {
        ASSERT_TRUE(Xdotool(At(from) + " mousedown 1 sleep 0.1 " + At(via) + " " + At(to) + " mouseup 1"));
    }

    // Ends the game the way the desktop does and reads what it showed last.
    vk_Image StopAndLookAtScreen() {
        const auto code = game->Stop();
        EXPECT_EQ(code, std::optional<int>(0)) << game->ReadStandardError();
        return LoadPicture(Screenshot());
    }

    TempGameFolder folder;
    std::unique_ptr<GameProcess> game;
    std::string window;
};

TEST_F(DemoGameTest, HiddenThingsAreFoundByTheirVisiblePixelsOnly) {
    Start();
    Click(ringHole);  // falls through the ring to the room, which does nothing
    Click(starCentre);
    ASSERT_TRUE(WaitForLog("found star")) << Log();
    EXPECT_EQ(Log().find("found ring"), std::string::npos);
    Click(ringBand);
    ASSERT_TRUE(WaitForLog("found ring")) << Log();
    EXPECT_TRUE(WaitForLog("counter: Found 2 of 12")) << Log();
    // Found things fly to the counter and go.
    ASSERT_TRUE(WaitForLog("gone ring")) << Log();
    ASSERT_TRUE(WaitForLog("gone star")) << Log();

    auto shot = StopAndLookAtScreen();
    auto room = LoadPicture(gameFolder / "assets/pictures/room.png");
    ASSERT_TRUE(Loaded(shot) && Loaded(room));
    ASSERT_EQ(shot.width, 1024);
    EXPECT_TRUE(SameColour(Colour(shot, ringBand), Colour(room, ringBand)));
    EXPECT_TRUE(SameColour(Colour(shot, starCentre), Colour(room, starCentre)));
    EXPECT_FALSE(SameColour(Colour(shot, heartCentre), Colour(room, heartCentre)));  // still hidden there
}

TEST_F(DemoGameTest, TheKeyDroppedAwayFromTheLockStaysInHand) {
    Start();
    Drag(keyShaft, {keyShaft.x + 20, keyShaft.y}, emptyWall);
    ASSERT_TRUE(WaitForLog("key kept in hand")) << Log();
    const Point elsewhere{emptyWall.x + 60, emptyWall.y + 30};
    ASSERT_TRUE(Xdotool(At(elsewhere)));
    ASSERT_TRUE(WaitForLog("key follows the pointer")) << Log();

    auto shot = StopAndLookAtScreen();
    auto room = LoadPicture(gameFolder / "assets/pictures/room.png");
    auto key = LoadPicture(gameFolder / "assets/pictures/key.png");
    ASSERT_TRUE(Loaded(shot) && Loaded(room) && Loaded(key));
    // The key is drawn by its middle under the pointer, and no longer on the table.
    EXPECT_TRUE(SameColour(Colour(shot, elsewhere), Colour(key, {56, 22})));
    EXPECT_TRUE(SameColour(Colour(shot, keyShaft), Colour(room, keyShaft)));
}

TEST_F(DemoGameTest, TheKeyDroppedOnTheLockOpensIt) {
    Start();
    Drag(keyShaft, {keyShaft.x + 20, keyShaft.y}, lockBody);
    ASSERT_TRUE(WaitForLog("lock opened")) << Log();
    EXPECT_EQ(Log().find("key kept in hand"), std::string::npos);

    auto shot = StopAndLookAtScreen();
    auto closed = LoadPicture(gameFolder / "assets/pictures/lock_closed.png");
    auto open = LoadPicture(gameFolder / "assets/pictures/lock_open.png");
    ASSERT_TRUE(Loaded(shot) && Loaded(closed) && Loaded(open));
    // The padlock shows its open picture wherever the two pictures differ.
    int differing = 0, matching = 0;
    for (int y = 0; y < 120; y += 2)
        for (int x = 0; x < 96; x += 2) {
            const auto o = Colour(open, {x, y});
            const auto c = Colour(closed, {x, y});
            if (o[3] != 255 || c[3] != 255 || SameColour(o, c)) continue;
            ++differing;
            matching += SameColour(Colour(shot, {lockCorner.x + x, lockCorner.y + y}), o) ? 1 : 0;
        }
    ASSERT_GT(differing, 0);
    EXPECT_EQ(matching, differing);
}

TEST_F(DemoGameTest, AltEnterSwitchesToFullScreenAndBack) {
    Start();
    EXPECT_EQ(WindowSize(window), std::make_optional(std::make_pair(1024, 768)));
    // Full screen takes the whole desktop of the virtual display (1280 x 1024).
    auto switched = [&](std::pair<int, int> expected) {
        for (int attempt = 0; attempt < 200; ++attempt) {  // up to 10 s
            if (WindowSize(window) == std::make_optional(expected)) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return false;
    };
    ASSERT_TRUE(Xdotool("key --window " + window + " alt+Return"));
    EXPECT_TRUE(switched({1280, 1024}));
    ASSERT_TRUE(Xdotool("key --window " + window + " alt+Return"));
    EXPECT_TRUE(switched({1024, 768}));
    EXPECT_TRUE(Loaded(StopAndLookAtScreen()));
}

TEST_F(DemoGameTest, ASecondStartLeavesOneWindowAndEndsAtOnce) {
    Start();
    TempGameFolder secondOutput;
    GameProcess second(gameFolder / "varnok", Environment(), secondOutput.root);
    ASSERT_TRUE(second.Started());
    EXPECT_EQ(second.WaitForExit(20.0), std::optional<int>(0));
    EXPECT_EQ(CountWindowsOfClass("Varnok"), 1);
    EXPECT_TRUE(Loaded(StopAndLookAtScreen()));
}

TEST_F(DemoGameTest, EveryRunStartsAFreshLogInTheSaveFolder) {
    Start();
    Click(starCentre);
    ASSERT_TRUE(WaitForLog("found star")) << Log();
    ASSERT_TRUE(game->Stop().has_value());

    Start();
    ASSERT_TRUE(game->Stop().has_value());
    const std::string log = Log();
    EXPECT_NE(log.find("attic ready"), std::string::npos);
    EXPECT_EQ(log.find("found star"), std::string::npos);
    // Nothing lands in the game folder itself.
    EXPECT_FALSE(fs::exists(gameFolder / "save"));
}

// A game folder that lacks its configuration refuses to start.
class BrokenGameFolderTest : public ::testing::Test {
protected:
    void SetUp() override {
        fs::copy_file(gameFolder / "varnok", folder.root / "varnok");
        fs::permissions(folder.root / "varnok", fs::perms::owner_all);
        fs::create_directories(folder.root / "assets");
    }
    TempGameFolder folder;
    TempGameFolder output;
};

TEST_F(BrokenGameFolderTest, WithoutADisplayTheLoadingErrorGoesToStandardError) {
    GameProcess game(folder.root / "varnok", {{"DISPLAY", ""}, {"XDG_DATA_HOME", folder.userData.string()}},
                     output.root);
    ASSERT_TRUE(game.Started());
    EXPECT_EQ(game.WaitForExit(20.0), std::optional<int>(0));
    EXPECT_NE(game.ReadStandardError().find("Game assets is corrupted.\nPlease reinstall the game to fix the problem."),
              std::string::npos)
        << game.ReadStandardError();
}

TEST_F(BrokenGameFolderTest, OnTheDesktopTheLoadingErrorBoxWaitsForThePlayer) {
    if (!HaveDisplay()) GTEST_SKIP() << "the loading-error box needs an X display: run it under xvfb-run";
    // A busy virtual display now and then refuses the box its connection; the
    // game then says it on standard error instead. Only a box that never comes
    // in three starts is a failure.
    std::string missed;
    for (int attempt = 0; attempt < 3; ++attempt) {
        GameProcess game(folder.root / "varnok", {{"XDG_DATA_HOME", folder.userData.string()}}, output.root);
        ASSERT_TRUE(game.Started());
        auto box = WaitForWindowNamed("Loading Error", 20.0);
        if (!box) {
            missed += std::string("the game ") + (game.WaitForExit(0.0) ? "ended" : "still ran") +
                      " and said: " + game.ReadStandardError() + "\n";
            continue;
        }
        EXPECT_FALSE(game.WaitForExit(0.5).has_value());  // nothing goes on behind the box
        ASSERT_TRUE(Xdotool("key --window " + *box + " Return"));
        EXPECT_EQ(game.WaitForExit(20.0), std::optional<int>(0));
        return;
    }
    FAIL() << "no error box came up:\n" << missed;
}

}  // namespace
