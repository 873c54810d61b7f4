// The engine's script functions, driven from Lua the way game content uses them.

#include <gtest/gtest.h>

#include "assets/FileManager.h"
#include "assets/StringStore.h"
#include "foundation/Mediator.h"
#include "foundation/Messages.h"
#include "media/SoundHub.h"
#include "scene/Grid.h"
#include "scene/ObjectFactory.h"
#include "scene/Scene.h"
#include "scene/Sprite.h"
#include "scene/TimerObj.h"
#include "engine/EngineScriptApi.h"
#include "support/FakeAudioLibrary.h"
#include "support/LogCapture.h"
#include "support/TempGameFolder.h"
#include "ScriptTestSupport.h"

namespace {

// The fixture connects a real script host to the scene: the factory knows the scene kinds, the
// host receives the engine API, and message ids are published so that scripts can name messages
// such as Request_Level_IsLoading.
class EngineApiTest : public ::testing::Test {
protected:
    EngineApiTest() {
        RegisterSceneKinds(factory);
        RegisterEngineScriptApi(host);
        GetMediator()->PublishIds();
    }
    void Lua(const std::string& code) { RunLua(host, code); }
    // Describe prints a value with a kind prefix ("s:", "i:", "b:"), tables as "{...}", lists as
    // "[...]", and nil as "null".
    std::string Value(const std::string& expression) { return Describe(Evaluate(host, expression).get()); }
    // One frame of the parts that concern scripts: the handler queue, then the scene.
    void Frame(float dt = 0.1f) {
        // Pending handlers run before the scene, so a handler queued during one frame's scene runs
        // at the start of the next Frame.
        host.RunPending();
        scene.ProcessScene({dt, dt, 0.0f});
    }

    TempGameFolder folder;
    LogCapture log;
    vk_FileManager files;
    vk_StringStore strings;
    vk_Scene scene;
    vk_ObjectFactory factory;
    vk_ScriptHost host;
};

TEST_F(EngineApiTest, MessagesRoundTripThroughLua) {
    // A send with no payload returns an empty table.
    EXPECT_EQ(Value("MsgSend('Event_AltF1')"), "{}");

    struct Answer : vk_Listener {
        // The listener writes into the payload, and SendMessage returns that payload with both the
        // script's field and "result".
        void OnMessage(const vk_MessageId&, vk_DataTable* payload) override { payload->SetValue("result", 42); }
    } answer;
    GetMediator()->Subscribe(msg::Request_Level_IsLoading, &answer);
    EXPECT_EQ(Value("SendMessage(Request_Level_IsLoading, {asked = true})"), "{asked=b:1, result=i:42}");

    // A name invented by a script is a new message other scripts can listen to.
    Lua("got = nil; function Hear(name, payload) got = name .. ':' .. payload.n; payload.n = 99 end");
    Lua("MsgSubscribe('Event_Invented', Hear)");
    EXPECT_EQ(Value("MsgSend('Event_Invented', {n = 5}).n"), "i:5");  // the listener changed its copy only
    EXPECT_EQ(Value("got"), "s:Event_Invented:5");
    // After unsubscribing, the send reaches no script, so "got" stays nil.
    Lua("MsgUnsubscribe('Event_Invented', Hear); got = nil; MsgSend('Event_Invented', {n = 6})");
    EXPECT_EQ(Value("got"), "null");
}

TEST_F(EngineApiTest, ObjectsAreCreatedSetReadAndRelated) {
    // pos_y is given as text and converted, then read back as the integer 20.
    Lua("ObjCreate('box', 'obj'); ObjSet('box', {pos_x = 10, pos_y = '20', visible = false})");
    EXPECT_EQ(Value("ObjGet('box').pos_y"), "i:20");  // whole numbers come back from Lua as integers
    EXPECT_EQ(Value("ObjGet('box').visible"), "b:0");
    EXPECT_EQ(Value("ObjGet('box').draw_width"), "i:0");
    // New objects start under vk_storage.
    EXPECT_EQ(Value("ObjGetRelations('box')"), "{childs={}, parent=s:vk_storage}");  // an empty Lua list
    // For an unknown object, the relations are an empty table and ObjGet returns nil.
    EXPECT_EQ(Value("ObjGetRelations('nobody')"), "{}");
    EXPECT_EQ(Value("ObjGet('nobody')"), "null");

    Lua("ObjCreate('inner', 'obj'); ObjAttach('inner', 'box'); ObjAttach('box', 'vk_origin')");
    EXPECT_EQ(Value("ObjGetRelations('box')"), "{childs=[s:inner], parent=s:vk_origin}");
    // Attaching box under vk_origin starts its child as well.
    EXPECT_TRUE(scene.FindObject("inner")->IsStarted());
    Lua("ObjDetach('box')");
    EXPECT_EQ(Value("ObjGetRelations('box').parent"), "s:vk_storage");
    // Deleting box also deletes its child.
    Lua("ObjDelete('box')");
    EXPECT_EQ(scene.FindObject("inner"), nullptr);
    // An unknown type creates nothing and, as the last check shows, logs nothing either.
    Lua("ObjCreate('ghost', 'Spr')");  // type names are case-sensitive
    EXPECT_EQ(scene.FindObject("ghost"), nullptr);
    EXPECT_TRUE(log.lines.empty());
}

TEST_F(EngineApiTest, MultiSetAppliesPairsAndRefusesAnEmptyList) {
    Lua("ObjCreate('a', 'obj'); ObjCreate('b', 'obj')");
    // The pair naming a missing object is skipped, and the pairs after it still apply.
    Lua("ObjMultiSet({{'a', {pos_x = 1}}, {'missing', {pos_x = 2}}, {'b', {pos_x = 3}}})");
    EXPECT_EQ(Value("ObjGet('a').pos_x"), "i:1");
    EXPECT_EQ(Value("ObjGet('b').pos_x"), "i:3");
    // An empty table and a missing argument both log the same error.
    Lua("ObjMultiSet({})");
    Lua("ObjMultiSet()");
    EXPECT_EQ(log.lines, (std::vector<std::string>{"Error: empty table in ObjMultiSet",
                                                   "Error: empty table in ObjMultiSet"}));
}

TEST_F(EngineApiTest, AnimateTakesKeysByTrackLayoutAndFiresItsHandler) {
    Lua("ObjCreate('m', 'obj'); ObjAttach('m', 'vk_origin')");
    Lua("ended = nil");
    // 8 numbers for "pos_xy": two keys of two values; the handler text sees vk_params.
    Lua("ObjAnimate('m', 'pos_xy', 0, 0, 'ended = vk_params.sender', {0, 0, 0, 0, 1, 0, 100, 50})");
    Frame(0.5f);
    EXPECT_EQ(Value("ObjGet('m').pos_x"), "i:50");
    // A total of 1.1 passes the last key at time 1, so y is at its final 50.
    Frame(0.6f);  // the end: the handler is queued now and runs at the next drain
    EXPECT_EQ(Value("ObjGet('m').pos_y"), "i:50");
    EXPECT_EQ(Value("ended"), "null");
    Frame();
    EXPECT_EQ(Value("ended"), "s:m");

    // 9 numbers: the last one is ignored. A number names the track type (3 = pos_xy).
    Lua("ObjAnimate('m', 3, 0, 0, nil, {0, 0, 1, 2, 1, 0, 3, 4, 5})");
    Frame(2.0f);
    EXPECT_EQ(Value("ObjGet('m').pos_x"), "i:3");
    EXPECT_EQ(Value("ObjGet('m').pos_y"), "i:4");

    // scale_x takes one value per key, so six numbers are two keys of three. Stopping removes the
    // track at once, with no frame in between.
    Lua("ObjAnimate('m', 'scale_x', 1, 0, nil, {0, 0, 1, 1, 0, 2}); ObjStopAnimate('m', 'scale_x')");
    EXPECT_EQ(scene.FindObject("m")->GetTrackCount(), 0u);
    // Any other name animates that property through the property table.
    Lua("ObjAnimate('m', 'pos_z', 0, 0, nil, {0, 0, 0, 1, 0, 8})");
    Frame(0.5f);
    EXPECT_EQ(Value("ObjGet('m').pos_z"), "i:4");
}

TEST_F(EngineApiTest, ClonesCopyPropertiesAndOptionallyChildren) {
    Lua("ObjCreate('src', 'spr'); ObjSet('src', {pos_x = 7, frame = 2}); ObjCreate('kid', 'obj'); ObjAttach('kid', 'src')");
    Lua("ObjCreate('holder', 'obj')");
    // The clone's name is the source name plus the suffix. A third argument of 0 copies no
    // children, and 1 copies them with the same suffix (kid_deep).
    Lua("ObjClone('src', '_flat', 0, 'holder')");
    Lua("ObjClone('src', '_deep', 1, 'holder')");
    EXPECT_EQ(Value("ObjGetRelations('holder').childs"), "[s:src_flat, s:src_deep]");
    EXPECT_EQ(Value("ObjGetRelations('src_flat').childs"), "{}");
    EXPECT_EQ(Value("ObjGetRelations('src_deep').childs"), "[s:kid_deep]");
    EXPECT_EQ(Value("ObjGet('src_deep').frame"), "i:2");
    EXPECT_EQ(scene.FindObject("src_deep")->GetTypeName(), "spr");
    EXPECT_EQ(Value("ObjGetRelations('src').childs"), "[s:kid]");  // the source keeps its children
    // With an unknown parent, the clone is still made and stays under vk_storage.
    Lua("ObjClone('src', '_lost', 0, 'no such parent')");
    EXPECT_EQ(Value("ObjGetRelations('src_lost').parent"), "s:vk_storage");
}

TEST_F(EngineApiTest, DragAndDropFromHandlers) {
    Lua("ObjCreate('key', 'obj'); ObjAttach('key', 'vk_origin')");
    // A 20 × 20 input rectangle at the origin, so a click at (5, 5) hits it.
    Lua("ObjSet('key', {drag = true, inputrect_init = true, inputrect_w = 20, inputrect_h = 20,"
        " event_dragdrop = 'ObjDoNotDrop()'})");
    vk_InputEvent click;
    click.kind = vk_InputKind::ButtonDown;
    click.x = click.y = 5;
    scene.HandleInput(click);  // picked up
    // The second click attempts a drop. The handler's ObjDoNotDrop, run by the next Frame, keeps
    // the object dragged.
    scene.HandleInput(click);  // drop: the handler refuses it
    Frame();
    EXPECT_NE(scene.GetDragged(), nullptr);
    // The drop handler is cleared before the drag is stopped, and the result is checked after two
    // frames.
    Lua("ObjSet('key', {event_dragdrop = ''}); ObjStopDrag()");
    Frame();
    Frame();
    EXPECT_EQ(scene.GetDragged(), nullptr);
    // ObjStartDrag takes effect at once, without a frame.
    Lua("ObjStartDrag('key')");
    EXPECT_NE(scene.GetDragged(), nullptr);
}

TEST_F(EngineApiTest, IntersectionAndMouseUpWaiters) {
    Lua("ObjCreate('a', 'obj'); ObjCreate('b', 'obj'); ObjAttach('a', 'vk_origin'); ObjAttach('b', 'vk_origin')");
    Lua("ObjSet('a', {inputrect_init = true, inputrect_w = 10, inputrect_h = 10})");
    Lua("ObjSet('b', {pos_x = 5, inputrect_init = true, inputrect_w = 10, inputrect_h = 10})");
    // a spans 0 to 10 and b spans 5 to 15, so they overlap.
    EXPECT_EQ(Value("ObjIntersect('a', 'b')"), "b:1");
    Lua("ObjSet('b', {pos_x = 50})");
    EXPECT_EQ(Value("ObjIntersect('a', 'b')"), "b:0");
    // An unknown object never intersects.
    EXPECT_EQ(Value("ObjIntersect('a', 'nobody')"), "b:0");

    // The callback receives the waiter's name as sender. The name "watcher" is never created as an
    // object.
    Lua("released = nil; ObjWaitForMouseUp('watcher', function(p) released = p.sender end)");
    vk_InputEvent up;
    up.kind = vk_InputKind::ButtonUp;
    up.x = up.y = 5;
    scene.HandleInput(up);
    // The callback runs through the handler queue, so it needs a Frame.
    Frame();
    EXPECT_EQ(Value("released"), "s:watcher");
}

TEST_F(EngineApiTest, ModulesLoadFromScripts) {
    // The first element under "objs" is a wrapper: its children are what the module brings.
    folder.Write("assets/levels/hall.xml",
                 R"(<module name="hall"><objs><obj><obj _name="hall_root"><spr name="lamp" pos_x="3"/></obj></obj></objs></module>)");
    // The module script defines functions on "public", which ModLoad exposes to Lua as the global
    // table "hall".
    folder.Write("assets/levels/hall.lua", "function public.Start() ObjAttach('hall_root', 'vk_origin') end");
    Lua("ModLoad('assets/levels/hall'); hall.Start()");
    // The wrapper itself is absent: hall_root is the module's top object, and lamp is its child.
    EXPECT_EQ(Value("ObjGetRelations('hall_root')"), "{childs=[s:lamp], parent=s:vk_origin}");
    EXPECT_EQ(Value("ObjGet('lamp').pos_x"), "i:3");
}

TEST_F(EngineApiTest, GridsAnswerOnlyForGridObjects) {
    folder.Write("assets/cloth.xml", R"(<grid texture="cloth" fps="10" loop="1"><frames>
        <frame><vertex pos_x="0" pos_y="0"/></frame><frame><vertex pos_x="1" pos_y="1"/></frame></frames></grid>)");
    Lua("ObjCreate('cloth', 'grid'); ObjSet('cloth', {res = 'assets/cloth'}); ObjCreate('plain', 'obj')");
    auto* grid = static_cast<vk_Grid*>(scene.FindObject("cloth"));
    Lua("GridPlay('cloth', nil)");
    EXPECT_TRUE(grid->IsPlaying());
    // Only "1" pauses; both "0" and "-1" resume.
    for (const char* pause : {"1", "0", "-1"}) {
        Lua(std::string("GridPause('cloth', ") + pause + ")");
        EXPECT_EQ(grid->IsPlaying(), std::string(pause) != "1") << pause;
    }
    // This sets pos_x of vertex 0 in frame 1, the second frame.
    Lua("GridSet('cloth', 1, {0, {pos_x = 9}})");
    EXPECT_FLOAT_EQ(grid->GetFrames()[1].vertices[0].x, 9.0f);
    // Only the real grid stops; the calls naming a plain object or an unknown name change nothing.
    Lua("GridStop('cloth'); GridPlay('plain', nil); GridStop('nobody')");  // silently ignored
    EXPECT_FALSE(grid->IsPlaying());
}

TEST_F(EngineApiTest, EngineQueriesAndLogging) {
    EXPECT_EQ(Value("GetEngineVersion()"), "s:1.2.227.Apr 21 2015");
    EXPECT_EQ(Value("GetPlatform()"), "s:pc");
    EXPECT_EQ(Value("GetInterfaceParadigm()"), "s:large");
    EXPECT_EQ(Value("GetInterfaceOrientation()"), "s:landscape");
    EXPECT_EQ(Value("IsEditor()"), "b:0");
    EXPECT_EQ(Value("EnableStartScreens()"), "b:1");
    strings.LoadTableFromText("t", "<strings><table><row><id>found</id><text>Found %1% of %2%</text></row>"
                                   "</table></strings>");
    EXPECT_EQ(Value("StringGet('found', 3, 7)"), "s:Found 3 of 7");
    // An unknown key returns the key itself.
    EXPECT_EQ(Value("StringGet('unknown')"), "s:unknown");

    log.lines.clear();
    // The text is logged as given, and its % signs are not treated as format directives.
    Lua("DbgTrace('100% %s %d')");
    // The deprecated call only logs a warning.
    Lua("FlashAnmPlay('x', 1, 2)");
    EXPECT_EQ(log.lines, (std::vector<std::string>{"100% %s %d", "Warning: FlashAnmPlay is deprecated!"}));
    log.lines.clear();
    Lua("local t = {}; t.me = t; ComplexAnmStop(t)");  // a plain function: its arguments are never read
    EXPECT_EQ(log.lines, (std::vector<std::string>{"Warning: ComplexAnmStop is deprecated!"}));
}

TEST_F(EngineApiTest, AScriptHearingLogLinesDoesNotHearItsOwnAgain) {
    Lua("heard = {}\n"
        "function Echo(name, payload) table.insert(heard, payload.message); DbgTrace('echo ' .. payload.message) end\n"
        "MsgSubscribe(Command_EditorShowLogMesage, Echo)");
    log.lines.clear();
    Lua("DbgTrace('hello')");
    EXPECT_EQ(Value("heard"), "[s:hello]");
    // Echo's own line is logged but not heard again, so "heard" holds just "hello".
    EXPECT_EQ(log.lines, (std::vector<std::string>{"hello", "echo hello"}));
    Lua("DbgTrace('again')");  // the next line is heard as usual
    EXPECT_EQ(Value("#heard"), "i:2");
}

TEST_F(EngineApiTest, AnObjectDeletedByAScriptDuringAWalkLivesUntilTheWalkEnds) {
    // A property track that writes a number into an event slot logs a
    // conversion error while the scene processes the object; the script
    // hearing it deletes that very object.
    Lua("function Hear(name, payload) if string.find(payload.message, 'Data_ScriptFunction') then ObjDelete('victim') end end\n"
        "MsgSubscribe(Command_EditorShowLogMesage, Hear)\n"
        "ObjCreate('victim', 'obj'); ObjAttach('victim', 'vk_origin')\n"
        "ObjCreate('child', 'obj'); ObjAttach('child', 'victim')\n"
        "ObjAnimate('victim', 'event_mdown', 1, 0, '', {0, 0, 1, 1, 0, 2})");
    // During the walk, the track's write logs a conversion error, and Hear deletes victim. The
    // object is removed only after the walk, together with its child.
    Frame();
    EXPECT_TRUE(log.Contains("to Data_ScriptFunction"));
    EXPECT_EQ(scene.FindObject("victim"), nullptr);
    EXPECT_EQ(scene.FindObject("child"), nullptr);
    EXPECT_EQ(scene.GetOrigin().CountChildren(true), 0);
    // A second frame walks a tree with none of the deleted objects left.
    Frame();  // nothing of it is left to walk
}

TEST_F(EngineApiTest, SoundFunctionsReachTheHubWithTheirDefaults) {
    folder.Write("assets/click.ogg", "x");  // the fake library opens any loose file
    auto fake = std::make_unique<FakeAudioLibrary>();
    fake->Init();
    // The hub takes ownership of the fake library, and "sounds" refers to the list that the hub
    // itself holds.
    vk_SoundHub_Impl hub(std::move(fake));
    const auto& sounds = hub.GetSounds();

    // The arguments are name, channel, loop, flag and fade time. A fade of 2 starts the sound
    // fading in, with a rate of 0.5.
    Lua("SndPlay('assets/click', 'sfx', true, true, 2)");
    Lua("SndPlay('assets/click', 'env', false, false)");  // no fade: plays at once
    ASSERT_EQ(sounds.size(), 2u);
    EXPECT_TRUE(sounds[0]->GetLoop());
    EXPECT_TRUE(sounds[0]->GetFlag());
    EXPECT_EQ(sounds[0]->GetState(), vk_SoundState::FadingIn);
    EXPECT_FLOAT_EQ(sounds[0]->GetRate(), 0.5f);
    EXPECT_EQ(sounds[1]->GetChannel(), "env");
    EXPECT_FALSE(sounds[1]->GetLoop());
    EXPECT_EQ(sounds[1]->GetState(), vk_SoundState::Playing);

    Lua("SndPauseAll(true)");
    EXPECT_TRUE(sounds[0]->IsPaused() && sounds[1]->IsPaused());
    Lua("SndPauseAll(false)");
    EXPECT_FALSE(sounds[0]->IsPaused() || sounds[1]->IsPaused());

    // A fade of 4 moves the looping sound into its fade-out.
    Lua("SndStop('assets/click', 4)");
    EXPECT_EQ(sounds[0]->GetState(), vk_SoundState::FadingOut);
    Lua("SndStop('assets/click')");  // no fade: both end now
    EXPECT_EQ(sounds[0]->GetState(), vk_SoundState::Finished);
    EXPECT_EQ(sounds[1]->GetState(), vk_SoundState::Finished);

    // A missing file creates no sound and logs an error.
    Lua("SndPlay('assets/none', 'sfx', false, false)");
    EXPECT_TRUE(log.Contains("Error:: sound could not find \"assets/none\" file!"));
}

}  // namespace
