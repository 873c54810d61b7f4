/*
 * Tests that live reload refreshes pictures, string tables, script modules and level descriptions
 * in place, writing one log line for each file it reloads or rejects. Each test writes files into
 * the game folder and loads them through the engine's stores, so the reloader has something to
 * refresh. It then calls Frame with the paths a watcher would report and compares the log lines
 * that frame added. Rejected files are checked to leave the old texture, texts, functions or level
 * untouched. A last test checks that VARNOK_WATCH switches watching on and restores the variable
 * afterwards.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "assets/StringStore.h"
#include "engine/LiveReload.h"
#include "engine/Varnok_Impl.h"
#include "foundation/Config.h"
#include "render/FrameTexture.h"
#include "render/Render.h"
#include "render/TextureImpl.h"
#include "scene/Scene.h"
#include "scene/Sprite.h"
#include "scene/Text.h"
#include "script/ScriptHost.h"
#include "script/ScriptTestSupport.h"
#include "support/Environment.h"
#include "support/FakeFileWatcher.h"
#include "support/FontFixture.h"

namespace {

using Pixel = std::vector<uint8_t>;

// What a changed file holds that does not load, and what the log must say of it.
struct BrokenFile {
    // Label passed to SCOPED_TRACE, so a failing case names itself.
    const char* what;
    std::string bytes;
    // Only part of the expected log line: ExpectOneLine looks for it with find, so the message may
    // carry more text around it.
    const char* reason;
};

// The level a game would run, as live reload asks for it.
class FakeLevels : public vk_LevelReloader {
public:
    // Live reload asks this which module is running; the description test sets it to
    // assets/levels/x, so only x.xml changes bring the level up again.
    std::string GetLevelModule() const override { return module; }
    // Counts calls instead of reloading, so a test can tell a level reload from a rejected or
    // deferred change.
    void ReloadLevel() override { ++reloads; }
    std::string module;
    int reloads = 0;
};

// A game folder with the engine's stores and a script host, live reload on a
// watcher the test drives, and the sample font for texts.
class LiveReloadTest : public ::testing::Test, public FontFixture {
protected:
    LiveReloadTest() {
        auto fake = std::make_unique<FakeFileWatcher>();
        // Taken before the move below, which leaves fake empty; the tests queue events through
        // this raw pointer afterwards.
        watcher = fake.get();
        reload = std::make_unique<vk_LiveReload>(std::move(fake));
        // Changes to level descriptions are reported to levels, so the tests can check its reload
        // count.
        reload->SetLevelReloader(&levels);
        // Two string tables in order, base then patch; the string test relies on the later table
        // overriding a key both define.
        config.LoadFromText(R"({"Varnok": {"strings": ["assets/strings/base", "assets/strings/patch"]}})");
        render.Init(1024, 768);
    }

    // One frame in which the watcher reports `paths`; the log lines it wrote.
    std::vector<std::string> Frame(const std::vector<std::string>& paths) {
        // Remembers how many lines the log already holds, so only this frame's lines are returned
        // and setup logging is left out.
        const size_t before = log.lines.size();
        watcher->queued = paths;
        reload->Update();
        // The count becomes a signed offset for iterator arithmetic; with 3 lines before the frame
        // and 4 after it, the one new line is returned.
        return {log.lines.begin() + static_cast<std::ptrdiff_t>(before), log.lines.end()};
    }

    // A frame in which the watcher reports `path` writes exactly one line, holding each of `parts`.
    void ExpectOneLine(const std::string& path, const std::vector<std::string>& parts) {
        const std::vector<std::string> lines = Frame({path});
        // Stops the test before lines[0] is read when the frame wrote no line or more than one.
        ASSERT_EQ(lines.size(), 1u);
        // Each part is matched as a substring, so the variable tail of an error message need not
        // be spelled out; the whole line is printed on failure.
        for (const std::string& part : parts) EXPECT_NE(lines[0].find(part), std::string::npos) << lines[0];
    }
    // A PNG of the given size filled with one RGBA colour; the 4 passed to MakePng gives it alpha,
    // which the no-alpha case drops to 3.
    void WritePicture(const std::string& path, int32_t width, int32_t height, const std::vector<uint8_t>& rgba) {
        folder.Write(path, MakePng(width, height, 4, Fill(width, height, rgba)));
    }
    // A module is a description and a script sharing one base path; the description holds one
    // empty object, and only the Lua text varies between calls.
    void WriteModule(const std::string& lua) {
        folder.Write("assets/levels/x.xml", R"(<module name="x"><objs><obj/></objs></module>)");
        folder.Write("assets/levels/x.lua", lua);
    }
    static std::string StringTable(const std::vector<std::pair<std::string, std::string>>& rows) {
        std::string xml = "<strings><table>";
        // One row per pair, with the key in id and the text in text; nothing is escaped, so keys
        // and texts must be plain XML text.
        for (const auto& [key, text] : rows) xml += "<row><id>" + key + "</id><text>" + text + "</text></row>";
        return xml + "</table></strings>";
    }
    // The scene takes ownership; the returned raw pointer is what the tests cast back to the
    // object's own type.
    vk_Object* Show(std::unique_ptr<vk_Object> object) { return scene.GetOrigin().AddChild(std::move(object)); }
    // Tests compare this as "s:..." for a string and "null" for a value that is not set.
    std::string Lua(const std::string& expression) { return Describe(Evaluate(host, expression).get()); }

    vk_Config config;
    vk_StringStore strings;
    vk_ScriptHost host;
    vk_Render_Impl render{device, nullptr};
    vk_Scene scene;
    FakeLevels levels;
    // Not owned: points at the watcher that reload owns.
    FakeFileWatcher* watcher = nullptr;
    std::unique_ptr<vk_LiveReload> reload;
};

// The reload keeps the same vk_Texture object, so the cache, the sprite and the atlas see the new
// pixels without fetching anything again.
TEST_F(LiveReloadTest, AChangedPictureIsReloadedInPlaceForEverySpriteAndAtlasShowingIt) {
    WritePicture("assets/pictures/p.png", 4, 2, {255, 0, 0, 255});
    folder.Write("assets/pictures/atlas.xml",
                 R"(<frametexture><frame texture="p" left="1" top="0" widht="2" height="2"/></frametexture>)");
    // Loading through the cache first is what makes the picture known to live reload; an unloaded
    // file is ignored, as a later test shows.
    const std::shared_ptr<vk_Texture> picture = cache.GetTexture("assets/pictures/p");
    const std::shared_ptr<vk_Texture> atlas = cache.GetFrameTexture("assets/pictures/atlas");
    auto sprite = std::make_unique<vk_Sprite>("shown");
    vk_DataTable properties;
    properties.SetValue("res", "assets/pictures/p");
    sprite->SetProperties(properties);
    auto* shown = static_cast<vk_Sprite*>(Show(std::move(sprite)));
    ASSERT_TRUE(picture && atlas && shown->GetMainResource() == picture);

    // A new size and colour, so both the pixel check and the size checks can tell the old picture
    // from the new one.
    WritePicture("assets/pictures/p.png", 6, 4, {0, 255, 0, 255});
    EXPECT_EQ(Frame({"assets/pictures/p.png"}), (std::vector<std::string>{"Reloaded picture assets/pictures/p.png"}));

    // The same object everyone holds, with the new picture in a new device texture.
    EXPECT_EQ(cache.GetTexture("assets/pictures/p"), picture);
    EXPECT_EQ(shown->GetMainResource(), picture);
    const vk_DeviceTexture* after = picture->GetDeviceTexture(0);
    ASSERT_NE(after, nullptr);
    // (5, 3) is the bottom-right pixel of the 6 by 4 picture, outside the old 4 by 2 one, so it
    // exists only in the new texture.
    EXPECT_EQ(TexturePixel(after, 5, 3), (Pixel{0, 255, 0, 255}));
    EXPECT_EQ(picture->width, 6.0f);
    EXPECT_EQ(picture->height, 4.0f);
    EXPECT_EQ(atlas->GetDeviceTexture(0), after);  // the atlas cuts its frame from the new page
    EXPECT_EQ(shown->GetInputRect().w, 6.0f);      // the hit area follows the new size
    // The next draw hands the new texture to the device.
    device.submissions.clear();
    render.BeginDraw();
    scene.Draw(render);
    render.EndDraw();
    ASSERT_EQ(device.submissions.size(), 1u);
    EXPECT_EQ(device.submissions[0].call.texture, after);
}

// Three broken forms of the file: bytes that are not a PNG, a PNG with three channels, and a PNG
// cut after 60 bytes.
TEST_F(LiveReloadTest, APictureThatDoesNotLoadKeepsTheOldOneWithOneLine) {
    WritePicture("assets/pictures/p.png", 4, 2, {255, 0, 0, 255});
    const std::shared_ptr<vk_Texture> picture = cache.GetTexture("assets/pictures/p");
    ASSERT_TRUE(picture);
    const vk_DeviceTexture* before = picture->GetDeviceTexture(0);
    const BrokenFile cases[] = {
        {"not a picture", "half a file", "File assets/pictures/p.png is not recognized as a PNG file"},
        {"no alpha", MakePng(4, 2, 3, Fill(4, 2, {0, 0, 255})), "PNG image is not 32 bit format"},
        {"cut short", MakePng(4, 2, 4, Fill(4, 2, {0, 0, 255, 255})).substr(0, 60), "Error during"},
    };
    // All cases run on the same texture, so each one also shows that the previous failure left
    // nothing behind.
    for (const BrokenFile& c : cases) {
        SCOPED_TRACE(c.what);
        folder.Write("assets/pictures/p.png", c.bytes);
        ExpectOneLine("assets/pictures/p.png",
                      {"Error: could not reload picture assets/pictures/p.png, the old one stays: ", c.reason});
        // The same device texture pointer, not just equal pixels.
        EXPECT_EQ(picture->GetDeviceTexture(0), before);
        EXPECT_EQ(TexturePixel(before, 3, 1), (Pixel{0, 0, 255, 255}));  // still red, as blue, green, red, alpha
        EXPECT_EQ(picture->width, 4.0f);
    }
}

TEST_F(LiveReloadTest, SeveralEventsForOneFileInOneFrameGiveOneReload) {
    WritePicture("assets/pictures/p.png", 4, 2, {255, 0, 0, 255});
    const std::shared_ptr<vk_Texture> picture = cache.GetTexture("assets/pictures/p");
    // The module is loaded so that a change to its script counts as a reload.
    WriteModule("function public.Get() return 1 end");
    host.LoadModule("assets/levels/x");

    // An editor's truncate, write and rename over the file, all within one frame.
    const std::vector<std::string> lines =
        Frame({"assets/pictures/p.png", "assets/levels/x.lua", "assets/pictures/p.png", "assets/levels/x.lua",
               "assets/pictures/p.png"});
    // Five events for two files give one reload each; the module line comes first although the
    // picture was reported first, so the log order does not follow event order.
    EXPECT_EQ(lines, (std::vector<std::string>{"Reloaded module assets/levels/x.lua",
                                               "Reloaded picture assets/pictures/p.png"}));
    // The next frame's change is a reload of its own.
    EXPECT_EQ(Frame({"assets/pictures/p.png"}), (std::vector<std::string>{"Reloaded picture assets/pictures/p.png"}));
}

// No file here was loaded, and some are not kinds live reload handles: a text note, a name with a
// trailing tilde, and a file under levels.d. The frame therefore writes nothing.
TEST_F(LiveReloadTest, FilesNobodyHasLoadedAreLeftForTheirFirstLoad) {
    WritePicture("assets/pictures/unused.png", 2, 2, {1, 2, 3, 255});
    folder.Write("assets/levels/y.lua", "function public.Get() return 1 end");
    folder.Write("assets/pictures/atlas.xml", "<frametexture/>");
    folder.Write("assets/notes.txt", "text");
    EXPECT_TRUE(Frame({"assets/pictures/unused.png", "assets/levels/y.lua", "assets/pictures/atlas.xml",
                       "assets/notes.txt", "assets/pictures/unused.png~", "assets/levels.d/readme"})
                    .empty());
    // Reloading would have run y's script and defined y; it stays unset.
    EXPECT_EQ(Lua("y"), "null");  // not run
}

// Reloading one table keeps the order of all configured tables and renders again the texts already
// on screen.
TEST_F(LiveReloadTest, AChangedStringTableReResolvesTheTextsShown) {
    folder.Write("assets/strings/base.xml", StringTable({{"greet", "Hi"}, {"title", "Base title"}}));
    folder.Write("assets/strings/patch.xml", StringTable({{"title", "Patched title"}}));
    strings.LoadTables(config);
    Install("dejavu", {""});
    auto text = std::make_unique<vk_Text>("greeting");
    vk_DataTable properties;
    properties.SetValue("res", "assets/fonts/dejavu");
    properties.SetValue("text", "greet");
    text->SetProperties(properties);
    auto* shown = static_cast<vk_Text*>(Show(std::move(text)));
    ASSERT_TRUE(shown->GetTexture());
    // Width of the rendered "Hi", kept to compare with the width after the reload.
    const float narrow = shown->GetTexture()->width;

    folder.Write("assets/strings/base.xml",
                 StringTable({{"greet", "Hello there, traveller"}, {"title", "New base title"}}));
    EXPECT_EQ(Frame({"assets/strings/base.xml"}),
              (std::vector<std::string>{"Reloaded string table assets/strings/base.xml"}));
    EXPECT_EQ(strings.GetText("greet"), "Hello there, traveller");
    EXPECT_EQ(strings.GetText("title"), "Patched title");  // the later table still wins
    ASSERT_TRUE(shown->GetTexture());
    // The new greeting is far longer than "Hi", so a width above three times the old one shows the
    // text was rendered again with it.
    EXPECT_GT(shown->GetTexture()->width, narrow * 3.0f);

    // A table that does not parse leaves every text as it was.
    folder.Write("assets/strings/base.xml", "<strings><table><row><id>greet</id>");
    ExpectOneLine("assets/strings/base.xml", {"Error: could not reload string table assets/strings/base.xml, "
                                              "the old texts stay: it does not parse (line "});
    EXPECT_EQ(strings.GetText("greet"), "Hello there, traveller");
    EXPECT_EQ(strings.GetText("title"), "Patched title");
}

// A reload runs the module's body again in the state it already has. Values it set before are
// kept, even where the new body assigns them. Keys it did not have are added, and its functions
// are replaced.
TEST_F(LiveReloadTest, AModulesBodyRunsAgainWithNewFunctionsAndTheValuesItKept) {
    WriteModule(
        "private.count = 0\n"
        "public.greeting = 'old'\n"
        "function private.Step() private.count = private.count + 1; last = 'old ' .. private.count end\n"
        "function public.Handler() return private.Step end\n");
    host.LoadModule("assets/levels/x");
    // The engine holds a private function, as an object's handler or a subscription does.
    const std::unique_ptr<vk_Data> handler = Evaluate(host, "x.Handler()");
    const auto* held = dynamic_cast<const vk_DataScriptFunction*>(handler.get());
    ASSERT_TRUE(held);
    // Runs the held function once: count goes from 0 to 1 and last becomes "old 1".
    EXPECT_TRUE(host.Execute(*held, vk_DataArray()));
    ASSERT_EQ(Lua("last"), "s:old 1");

    WriteModule(
        "private.count = 0\n"
        "public.greeting = 'new'\n"
        "public.added = 'yes'\n"
        "function private.Step() private.count = private.count + 10; last = 'new ' .. private.count end\n"
        "function public.Handler() return private.Step end\n");
    EXPECT_EQ(Frame({"assets/levels/x.lua"}), (std::vector<std::string>{"Reloaded module assets/levels/x.lua"}));

    RunLua(host, "x.Handler()()");
    // count was 1, and the new Step adds 10 to give 11; the new body's private.count = 0 did not
    // reset the kept value.
    EXPECT_EQ(Lua("last"), "s:new 11");  // the new function, on the count the module kept
    // The new body's assignment of 'new' does not replace the value the module already had.
    EXPECT_EQ(Lua("x.greeting"), "s:old");
    EXPECT_EQ(Lua("x.added"), "s:yes");
    EXPECT_TRUE(host.Execute(*held, vk_DataArray()));
    // The held function now adds 10 as well, so 11 becomes 21.
    EXPECT_EQ(Lua("last"), "s:new 21");  // what the engine held runs the new code too
}

// A failed reload leaves no partial effect: the running case sets public.extra before its error,
// and extra must still be missing afterwards.
TEST_F(LiveReloadTest, ABodyThatFailsKeepsTheOldFunctionsWithOneLine) {
    WriteModule(
        "private.count = 0\n"
        "function public.Step() private.count = private.count + 1; last = 'old ' .. private.count end\n");
    host.LoadModule("assets/levels/x");
    RunLua(host, "x.Step()");
    const BrokenFile cases[] = {
        // Errors name the file's own lines.
        {"syntax error", "\nfunction public.Step( last = 'new' end\n", "[string \"x\"]:2:"},
        {"error while running", "function public.Step() last = 'new' end\npublic.extra = 1\nerror('stopped here')\n",
         "[string \"x\"]:3: stopped here"},
    };
    for (const BrokenFile& c : cases) {
        SCOPED_TRACE(c.what);
        folder.Write("assets/levels/x.lua", c.bytes);
        ExpectOneLine("assets/levels/x.lua",
                      {"Error: could not reload module assets/levels/x.lua, the old one stays: ", c.reason});
        RunLua(host, "x.Step()");
        EXPECT_EQ(Lua("x.extra"), "null");
    }
    // Step ran three times, once before the cases and once after each one, always with the old
    // body, which gives "old 3".
    EXPECT_EQ(Lua("last"), "s:old 3");
}

// Only the description of the running level's module brings the level up again. A broken
// description logs and keeps the level, and changes to other modules only log.
TEST_F(LiveReloadTest, AChangedDescriptionBringsTheRunningLevelUpAgainAndWaitsForOtherModules) {
    WriteModule("function public.Start() end");
    host.LoadModule("assets/levels/x");
    // Marks x as the running level's module, so a change to its description counts as a level
    // change.
    levels.module = "assets/levels/x";
    folder.Write("assets/levels/x.xml", R"(<module name="x"><objs><obj><obj _name="new"/></obj></objs></module>)");
    EXPECT_EQ(Frame({"assets/levels/x.xml"}), (std::vector<std::string>{"Reloading level assets/levels/x.xml"}));
    EXPECT_EQ(levels.reloads, 1);

    // A description that would not load leaves the level running.
    folder.Write("assets/levels/x.xml", R"(<module name="x"><objs>)");
    ExpectOneLine("assets/levels/x.xml",
                  {"Error: could not reload level assets/levels/x.xml, the level stays: line 1: "});
    EXPECT_EQ(levels.reloads, 1);

    // Any other module takes its new description when it is next loaded.
    folder.Write("assets/levels/other.xml", R"(<module name="other"/>)");
    EXPECT_EQ(Frame({"assets/levels/other.xml"}),
              (std::vector<std::string>{"Module assets/levels/other.xml changed: the change takes effect when the "
                                        "module is next loaded"}));
    // The count is still 1: neither the broken description nor the other module reloaded the
    // level.
    EXPECT_EQ(levels.reloads, 1);
}

// Each case sets or clears VARNOK_WATCH and reads the flag: unset, empty and "0" give false, while
// "1" and "yes" give true.
TEST(LiveReloadSwitch, OnlyVarnokWatchTurnsItOn) {
    // Saved first and restored at the end, because the variable belongs to the whole process.
    const char* kept = std::getenv("VARNOK_WATCH");
    // Copied into a string, because the pointer getenv returned may not stay valid once the
    // variable is changed.
    const std::string previous = kept ? kept : "";
    struct Case {
        const char* value;  // null: not set
        bool watch;
    };
    for (const Case& c :
         {Case{nullptr, false}, Case{"", false}, Case{"0", false}, Case{"1", true}, Case{"yes", true}}) {
        SCOPED_TRACE(c.value ? c.value : "(not set)");
        if (c.value)
            SetEnvironment("VARNOK_WATCH", c.value);
        else
            UnsetEnvironment("VARNOK_WATCH");
        EXPECT_EQ(vk_Automation::FromEnvironment().watch, c.watch);
    }
    if (kept)
        SetEnvironment("VARNOK_WATCH", previous);
    else
        UnsetEnvironment("VARNOK_WATCH");
}

}  // namespace
