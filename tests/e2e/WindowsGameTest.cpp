// The Windows game folder (make windows) played under Wine as a player on
// Windows would play it: copied into a folder whose path is not ASCII, started
// from there, driven with real X input through xdotool, its saves and log in
// the application-data folder of a Wine prefix of the tests' own. Its attic
// after a fixed number of fixed steps is compared with the Linux build's.
//
// Everything runs on an X server of its own. Without Wine, Xvfb or the staged
// Windows folder the tests are skipped, and say why.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "e2e/GameProcess.h"
#include "support/Environment.h"
#include "support/ImageFixtures.h"
#include "support/TempGameFolder.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

const fs::path windowsGame = VARNOK_WINDOWS_GAME_DIR;
const fs::path linuxGame = VARNOK_DEMO_GAME_DIR;
// The Wine prefix and the home folder its programs see. Booting a prefix
// takes Wine a quarter of a minute, so it is booted once and kept in the
// build tree; every test clears the game's save folder in it first.
const fs::path wineRoot = VARNOK_WINE_DIR;
const fs::path prefix = wineRoot / "prefix";

// Where the player keeps the game: a user folder and folders named in
// letters beyond ASCII, with a space, as the Windows side sees them and as
// they lie in the prefix.
const std::string gameFolderOnWindows = "C:\\users\\\xC5\x81ukasz\\Gry\\Dom latarni";
const fs::path gameCopy = prefix / "drive_c" / "users" / "\xC5\x81ukasz" / "Gry" / "Dom latarni";

const std::string publisher = "Varnok Sample Works";
const std::string gameName = "The Lantern House";

// The sample game's places on its 1024 x 768 canvas, which the window shows
// one to one: the main menu's buttons and the rows of its panel, the pause
// panel's "Quit", and the star hidden in the attic.
struct Point {
    int x, y;
};
constexpr Point MenuButton(int index) { return {512, 300 + 66 * index}; }
constexpr Point PanelRow(int index) { return {512, 310 + 46 * index}; }
constexpr Point pauseQuit{512, 470};
constexpr Point starCentre{182, 182};
constexpr int newGame = 1, players = 2, quit = 5;

double SecondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

std::optional<fs::path> FindProgram(const std::string& name) {
    const char* path = std::getenv("PATH");
    std::istringstream folders(path ? path : "/usr/bin:/bin");
    for (std::string folder; std::getline(folders, folder, ':');) {
        const fs::path candidate = fs::path(folder.empty() ? "." : folder) / name;
        std::error_code error;
        if (fs::is_regular_file(candidate, error)) return candidate;
    }
    return std::nullopt;
}

// `path` below / as Wine's drive Z: names it. The game reads its automation
// variables as Windows paths: a Unix path would name nothing there.
std::string OnDriveZ(const fs::path& path) {
    std::string text = "Z:" + path.string();
    std::replace(text.begin(), text.end(), '/', '\\');
    return text;
}

// Makes `name` the display the test's own X tools (xdotool) talk to, for as
// long as it lives.
class DisplayInUse {
public:
    explicit DisplayInUse(const std::string& name) {
        if (const char* old = std::getenv("DISPLAY")) previous = old;
        SetEnvironment("DISPLAY", name);
    }
    ~DisplayInUse() {
        if (previous)
            SetEnvironment("DISPLAY", *previous);
        else
            UnsetEnvironment("DISPLAY");
    }
    DisplayInUse(const DisplayInUse&) = delete;
    DisplayInUse& operator=(const DisplayInUse&) = delete;

private:
    std::optional<std::string> previous;
};

class WindowsGameTest : public ::testing::Test {
protected:
    // One X server, one resident Wine server and one copy of the game for
    // all the tests of the program.
    static void SetUpTestSuite() {
        const auto found = FindProgram("wine");
        if (!found) {
            skipReason = "Wine is not installed: the Windows game is not played";
            return;
        }
        wine = *found;
        if (!fs::exists(windowsGame / "varnok.exe")) {
            skipReason = "the Windows game folder " + windowsGame.string() + " is not staged (make windows stages it)";
            return;
        }
        if (!fs::exists("/usr/bin/Xvfb")) {
            skipReason = "Xvfb is not installed";
            return;
        }
        scratch = MakeTemporaryFolder("varnok-wine-");
        fs::create_directories(scratch / "x");
        display = std::make_unique<PrivateDisplay>(scratch / "x");
        if (!display->Started()) {
            setupFailure = "no X server could be started";
            return;
        }
        displayInUse = std::make_unique<DisplayInUse>(display->GetName());

        RunWineTool("wineserver", {"-k"}, 30.0);  // one left behind by a run that was killed
        // A prefix whose boot did not finish is booted again from nothing.
        const fs::path booted = prefix / "varnok-booted";
        if (!fs::exists(booted)) fs::remove_all(prefix);
        fs::create_directories(prefix);
        fs::create_directories(wineRoot / "home");
        // The machines have no sound card: ALSA's null device lets Wine's
        // audio driver open an output, so the game plays its sounds through
        // OpenAL32.dll as on a player's machine instead of finding no device.
        std::ofstream(wineRoot / "home" / ".asoundrc") << "pcm.!default {\n    type null\n}\n";
        if (RunWineTool("wineserver", {"-p"}, 30.0) != std::optional<int>(0)) {
            setupFailure = "the Wine server did not start";
            return;
        }
        if (!fs::exists(booted)) {
            const auto start = Clock::now();
            if (RunWineTool("wineboot", {"-i"}, 300.0) != std::optional<int>(0)) {
                setupFailure = "wineboot -i failed: " + TempGameFolder::ReadFile(scratch / "wineboot" / "stderr.txt");
                return;
            }
            std::ofstream(booted) << "booted\n";
            std::cout << "[ wine     ] the prefix booted in " << SecondsSince(start) << " s\n";
        }

        const auto start = Clock::now();
        fs::remove_all(gameCopy);
        fs::create_directories(gameCopy.parent_path());
        fs::copy(windowsGame, gameCopy, fs::copy_options::recursive);
        std::cout << "[ wine     ] the game was copied to " << gameFolderOnWindows << " in " << SecondsSince(start)
                  << " s\n";
    }

    static void TearDownTestSuite() {
        if (display && display->Started()) RunWineTool("wineserver", {"-k"}, 30.0);
        displayInUse.reset();
        display.reset();
        std::error_code ignored;
        if (!scratch.empty()) fs::remove_all(scratch, ignored);
    }

    void SetUp() override {
        if (!skipReason.empty()) GTEST_SKIP() << skipReason;
        ASSERT_TRUE(setupFailure.empty()) << setupFailure;
        // Each test starts without saves: no players, no settings, no log.
        for (const auto& user : fs::directory_iterator(prefix / "drive_c" / "users"))
            fs::remove_all(user.path() / "AppData" / "Roaming" / publisher);
        testStart = Clock::now();
    }

    void TearDown() override {
        if (skipReason.empty())
            std::cout << "[ wine     ] " << ::testing::UnitTest::GetInstance()->current_test_info()->name() << " took "
                      << SecondsSince(testStart) << " s\n";
    }

    // What every Wine program of the tests runs with: the prefix, no debug
    // output, no offer to install the .NET and HTML engines (nothing here uses
    // them, and their dialog would wait for a click), a home folder of the
    // prefix's own (Wine links the documents folder to it: the tester's own
    // stays out of reach), UTF-8 file names and the tests' X server.
    // XDG_DATA_HOME would move the game's saves out of the application-data
    // folder that is under test: it goes.
    static std::map<std::string, std::string> WineEnvironment() {
        return {{"WINEPREFIX", prefix.string()},
                {"WINEDEBUG", "-all"},
                {"WINEDLLOVERRIDES", "mscoree,mshtml="},
                {"HOME", (wineRoot / "home").string()},
                {"LC_ALL", "C.UTF-8"},
                {"DISPLAY", display->GetName()},
                {"XDG_DATA_HOME", ""}};
    }

    // Runs a Wine tool to its end; its output goes to a folder named after it.
    static std::optional<int> RunWineTool(const std::string& tool, const std::vector<std::string>& arguments,
                                          double seconds) {
        const fs::path output = scratch / tool;
        fs::create_directories(output);
        GameProcess process(wine.parent_path() / tool, WineEnvironment(), output, arguments);
        return process.WaitForExit(seconds);
    }

    // Starts the copy of the game at `level`; it is ready once its log says
    // `ready`. The log of an earlier run goes first, so that what is read is
    // this run's.
    void Start(const std::string& level, const std::string& ready) {
        if (const fs::path folder = SaveFolder(); !folder.empty()) fs::remove(folder / "logfile.txt");
        auto environment = WineEnvironment();
        environment["VARNOK_START_LEVEL"] = level;
        const fs::path output = scratch / ("run" + std::to_string(++runs));
        fs::create_directories(output);
        const auto start = Clock::now();
        game = std::make_unique<GameProcess>(wine, environment, output,
                                             std::vector<std::string>{gameFolderOnWindows + "\\varnok.exe"});
        ASSERT_TRUE(game->Started());
        const auto found = WaitForWindowOf(game->GetPid(), 90.0);
        ASSERT_TRUE(found) << "no window: " << game->ReadStandardError();
        window = *found;
        ASSERT_TRUE(WaitForLog(ready)) << Log();
        std::cout << "[ wine     ] \"" << ready << "\" " << SecondsSince(start) << " s after the start\n";
    }

    // The game's save folder in the prefix: under the application-data
    // folder of the Windows user Wine made for whoever runs the tests.
    static fs::path SaveFolder() {
        std::error_code error;
        for (const auto& user : fs::directory_iterator(prefix / "drive_c" / "users", error)) {
            const fs::path folder = user.path() / "AppData" / "Roaming" / publisher / gameName;
            if (fs::is_directory(folder, error)) return folder;
        }
        return {};
    }
    static std::string Log() {
        const fs::path folder = SaveFolder();
        return folder.empty() ? std::string() : TempGameFolder::ReadFile(folder / "logfile.txt");
    }
    static bool WaitForLog(const std::string& text, double seconds = 60.0) {
        const auto deadline = Clock::now() + std::chrono::milliseconds(static_cast<long long>(seconds * 1000));
        while (Log().find(text) == std::string::npos) {
            if (Clock::now() > deadline) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        return true;
    }

    std::string At(Point p) const {
        return "mousemove --window " + window + " " + std::to_string(p.x) + " " + std::to_string(p.y) + " sleep 0.2";
    }
    void Click(Point p) const { ASSERT_TRUE(Xdotool(At(p) + " click 1")); }
    // Keys go where the pointer is: the game's window, after a click in it.
    static void Keys(const std::string& keys) { ASSERT_TRUE(Xdotool("key --delay 80 " + keys)); }

    // Leaves the game the way a player does, through the room's pause panel.
    void QuitFromARoom() {
        Keys("Escape");
        ASSERT_TRUE(WaitForLog("pause open")) << Log();
        Click(pauseQuit);
        ASSERT_EQ(game->WaitForExit(60.0), std::optional<int>(0)) << game->ReadStandardError() << Log();
    }

    static inline std::string skipReason;
    static inline std::string setupFailure;
    static inline fs::path wine;
    static inline fs::path scratch;
    static inline std::unique_ptr<PrivateDisplay> display;
    static inline std::unique_ptr<DisplayInUse> displayInUse;
    static inline int runs = 0;

    std::unique_ptr<GameProcess> game;
    std::string window;
    Clock::time_point testStart;
};

// A recording of `frames` frames of `step` seconds each and no input at all,
// as VARNOK_RECORD writes one.
std::string FixedSteps(int frames, float step) {
    std::string text = "# Varnok input recording\n# " + std::to_string(frames) + " fixed steps, no input\n";
    float time = 0.0f;
    for (int frame = 1; frame <= frames; ++frame) {
        time += step;
        char line[128];
        std::snprintf(line, sizeof line, "frame %d %a %a %a\n", frame, static_cast<double>(step),
                      static_cast<double>(step), static_cast<double>(time));
        text += line;
    }
    return text;
}

// The same start and the same steps give the same picture on both systems:
// the engine, the content and Mesa's software renderer are the same, only the
// window system (SDL on Wine's Win32 against SDL on X11), the C runtime and
// the compiler differ.
//
// The steps come from a recording that holds no input rather than from
// VARNOK_FIXED_STEP and VARNOK_FRAMES: with those, the window's own events
// (the pointer entering or leaving, which shows or hides the game's pointer)
// still reach the game, at a frame that real time decides. On a freshly
// booted prefix Wine starts the game slower, and the game's pointer was
// missing from the Windows picture (232 pixels at the middle of the canvas)
// while the Linux one showed it. A replay takes no input from the window, so
// both sides see the same input: none.
TEST_F(WindowsGameTest, TheAtticAfterFixedStepsIsTheLinuxBuildsPicture) {
    const fs::path steps = scratch / "steps.txt";
    std::ofstream(steps) << FixedSteps(60, 0.016666f);
    const std::map<std::string, std::string> run = {{"VARNOK_START_LEVEL", "assets/levels/attic"}};
    // Kept beside the prefix, to be looked at when they differ.
    const fs::path linuxShot = wineRoot / "attic-linux.png";
    const fs::path windowsShot = wineRoot / "attic-windows.png";
    fs::remove(linuxShot);
    fs::remove(windowsShot);
    {
        fs::create_directories(scratch / "linux-x");
        PrivateDisplay linuxDisplay(scratch / "linux-x");
        ASSERT_TRUE(linuxDisplay.Started());
        auto environment = run;
        environment["DISPLAY"] = linuxDisplay.GetName();
        environment["XDG_DATA_HOME"] = (scratch / "linux-data").string();
        environment["VARNOK_SCREENSHOT"] = linuxShot.string();
        environment["VARNOK_REPLAY"] = steps.string();
        fs::create_directories(scratch / "linux-run");
        const auto start = Clock::now();
        GameProcess linuxRun(linuxGame / "varnok", environment, scratch / "linux-run");
        ASSERT_EQ(linuxRun.WaitForExit(120.0), std::optional<int>(0)) << linuxRun.ReadStandardError();
        std::cout << "[ wine     ] the Linux run took " << SecondsSince(start) << " s\n";
    }
    auto environment = WineEnvironment();
    for (const auto& [name, value] : run) environment[name] = value;
    environment["VARNOK_SCREENSHOT"] = OnDriveZ(windowsShot);
    environment["VARNOK_REPLAY"] = OnDriveZ(steps);
    fs::create_directories(scratch / "windows-run");
    const auto start = Clock::now();
    GameProcess windowsRun(wine, environment, scratch / "windows-run", {gameFolderOnWindows + "\\varnok.exe"});
    ASSERT_EQ(windowsRun.WaitForExit(180.0), std::optional<int>(0)) << windowsRun.ReadStandardError() << Log();
    std::cout << "[ wine     ] the Windows run took " << SecondsSince(start) << " s\n";

    const vk_Image linux = LoadPicture(linuxShot);
    const vk_Image windows = LoadPicture(windowsShot);
    ASSERT_GT(linux.width, 0) << "the Linux run wrote no picture";
    ASSERT_GT(windows.width, 0) << "the Windows run wrote no picture: " << Log();
    ASSERT_EQ(windows.width, linux.width);
    ASSERT_EQ(windows.height, linux.height);
    // The attic is in the picture: most of it is the room's own picture (a
    // fifth is the things, the texts and the weather), so two blank pictures
    // cannot pass for equal ones.
    const vk_Image room = LoadPicture(linuxGame / "assets/pictures/room.png");
    ASSERT_EQ(room.width, windows.width);
    long roomPixels = 0;
    // Both sides draw with Mesa's llvmpipe, through GLX on X11 and through
    // Wine's OpenGL on GLX: the pictures came out the same to the bit (no
    // pixel differed at all, on a fresh prefix and a used one, run after
    // run), while the frame before differs from this one in 1.2 % of its
    // pixels (9435). The tolerance leaves room only for what the CPU side may
    // do differently (the C runtimes' sin, cos and pow in the animations and
    // particles moving an edge by a pixel): a channel may be off by more than
    // 2 on no more than 0.1 % of the pixels (786), which a frame too early or
    // late, a missing or moved layer or a different blend exceeds.
    int largest = 0;
    long differing = 0;
    for (int y = 0; y < linux.height; ++y)
        for (int x = 0; x < linux.width; ++x) {
            const auto a = ImagePixel(linux, x, y);
            const auto b = ImagePixel(windows, x, y);
            int difference = 0;
            for (int c = 0; c < 3; ++c) difference = std::max(difference, std::abs(a[c] - b[c]));
            largest = std::max(largest, difference);
            differing += difference > 2 ? 1 : 0;
            const auto r = ImagePixel(room, x, y);
            bool same = true;
            for (int c = 0; c < 3; ++c) same = same && std::abs(r[c] - b[c]) <= 3;
            roomPixels += same ? 1 : 0;
        }
    const long pixels = static_cast<long>(linux.width) * linux.height;
    std::cout << "[ wine     ] " << differing << " of " << pixels << " pixels differ by more than 2; the largest difference is "
              << largest << "\n";
    EXPECT_GE(roomPixels * 2, pixels) << roomPixels << " of " << pixels << " pixels show the room";
    EXPECT_LE(differing * 1000, pixels) << differing << " of " << pixels;
}

// A real click on the star finds it: the log in the application-data folder
// says so, as the Linux game's does.
TEST_F(WindowsGameTest, AClickFindsAThingAndTheLogSaysSoInTheApplicationDataFolder) {
    ASSERT_NO_FATAL_FAILURE(Start("assets/levels/attic", "attic ready"));
    const auto size = WindowSize(window);
    ASSERT_TRUE(size);
    EXPECT_EQ(*size, std::make_pair(1024, 768));
    Click(starCentre);
    ASSERT_TRUE(WaitForLog("found star")) << Log();
    ASSERT_TRUE(WaitForLog("counter: Found 1 of 12")) << Log();
    ASSERT_NO_FATAL_FAILURE(QuitFromARoom());
}

// A player named in letters beyond ASCII, typed into the menu's name field,
// is there at the next start: listed by the menu and taken as the current one.
TEST_F(WindowsGameTest, APlayerMadeInOneRunIsThereInTheNext) {
    ASSERT_NO_FATAL_FAILURE(Start("assets/levels/menu", "menu ready"));
    Click(MenuButton(newGame));
    ASSERT_TRUE(WaitForLog("menu name")) << Log();
    ASSERT_TRUE(Xdotool("type --delay 80 'Zo'"));
    Keys("eacute Return");
    ASSERT_TRUE(WaitForLog("new player Zo\xC3\xA9\n")) << Log();
    ASSERT_TRUE(WaitForLog("attic ready")) << Log();
    ASSERT_NO_FATAL_FAILURE(QuitFromARoom());

    ASSERT_NO_FATAL_FAILURE(Start("assets/levels/menu", "menu ready"));
    // The list keeps each name base64-encoded: "Wm/DqQ==" is "Zo\xC3\xA9".
    const std::string list = TempGameFolder::ReadFile(SaveFolder() / "profile_list.json");
    EXPECT_NE(list.find("\"name\":\"Wm/DqQ==\""), std::string::npos) << list;
    Click(MenuButton(players));
    ASSERT_TRUE(WaitForLog("menu profiles")) << Log();
    Click(PanelRow(0));
    ASSERT_TRUE(WaitForLog("\nplayer Zo\xC3\xA9\n")) << Log();
    Click(PanelRow(1));  // "Back"
    Click(MenuButton(quit));
    ASSERT_EQ(game->WaitForExit(60.0), std::optional<int>(0)) << game->ReadStandardError() << Log();
}

}  // namespace
