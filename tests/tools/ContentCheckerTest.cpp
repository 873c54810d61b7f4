// The content checker, run as a game maker runs it: the executable on a game
// folder, judged by the lines it prints and its exit code. A small game that
// is clean is spoiled in one place per case; the sample game must pass.

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "Settings.h"
#include "pack/ArchivePacker.h"
#include "support/ImageFixtures.h"
#include "support/TempGameFolder.h"

namespace {

using Files = std::map<std::string, std::string>;

// Runs the varnok-check executable through a shell on a temporary game folder and judges it only
// by the lines it prints and its exit code. CleanGame describes a small game with no findings as a
// map from path to bytes. Each table case spoils one thing with EditLine or extra files, writes
// the map either loose or packed into the archive, and expects exactly one line beginning with
// path:line: severity:. Errors must exit 1 and warnings 0. A clean game must exit 0 with no
// output, and misuse of the command line must exit 2. The sample game's folder is also checked as
// a whole.
struct CheckerRun {
    int exitCode = -1;
    std::vector<std::string> lines;
};

// The lines of standard output, or with `errorsToo` of both outputs.
CheckerRun RunChecker(const std::string& arguments, bool errorsToo = false) {
    CheckerRun run;
    // Only the executable's path is quoted; the arguments reach the shell as given, so callers
    // quote folders themselves. Without `errorsToo`, standard error is thrown away.
    const std::string command =
        std::string("'") + VARNOK_CHECK_EXECUTABLE + "' " + arguments + (errorsToo ? " 2>&1" : " 2>/dev/null");
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return run;
    std::string output;
    char chunk[4096];
    while (size_t got = std::fread(chunk, 1, sizeof chunk, pipe)) output.append(chunk, got);
    const int status = pclose(pipe);
    // The exit code stays -1 when popen fails or when the process ends other than by exiting, such
    // as by a signal. That value matches no expected code.
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    std::istringstream stream(output);
    // Splitting with getline drops the final newline, so output ending in "\n" yields no extra
    // empty line, and empty output yields no lines.
    for (std::string line; std::getline(stream, line);) run.lines.push_back(line);
    return run;
}

std::string Joined(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) text += line + "\n";
    return text;
}

// A game with one room (a picture, a text, a script) and a loading screen. Nothing in it is wrong.
Files CleanGame() {
    // The config's start_point names room.Start, which the room module's script defines. The
    // loading screen's files sit under shared/interface. The strings table defines greeting with a
    // %1% that the text object fills through param0, and the one picture is a 4x4, 4-channel PNG.
    // The table cases count on these exact line numbers.
    return {
        {"assets/config.json",
         "{\n"
         "  \"Varnok\" : { \"strings\" : [ \"assets/strings/en\" ] },\n"
         "  \"start_point\" : { \"module\" : \"assets/levels/room\", \"func\" : \"room.Start()\" },\n"
         "  \"save_settings\" : { \"folder\" : \"Test Game\" }\n"
         "}\n"},
        {"assets/strings/en.xml",
         "<strings><table>\n"
         "<row><id>window_title</id><text>Test</text></row>\n"
         "<row><id>greeting</id><text>Hello %1%</text></row>\n"
         "</table></strings>\n"},
        {"assets/levels/room.xml",
         "<?xml version=\"1.0\"?>\n"
         "<module name=\"room\">\n"
         "  <objs>\n"
         "    <obj>\n"
         "      <obj name=\"room_scene\">\n"
         "        <spr name=\"room_picture\" res=\"assets/pictures/pic\" pos_x=\"512\" pos_y=\"384\" />\n"
         "        <text name=\"room_title\" text=\"greeting\" param0=\"you\" align=\"1\" />\n"
         "      </obj>\n"
         "    </obj>\n"
         "  </objs>\n"
         "</module>\n"},
        {"assets/levels/room.lua",
         "-- The only room.\n"
         "function public.Start()\n"
         "    ObjAttach(\"room_scene\", \"vg_level_internal\")\n"
         "end\n"},
        {"assets/pictures/pic.png", MakePng(4, 4, 4, Fill(4, 4, {10, 20, 30, 255}))},
        {"assets/shared/interface/int_loading.xml",
         "<module name=\"int_loading\"><objs><obj><obj name=\"int_loading\" /></obj></objs></module>\n"},
        {"assets/shared/interface/int_loading.lua", "function public.Init() end\n"},
    };
}

// Replaces line `number` (1-based) of `text`, or inserts before it.
void EditLine(std::string& text, int number, const std::string& line, bool insert = false) {
    size_t start = 0;
    // Each pass moves `start` just past the next newline. For number 3 it skips two newlines,
    // landing on the third line, and number 1 stays at offset 0.
    for (int i = 1; i < number; ++i) start = text.find('\n', start) + 1;
    const size_t end = text.find('\n', start);
    if (insert)
        text.insert(start, line + "\n");
    else
        text.replace(start, end - start, line);
}

struct Case {
    const char* name;
    std::function<void(Files&)> spoil;
    bool packed;  // the game's files go into the archive instead of loose
    const char* path;
    // A line of 0 is expected for findings about a whole file rather than a place in it: a missing
    // option, an unused file, or a picture of the wrong format.
    int line;
    const char* severity;
    const char* fragment;
    // A case that ends in an error expects exit 1; a warning alone expects exit 0.
    int exitCode;
};

class ContentCheckerTest : public ::testing::Test {
protected:
    void Write(const Files& files, bool packed) {
        if (!packed) {
            for (const auto& [path, bytes] : files) folder.Write(path, bytes);
            return;
        }
        std::vector<vk_PackEntry> entries;
        for (const auto& [path, bytes] : files) entries.push_back({path, bytes});
        // When packed, every file goes into assets/data.pck, the config included, sealed with the
        // game's archive password. An empty returned string counts as success.
        std::filesystem::create_directories(folder.root / "assets");
        ASSERT_EQ(vk_PackEntries((folder.root / "assets/data.pck").string(), entries, vk_settings::archivePassword),
                  "");
    }

    // The folder is wrapped in single quotes so the shell passes a path with spaces as one
    // argument.
    std::string Folder() const { return "'" + folder.root.string() + "'"; }

    TempGameFolder folder;
};

TEST_F(ContentCheckerTest, EachFaultIsReportedOnceWhereItIs) {
    const std::vector<Case> cases = {
        {"config that is not JSON",
         [](Files& f) {
             EditLine(f["assets/config.json"], 3,
                      "  \"start_point\" : { \"module\" : \"assets/levels/room\" \"func\" : \"room.Start()\" },");
         },
         false, "assets/config.json", 3, "error", "not valid JSON", 1},
        {"required option missing", [](Files& f) { EditLine(f["assets/config.json"], 4, "  \"other\" : 1"); }, false,
         "assets/config.json", 0, "error", "save_settings.folder", 1},
        {"module that is not XML",
         [](Files& f) {
             EditLine(f["assets/levels/room.xml"], 6,
                      "        <spr name=\"room_picture\" res=\"assets/pictures/pic\" pos_x=\"512\" pos_y=\"384\">");
         },
         false, "assets/levels/room.xml", 6, "error", "not valid XML", 1},
        {"script that does not compile",
         [](Files& f) {
             EditLine(f["assets/levels/room.lua"], 3, "    ObjAttach(\"room_scene\" \"vg_level_internal\")");
         },
         false, "assets/levels/room.lua", 3, "error", "does not compile", 1},
        {"handler that does not compile",
         [](Files& f) {
             EditLine(f["assets/levels/room.xml"], 7, "        <obj name=\"hot\" event_mdown=\"Go(\" />", true);
         },
         false, "assets/levels/room.xml", 7, "error", "the handler \"event_mdown\" does not compile", 1},
        {"unknown kind of object",
         [](Files& f) { EditLine(f["assets/levels/room.xml"], 7, "        <widget name=\"w\" />", true); }, false,
         "assets/levels/room.xml", 7, "error", "unknown kind of object \"widget\"", 1},
        {"unknown property",
         [](Files& f) {
             EditLine(f["assets/levels/room.xml"], 7,
                      "        <spr name=\"p\" res=\"assets/pictures/pic\"\n"
                      "             colour=\"red\" />",
                      true);
         },
         false, "assets/levels/room.xml", 8, "error", "\"spr\" objects have no property \"colour\"", 1},
        {"unknown property of a game widget",
         [](Files& f) {
             EditLine(f["assets/levels/room.xml"], 7,
                      "        <scrollcontainer name=\"bag\" cellsize=\"64\" cells=\"4\" />", true);
         },
         false, "assets/levels/room.xml", 7, "error", "\"scrollcontainer\" objects have no property \"cells\"", 1},
        {"value of the wrong kind",
         [](Files& f) {
             EditLine(f["assets/levels/room.xml"], 7, "        <obj name=\"o\" visible=\"true\" />", true);
         },
         false, "assets/levels/room.xml", 7, "error", "property \"visible\" takes 0 or 1", 1},
        {"property that takes effect only with another",
         [](Files& f) {
             EditLine(f["assets/levels/room.xml"], 7, "        <obj name=\"o\" inputrect_x=\"5\" />", true);
         },
         false, "assets/levels/room.xml", 7, "warning", "property \"inputrect_x\" has no effect here", 0},
        {"missing picture",
         [](Files& f) {
             EditLine(f["assets/levels/room.xml"], 7, "        <spr name=\"hole\" res=\"assets/pictures/gone\" />",
                      true);
         },
         false, "assets/levels/room.xml", 7, "error", "\"assets/pictures/gone\" of this spr not found", 1},
        {"missing string",
         [](Files& f) {
             EditLine(f["assets/levels/room.xml"], 7, "        <text name=\"room_title\" text=\"farewell\" />");
         },
         false, "assets/levels/room.xml", 7, "error", "no string \"farewell\"", 1},
        {"parameter not given",
         [](Files& f) {
             EditLine(f["assets/levels/room.xml"], 7, "        <text name=\"room_title\" text=\"greeting\" />");
         },
         false, "assets/levels/room.xml", 7, "warning", "shows %1% but param0 is not set", 0},
        {"script naming a missing picture for an object of a module file",
         [](Files& f) {
             EditLine(f["assets/levels/room.lua"], 4, "    ObjSet(\"room_picture\", {res = \"assets/pictures/other\"})",
                      true);
         },
         false, "assets/levels/room.lua", 4, "error", "\"assets/pictures/other\" of this spr not found", 1},
        {"script playing a missing sound",
         [](Files& f) {
             EditLine(f["assets/levels/room.lua"], 4, "    SndPlay(\"assets/sounds/bell\", \"sfx\", false, true)",
                      true);
         },
         false, "assets/levels/room.lua", 4, "error", "sound \"assets/sounds/bell\" not found", 1},
        {"level switch to a missing module",
         [](Files& f) {
             EditLine(f["assets/levels/room.lua"], 4, "    SwitchLevel(\"assets/levels/hall\", \"hall.Start()\")",
                      true);
         },
         false, "assets/levels/room.lua", 4, "error", "module \"assets/levels/hall\" not found", 1},
        {"fault in a module reached by a level switch",
         [](Files& f) {
             EditLine(f["assets/levels/room.lua"], 4, "    SwitchLevel(\"assets/levels/hall\", \"hall.Start()\")",
                      true);
             f["assets/levels/hall.xml"] =
                 "<module name=\"hall\">\n<objs>\n<obj>\n<gadget />\n</obj>\n</objs>\n</module>\n";
             f["assets/levels/hall.lua"] = "function public.Start() end\n";
         },
         false, "assets/levels/hall.xml", 4, "error", "unknown kind of object \"gadget\"", 1},
        {"file nothing uses",
         [](Files& f) {
             f["assets/pictures/spare.png"] = MakePng(2, 2, 4, Fill(2, 2, {0, 0, 0, 255}));
         },
         false, "assets/pictures/spare.png", 0, "warning", "nothing in the game uses this file", 0},
        {"file nothing uses beside texts for people, which the engine never loads",
         [](Files& f) {
             f["assets/LICENSE.txt"] = "Everything here may be shared.\n";
             f["assets/pictures/README"] = "Painted by hand.\n";
             f["assets/levels/notes.md"] = "# Rooms\n";
             // The text files beside it must produce no finding, so the single expected line is
             // for the picture without an extension.
             f["assets/pictures/spare"] = MakePng(2, 2, 4, Fill(2, 2, {0, 0, 0, 255}));  // lost its extension
         },
         false, "assets/pictures/spare", 0, "warning", "nothing in the game uses this file", 0},
        {"string whose mark-up never closes",
         [](Files& f) {
             EditLine(f["assets/strings/en.xml"], 4,
                      "<row><id>menu</id><text>&lt;b&gt;Menu&lt;/b&gt; &lt; back</text></row>", true);
         },
         false, "assets/strings/en.xml", 4, "warning", "string \"menu\" has a \"<\" that is never closed", 0},
        {"named object directly inside objs",
         [](Files& f) { EditLine(f["assets/levels/room.xml"], 4, "    <obj name=\"room_holder\">"); }, false,
         "assets/levels/room.xml", 4, "warning", "object \"room_holder\" directly inside \"objs\"", 0},
        {"picture that is not 32-bit",
         [](Files& f) { f["assets/pictures/pic.png"] = MakePng(4, 4, 3, Fill(4, 4, {10, 20, 30})); }, false,
         "assets/pictures/pic.png", 0, "error", "a 24-bit RGB picture: the engine reads only 32-bit PNG pictures", 1},
        {"misspelt property",
         [](Files& f) {
             EditLine(f["assets/levels/room.xml"], 7,
                      "        <text name=\"room_title\" text=\"greeting\" param0=\"you\" shadow_alpha=\"0.5\" />");
         },
         false, "assets/levels/room.xml", 7, "error",
         "\"text\" objects have no property \"shadow_alpha\": did you mean \"shadow_aplha\"?", 1},
        {"fault in the archive",
         [](Files& f) {
             EditLine(f["assets/levels/room.xml"], 6,
                      "        <spr name=\"room_picture\" res=\"assets/pictures/pic\" pos_x=\"512\" size=\"2\" />");
         },
         true, "assets/levels/room.xml", 6, "error", "\"spr\" objects have no property \"size\"", 1},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        // The assets folder is emptied before each case. Otherwise files from an earlier case,
        // such as hall.xml or data.pck, would add findings to later ones.
        std::filesystem::remove_all(folder.root / "assets");
        Files files = CleanGame();
        test.spoil(files);
        Write(files, test.packed);

        const CheckerRun run = RunChecker(Folder());
        // For example, this gives "assets/levels/room.xml:7: error: ". That prefix is expected
        // before the message fragment.
        const std::string where =
            std::string(test.path) + ":" + std::to_string(test.line) + ": " + test.severity + ": ";
        EXPECT_EQ(run.lines.size(), 1u) << Joined(run.lines);
        if (run.lines.size() != 1) continue;  // the other cases still run
        // rfind with a start position of 0 can only match at offset 0, so this is a starts-with
        // test.
        EXPECT_EQ(run.lines[0].rfind(where, 0), 0u) << run.lines[0];
        EXPECT_NE(run.lines[0].find(test.fragment), std::string::npos) << run.lines[0];
        EXPECT_EQ(run.exitCode, test.exitCode);
    }
}

TEST_F(ContentCheckerTest, ACleanGameHasNoFindingsAndAWrongCallIsAUsageError) {
    Write(CleanGame(), false);
    const CheckerRun clean = RunChecker(Folder());
    EXPECT_EQ(clean.exitCode, 0);
    EXPECT_TRUE(clean.lines.empty()) << Joined(clean.lines);

    // The closing quote from Folder() comes before "/no-such-folder". The shell joins them into
    // one path inside the existing folder that does not exist.
    const CheckerRun nowhere = RunChecker(Folder() + "/no-such-folder");
    EXPECT_EQ(nowhere.exitCode, 1);
    ASSERT_EQ(nowhere.lines.size(), 1u);
    EXPECT_NE(nowhere.lines[0].find("error: no such game folder"), std::string::npos);

    // Asked for it, the usage is the answer, on standard output.
    for (const char* help : {"--help", "-h", "--help " /* then a folder */ "'/tmp'"}) {
        SCOPED_TRACE(help);
        const CheckerRun run = RunChecker(help);
        EXPECT_EQ(run.exitCode, 0);
        ASSERT_FALSE(run.lines.empty());
        EXPECT_EQ(run.lines[0].rfind("usage: varnok-check", 0), 0u) << Joined(run.lines);
    }
    // A wrong call is never taken for a folder: usage on standard error, exit 2.
    for (const std::string& wrong : {std::string(""), std::string("--verbose"), std::string("-x ") + Folder(),
                                     Folder() + " " + Folder()}) {
        SCOPED_TRACE(wrong);
        const CheckerRun run = RunChecker(wrong, true);
        EXPECT_EQ(run.exitCode, 2);
        // A second run with standard error thrown away must print nothing. This shows the usage
        // went only to standard error.
        EXPECT_TRUE(RunChecker(wrong).lines.empty());
        EXPECT_NE(Joined(run.lines).find("usage: varnok-check"), std::string::npos) << Joined(run.lines);
    }
    // After "--" a name that begins with '-' is a folder.
    std::filesystem::create_directories(folder.root / "-odd");  // the working directory's
    const CheckerRun odd = RunChecker("-- -odd");
    EXPECT_EQ(odd.exitCode, 1);
    // The folder exists but holds no config.json. It is therefore checked as a game and fails with
    // exit 1, not with a usage error.
    EXPECT_NE(Joined(odd.lines).find("config.json:0: error: not found"), std::string::npos) << Joined(odd.lines);
}

TEST(ContentCheckerDemoTest, TheSampleGameHasNothingToReport) {
    // The sample game's folder is quoted so the shell passes it as one argument.
    const CheckerRun run = RunChecker(std::string("'") + VARNOK_DEMO_GAME_DIR + "'");
    EXPECT_EQ(run.exitCode, 0) << Joined(run.lines);
    EXPECT_TRUE(run.lines.empty()) << Joined(run.lines);
}

}  // namespace
