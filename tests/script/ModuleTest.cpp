/*
 * Checks how a module is loaded from a path. LoadModule reads "<path>.xml", builds the objects it
 * describes under the scene's storage, then compiles "<path>.lua" as the module body, whose public
 * fields become a global table named after the module. Each test writes files into a temporary
 * game folder, loads once, and then inspects the storage children, scene lookups, globals and the
 * captured log. The error cases cover a missing name, missing files, a wrong root element and
 * malformed XML, and they pin the exact log text. ReadDescription is also driven directly with
 * strings.
 */
#include <gtest/gtest.h>

#include "assets/FileManager.h"
#include "scene/ObjectFactory.h"
#include "scene/Scene.h"
#include "script/ScriptHost.h"
#include "script/ScriptTestSupport.h"
#include "support/LogCapture.h"
#include "support/TempGameFolder.h"

namespace {

class ModuleTest : public ::testing::Test {
protected:
    // Only the vk_Object kind is registered. Elements whose type resolves to "obj" are built, and
    // the unknown-type tests expect every other type to be skipped.
    ModuleTest() { factory.RegisterKind<vk_Object>(); }

    // Returns only the direct children of storage, in their stored order, so an object nested
    // inside a moved child (such as "inner") never appears here.
    std::vector<std::string> StorageNames() {
        std::vector<std::string> names;
        for (const auto& child : scene.GetStorage().GetChildren()) names.push_back(child->GetName());
        return names;
    }
    // Renders a global in Describe's text form, for example "{loaded=b:1}" for a module table or
    // "null" when no such global exists.
    std::string Global(const std::string& name) { return Describe(host.GetGlobal(name).get()); }

    // Collects every logged line, so an empty lines vector means the load reported nothing.
    LogCapture log;
    // The module path given to LoadModule has no extension; the loader appends ".xml" and ".lua",
    // as the missing-file messages show.
    TempGameFolder folder;
    vk_FileManager files;
    vk_ObjectFactory factory;
    // Engine shutdown destroys the objects before the script host.
    vk_ScriptHost host;
    // Members are destroyed in reverse declaration order, so declaring scene after host tears the
    // scene down first.
    vk_Scene scene;
};

// The first element under objs is the root. Its children move into storage in document order, and
// the root itself and any later root are dropped. Either "_name" or "name" names an object, and
// "__type" picks the kind of an element whose tag is something else. The attributes pos_x and alp
// set position and alpha.
TEST_F(ModuleTest, ObjectsLandUnderStorageInOrderAndTheBodyBecomesTheModuleTable) {
    folder.Write("assets/levels/x.xml", R"(<?xml version="1.0"?>
<module name="x">
  <objs>
    <obj _name="x_root">
      <obj _name="first" pos_x="10" alp="0.5" />
      <obj name="second"><obj _name="inner" /></obj>
      <thing __type="obj" _name="typed" />
    </obj>
    <obj _name="ignored_second_root" />
  </objs>
</module>)");
    folder.Write("assets/levels/x.lua",
                 "public.answer = 42\nprivate.hidden = 1\nfunction public.Twice(v) return v * 2 end");

    host.LoadModule("assets/levels/x");

    // The expected order is document order: "inner" stays under "second", and "typed" counts as an
    // obj because of its __type.
    EXPECT_EQ(StorageNames(), (std::vector<std::string>{"first", "second", "typed"}));
    vk_Object* first = scene.FindObject("first");
    ASSERT_NE(first, nullptr);
    EXPECT_FLOAT_EQ(first->GetPosX(), 10.0f);
    EXPECT_FLOAT_EQ(first->GetDrawState().alpha, 0.5f);
    vk_Object* second = scene.FindObject("second");
    ASSERT_NE(second, nullptr);
    ASSERT_EQ(second->CountChildren(false), 1);
    EXPECT_EQ(second->GetChild(0)->GetName(), "inner");
    EXPECT_EQ(scene.FindObject("x_root"), nullptr);  // the root is gone once its children moved
    EXPECT_EQ(scene.FindObject("ignored_second_root"), nullptr);

    // x.answer is 42 and x.Twice(4) is 8, so the sum is 50, an integer shown as "i:50".
    EXPECT_EQ(Describe(Evaluate(host, "x.answer + x.Twice(4)").get()), "i:50");
    // This yields the string "function" only when hidden is absent from the module table and a
    // global __x_init function exists. Otherwise the "and" stops at false and the result is "b:0".
    EXPECT_EQ(Describe(Evaluate(host, "x.hidden == nil and type(__x_init)").get()), "s:function");
    EXPECT_TRUE(log.lines.empty());
}

// The tag "bogus" and a __type that differs only in case ("Obj") are both unknown. Each is skipped
// along with its whole subtree, without a log line, and the siblings after it are still built.
TEST_F(ModuleTest, UnknownTypesAreSkippedWithTheirChildrenSilently) {
    folder.Write("assets/levels/u.xml", R"(<module name="u"><objs><obj _name="u_root">
        <obj _name="keep" />
        <bogus _name="gone"><obj _name="gone_child" /></bogus>
        <obj __type="Obj" _name="wrong_case" />
        <obj _name="after" />
    </obj></objs></module>)");
    folder.Write("assets/levels/u.lua", "public.loaded = true");

    host.LoadModule("assets/levels/u");

    EXPECT_EQ(StorageNames(), (std::vector<std::string>{"keep", "after"}));
    EXPECT_EQ(scene.FindObject("gone_child"), nullptr);
    // Only public fields reach the module table.
    EXPECT_EQ(Global("u"), "{loaded=b:1}");
    EXPECT_TRUE(log.lines.empty());
}

// When the root element itself has an unknown type, none of its children are built, but the body
// still compiles into the module global.
TEST_F(ModuleTest, AnUnknownRootTypeBuildsNothingButTheBodyStillLoads) {
    folder.Write("assets/levels/r.xml",
                 R"(<module name="r"><objs><sprite _name="s"><obj _name="c"/></sprite></objs></module>)");
    folder.Write("assets/levels/r.lua", "public.loaded = true");
    host.LoadModule("assets/levels/r");
    EXPECT_TRUE(StorageNames().empty());
    EXPECT_EQ(Global("r"), "{loaded=b:1}");
    EXPECT_TRUE(log.lines.empty());
}

TEST_F(ModuleTest, AModuleWithoutNameCompilesUnderItsPathAndFails) {
    folder.Write("assets/levels/noname.xml", R"(<module><objs><obj><obj _name="still_built" /></obj></objs></module>)");
    folder.Write("assets/levels/noname.lua", "public.loaded = true");

    host.LoadModule("assets/levels/noname");

    EXPECT_EQ(StorageNames(), (std::vector<std::string>{"still_built"}));
    ASSERT_EQ(log.lines.size(), 2u);
    EXPECT_EQ(log.lines[1], "Error: module file assets/levels/noname.lua could not be loaded.");
    const std::string prefix = "Error: module assets/levels/noname try to compile - lua error: ";
    // rfind with position 0 can only match at index 0, so comparing its result with 0 is a prefix
    // test. The rest of the Lua message is left unpinned.
    EXPECT_EQ(log.lines[0].rfind(prefix, 0), 0u) << log.lines[0];
    EXPECT_NE(log.lines[0].find("[string \"assets/levels/noname\"]:1:"), std::string::npos) << log.lines[0];
}

// A missing description gives exactly one log line, for the .xml, with nothing about the .lua. An
// empty module table is then compiled under the fallback name dummymodule, and nothing is built.
TEST_F(ModuleTest, AMissingModuleLogsTheXmlOnceAndCompilesAsDummymodule) {
    host.LoadModule("assets/levels/missing");
    EXPECT_EQ(log.lines, (std::vector<std::string>{"Error: file not found assets/levels/missing.xml."}));
    EXPECT_EQ(Global("dummymodule"), "{}");
    EXPECT_TRUE(StorageNames().empty());
}

// A root element other than <module> is reported once. No global named after the file appears, and
// the empty dummymodule table shows the body was never run.
TEST_F(ModuleTest, ADescriptionWithoutModuleRootIsReportedAndItsBodyNeverRead) {
    folder.Write("assets/levels/bad.xml", R"(<level name="bad"><objs><obj _name="no" /></objs></level>)");
    folder.Write("assets/levels/bad.lua", "public.loaded = true");

    host.LoadModule("assets/levels/bad");

    EXPECT_EQ(log.lines, (std::vector<std::string>{"Error: assets/levels/bad file not valid module file"}));
    EXPECT_EQ(Global("bad"), "null");
    EXPECT_EQ(Global("dummymodule"), "{}");
    EXPECT_TRUE(StorageNames().empty());
}

// Each malformed description is reported with the parser's line number and error name. No module
// global and no objects are produced, and the matching .lua is never read.
TEST_F(ModuleTest, TextThatIsNoXmlIsNamedWithItsLineAndItsBodyNeverRead) {
    std::string deep;
    for (int i = 0; i < 5000; ++i) deep += "<obj>";
    const struct {
        const char* name;
        std::string xml;
        std::string line;
    } cases[] = {
        {"junk", "<module name=\"junk\">\n<objs>\n<obj _name=\"a\"",
         "Error: assets/levels/junk.xml is not valid XML (line 3: XML_ERROR_PARSING_ELEMENT)"},
        {"deep", "<module name=\"deep\"><objs>" + deep,
         "Error: assets/levels/deep.xml is not valid XML (line 1: XML_ELEMENT_DEPTH_EXCEEDED)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Clearing the log per case means each case compares only its own single line, and storage
        // must still be empty after every case.
        log.lines.clear();
        folder.Write(std::string("assets/levels/") + c.name + ".xml", c.xml);
        folder.Write(std::string("assets/levels/") + c.name + ".lua", "public.loaded = true");
        host.LoadModule(std::string("assets/levels/") + c.name);
        EXPECT_EQ(log.lines, std::vector<std::string>{c.line});
        EXPECT_EQ(Global(c.name), "null");
        EXPECT_TRUE(StorageNames().empty());
    }
}

// A valid description with no objs still compiles an empty module table, even though the missing
// .lua is logged.
TEST_F(ModuleTest, AValidDescriptionWithoutBodyCompilesAnEmptyModule) {
    folder.Write("assets/levels/nobody.xml", R"(<module name="nobody" />)");
    host.LoadModule("assets/levels/nobody");
    EXPECT_EQ(log.lines, (std::vector<std::string>{"Error: file not found assets/levels/nobody.lua."}));
    EXPECT_EQ(Global("nobody"), "{}");
}

TEST_F(ModuleTest, BodyErrorsAreReportedWithTheModuleAndTheFilesOwnLines) {
    folder.Write("assets/levels/runs.xml", R"(<module name="runs" />)");
    folder.Write("assets/levels/runs.lua", "public.before = true\nerror('at load time')");
    folder.Write("assets/levels/broken.xml", R"(<module name="broken" />)");
    folder.Write("assets/levels/broken.lua", "-- a comment on the first line\n\npublic.x = = 1");
    folder.Write("assets/levels/late.xml", R"(<module name="late" />)");
    folder.Write("assets/levels/late.lua", "function public.Go()\n  local ok = true\n  SndPlya('click')\nend\n");

    host.LoadModule("assets/levels/runs");
    ASSERT_EQ(log.lines.size(), 2u);
    EXPECT_EQ(log.lines[0].rfind("Error: module runs stopped while loading - lua error: [string \"runs\"]:2: at load time",
                                 0),
              0u)
        << log.lines[0];
    EXPECT_EQ(log.lines[1], "Error: module file assets/levels/runs.lua could not be loaded.");
    // A body that stops while loading leaves no module global, even though public.before ran
    // first.
    EXPECT_EQ(Global("runs"), "null");
    log.lines.clear();

    host.LoadModule("assets/levels/broken");
    ASSERT_EQ(log.lines.size(), 2u);
    EXPECT_EQ(log.lines[1], "Error: module file assets/levels/broken.lua could not be loaded.");
    EXPECT_EQ(log.lines[0].rfind("Error: module broken try to compile - lua error: [string \"broken\"]:3: ", 0), 0u)
        << log.lines[0];
    log.lines.clear();

    // A misspelt call found only when the function runs names its own line too.
    host.LoadModule("assets/levels/late");
    EXPECT_TRUE(log.lines.empty());
    EXPECT_FALSE(host.Execute(host.MakeFunction("late.Go()"), vk_DataArray()));
    ASSERT_EQ(log.lines.size(), 1u);
    EXPECT_NE(log.lines[0].find("[string \"late\"]:3: attempt to call global 'SndPlya'"), std::string::npos)
        << log.lines[0];
}

// An event_mdown attribute is compiled as a handler. Posting MouseDown queues it, and
// vk_params.sender carries the object's name.
TEST_F(ModuleTest, HandlerAttributesOfModuleObjectsFireWithTheirSender) {
    folder.Write("assets/levels/h.xml",
                 R"x(<module name="h"><objs><obj>
                       <obj _name="button" event_mdown="h.Clicked(vk_params.sender)" />
                     </obj></objs></module>)x");
    folder.Write("assets/levels/h.lua", "function public.Clicked(name) clicked = name end");
    host.LoadModule("assets/levels/h");
    vk_Object* button = scene.FindObject("button");
    ASSERT_NE(button, nullptr);
    button->PostEvent(vk_EventSlot::MouseDown);
    EXPECT_EQ(Global("clicked"), "null");  // deferred to the next drain
    // RunPending returns the number of queued handlers it ran, here 1.
    EXPECT_EQ(host.RunPending(), 1);
    EXPECT_EQ(Global("clicked"), "s:button");
}

// ReadDescription returns whether the text is a module description. It sets name from the name
// attribute, falls back to the constructor's path when the attribute is missing, and uses
// "dummymodule" when the text is invalid. root is the first obj under objs.
TEST_F(ModuleTest, ReadDescriptionOnItsOwn) {
    const struct {
        const char* xml;
        bool valid;
        const char* name;
        int children;
    } cases[] = {
        {R"(<module name="m"><objs><obj><obj/><obj/></obj></objs></module>)", true, "m", 2},
        {R"(<module name="m"><objs/></module>)", true, "m", -1},
        {R"(<module><objs><obj/></objs></module>)", true, "path/p", 0},
        {R"(<other/>)", false, "dummymodule", -1},
        {"", false, "dummymodule", -1},
        {"not xml", false, "dummymodule", -1},
    };
    for (const auto& c : cases) {
        // A fresh module for each case keeps one case's name and root from carrying over into the
        // next.
        vk_ScriptModule module("path/p");
        EXPECT_EQ(module.ReadDescription(c.xml), c.valid) << c.xml;
        EXPECT_EQ(module.name, c.name) << c.xml;
        // -1 stands for "no root", which covers an empty objs as well as invalid text.
        EXPECT_EQ(module.root ? module.root->CountChildren(false) : -1, c.children) << c.xml;
    }
}

}  // namespace
