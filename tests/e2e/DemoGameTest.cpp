// The staged sample game played for real: a separate process on the X display,
// mouse and keyboard input from xdotool, and what the player would see checked
// in the screenshot the game writes on exit and in its log.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "e2e/GameProcess.h"
#include "e2e/SystemPointer.h"
#include "support/ImageFixtures.h"
#include "support/TempGameFolder.h"

namespace {

namespace fs = std::filesystem;

const fs::path gameFolder = VARNOK_DEMO_GAME_DIR;
// Players' runs recorded with VARNOK_RECORD, kept as they reported them.
const fs::path recordings = VARNOK_RECORDINGS_DIR;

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
// The room's message: a line or two of white letters under the title.
constexpr Point messageFrom{202, 76}, messageTo{822, 140};
// The lantern at the end of the shelf (its frames are 40 x 76, standing on
// their foot), and the toy windmill on the window sill: its sails turn about
// the hub, and the spark riding on the first sail keeps this far from it.
constexpr Point lanternFoot{936, 376};
constexpr Point windmillHub{120, 256};
constexpr double sparkRadius = 52.1;
// The middle of the dust in the lamp's light.
constexpr Point dustCentre{372, 440};
// The smoke rises from the lantern's cap, above its frames.
constexpr Point smokeFrom{lanternFoot.x - 30, 230}, smokeTo{lanternFoot.x + 30, 300};
// The window's glass, where the weather shows: its upper part, clear of
// the hidden star and the windmill; the wall above the window frame, where
// the weather must not show; one glazing bar, drawn over the weather.
constexpr Point glassFrom{96, 90}, glassTo{314, 145};
constexpr Point aboveWindowFrom{96, 60}, aboveWindowTo{314, 79};
constexpr Point barFrom{203, 96}, barTo{208, 145};
// Where snow is looked for: the glass below the first message's lines and
// above the windmill's sails, and beside the sails down to the cup.
constexpr Point snowFrom{96, 135}, snowTo{314, 180};
constexpr Point snowBesideWindmillFrom{190, 180}, snowBesideWindmillTo{314, 250};
// The owl on the shelf, standing on its feet: its eyes while it looks aside,
// its breast (its body takes clicks), and beside its body on either side,
// where only the wings of a flapping owl reach.
// The intro clip fills the canvas; the menu's buttons stand in a column,
// the rows of its panel below each other; the open door in the attic and, in
// the study, a hidden bell and the stair back up.
constexpr Point introMiddle{512, 300};
constexpr Point MenuButton(int index) { return {512, 300 + 66 * index}; }
constexpr Point PanelRow(int index) { return {512, 310 + 46 * index}; }
constexpr Point openDoor{722, 500};
constexpr Point studyBell{190, 334};
constexpr Point studyStair{944, 250};
constexpr Point owlFeet{592, 376};
constexpr Point owlEyesFrom{owlFeet.x - 34, 280}, owlEyesTo{owlFeet.x + 30, 322};
constexpr Point owlBreast{owlFeet.x, 350};
constexpr Point owlLeftWingFrom{owlFeet.x - 56, 318}, owlLeftWingTo{owlFeet.x - 34, 352};
constexpr Point owlRightWingFrom{owlFeet.x + 34, 318}, owlRightWingTo{owlFeet.x + 56, 352};

// A picture file, or an empty image when it cannot be read.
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
    void Start(const std::string& ready = "attic ready") {
        game = std::make_unique<GameProcess>(runFolder / "varnok", Environment(), folder.root);
        ASSERT_TRUE(game->Started());
        auto found = WaitForWindowOf(game->GetPid(), 20.0);
        ASSERT_TRUE(found) << game->ReadStandardError();
        window = *found;
        ASSERT_TRUE(WaitForLog(ready)) << Log();
    }

    std::map<std::string, std::string> Environment() const {
        std::map<std::string, std::string> environment{{"XDG_DATA_HOME", folder.userData.string()},
                                                       {"VARNOK_SCREENSHOT", Screenshot().string()}};
        if (!fixedStep.empty()) environment["VARNOK_FIXED_STEP"] = fixedStep;
        if (!startLevel.empty()) environment["VARNOK_START_LEVEL"] = startLevel;
        for (const auto& [name, value] : extraEnvironment) environment[name] = value;
        return environment;
    }

    fs::path LogPath() const { return folder.userData / "Varnok Sample Works" / "The Lantern House" / "logfile.txt"; }
    std::string Log() const { return TempGameFolder::ReadFile(LogPath()); }
    bool WaitForLog(const std::string& text) const { return WaitForFileText(LogPath(), text, 20.0); }
    // Waits until the log holds `text` `times` times, or holds it on a line
    // after the last line holding `earlier`.
    bool WaitForLogCount(const std::string& text, int times) const {
        return WaitUntil([&](const std::string& log) {
            int found = 0;
            for (size_t at = log.find(text); at != std::string::npos; at = log.find(text, at + 1)) ++found;
            return found >= times;
        });
    }
    bool WaitForLogAfter(const std::string& earlier, const std::string& text) const {
        return WaitUntil([&](const std::string& log) {
            const size_t at = log.rfind(earlier);
            return at != std::string::npos && log.find(text, log.find('\n', at)) != std::string::npos;
        });
    }
    template <class Test>
    bool WaitUntil(Test&& test) const {
        for (int attempt = 0; attempt < 400; ++attempt) {  // up to 20 s
            if (test(Log())) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return false;
    }
    fs::path Screenshot() const { return folder.root / "shot.png"; }

    // Puts the pointer in the corner of the screen, off the game's window, so
    // that the game starts without a pointer over it and every later shape
    // change comes from the moves a test makes.
    static void PointerOffTheWindow() { ASSERT_TRUE(Xdotool("mousemove 1279 1023")); }

    // Input in canvas pixels: the window shows the canvas one to one.
    std::string At(Point p) const {
        return "mousemove --window " + window + " " + std::to_string(p.x) + " " + std::to_string(p.y) + " sleep 0.1";
    }
    void Click(Point p) const { ASSERT_TRUE(Xdotool(At(p) + " click 1")); }
    // Presses on `from`, moves through `via` and releases on `to`.
    void Drag(Point from, Point via, Point to) const {
        ASSERT_TRUE(Xdotool(At(from) + " mousedown 1 sleep 0.1 " + At(via) + " " + At(to) + " mouseup 1"));
    }

    // A run of its own stopped after `frames` fixed steps, and what it showed last.
    vk_Image ShotAfter(int frames) const {
        auto environment = Environment();
        environment["VARNOK_FRAMES"] = std::to_string(frames);
        GameProcess run(runFolder / "varnok", environment, folder.root);
        EXPECT_TRUE(run.Started());
        EXPECT_EQ(run.WaitForExit(60.0), std::optional<int>(0)) << run.ReadStandardError();
        return LoadPicture(Screenshot());
    }

    // A recording played back on the staged game started in the attic, with
    // a fresh save folder of its own named `run`: its log and its last picture.
    std::pair<std::string, vk_Image> ReplayInTheAttic(const fs::path& recording, const std::string& run) const {
        const fs::path userData = folder.root / run;
        const fs::path shot = folder.root / (run + ".png");
        GameProcess replay(gameFolder / "varnok",
                           {{"XDG_DATA_HOME", userData.string()},
                            {"VARNOK_SCREENSHOT", shot.string()},
                            {"VARNOK_START_LEVEL", "assets/levels/attic"},
                            {"VARNOK_REPLAY", recording.string()}},
                           folder.root);
        EXPECT_TRUE(replay.Started());
        EXPECT_EQ(replay.WaitForExit(60.0), std::optional<int>(0)) << replay.ReadStandardError();
        return {TempGameFolder::ReadFile(userData / "Varnok Sample Works" / "The Lantern House" / "logfile.txt"),
                LoadPicture(shot)};
    }

    // From the menu, a new player (under the name offered) finds the star,
    // opens the padlock and goes down to the study.
    void PlayANewPlayerDownToTheStudy() {
        startLevel = "assets/levels/menu";
        Start("menu ready");
        Click(MenuButton(1));  // "New game"
        ASSERT_TRUE(WaitForLog("menu name")) << Log();
        ASSERT_TRUE(Xdotool("key --window " + window + " Return"));
        ASSERT_TRUE(WaitForLog("attic ready")) << Log();
        Click(starCentre);
        ASSERT_TRUE(WaitForLog("found star")) << Log();
        Drag(keyShaft, {keyShaft.x + 20, keyShaft.y}, lockBody);
        ASSERT_TRUE(WaitForLog("lantern out")) << Log();
        Click(openDoor);
        ASSERT_TRUE(WaitForLog("study ready")) << Log();
    }

    // Ends the game the way the desktop does and reads what it showed last.
    vk_Image StopAndLookAtScreen() {
        const auto code = game->Stop();
        EXPECT_EQ(code, std::optional<int>(0)) << game->ReadStandardError();
        return LoadPicture(Screenshot());
    }

    TempGameFolder folder;
    // The game folder run: the staged one, or a copy that a test changes.
    fs::path runFolder = gameFolder;
    std::unique_ptr<GameProcess> game;
    std::string window;
    // Seconds of game time a frame, the frames going as fast as they can;
    // empty: frames of real time.
    std::string fixedStep = "0.02";
    // Where the game starts: the attic itself, past the intro and the menu,
    // unless a test plays those.
    std::string startLevel = "assets/levels/attic";
    std::map<std::string, std::string> extraEnvironment;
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
    // The pointer is drawn over the room: away from the pixels looked at below,
    // by way of the heart, so that the log tells when the game saw it arrive.
    ASSERT_TRUE(Xdotool(At(heartCentre)));
    ASSERT_TRUE(WaitForLogAfter("gone ", "cursor hand")) << Log();
    ASSERT_TRUE(Xdotool(At(emptyWall)));
    ASSERT_TRUE(WaitForLogAfter("cursor hand", "cursor arrow")) << Log();

    auto shot = StopAndLookAtScreen();
    auto room = LoadPicture(gameFolder / "assets/pictures/room.png");
    ASSERT_TRUE(Loaded(shot) && Loaded(room));
    ASSERT_EQ(shot.width, 1024);
    EXPECT_TRUE(SameColour(Colour(shot, ringBand), Colour(room, ringBand)));
    // The star lay before the window, where rain falls across the room's
    // picture: most of the pixels around its middle show the room again.
    int roomAgain = 0;
    for (int dy = -3; dy <= 3; ++dy)
        for (int dx = -3; dx <= 3; ++dx) {
            const Point p{starCentre.x + dx, starCentre.y + dy};
            roomAgain += SameColour(Colour(shot, p), Colour(room, p)) ? 1 : 0;
        }
    EXPECT_GE(roomAgain, 25) << roomAgain;  // of 49; the star itself matches none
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
    // The key is drawn by its middle under the pointer, and no longer on the
    // table. The pointer's arrow covers what lies below and right of its tip,
    // so the key is looked at on its left.
    for (const int left : {4, 20}) {
        EXPECT_TRUE(SameColour(Colour(shot, {elsewhere.x - left, elsewhere.y}), Colour(key, {56 - left, 22}))) << left;
    }
    EXPECT_TRUE(SameColour(Colour(shot, keyShaft), Colour(room, keyShaft)));
}

TEST_F(DemoGameTest, TheKeyDroppedOnTheLockOpensIt) {
    Start();
    Drag(keyShaft, {keyShaft.x + 20, keyShaft.y}, lockBody);
    ASSERT_TRUE(WaitForLog("lock opened")) << Log();
    EXPECT_EQ(Log().find("key kept in hand"), std::string::npos);
    // The draught blows the lantern out: its last function ends once.
    EXPECT_TRUE(WaitForLog("lantern out")) << Log();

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

TEST_F(DemoGameTest, ThePointerIsTheGamesArrowWithItsTipOnThePointersPixel) {
    PointerOffTheWindow();
    Start();
    // Over the star and away again, so that the log tells when the game saw the move.
    ASSERT_TRUE(Xdotool(At(starCentre)));
    ASSERT_TRUE(WaitForLog("cursor hand")) << Log();
    ASSERT_TRUE(Xdotool(At(emptyWall)));
    ASSERT_TRUE(WaitForLogCount("cursor arrow", 2)) << Log();

    auto shot = StopAndLookAtScreen();
    auto room = LoadPicture(gameFolder / "assets/pictures/room.png");
    auto arrow = LoadPicture(gameFolder / "assets/pictures/cursor_arrow.png");
    ASSERT_TRUE(Loaded(shot) && Loaded(room) && Loaded(arrow));
    // The arrow picture is drawn centred on the pointer: its pixel (32, 32) is the pointer's.
    int solid = 0, matching = 0, unlikeTheRoom = 0;
    for (int y = 0; y < arrow.height; ++y)
        for (int x = 0; x < arrow.width; ++x) {
            const auto colour = Colour(arrow, {x, y});
            if (colour[3] != 255) continue;
            const Point at{emptyWall.x + x - 32, emptyWall.y + y - 32};
            ++solid;
            matching += SameColour(Colour(shot, at), colour) ? 1 : 0;
            unlikeTheRoom += SameColour(Colour(room, at), colour) ? 0 : 1;
        }
    ASSERT_GT(solid, 100);
    EXPECT_GT(unlikeTheRoom, solid / 2);  // the arrow stands out there
    EXPECT_EQ(matching, solid);
}

TEST_F(DemoGameTest, NoSystemPointerShowsOverTheWindow) {
    // Off the window the X server shows its own pointer: what the game must hide.
    PointerOffTheWindow();
    const auto hiddenBefore = SystemPointerIsHidden();
    ASSERT_TRUE(hiddenBefore.has_value()) << "the X server's cursor image cannot be read";
    EXPECT_FALSE(*hiddenBefore);

    Start();
    ASSERT_TRUE(Xdotool(At(heartCentre)));
    ASSERT_TRUE(WaitForLog("cursor hand")) << Log();
    EXPECT_EQ(SystemPointerIsHidden(), std::optional<bool>(true));
    ASSERT_TRUE(Xdotool(At(emptyWall)));
    ASSERT_TRUE(WaitForLogCount("cursor arrow", 2)) << Log();
    EXPECT_EQ(SystemPointerIsHidden(), std::optional<bool>(true));
    EXPECT_TRUE(Loaded(StopAndLookAtScreen()));
}

// With the player's "system pointer" setting on, the room draws no pointer:
// the system shows each shape's own pointer instead, a hand over a thing.
TEST_F(DemoGameTest, TheSystemPointerSettingShowsEachShapesSystemPointer) {
    folder.Write("userdata/Varnok Sample Works/The Lantern House/settings.json",
                 R"({"env_volume": 0.5, "fullscreen": false, "gamma": 1, "performance": 1, "sfx_volume": 0.7,
                     "soundtrack_volume": 0.6, "syscursor": true, "voice_volume": 0.8, "widescreen": false})");
    ASSERT_EQ(folder.userData, folder.root / "userdata");
    PointerOffTheWindow();
    Start();
    ASSERT_TRUE(Xdotool(At(starCentre)));
    ASSERT_TRUE(WaitForLog("cursor hand")) << Log();
    EXPECT_EQ(SystemPointerIsHidden(), std::optional<bool>(false));
    const auto hand = SystemPointerPicture();
    ASSERT_TRUE(Xdotool(At(emptyWall)));
    ASSERT_TRUE(WaitForLogCount("cursor arrow", 2)) << Log();
    EXPECT_EQ(SystemPointerIsHidden(), std::optional<bool>(false));
    const auto arrow = SystemPointerPicture();
    ASSERT_TRUE(hand && arrow);
    EXPECT_NE(*hand, *arrow);

    // Where the game's arrow would be drawn, the room shows.
    auto shot = StopAndLookAtScreen();
    auto room = LoadPicture(gameFolder / "assets/pictures/room.png");
    auto drawn = LoadPicture(gameFolder / "assets/pictures/cursor_arrow.png");
    ASSERT_TRUE(Loaded(shot) && Loaded(room) && Loaded(drawn));
    int solid = 0, asDrawn = 0;
    for (int y = 0; y < drawn.height; ++y)
        for (int x = 0; x < drawn.width; ++x) {
            const auto colour = Colour(drawn, {x, y});
            if (colour[3] != 255 || SameColour(Colour(room, {emptyWall.x + x - 32, emptyWall.y + y - 32}), colour))
                continue;
            ++solid;
            asDrawn += SameColour(Colour(shot, {emptyWall.x + x - 32, emptyWall.y + y - 32}), colour) ? 1 : 0;
        }
    ASSERT_GT(solid, 100);
    EXPECT_LT(asDrawn, solid / 10);
}

TEST_F(DemoGameTest, ThePointerIsAHandOverThingsAndBusyWhileAFoundThingFlies) {
    PointerOffTheWindow();
    Start();
    EXPECT_NE(Log().find("cursor arrow"), std::string::npos) << Log();  // the first shape, from the start
    ASSERT_TRUE(Xdotool(At(emptyWall)));
    ASSERT_TRUE(Xdotool(At(starCentre)));
    ASSERT_TRUE(WaitForLog("cursor hand")) << Log();
    ASSERT_TRUE(Xdotool(At(emptyWall)));
    ASSERT_TRUE(WaitForLogCount("cursor arrow", 2)) << Log();
    ASSERT_TRUE(Xdotool(At(lockBody)));  // the padlock takes the hand too
    ASSERT_TRUE(WaitForLogCount("cursor hand", 2)) << Log();

    Click(heartCentre);
    ASSERT_TRUE(WaitForLog("found heart")) << Log();
    ASSERT_TRUE(WaitForLog("cursor busy")) << Log();
    // The busy hand stays until the heart has reached the counter, then the
    // arrow comes back: the pointer is over the bare room where the heart was.
    ASSERT_TRUE(WaitForLog("gone heart")) << Log();
    EXPECT_TRUE(WaitForLogAfter("gone heart", "cursor arrow")) << Log();
    const std::string log = Log();
    const size_t busy = log.find("cursor busy");
    const size_t gone = log.find("gone heart");
    EXPECT_EQ(log.find("cursor ", busy + 1), log.find("cursor ", gone)) << "the pointer changed while the heart flew:\n"
                                                                        << log;
    EXPECT_TRUE(Loaded(StopAndLookAtScreen()));
}

TEST_F(DemoGameTest, TheLanternFlickersAndSmokesAndTheWindmillCarriesItsSparkRound) {
    // Two runs, stopped after a different number of fixed steps, with the
    // pointer off the window so that it is not drawn.
    PointerOffTheWindow();
    const vk_Image first = ShotAfter(40);
    const vk_Image second = ShotAfter(50);
    const vk_Image room = LoadPicture(gameFolder / "assets/pictures/room.png");
    ASSERT_TRUE(Loaded(first) && Loaded(second) && Loaded(room));

    auto differing = [&](Point from, Point to) {
        int count = 0;
        for (int y = from.y; y < to.y; ++y)
            for (int x = from.x; x < to.x; ++x)
                count += SameColour(Colour(first, {x, y}), Colour(second, {x, y})) ? 0 : 1;
        return count;
    };
    EXPECT_GT(differing({lanternFoot.x - 20, lanternFoot.y - 76}, {lanternFoot.x + 20, lanternFoot.y}), 20);
    EXPECT_GT(differing(smokeFrom, smokeTo), 20);
    EXPECT_GT(differing({windmillHub.x - 70, windmillHub.y - 70}, {windmillHub.x + 70, windmillHub.y + 70}), 200);
    // The rest of the room stands still: the empty wall is the same in both.
    EXPECT_EQ(differing({emptyWall.x - 40, emptyWall.y - 30}, {emptyWall.x, emptyWall.y}), 0);

    // The spark's white core, wherever the screenshot shows white that the room does not have.
    auto spark = [&](const vk_Image& shot) -> std::optional<std::pair<double, double>> {
        double sumX = 0.0, sumY = 0.0;
        int count = 0;
        for (int y = windmillHub.y - 80; y < windmillHub.y + 80; ++y)
            for (int x = windmillHub.x - 80; x < windmillHub.x + 80; ++x) {
                const auto c = Colour(shot, {x, y});
                if (c[0] < 245 || c[1] < 245 || c[2] < 245 || SameColour(c, Colour(room, {x, y}))) continue;
                sumX += x;
                sumY += y;
                ++count;
            }
        if (count < 4) return std::nullopt;
        return std::make_pair(sumX / count, sumY / count);
    };
    const auto sparkFirst = spark(first);
    const auto sparkSecond = spark(second);
    ASSERT_TRUE(sparkFirst && sparkSecond);
    auto fromHub = [&](std::pair<double, double> at) {
        return std::hypot(at.first - windmillHub.x, at.second - windmillHub.y);
    };
    EXPECT_NEAR(fromHub(*sparkFirst), sparkRadius, 4.0);
    EXPECT_NEAR(fromHub(*sparkSecond), sparkRadius, 4.0);
    EXPECT_GT(std::hypot(sparkFirst->first - sparkSecond->first, sparkFirst->second - sparkSecond->second), 10.0);
}

TEST_F(DemoGameTest, DustDriftsInTheLampsLightAndGlintsBurstWhereAThingIsFound) {
    PointerOffTheWindow();
    // Two runs stopped after a different number of fixed steps: the motes move.
    const vk_Image first = ShotAfter(40);
    const vk_Image second = ShotAfter(50);
    const vk_Image room = LoadPicture(gameFolder / "assets/pictures/room.png");
    ASSERT_TRUE(Loaded(first) && Loaded(second) && Loaded(room));
    // Nothing else moves in the lamp's light.
    const Point dustFrom{dustCentre.x - 100, dustCentre.y - 60}, dustTo{dustCentre.x + 100, dustCentre.y + 60};
    int moved = 0;
    for (int y = dustFrom.y; y < dustTo.y; ++y)
        for (int x = dustFrom.x; x < dustTo.x; ++x)
            moved += SameColour(Colour(first, {x, y}), Colour(second, {x, y})) ? 0 : 1;
    EXPECT_GT(moved, 20);

    // In steps of 2 ms the glints live for hundreds of frames, long enough
    // to be caught however busy the machine: the game is ended as soon as
    // the log says they burst.
    fixedStep = "0.002";
    Start();
    Click(heartCentre);
    // The busy pointer holds a golden star: it goes elsewhere.
    ASSERT_TRUE(Xdotool(At(emptyWall)));
    ASSERT_TRUE(WaitForLog("sparkles heart")) << Log();
    const vk_Image shot = StopAndLookAtScreen();
    ASSERT_TRUE(Loaded(shot));
    int glints = 0;
    for (int y = heartCentre.y - 80; y < heartCentre.y + 80; ++y)
        for (int x = heartCentre.x - 60; x < std::min(heartCentre.x + 60, 1024); ++x) {
            const auto c = Colour(shot, {x, y});
            // Gold (blue, green, red): bright red and green, little blue. The
            // heart is pink to white, the roof dark brown.
            if (c[2] >= 200 && c[1] >= 150 && c[0] * 10 <= c[1] * 6) ++glints;
        }
    EXPECT_GT(glints, 2);  // none at all without the glints
}

// Counts the pixels of [from, to) for which `chosen(x, y)` holds, and among
// them those whose neighbour below, or to the right, is chosen as well.
struct Pixels {
    int count = 0, belowToo = 0, rightToo = 0;
};
template <class Chosen>
Pixels CountPixels(Point from, Point to, Chosen&& chosen) {
    Pixels pixels;
    for (int y = from.y; y < to.y; ++y)
        for (int x = from.x; x < to.x; ++x) {
            if (!chosen(x, y)) continue;
            ++pixels.count;
            pixels.belowToo += y + 1 < to.y && chosen(x, y + 1) ? 1 : 0;
            pixels.rightToo += x + 1 < to.x && chosen(x + 1, y) ? 1 : 0;
        }
    return pixels;
}

// White over the dark sky of the room's picture, in the glass clear of the
// windmill, whose spark is white, and of the first message's white letters.
int Snowflakes(const vk_Image& shot, const vk_Image& room) {
    auto white = [](const std::array<int, 4>& c) { return std::min({c[0], c[1], c[2]}) >= 150; };
    auto dark = [](const std::array<int, 4>& c) { return std::max({c[0], c[1], c[2]}) < 110; };
    auto flake = [&](int x, int y) { return white(Colour(shot, {x, y})) && dark(Colour(room, {x, y})); };
    return CountPixels(snowFrom, snowTo, flake).count +
           CountPixels(snowBesideWindmillFrom, snowBesideWindmillTo, flake).count;
}

TEST_F(DemoGameTest, RainFallsBehindTheWindowAndTurnsToSnowWhenTheAtticIsOpened) {
    PointerOffTheWindow();
    // Two runs stopped after a different number of fixed steps: the rain
    // falls in streaks, seen only through the glass and behind its bars.
    const vk_Image first = ShotAfter(40);
    const vk_Image second = ShotAfter(50);
    ASSERT_TRUE(Loaded(first) && Loaded(second));
    auto moved = [&](int x, int y) { return !SameColour(Colour(first, {x, y}), Colour(second, {x, y})); };
    const Pixels rain = CountPixels(glassFrom, glassTo, moved);
    EXPECT_GT(rain.count, 50) << rain.count;
    // Streaks run down: far more pixels continue below than to the side.
    EXPECT_GT(rain.belowToo, 2 * rain.rightToo) << rain.belowToo << " below, " << rain.rightToo << " right";
    EXPECT_EQ(CountPixels(aboveWindowFrom, aboveWindowTo, moved).count, 0);
    EXPECT_EQ(CountPixels(barFrom, barTo, moved).count, 0);

    // Opened, the attic lets the draught in and outside it snows: white
    // flakes where the night sky of the room's picture is dark.
    fixedStep.clear();
    Start();
    Drag(keyShaft, {keyShaft.x + 20, keyShaft.y}, lockBody);
    ASSERT_TRUE(WaitForLog("weather snow")) << Log();
    ASSERT_TRUE(Xdotool(At(emptyWall) + " sleep 1"));
    const vk_Image shot = StopAndLookAtScreen();
    const vk_Image room = LoadPicture(gameFolder / "assets/pictures/room.png");
    ASSERT_TRUE(Loaded(shot) && Loaded(room));
    // Counted in the snow and in the rain, whose brightest streaks may count too.
    const int rainWhite = Snowflakes(second, room);
    EXPECT_GT(Snowflakes(shot, room), rainWhite + 10) << Snowflakes(shot, room) << " against " << rainWhite
                                                     << " in the rain";
    EXPECT_EQ(CountPixels(aboveWindowFrom, aboveWindowTo,
                          [&](int x, int y) {
                              return !SameColour(Colour(shot, {x, y}), Colour(room, {x, y}));
                          })
                  .count,
              0);
}

TEST_F(DemoGameTest, TheOwlLooksAboutBlinksAndFlapsWhenClicked) {
    PointerOffTheWindow();
    // Amber eyes (blue, green, red: strong red, middling green, little blue),
    // and brown plumage, whose green outweighs its blue, unlike the purple wall.
    auto amber = [](const std::array<int, 4>& c) { return c[2] >= 190 && c[1] >= 110 && c[1] <= 210 && c[0] < 90; };
    auto plumage = [](const std::array<int, 4>& c) { return c[1] >= c[0] + 12; };
    auto count = [](const vk_Image& image, Point from, Point to, auto&& chosen) {
        return CountPixels(from, to, [&](int x, int y) { return chosen(Colour(image, {x, y})); }).count;
    };
    // Sitting, it looks aside with its eyes open, then blinks: two runs of
    // fixed steps, about 1.8 and 2.05 seconds in.
    const vk_Image open = ShotAfter(90);
    const vk_Image blinking = ShotAfter(104);
    ASSERT_TRUE(Loaded(open) && Loaded(blinking));
    const int openEyes = count(open, owlEyesFrom, owlEyesTo, amber);
    EXPECT_GT(openEyes, 60);
    EXPECT_LT(count(blinking, owlEyesFrom, owlEyesTo, amber), openEyes / 6) << openEyes << " open";
    for (const vk_Image* shot : {&open, &blinking}) {
        EXPECT_EQ(count(*shot, owlLeftWingFrom, owlLeftWingTo, plumage), 0);
        EXPECT_EQ(count(*shot, owlRightWingFrom, owlRightWingTo, plumage), 0);
    }

    // Clicked, it flaps and settles again, and flaps again when clicked
    // again. In real time the first beats last from a twentieth of a second
    // to more than a second after the click: the second flap is caught among them.
    fixedStep.clear();
    Start();
    Click(owlBreast);
    ASSERT_TRUE(WaitForLog("owl flaps")) << Log();
    ASSERT_TRUE(WaitForLog("owl settles")) << Log();
    Click(owlBreast);
    ASSERT_TRUE(WaitForLogCount("owl flaps", 2)) << Log();
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
    const vk_Image flapping = StopAndLookAtScreen();
    ASSERT_TRUE(Loaded(flapping));
    const int left = count(flapping, owlLeftWingFrom, owlLeftWingTo, plumage);
    const int right = count(flapping, owlRightWingFrom, owlRightWingTo, plumage);
    EXPECT_GT(left, 40) << right << " right";
    EXPECT_GT(right, 40) << left << " left";
}

// The game from its start: the intro, the menu, a new player who finds
// things, opens the padlock and goes down to the study, then quits; started
// again, "Continue" brings the same player back to the study as they left it.
TEST_F(DemoGameTest, APlayerContinuesWhereTheyLeftOff) {
    startLevel.clear();
    PointerOffTheWindow();
    Start("intro playing");
    // The intro's subtitle comes from the string table; a click skips the clip.
    ASSERT_TRUE(WaitForLog("subtitle intro_subtitle")) << Log();
    Click(introMiddle);
    ASSERT_TRUE(WaitForLog("intro over")) << Log();
    ASSERT_TRUE(WaitForLog("menu ready")) << Log();
    Click(MenuButton(1));  // "New game": "Continue" above it waits for a player with progress
    ASSERT_TRUE(WaitForLog("menu name")) << Log();
    ASSERT_TRUE(Xdotool("key --window " + window + " Return"));  // the name offered
    ASSERT_TRUE(WaitForLog("new player Player 1")) << Log();
    ASSERT_TRUE(WaitForLog("attic ready")) << Log();
    Click(starCentre);
    ASSERT_TRUE(WaitForLog("found star")) << Log();
    Drag(keyShaft, {keyShaft.x + 20, keyShaft.y}, lockBody);
    ASSERT_TRUE(WaitForLog("lock opened")) << Log();
    Click(openDoor);
    ASSERT_TRUE(WaitForLog("down to the study")) << Log();
    ASSERT_TRUE(WaitForLog("study ready")) << Log();
    Click(studyBell);
    ASSERT_TRUE(WaitForLog("found study_bell")) << Log();
    ASSERT_TRUE(WaitForLog("study counter: Found 1 of 6")) << Log();
    StopAndLookAtScreen();

    Start("intro playing");
    ASSERT_TRUE(WaitForLog("subtitle intro_subtitle")) << Log();
    Click(introMiddle);
    ASSERT_TRUE(WaitForLog("menu ready, continue study")) << Log();
    Click(MenuButton(0));
    ASSERT_TRUE(WaitForLog("play study")) << Log();
    ASSERT_TRUE(WaitForLog("study ready")) << Log();
    EXPECT_NE(Log().find("study counter: Found 1 of 6"), std::string::npos) << Log();
    ASSERT_TRUE(Xdotool(At(emptyWall)));
    const vk_Image shot = StopAndLookAtScreen();
    const vk_Image room = LoadPicture(gameFolder / "assets/pictures/study.png");
    ASSERT_TRUE(Loaded(shot) && Loaded(room));
    // Where the bell was, the study's own picture shows (dimmed a little as the room is lit).
    int roomPixels = 0;
    for (int y = studyBell.y - 3; y <= studyBell.y + 3; ++y)
        for (int x = studyBell.x - 3; x <= studyBell.x + 3; ++x)
            roomPixels += SameColour(Colour(shot, {x, y}), Colour(room, {x, y})) ? 1 : 0;
    EXPECT_GE(roomPixels, 25);
    // Back up the stair, the attic is as the player left it.
    Start("intro playing");
    ASSERT_TRUE(WaitForLog("subtitle intro_subtitle")) << Log();
    Click(introMiddle);
    ASSERT_TRUE(WaitForLog("menu ready, continue study")) << Log();
    Click(MenuButton(0));
    ASSERT_TRUE(WaitForLog("study ready")) << Log();
    Click(studyStair);
    ASSERT_TRUE(WaitForLog("up to the attic")) << Log();
    ASSERT_TRUE(WaitForLog("attic ready")) << Log();
    EXPECT_NE(Log().find("attic restored, door open"), std::string::npos) << Log();
    EXPECT_NE(Log().find("attic restored, lantern out, weather snow"), std::string::npos) << Log();
    EXPECT_NE(Log().find("counter: Found 1 of 12"), std::string::npos) << Log();
    EXPECT_EQ(Log().find("say intro"), std::string::npos) << Log();
    StopAndLookAtScreen();
}

// Counts how often `text` stands in `log`.
int Occurrences(const std::string& log, const std::string& text) {
    int found = 0;
    for (size_t at = log.find(text); at != std::string::npos; at = log.find(text, at + 1)) ++found;
    return found;
}

// A new player finds the star, opens the padlock and goes down to find the
// bell; back up the stair, down again and up again, each room is as they
// left it: the attic's opening text is not said again, its lantern stays out
// with no smoke rising, it snows outside and the star stays found; the study
// keeps the bell found and says its opening text only the first time.
TEST_F(DemoGameTest, TheRoomsComeBackAsThePlayerLeftThem) {
    PointerOffTheWindow();
    const vk_Image fresh = ShotAfter(40);  // the attic as it first opens
    ASSERT_NO_FATAL_FAILURE(PlayANewPlayerDownToTheStudy());
    Click(studyBell);
    ASSERT_TRUE(WaitForLog("found study_bell")) << Log();
    for (int visit = 2; visit <= 3; ++visit) {
        Click(studyStair);
        ASSERT_TRUE(WaitForLogCount("attic ready", visit)) << Log();
        if (visit == 3) break;
        Click(openDoor);
        ASSERT_TRUE(WaitForLogCount("study ready", visit)) << Log();
    }
    ASSERT_TRUE(Xdotool(At(emptyWall) + " sleep 0.5"));
    const std::string log = Log();
    EXPECT_EQ(Occurrences(log, "say intro"), 1) << log;
    EXPECT_EQ(Occurrences(log, "say study_intro"), 1) << log;
    EXPECT_EQ(Occurrences(log, "attic restored, lantern out, weather snow"), 2) << log;
    EXPECT_EQ(Occurrences(log, "study counter: Found 1 of 6"), 2) << log;  // found, then restored
    EXPECT_EQ(Occurrences(log, "lantern out\n"), 1) << log;             // it went out once
    EXPECT_NE(log.find("counter: Found 1 of 12", log.rfind("up to the attic")), std::string::npos) << log;

    const vk_Image shot = StopAndLookAtScreen();
    const vk_Image room = LoadPicture(gameFolder / "assets/pictures/room.png");
    ASSERT_TRUE(Loaded(fresh) && Loaded(shot) && Loaded(room));
    auto count = [](const vk_Image& image, Point from, Point to, auto&& chosen) {
        return CountPixels(from, to, [&](int x, int y) { return chosen(Colour(image, {x, y}), Point{x, y}); }).count;
    };
    // The flame: bright yellow (blue, green, red) in the lantern's glass.
    const Point glassOfTheLanternFrom{lanternFoot.x - 10, lanternFoot.y - 46};
    const Point glassOfTheLanternTo{lanternFoot.x + 10, lanternFoot.y - 14};
    auto flame = [](const std::array<int, 4>& c, Point) { return c[2] >= 235 && c[1] >= 170; };
    EXPECT_GT(count(fresh, glassOfTheLanternFrom, glassOfTheLanternTo, flame), 10);
    EXPECT_EQ(count(shot, glassOfTheLanternFrom, glassOfTheLanternTo, flame), 0);
    // Smoke: anything over the wall above the lantern's cap.
    auto unlikeTheRoom = [&](const std::array<int, 4>& c, Point p) { return !SameColour(c, Colour(room, p)); };
    EXPECT_GT(count(fresh, smokeFrom, smokeTo, unlikeTheRoom), 20);
    EXPECT_EQ(count(shot, smokeFrom, smokeTo, unlikeTheRoom), 0);
    // The message's white letters, looked for right of the window, where no flake falls.
    const Point lettersFrom{330, messageFrom.y};
    auto letter = [&](const std::array<int, 4>& c, Point p) {
        return std::min({c[0], c[1], c[2]}) >= 220 && !SameColour(c, Colour(room, p));
    };
    EXPECT_GT(count(fresh, lettersFrom, messageTo, letter), 100);
    EXPECT_EQ(count(shot, lettersFrom, messageTo, letter), 0);
    EXPECT_GT(Snowflakes(shot, room), Snowflakes(fresh, room) + 10);
}

// The whole play time in whole seconds, as the ending card says it.
std::optional<int> TimeTaken(const std::string& log) {
    const size_t at = log.find("ending: Time taken: ");
    int minutes = -1, seconds = -1;
    if (at == std::string::npos ||
        std::sscanf(log.c_str() + at, "ending: Time taken: %d min %d s", &minutes, &seconds) != 2)
        return std::nullopt;
    return minutes * 60 + seconds;
}

// The play time so far, as the last room to start logged it.
std::optional<int> PlayTimeSoFar(const std::string& log) {
    const size_t at = log.rfind("play time so far ");
    int seconds = -1;
    if (at == std::string::npos || std::sscanf(log.c_str() + at, "play time so far %d s", &seconds) != 1)
        return std::nullopt;
    return seconds;
}

// A whole play to the ending, in real time: a new player finds the star,
// opens the padlock, finds half the study's things and quits; back through
// the menu's "Continue", they find the rest, and the story closes with its
// card: what they found, the whole time they played, before quitting
// included, and the credits. The menu then says their game is finished, and
// "Continue" starts it again from the attic, under the same name.
TEST_F(DemoGameTest, TheLastThingOfTheStudyClosesTheStory) {
    constexpr std::array<Point, 6> studyThings{{studyBell, {446, 274}, {650, 444}, {560, 652}, {128, 566}, {948, 474}}};
    fixedStep.clear();
    PointerOffTheWindow();
    const auto began = std::chrono::steady_clock::now();
    ASSERT_NO_FATAL_FAILURE(PlayANewPlayerDownToTheStudy());
    const auto enteringTheStudy = PlayTimeSoFar(Log());
    ASSERT_TRUE(enteringTheStudy) << Log();
    for (size_t thing = 0; thing < 3; ++thing) Click(studyThings[thing]);
    ASSERT_TRUE(WaitForLog("study counter: Found 3 of 6")) << Log();
    // Some seconds more in the study: the clock counts the frames' game time,
    // which may fall behind on a busy machine, never ahead.
    std::this_thread::sleep_for(std::chrono::seconds(3));
    ASSERT_TRUE(game->Stop().has_value());

    Start("menu ready, continue study");
    Click(MenuButton(0));  // "Continue"
    ASSERT_TRUE(WaitForLog("study ready")) << Log();
    const auto continuing = PlayTimeSoFar(Log());
    ASSERT_TRUE(continuing) << Log();
    EXPECT_GE(*continuing, *enteringTheStudy + 1) << "the time played before quitting is kept";
    for (size_t thing = 3; thing < studyThings.size(); ++thing) Click(studyThings[thing]);
    ASSERT_TRUE(WaitForLog("the story closes")) << Log();
    ASSERT_TRUE(WaitForLog("ending ready")) << Log();
    const auto played = std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
    const std::string ending = Log();
    for (const char* line : {"ending: The End", "ending: Things found: 7 of 18", "ending: Credits",
                             "made by the game's own art tool and dedicated to the public domain (CC0 1.0)",
                             "ending: Fonts: made from Debian's DejaVu fonts"})
        EXPECT_NE(ending.find(line), std::string::npos) << line << "\n" << ending;
    const auto taken = TimeTaken(ending);
    ASSERT_TRUE(taken) << ending;
    EXPECT_GE(*taken, *continuing) << ending;
    EXPECT_LE(*taken, played + 1) << ending;  // only the time played, never more

    Click({512, 384});
    ASSERT_TRUE(WaitForLog("ending over")) << Log();
    ASSERT_TRUE(WaitForLog("menu ready, Player: Player 1 (the game is finished)")) << Log();
    Click(MenuButton(0));  // "Start again", where "Continue" was
    ASSERT_TRUE(WaitForLog("start again Player 1")) << Log();
    ASSERT_TRUE(WaitForLog("attic ready")) << Log();
    const std::string again = Log().substr(Log().rfind("start again"));
    EXPECT_NE(again.find("counter: Found 0 of 12"), std::string::npos) << again;
    EXPECT_NE(again.find("say intro"), std::string::npos) << again;
    EXPECT_NE(again.find("play time so far 0 s"), std::string::npos) << again;
    EXPECT_EQ(again.find("attic restored"), std::string::npos) << again;
    StopAndLookAtScreen();
    // Still the one player, under the same name.
    const fs::path list = folder.userData / "Varnok Sample Works" / "The Lantern House" / "profile_list.json";
    const std::string players = TempGameFolder::ReadFile(list);
    EXPECT_EQ(Occurrences(players, "\"name\":"), 1) << players;
}

// The menu's settings are rows of clicks, each kept in the player's settings
// file at once; the strategy guide shows its pages from the guide file.
TEST_F(DemoGameTest, TheMenuKeepsSettingsAndShowsTheGuide) {
    startLevel = "assets/levels/menu";
    PointerOffTheWindow();
    Start("menu ready");
    Click(MenuButton(3));  // "Settings"
    ASSERT_TRUE(WaitForLog("menu settings")) << Log();
    // The menu draws the game's pointer: the system's is hidden over it ...
    EXPECT_EQ(SystemPointerIsHidden(), std::optional<bool>(true));
    Click(PanelRow(0));  // sound effects, 70 % to 80 %
    ASSERT_TRUE(WaitForLog("volume sfx 80")) << Log();
    Click(PanelRow(3));  // brightness, 1.0 to 1.2
    ASSERT_TRUE(WaitForLog("gamma 1.2")) << Log();
    const fs::path settings = folder.userData / "Varnok Sample Works" / "The Lantern House" / "settings.json";
    const std::string saved = TempGameFolder::ReadFile(settings);
    EXPECT_NE(saved.find("\"sfx_volume\" : 0.8"), std::string::npos) << saved;
    EXPECT_NE(saved.find("\"gamma\" : 1.2"), std::string::npos) << saved;
    Click({512 - 230, PanelRow(0).y});  // "-" turns it down again
    ASSERT_TRUE(WaitForLogAfter("volume sfx 80", "volume sfx 70")) << Log();
    Click(PanelRow(4));  // the system pointer, off to on
    ASSERT_TRUE(WaitForLog("system pointer true")) << Log();
    EXPECT_NE(TempGameFolder::ReadFile(settings).find("\"syscursor\" : true"), std::string::npos);
    // ... until the player asks for the system's, which shows from the next move on.
    ASSERT_TRUE(Xdotool(At({700, 650})));
    EXPECT_EQ(SystemPointerIsHidden(), std::optional<bool>(false));
    Click(PanelRow(5));  // "Back"
    Click(MenuButton(4));  // "Strategy guide"
    ASSERT_TRUE(WaitForLog("menu guide")) << Log();
    // The first page shows its picture of the room; "Next page" stands below
    // the heading, the picture and three lines, two of them wrapped.
    ASSERT_TRUE(WaitForLog("guide picture assets/pictures/room")) << Log();
    Click({512, 671});
    ASSERT_TRUE(WaitForLog("guide page 2")) << Log();
    StopAndLookAtScreen();
}

// The game's own pointer shows from the first frame of every level: over the
// intro, the menu, and a room the player continues straight into.
TEST_F(DemoGameTest, TheGamesPointerShowsInEveryLevel) {
    startLevel.clear();
    PointerOffTheWindow();
    Start("intro playing");
    ASSERT_TRUE(Xdotool(At(introMiddle)));
    EXPECT_EQ(SystemPointerIsHidden(), std::optional<bool>(true));  // the game draws its arrow
    Click(introMiddle);
    ASSERT_TRUE(WaitForLog("menu ready")) << Log();
    ASSERT_TRUE(Xdotool(At({200, 650})));
    EXPECT_EQ(SystemPointerIsHidden(), std::optional<bool>(true));
    StopAndLookAtScreen();

    startLevel = "assets/levels/study";
    Start("study ready");
    ASSERT_TRUE(Xdotool(At({600, 200})));
    EXPECT_EQ(SystemPointerIsHidden(), std::optional<bool>(true));
    const vk_Image shot = StopAndLookAtScreen();
    const vk_Image arrow = LoadPicture(gameFolder / "assets/pictures/cursor_arrow.png");
    ASSERT_TRUE(Loaded(shot) && Loaded(arrow));
    int solid = 0, matching = 0;
    for (int y = 0; y < arrow.height; ++y)
        for (int x = 0; x < arrow.width; ++x) {
            const auto colour = Colour(arrow, {x, y});
            if (colour[3] != 255) continue;
            ++solid;
            matching += SameColour(Colour(shot, {600 + x - 32, 200 + y - 32}), colour) ? 1 : 0;
        }
    ASSERT_GT(solid, 100);
    EXPECT_EQ(matching, solid);
}

// Escape, or the "Menu" button in a room's corner, opens the pause panel:
// back to the room, to the main menu with the player's progress kept (and
// Continue back into the room), or out of the game. Alt+F4 closes the game
// too, keeping the progress.
TEST_F(DemoGameTest, ThePausePanelLeadsBackToTheRoomTheMenuOrOut) {
    constexpr Point pauseButton{954, 30}, resume{512, 330}, toMenu{512, 400}, quit{512, 470};
    startLevel = "assets/levels/menu";
    PointerOffTheWindow();
    Start("menu ready");
    Click(MenuButton(1));  // "New game"
    ASSERT_TRUE(WaitForLog("menu name")) << Log();
    ASSERT_TRUE(Xdotool("key --window " + window + " Return"));
    ASSERT_TRUE(WaitForLog("attic ready")) << Log();
    Click(starCentre);
    ASSERT_TRUE(WaitForLog("found star")) << Log();

    ASSERT_TRUE(Xdotool("key --window " + window + " Escape"));
    ASSERT_TRUE(WaitForLog("pause open")) << Log();
    Click(heartCentre);  // the room behind the panel takes no clicks
    ASSERT_TRUE(Xdotool("key --window " + window + " Escape"));
    ASSERT_TRUE(WaitForLog("pause closed")) << Log();
    EXPECT_EQ(Log().find("found heart"), std::string::npos) << Log();
    Click(pauseButton);
    ASSERT_TRUE(WaitForLogCount("pause open", 2)) << Log();
    Click(resume);
    ASSERT_TRUE(WaitForLogCount("pause closed", 2)) << Log();
    ASSERT_TRUE(Xdotool("key --window " + window + " Escape"));
    ASSERT_TRUE(WaitForLogCount("pause open", 3)) << Log();
    Click(toMenu);
    ASSERT_TRUE(WaitForLog("pause to the menu")) << Log();
    ASSERT_TRUE(WaitForLog("menu ready, continue attic")) << Log();
    Click(MenuButton(0));  // "Continue"
    ASSERT_TRUE(WaitForLogCount("attic ready", 2)) << Log();
    EXPECT_TRUE(WaitForLogCount("counter: Found 1 of 12", 2)) << Log();
    ASSERT_TRUE(Xdotool("key --window " + window + " Escape"));
    ASSERT_TRUE(WaitForLogCount("pause open", 4)) << Log();
    Click(quit);
    EXPECT_EQ(game->WaitForExit(20.0), std::optional<int>(0)) << game->ReadStandardError();

    // Alt+F4 in a room ends the game as the window's close does.
    startLevel = "assets/levels/attic";
    Start();
    ASSERT_TRUE(WaitForLog("counter: Found 1 of 12")) << Log();
    Click(heartCentre);
    ASSERT_TRUE(WaitForLog("found heart")) << Log();
    ASSERT_TRUE(Xdotool("key --window " + window + " alt+F4"));
    EXPECT_EQ(game->WaitForExit(20.0), std::optional<int>(0)) << game->ReadStandardError();
    Start();
    EXPECT_TRUE(WaitForLog("counter: Found 2 of 12")) << Log();
    StopAndLookAtScreen();
}

// A player's run recorded as it is played, in real time with real input,
// and played back: the game ends on the very same picture, having logged the
// same steps (the lines about the window's focus and the first run's new
// files aside: the recording holds the game's input, not the desktop's).
TEST_F(DemoGameTest, ARecordedRunPlaysBackToTheSameScreenAndLog) {
    fixedStep.clear();
    PointerOffTheWindow();
    const fs::path recording = folder.root / "run.txt";
    extraEnvironment["VARNOK_RECORD"] = recording.string();
    Start();
    Click(starCentre);
    ASSERT_TRUE(WaitForLog("found star")) << Log();
    Click(owlBreast);
    ASSERT_TRUE(WaitForLog("owl flaps")) << Log();
    Drag(keyShaft, {keyShaft.x + 20, keyShaft.y}, lockBody);
    ASSERT_TRUE(WaitForLog("lock opened")) << Log();
    ASSERT_TRUE(Xdotool(At(emptyWall) + " sleep 0.5"));
    const vk_Image played = StopAndLookAtScreen();
    const std::string playedLog = Log();

    extraEnvironment = {{"VARNOK_REPLAY", recording.string()}};
    GameProcess replay(gameFolder / "varnok", Environment(), folder.root);
    ASSERT_TRUE(replay.Started());
    ASSERT_EQ(replay.WaitForExit(60.0), std::optional<int>(0)) << replay.ReadStandardError();
    const vk_Image replayed = LoadPicture(Screenshot());
    ASSERT_TRUE(Loaded(played) && Loaded(replayed));
    EXPECT_TRUE(played.pixels == replayed.pixels);

    auto gameLines = [](const std::string& log) {
        std::string kept;
        for (size_t start = 0; start < log.size();) {
            const size_t end = std::min(log.find('\n', start), log.size());
            const std::string line = log.substr(start, end - start);
            if (line.rfind("No save/", 0) != 0 && line.rfind("vg_Application::", 0) != 0) kept += line + "\n";
            start = end + 1;
        }
        return kept;
    };
    EXPECT_EQ(gameLines(Log()), gameLines(playedLog));
    EXPECT_NE(gameLines(Log()).find("lock opened"), std::string::npos);
}

// A player's report, kept as they recorded it: the key let go away from the
// padlock stays on the pointer; carried over the padlock and clicked there,
// it opens it, and what the room then says must be the padlock's own
// message, as after a plain drag onto it. A click brings its press and its
// release within one frame, and each of them drops the key.
TEST_F(DemoGameTest, TheKeyKeptInHandAndClickedOnThePadlockOpensItWithItsOwnMessage) {
    const fs::path recording = recordings / "key_kept_then_clicked_on_lock.txt";
    const auto [log, shot] = ReplayInTheAttic(recording, "clicked");
    const size_t kept = log.find("key kept in hand");
    const size_t opened = log.find("lock opened");
    ASSERT_NE(kept, std::string::npos) << log;
    ASSERT_NE(opened, std::string::npos) << log;
    EXPECT_LT(kept, opened);
    EXPECT_EQ(log.find("key kept in hand", opened), std::string::npos) << log;
    // The last thing the room said is the padlock's message.
    const size_t said = log.rfind("say ");
    ASSERT_NE(said, std::string::npos) << log;
    EXPECT_EQ(log.substr(said, log.find('\n', said) - said), "say lock_open") << log;

    // The same run with the button held from the key to the padlock: its
    // first release and the click's press left out, it is a plain drag that
    // drops the key on the padlock in the same frame as the click did.
    std::ifstream in(recording);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    auto kind = [](const std::string& line) {
        long long frame = 0;
        int kind = -1;
        return std::sscanf(line.c_str(), "input %lld %d", &frame, &kind) == 2 ? kind : -1;
    };
    constexpr int buttonDown = 3, buttonUp = 4;
    const auto firstRelease = std::find_if(lines.begin(), lines.end(), [&](auto& l) { return kind(l) == buttonUp; });
    const auto lastPress = std::find_if(lines.rbegin(), lines.rend(), [&](auto& l) { return kind(l) == buttonDown; });
    ASSERT_TRUE(firstRelease != lines.end() && lastPress != lines.rend());
    ASSERT_LT(firstRelease - lines.begin(), lines.rend() - lastPress - 1);
    lines.erase(std::prev(lastPress.base()));
    lines.erase(firstRelease);
    const fs::path held = folder.root / "held.txt";
    {
        std::ofstream out(held);
        for (const std::string& line : lines) out << line << "\n";
    }
    const auto [draggedLog, dragged] = ReplayInTheAttic(held, "dragged");
    ASSERT_NE(draggedLog.find("lock opened"), std::string::npos) << draggedLog;
    EXPECT_EQ(draggedLog.find("key kept in hand"), std::string::npos) << draggedLog;

    // Where the message is drawn, both show the same, and it is a message:
    // white letters where the room's picture has none.
    const vk_Image room = LoadPicture(gameFolder / "assets/pictures/room.png");
    ASSERT_TRUE(Loaded(shot) && Loaded(dragged) && Loaded(room));
    int differing = 0, letters = 0;
    for (int y = messageFrom.y; y < messageTo.y; ++y)
        for (int x = messageFrom.x; x < messageTo.x; ++x) {
            differing += SameColour(Colour(shot, {x, y}), Colour(dragged, {x, y})) ? 0 : 1;
            const auto c = Colour(dragged, {x, y});
            letters += std::min({c[0], c[1], c[2]}) >= 220 && !SameColour(c, Colour(room, {x, y})) ? 1 : 0;
        }
    EXPECT_GT(letters, 100);
    EXPECT_EQ(differing, 0);
}

// A game maker's run with live reload: a module's body edited in place and
// a picture saved beside and renamed over take effect in the running game,
// each with its line in the log, and the module keeps what it counted.
TEST_F(DemoGameTest, WithWatchOnAnEditedModuleAndPictureTakeEffectWhileTheGameRuns) {
    runFolder = folder.root / "game";
    CopyGameFolder(gameFolder, runFolder);
    extraEnvironment["VARNOK_WATCH"] = "1";
    Start();
    ASSERT_TRUE(WaitForLog("Live reload watches assets for changes")) << Log();
    Click(starCentre);
    ASSERT_TRUE(WaitForLog("found star")) << Log();

    const fs::path module = runFolder / "assets/levels/attic.lua";
    std::string lua = TempGameFolder::ReadFile(module);
    const std::string found = "DbgTrace(\"found \" .. name)";
    ASSERT_NE(lua.find(found), std::string::npos);
    lua.replace(lua.find(found), found.size(), "DbgTrace(\"found anew \" .. name)");
    std::ofstream(module, std::ios::binary | std::ios::trunc) << lua;
    ASSERT_TRUE(WaitForLog("Reloaded module assets/levels/attic.lua")) << Log();

    const fs::path picture = runFolder / "assets/pictures/room.png";
    const vk_Image room = LoadPicture(picture);
    ASSERT_TRUE(Loaded(room));
    const std::array<int, 4> plum{160, 40, 200, 255};  // blue, green, red, alpha
    std::ofstream(picture.string() + ".new", std::ios::binary)
        << MakePng(room.width, room.height, 4, Fill(room.width, room.height, {200, 40, 160, 255}));
    fs::rename(picture.string() + ".new", picture);
    ASSERT_TRUE(WaitForLog("Reloaded picture assets/pictures/room.png")) << Log();

    Click(ringBand);
    ASSERT_TRUE(WaitForLog("found anew ring")) << Log();
    EXPECT_TRUE(WaitForLog("counter: Found 2 of 12")) << Log();  // the star still counts
    ASSERT_TRUE(WaitForLog("gone ring")) << Log();
    EXPECT_EQ(Log().find("Error"), std::string::npos) << Log();

    // Wherever nothing stands before the wall, the room shows its new colour.
    const vk_Image shot = StopAndLookAtScreen();
    ASSERT_TRUE(Loaded(shot));
    int plumPixels = 0, samples = 0;
    for (int y = 16; y < 768; y += 32)
        for (int x = 16; x < 1024; x += 32, ++samples) plumPixels += SameColour(Colour(shot, {x, y}), plum) ? 1 : 0;
    EXPECT_GT(plumPixels, samples / 2) << plumPixels << " of " << samples;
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

// Full screen on the 5 : 4 virtual display keeps the 4 : 3 canvas round:
// scaled by 1.25 both ways, with bars of 32 pixels above and below.
TEST_F(DemoGameTest, FullScreenKeepsTheCanvasShapeWithBars) {
    PointerOffTheWindow();
    Start();
    ASSERT_TRUE(Xdotool("key --window " + window + " alt+Return"));
    bool switched = false;
    for (int attempt = 0; attempt < 200 && !switched; ++attempt) {  // up to 10 s
        switched = WindowSize(window) == std::make_optional(std::make_pair(1280, 1024));
        if (!switched) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    ASSERT_TRUE(switched);
    ASSERT_TRUE(WaitForLog("posy =  32.000000, scalex =  1.250000, scaley = 1.250000")) << Log();
    std::this_thread::sleep_for(std::chrono::milliseconds(300));  // a few frames in the new mode
    const vk_Image shot = StopAndLookAtScreen();
    ASSERT_TRUE(Loaded(shot));
    ASSERT_EQ(shot.width, 1280);
    ASSERT_EQ(shot.height, 1024);
    // Rows of the bars are empty; the room fills the canvas's rows from edge to edge.
    const auto litInRow = [&](int y) {
        int lit = 0;
        for (int x = 0; x < shot.width; ++x) lit += SameColour(Colour(shot, {x, y}), {0, 0, 0, 255}) ? 0 : 1;
        return lit;
    };
    for (int y : {0, 31, 992, 1023}) EXPECT_EQ(litInRow(y), 0) << y;
    for (int y : {33, 512, 990}) EXPECT_GT(litInRow(y), 1200) << y;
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

// The attic's bag: a click sends the key flying into its first slot; dragged
// out and let go away from the padlock it flies back; dragged out onto the
// padlock it opens it.
TEST_F(DemoGameTest, TheKeyFliesIntoTheBagAndIsDraggedOutOfItOntoTheLock) {
    constexpr Point firstSlot{64, 734};
    constexpr Point aboveTheBag{64, 690};
    Start();
    Click(keyShaft);
    ASSERT_TRUE(WaitForLog("key flies into the bag")) << Log();
    ASSERT_TRUE(WaitForLog("key in the bag")) << Log();
    Drag(firstSlot, aboveTheBag, emptyWall);
    ASSERT_TRUE(WaitForLog("key flies back into the bag")) << Log();
    ASSERT_TRUE(WaitForLog("key back in the bag")) << Log();
    EXPECT_EQ(Log().find("key kept in hand"), std::string::npos) << Log();
    Drag(firstSlot, aboveTheBag, lockBody);
    ASSERT_TRUE(WaitForLog("lock opened")) << Log();

    const vk_Image shot = StopAndLookAtScreen();
    const vk_Image room = LoadPicture(gameFolder / "assets/pictures/room.png");
    ASSERT_TRUE(Loaded(shot) && Loaded(room));
    // The key left its place on the table for good.
    EXPECT_TRUE(SameColour(Colour(shot, keyShaft), Colour(room, keyShaft)));
}

// The study's widgets: the hint button flies a marker to the first thing
// still hidden; a found thing flies to its name on the task panel; the globe
// opens a close-up that the wheel zooms and the back button closes.
TEST_F(DemoGameTest, TheStudysHintTaskPanelAndCloseUp) {
    constexpr Point hintButton{150, 734};
    constexpr Point globe{300, 465};
    constexpr Point closeUpBack{512, 720};  // at the bottom: the corner holds the pause button
    startLevel = "assets/levels/study";
    Start("study ready");
    Click(hintButton);
    ASSERT_TRUE(WaitForLog("hint study_bell")) << Log();
    ASSERT_TRUE(WaitForLog("hint arrived")) << Log();
    // The marker stays on the bell a while, then fades and goes.
    ASSERT_TRUE(WaitForLogAfter("hint arrived", "hint gone")) << Log();
    Click(studyBell);
    ASSERT_TRUE(WaitForLog("found study_bell")) << Log();
    ASSERT_TRUE(WaitForLog("task done study_bell")) << Log();

    Click(globe);
    ASSERT_TRUE(WaitForLog("close-up open")) << Log();
    // Four notches up zoom in by a quarter each, one towards the player back
    // out; a click reports the scale.
    ASSERT_TRUE(Xdotool(At({512, 384}) + " click --repeat 4 --delay 100 4 sleep 0.2 click 5 sleep 0.2 click 1"));
    ASSERT_TRUE(WaitForLog("close-up scale 3.25")) << Log();
    Click(closeUpBack);
    ASSERT_TRUE(WaitForLog("close-up closed")) << Log();
    Click(globe);
    ASSERT_TRUE(WaitForLogCount("close-up open", 2)) << Log();

    // Open again, the close-up shows the study two and a half times as large
    // around the globe: each screen pixel shows the picture's pixel it maps to.
    const vk_Image shot = StopAndLookAtScreen();
    const vk_Image study = LoadPicture(gameFolder / "assets/pictures/study.png");
    ASSERT_TRUE(Loaded(shot) && Loaded(study));
    int samples = 0, matching = 0;
    for (int y = 200; y < 700; y += 60)
        for (int x = 100; x < 800; x += 90) {
            const auto seen = Colour(shot, {x, y});
            const auto expected = Colour(study, {static_cast<int>((x + 238) / 2.5), static_cast<int>((y + 778.5) / 2.5)});
            ++samples;
            bool near = true;
            for (int c = 0; c < 3; ++c) near = near && std::abs(seen[c] - expected[c]) <= 24;
            matching += near ? 1 : 0;
        }
    EXPECT_GE(matching * 10, samples * 7) << matching << " of " << samples;
}

// A new player types their name into the menu's field: the name offered
// goes at the first key, an accented letter typed once too often is taken
// back whole, and Enter makes the player, kept in the list of players.
TEST_F(DemoGameTest, ANewPlayerTypesTheirNameInTheMenu) {
    startLevel = "assets/levels/menu";
    Start("menu ready");
    Click(MenuButton(1));  // "New game"
    ASSERT_TRUE(WaitForLog("menu name")) << Log();
    ASSERT_TRUE(Xdotool("type --delay 60 'Zo'"));
    ASSERT_TRUE(Xdotool("key --delay 60 eacute eacute BackSpace"));
    ASSERT_TRUE(Xdotool("key Return"));
    ASSERT_TRUE(WaitForLog("new player Zo\xC3\xA9\n")) << Log();
    ASSERT_TRUE(WaitForLog("attic ready")) << Log();
    const fs::path list = folder.userData / "Varnok Sample Works" / "The Lantern House" / "profile_list.json";
    // The list keeps each name base64-encoded: "Wm/DqQ==" is "Zo\xC3\xA9".
    EXPECT_NE(TempGameFolder::ReadFile(list).find("\"name\":\"Wm/DqQ==\""), std::string::npos)
        << TempGameFolder::ReadFile(list);
    StopAndLookAtScreen();
}

// The sample game shipped packed: the packer's archive beside only the files
// it left loose. The intro clip still plays to its end, showing its subtitle
// on the way, and the attic's sounds still play: a clip or a sound that
// cannot be opened says so in the log.
TEST_F(DemoGameTest, APackedCopyStillPlaysItsClipAndItsSounds) {
    runFolder = folder.root / "packed";
    CopyGameFolder(gameFolder, runFolder);
    std::string listing;
    {
        const std::string command = "'" + std::string(VARNOK_PACK_EXECUTABLE) + "' '" + runFolder.string() + "'";
        FILE* pipe = popen(command.c_str(), "r");
        ASSERT_NE(pipe, nullptr);
        char chunk[4096];
        while (size_t got = std::fread(chunk, 1, sizeof chunk, pipe)) listing.append(chunk, got);
        ASSERT_EQ(pclose(pipe), 0) << listing;
    }
    // It names each file it packed on a line of its own: those go.
    std::istringstream lines(listing);
    int packed = 0;
    for (std::string line; std::getline(lines, line);)
        if (line.rfind("assets/", 0) == 0) {
            ASSERT_TRUE(fs::remove(runFolder / line)) << line;
            ++packed;
        }
    EXPECT_GT(packed, 50) << listing;
    EXPECT_NE(listing.find("2 sounds stay loose"), std::string::npos) << listing;
    EXPECT_NE(listing.find("1 video file stays loose"), std::string::npos) << listing;
    ASSERT_FALSE(fs::exists(runFolder / "assets/config.json"));
    // With a sound device (OpenAL's null output), a sound that cannot be opened is logged.
    extraEnvironment["ALSOFT_DRIVERS"] = "null";
    auto run = [&](int frames) {
        auto environment = Environment();
        environment["VARNOK_FRAMES"] = std::to_string(frames);
        GameProcess game(runFolder / "varnok", environment, folder.root);
        EXPECT_TRUE(game.Started());
        EXPECT_EQ(game.WaitForExit(60.0), std::optional<int>(0)) << game.ReadStandardError();
        return Log();
    };

    startLevel.clear();  // the intro: its 4 s clip in 300 steps of 0.02 s
    const std::string intro = run(300);
    const size_t playing = intro.find("intro playing");
    const size_t subtitle = intro.find("subtitle intro_subtitle");
    const size_t over = intro.find("intro over");
    ASSERT_NE(over, std::string::npos) << intro;
    EXPECT_TRUE(playing < subtitle && subtitle < over) << intro;
    EXPECT_EQ(intro.find("Error"), std::string::npos) << intro;

    startLevel = "assets/levels/attic";  // its ambience starts with it
    const std::string attic = run(60);
    ASSERT_NE(attic.find("attic ready"), std::string::npos) << attic;
    EXPECT_EQ(attic.find("Error"), std::string::npos) << attic;
    // A sound that cannot be opened (here, one that is no sound; packed, it
    // would be one the audio library finds nowhere on the disk) is logged.
    std::ofstream(runFolder / "assets/sounds/ambience.ogg", std::ios::binary | std::ios::trunc) << "no sound";
    EXPECT_NE(run(60).find("Error: sound assets/sounds/ambience.ogg could not be played"), std::string::npos);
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
