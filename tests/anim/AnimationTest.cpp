// Animation objects driven from Lua as content drives them: frame animations
// from their atlas and XML, vector-style timelines, shared parsed files and
// the files that are broken.

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

#include "anim/Animation.h"
#include "anim/FlashAnimation.h"
#include "anim/FrameAnimation.h"
#include "assets/StringStore.h"
#include "engine/EngineScriptApi.h"
#include "foundation/Mediator.h"
#include "render/Render.h"
#include "scene/ObjectFactory.h"
#include "scene/Scene.h"
#include "script/ScriptTestSupport.h"
#include "support/ImageFixtures.h"

namespace {

// Remembers every textured draw with its state instead of drawing it.
struct DrawLog : vk_Render {
    // Keeps each call instead of drawing, so a test can read back, in draw order, the frame,
    // alpha, blend mode and matrix the scene chose for every picture.
    void DrawTexture(const vk_TextureRef& texture, const vk_DrawState& state) override {
        draws.push_back({texture, state});
    }
    struct Draw {
        vk_TextureRef texture;
        vk_DrawState state;
    };
    // One entry per DrawTexture call; the tests clear it before each scene draw they inspect.
    std::vector<Draw> draws;
};

// A frame animation file: `functions` is the XML of its function elements.
std::string FrameFile(const std::string& functions, const std::string& texture = "flame_atlas") {
    // With no functions and the default texture this yields an empty animation element whose
    // frame_texture names the atlas file written beside it, "flame_atlas".
    return R"(<animation type="frame" frame_texture=")" + texture + "\">" + functions + "</animation>";
}

// Builds one function element: loop is written as 1 or 0, and the alpha attribute appears only
// when asked for. For example, ("burn", 120, true, {3, 5}) gives a function of frametime 120 with
// loop 1 and two frame elements, idx 3 then idx 5.
std::string Function(const std::string& name, int32_t ms, bool loop, const std::vector<int32_t>& frames,
                     bool alpha = false) {
    std::ostringstream xml;
    xml << "<function name=\"" << name << "\" frametime=\"" << ms << "\" loop=\"" << (loop ? 1 : 0) << "\""
        << (alpha ? " alpha=\"1\"" : "") << ">";
    for (int32_t index : frames) xml << "<frame idx=\"" << index << "\"/>";
    xml << "</function>";
    return xml.str();
}

class AnimationTest : public ::testing::Test, public TextureFixture {
protected:
    // The object kinds and the script API are registered before anything else runs, because every
    // test starts by calling ObjCreate with the 'anim' or 'spr' kind from Lua.
    AnimationTest() {
        RegisterSceneKinds(factory);
        RegisterAnimationKinds(factory);
        RegisterEngineScriptApi(host);
        GetMediator()->PublishIds();
        // An atlas of eight 4 x 4 frames side by side, each its own grey.
        std::vector<uint8_t> rgba;
        // Column x belongs to frame x / 4, whose grey is 30 per frame: column 13 lies in frame 3
        // and gets 90. Alpha is always 255.
        for (int32_t y = 0; y < 4; ++y)
            for (int32_t x = 0; x < 32; ++x)
                for (int channel = 0; channel < 4; ++channel)
                    rgba.push_back(channel == 3 ? 255 : static_cast<uint8_t>(x / 4 * 30));
        // The 32 x 4 page that every atlas frame below is cut from.
        folder.Write("assets/anims/page.png", MakePng(32, 4, 4, rgba));
        std::string atlas = "<frametexture>";
        // Frame i starts at left 4 i, so frame 3 covers columns 12 to 15 of the page.
        for (int32_t i = 0; i < 8; ++i)
            atlas += "<frame texture=\"page\" left=\"" + std::to_string(i * 4) +
                     "\" top=\"0\" widht=\"4\" height=\"4\" x=\"0\" y=\"0\"/>";
        folder.Write("assets/anims/flame_atlas.xml", atlas + "</frametexture>");
        // A 100 x 50 red image, used by the timelines' "box" pictures and by the rider sprite.
        folder.Write("assets/anims/box.png", MakePng(100, 50, 4, Fill(100, 50, {200, 10, 10, 255})));
    }

    void Lua(const std::string& code) { RunLua(host, code); }
    // Describe gives the type-prefixed text the tests compare against, such as "i:3", "s:flame",
    // "b:0" or "null".
    std::string Value(const std::string& expression) { return Describe(Evaluate(host, expression).get()); }
    // Makes an animation under the origin from Lua.
    void Make(const std::string& name, const std::string& res) {
        // The file is named without its ".xml" extension. The res is set before the object is
        // attached under vk_origin.
        Lua("ObjCreate('" + name + "', 'anim'); ObjSet('" + name + "', {res = '" + res + "'}); ObjAttach('" + name +
            "', 'vk_origin')");
    }
    // Null when no object has that name or the object is not an animation.
    vk_Animation* Find(const std::string& name) { return dynamic_cast<vk_Animation*>(scene.FindObject(name)); }
    // One frame of what concerns animations: queued handlers, then the scene.
    void Frame(float dt) {
        // Handlers queued during the previous scene step, such as an end trigger, run only here at
        // the start of the next frame. That is why several tests finish with one extra Frame.
        host.RunPending();
        scene.ProcessScene({dt, dt, 0.0f});
    }
    // This is the frame of the picture being drawn, which can differ from the 'frame' property
    // read through Lua (see the AnimStop check below).
    int32_t ShownFrame(const std::string& name) { return Find(name)->GetDrawState().frame; }
    // Log lines that contain `text`.
    int Count(const std::string& text) const {
        return static_cast<int>(std::count_if(log.lines.begin(), log.lines.end(),
                                              [&](const std::string& line) { return line.find(text) != std::string::npos; }));
    }

    // Declared in this order, so the host is constructed last and destroyed first.
    vk_StringStore strings;
    vk_Scene scene;
    vk_ObjectFactory factory;
    vk_ScriptHost host;
};

TEST_F(AnimationTest, FrameFunctionsStepOncePerFrameTimeAndEndOnce) {
    folder.Write("assets/anims/flame.xml",
                 FrameFile(Function("gutter", 120, false, {3, 5, 7}) + Function("burn", 120, true, {3, 5, 7})));
    struct Case {
        const char* function;
        std::vector<int32_t> frames;  // shown after each 0.05 s step
        int ends;
    };
    // With 0.05 s steps against 0.12 s frames, step k shows the frame for elapsed time 0.05 k. At
    // 0.40 s, 3.33 frametimes have passed, so "burn" wraps back to index 0 (frame 3) while
    // "gutter" has ended and holds frame 7.
    const Case cases[] = {
        // 0.12 s per frame: the third step overshoots by 0.03, carried into the next frame.
        {"gutter", {3, 3, 5, 5, 7, 7, 7, 7, 7, 7}, 1},
        {"burn", {3, 3, 5, 5, 7, 7, 7, 3, 3, 5}, 0},
    };
    // Every case makes a fresh "flame" and deletes it at the end, so no playing state passes from
    // one case to the next.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.function);
        Make("flame", "assets/anims/flame");
        // sender is reset to nil so that a handler which never ran leaves nothing behind to match.
        Lua("ends = 0; sender = nil");
        Lua(std::string("AnimPlay('flame', '") + c.function +
            "', function(p) ends = ends + 1; sender = p.sender end)");
        std::vector<int32_t> shown;
        for (size_t i = 0; i < c.frames.size(); ++i) {
            Frame(0.05f);
            shown.push_back(ShownFrame("flame"));
        }
        Frame(0.05f);  // runs a trigger queued by the last step
        EXPECT_EQ(shown, c.frames);
        // A looping function never reaches its end, so its handler is not called.
        EXPECT_EQ(Value("ends"), "i:" + std::to_string(c.ends));
        if (c.ends) {
            EXPECT_EQ(Value("sender"), "s:flame");
            EXPECT_EQ(Value("ObjGet('flame').playing"), "b:0");
        }
        Lua("ObjDelete('flame')");
    }
}

TEST_F(AnimationTest, PausingKeepsThePlaceAndPlayingAgainStartsOver) {
    folder.Write("assets/anims/flame.xml", FrameFile(Function("burn", 100, true, {1, 2, 3, 4})));
    Make("flame", "assets/anims/flame");
    // Setting animfunc and playing together starts the function without a call to AnimPlay.
    Lua("ObjSet('flame', {animfunc = 'burn', playing = true})");
    EXPECT_EQ(Value("ObjGet('flame').animfunc"), "s:burn");
    // One 0.1 s step is exactly one frametime: from index 0 (frame 1) to index 1 (frame 2).
    Frame(0.1f);
    EXPECT_EQ(ShownFrame("flame"), 2);
    Lua("ObjSet('flame', {playing = false})");
    Frame(0.1f);
    Frame(0.1f);
    EXPECT_EQ(ShownFrame("flame"), 2);
    // AnimPause with 0 resumes from the kept place; with 1, as below, it holds it.
    Lua("AnimPause('flame', 0)");
    Frame(0.1f);
    EXPECT_EQ(ShownFrame("flame"), 3);
    Lua("AnimPause('flame', 1)");
    Frame(0.1f);
    EXPECT_EQ(ShownFrame("flame"), 3);
    Lua("ObjSet('flame', {playing = true})");
    // Checked before any Frame: turning playing on again restarts at the first frame at once.
    EXPECT_EQ(ShownFrame("flame"), 1);
    Lua("AnimStop('flame')");
    Frame(0.1f);
    // Stopping resets the frame property to 0.
    EXPECT_EQ(Value("ObjGet('flame').frame"), "i:0");
    EXPECT_EQ(ShownFrame("flame"), 1);  // the picture keeps the last frame shown
    Lua("AnimPlay('flame', 'nothing')");
    Frame(0.1f);
    Frame(0.1f);
    EXPECT_EQ(Value("ObjGet('flame').playing"), "b:1");
    EXPECT_EQ(ShownFrame("flame"), 1);  // a name that is no function leaves it still
    // A table is not a bool, so the conversion is refused and logged instead of being applied.
    Lua("ObjSet('flame', {playing = {1}})");
    EXPECT_TRUE(log.Contains("Error: Can not convert a value of 'playing' (Data_Array) to Data_Bool"));
}

TEST_F(AnimationTest, CrossFadeDrawsTheNextFrameByTheTimePassed) {
    folder.Write("assets/anims/flame.xml",
                 FrameFile(Function("fade", 100, false, {0, 1, 2}, true) + Function("loop", 100, true, {0, 6}, true)));
    Make("flame", "assets/anims/flame");
    DrawLog render;
    // Clears the log, draws the scene once and returns a copy of that draw's calls.
    auto draws = [&] {
        render.draws.clear();
        scene.Draw(render);
        return render.draws;
    };
    Lua("ObjSet('flame', {alp = 0.8}); AnimPlay('flame', 'fade')");
    // Half of the 0.1 s frametime: frame 0 is drawn at the object's alpha 0.8, and frame 1 over it
    // at 0.8 × 0.5.
    Frame(0.05f);
    auto drawn = draws();
    ASSERT_EQ(drawn.size(), 2u);
    EXPECT_EQ(drawn[0].state.frame, 0);
    EXPECT_FLOAT_EQ(drawn[0].state.alpha, 0.8f);
    EXPECT_EQ(drawn[1].state.frame, 1);
    EXPECT_NEAR(drawn[1].state.alpha, 0.4f, 1e-5f);  // half-way: half of the object's opacity
    Frame(0.05f);
    Frame(0.1f);  // on the last frame of a function that ends
    drawn = draws();
    // A function that ends has no next frame to fade in, so only one draw remains.
    ASSERT_EQ(drawn.size(), 1u);
    EXPECT_EQ(drawn[0].state.frame, 2);

    Lua("AnimPlay('flame', 'loop')");
    Frame(0.1f);  // on the last frame of a loop: the first fades in
    // A quarter of the frametime after reaching frame 6, the first frame fades in at 0.8 × 0.25 =
    // 0.2.
    Frame(0.025f);
    drawn = draws();
    ASSERT_EQ(drawn.size(), 2u);
    EXPECT_EQ(drawn[1].state.frame, 0);
    EXPECT_NEAR(drawn[1].state.alpha, 0.8f * 0.25f, 1e-5f);
}

TEST_F(AnimationTest, FramesBeyondTheAtlasDrawNothing) {
    folder.Write("assets/anims/flame.xml", FrameFile(Function("burn", 100, true, {1, 50, -3})));
    Make("flame", "assets/anims/flame");
    Lua("AnimPlay('flame', 'burn')");
    // A real renderer on the test device, whose submissions are counted for each draw.
    vk_Render_Impl render{device, nullptr};
    render.Init(1024, 768);
    std::vector<size_t> submitted;
    // Each draw comes before the step, so the three counts belong to list indices 0, 1 and 2, that
    // is frames 1, 50 and -3 of an atlas that has frames 0 to 7.
    for (int i = 0; i < 3; ++i) {
        device.submissions.clear();
        render.BeginDraw();
        scene.Draw(render);
        render.EndDraw();
        submitted.push_back(device.submissions.size());
        Frame(0.1f);
    }
    EXPECT_EQ(submitted, (std::vector<size_t>{1, 0, 0}));
}

TEST_F(AnimationTest, ObjectsOfOneFileShareItsParseUntilTheLastGoes) {
    folder.Write("assets/anims/flame.xml", FrameFile(Function("burn", 100, true, {4, 5})));
    Make("a", "assets/anims/flame");
    // Changed on disk: while one object holds the parse, the file is not read again.
    folder.Write("assets/anims/flame.xml", FrameFile(Function("burn", 100, true, {6, 7})));
    Make("b", "assets/anims/flame");
    Lua("AnimPlay('b', 'burn')");
    // Shows 4, the first frame as "a" read the file, not 6 from the rewritten file.
    EXPECT_EQ(ShownFrame("b"), 4);
    Lua("ObjDelete('a'); ObjDelete('b')");
    Frame(0.0f);
    Make("c", "assets/anims/flame");
    Lua("AnimPlay('c', 'burn')");
    // Once "a" and "b" are gone the parse is no longer shared, so "c" reads the changed file and
    // starts on 6.
    EXPECT_EQ(ShownFrame("c"), 6);
}

TEST_F(AnimationTest, TheAtlasIsFoundBesideTheAnimation) {
    // Parsed once under each name, as an earlier object would have left it in the cache.
    const std::pair<const char*, const char*> cases[] = {{"anims\\hero\\walk", "anims/hero/walk.png"},
                                                         {"walk", "walk.png"}};
    for (const auto& [res, texture] : cases) {
        // The parse goes straight into the cache under the name SetRes looks it up by, so no file
        // is read for it.
        auto parsed = std::make_unique<vk_FrameAnimRes>();
        parsed->frame_texture = "walk.png";
        parsed->functions.push_back({"go", 0.1f, true, false, {0}});
        // held keeps the registration alive for this iteration while the animation takes the
        // parse.
        auto held = cache.Register(std::string(res) + vk_Animation::cacheSuffix, std::move(parsed));
        vk_Animation animation;
        animation.SetRes(res);
        auto* frame = dynamic_cast<vk_AnimImpl_Frame*>(animation.GetImpl());
        ASSERT_NE(frame, nullptr) << res;
        // The atlas name is joined to the directory of the res, with backslashes turned into
        // slashes. A res with no directory gives the bare name.
        EXPECT_EQ(frame->GetTextureName(), texture);
    }
}

TEST_F(AnimationTest, TheFrameSetsTheInputRectangleUnlessOneWasGiven) {
    // Frame 1 of this atlas is wider than frame 0.
    folder.Write("assets/anims/wide_atlas.xml", R"(<frametexture>
        <frame texture="page" left="0" top="0" widht="4" height="4" x="0" y="0"/>
        <frame texture="page" left="4" top="0" widht="8" height="4" x="0" y="0"/></frametexture>)");
    folder.Write("assets/anims/wide.xml", FrameFile(Function("go", 100, true, {0}), "wide_atlas"));
    Make("free", "assets/anims/wide");
    Make("fixed", "assets/anims/wide");
    // "fixed" is given a 1 x 1 input rectangle at the origin; "free" keeps the one its frame sets.
    Lua("ObjSet('fixed', {inputrect_init = true, inputrect_x = 0, inputrect_y = 0, inputrect_w = 1, inputrect_h = 1})");
    // A default draw state, passed to every HitTest below.
    const vk_DrawState here;
    const vk_Rect narrow = Find("free")->GetDrawRect();
    for (const char* name : {"free", "fixed"}) Lua(std::string("ObjSet('") + name + "', {frame = 1})");
    const vk_Rect wide = Find("free")->GetDrawRect();
    ASSERT_GT(wide.w, narrow.w);
    // A point of the wide frame beyond the narrow one.
    const float x = wide.x + wide.w - 0.5f, y = wide.y + 0.5f;
    ASSERT_GT(x, narrow.x + narrow.w);
    EXPECT_TRUE(Find("free")->HitTest(x, y, here));
    EXPECT_FALSE(Find("fixed")->HitTest(x, y, here));
    // The fixed rectangle still answers hits inside its own 1 x 1 square.
    EXPECT_TRUE(Find("fixed")->HitTest(0.5f, 0.5f, here));
}

TEST_F(AnimationTest, BrokenFilesLeaveAStillObjectAndSayWhatTheyMust) {
    struct Case {
        const char* name;
        const char* xml;  // null: no file
        bool playable;
        const char* line;  // expected log line, or null for none
    };
    const Case cases[] = {
        {"missing", nullptr, false, "Error: file not found assets/anims/missing.xml."},
        {"garbage", "<animation type=\"frame\"", false, nullptr},
        {"other_root", "<grid/>", false, nullptr},
        {"unknown", "<animation type=\"spline\"/>", false, nullptr},
        {"no_rate", "<animation version=\"1\"/>", false, nullptr},
        {"complex", "<animation type=\"complex\"/>", true, nullptr},
        {"empty_function", "<animation type=\"frame\" frame_texture=\"flame_atlas\"><function name=\"burn\" "
                           "frametime=\"100\" loop=\"1\"/></animation>",
         true, "Warning: the function 'burn' of assets/anims/empty_function.xml has no frames and is left out."},
        {"no_attributes", "<animation type=\"frame\"><function><frame/></function></animation>", true, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Cleared so that Count sees only this case's lines.
        log.lines.clear();
        const std::string res = std::string("assets/anims/") + c.name;
        if (c.xml) folder.Write(res + ".xml", c.xml);
        Make(c.name, res);
        // Both ways of starting are tried on every case. No file defines a frame for "burn" that
        // could move the picture.
        Lua(std::string("AnimPlay('") + c.name + "', 'burn'); ObjSet('" + c.name + "', {playing = true})");
        // Three steps and a draw must neither move the picture off frame 0 nor fail.
        for (int i = 0; i < 3; ++i) Frame(0.2f);
        DrawLog render;
        scene.Draw(render);
        EXPECT_EQ(Find(c.name)->GetImpl() != nullptr, c.playable);
        EXPECT_EQ(ShownFrame(c.name), 0);
        if (c.line) {
            // Exactly once, even after several steps and a draw.
            EXPECT_EQ(Count(c.line), 1);
        }
        Lua(std::string("ObjDelete('") + c.name + "')");
    }
}

// ---- vector-style animations ------------------------------------------------------

// A timeline whose root has `rootAttributes`; `frames` is the XML of its frame elements.
std::string FlashFile(const std::string& rootAttributes, const std::string& frames) {
    // Frames place objects by their position in this list: ids 0 and 1 are both 100 x 50 boxes
    // named "sail", and id 2 is a picture.
    return "<animation version=\"1\" " + rootAttributes +
           "><objects><object res=\"box\" type=\"texture\" w=\"100\" h=\"50\" id=\"sail\"/>"
           "<object res=\"box\" type=\"texture\" w=\"100\" h=\"50\" id=\"sail\"/>"
           "<object res=\"none\" type=\"picture\" id=\"odd\"/></objects><frames>" +
           frames + "</frames></animation>";
}

// `count` frames; frame k places object 0 at x = 10 k.
std::string Steps(int32_t count) {
    // Steps(3), for example, gives three frames placing object 0 at x = 0, 10 and 20.
    std::string frames;
    for (int32_t k = 0; k < count; ++k) frames += "<frame><object id=\"0\" pos_x=\"" + std::to_string(10 * k) + "\"/></frame>";
    return frames;
}

TEST_F(AnimationTest, TimelinesAdvanceOneFramePerStepAndLoopOrEnd) {
    struct Case {
        const char* root;
        float dt;
        std::vector<int32_t> frames;  // after each step
        int ends;
    };
    const Case cases[] = {
        // A long step still advances one frame; the debt is paid by the next steps.
        {"fps=\"10\" loop=\"1\"", 0.25f, {1, 2, 3, 4, 0, 1}, 0},
        {"fps=\"10\" loop=\"0\"", 0.1f, {1, 2, 3, 4, 4, 4}, 1},
        {"fps=\"10\" loop=\"1\" loop_frame=\"2\"", 0.1f, {1, 2, 3, 4, 2, 3}, 0},
        {"fps=\"0\" loop=\"1\"", 1.0f, {0, 0, 0, 0, 0, 0}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.root);
        folder.Write("assets/anims/mill.xml", FlashFile(c.root, Steps(5)));
        Make("mill", "assets/anims/mill");
        // An empty function name plays the timeline itself.
        Lua("ends = 0; AnimPlay('mill', '', function(p) ends = ends + 1 end)");
        std::vector<int32_t> shown;
        for (size_t i = 0; i < c.frames.size(); ++i) {
            Frame(c.dt);
            // substr(2) drops the "i:" prefix before parsing the number.
            shown.push_back(std::stoi(Value("ObjGet('mill').frame").substr(2)));
        }
        // Runs the end handler queued by the last step before ends is checked.
        Frame(0.0f);
        EXPECT_EQ(shown, c.frames);
        EXPECT_EQ(Value("ends"), "i:" + std::to_string(c.ends));
        Lua("ObjDelete('mill')");
    }
}

TEST_F(AnimationTest, PlacementsCarryWhatTheyDoNotChangeAndDrawFromTheirCorner) {
    folder.Write("assets/anims/mill.xml",
                 FlashFile("fps=\"10\" loop=\"1\" alp=\"0.5\"",
                           "<frame><object id=\"1\"/><object id=\"0\" alp=\"0.5\" color_g=\"0.25\" frame=\"0\" "
                           "blendmode=\"2\" m00=\"2\" pos_x=\"10\" pos_y=\"20\"/><object id=\"7\"/></frame>"
                           "<frame><object id=\"0\" pos_x=\"30\"/></frame>"));
    Make("mill", "assets/anims/mill");
    // Object 7 is placed but not listed, so it is counted once in the warning and never drawn.
    EXPECT_EQ(Count("Warning: assets/anims/mill.xml places 1 pictures that it does not list; they are left out."), 1);
    Lua("ObjSet('mill', {pos_x = 100}); AnimPlay('mill', '')");
    DrawLog render;
    scene.Draw(render);
    ASSERT_EQ(render.draws.size(), 2u);
    // The first appearance of an object without attributes is the identity state.
    EXPECT_FLOAT_EQ(render.draws[0].state.matrix.m[3][0], 100.0f);
    const vk_DrawState& box = render.draws[1].state;
    // 0.25 is the root's alp of 0.5 times the placement's alp of 0.5. blendmode 2 is read as
    // Additive.
    EXPECT_FLOAT_EQ(box.alpha, 0.25f);
    EXPECT_FLOAT_EQ(box.green, 0.25f);
    EXPECT_EQ(box.blendMode, vk_BlendMode::Additive);
    // A 100 x 50 picture at (10, 20), placed by its corner, covers (10, 20) to (110, 70)
    // before the matrix scales x by 2; the object sits at x = 100.
    const vk_Rect rect = render.draws[1].texture->GetFrameRect(box);
    float x0, y0, x1, y1;
    box.matrix.TransformPoint(rect.x + box.offsetX, rect.y + box.offsetY, x0, y0);
    box.matrix.TransformPoint(rect.x + rect.w + box.offsetX, rect.y + rect.h + box.offsetY, x1, y1);
    // x runs from 110 to 310: the corner lands at 100 + 10, and the width of 100 doubles to 200. y
    // stays at 20 to 70.
    EXPECT_FLOAT_EQ(x0, 110.0f);
    EXPECT_FLOAT_EQ(y0, 20.0f);
    EXPECT_FLOAT_EQ(x1, 310.0f);
    EXPECT_FLOAT_EQ(y1, 70.0f);

    Frame(0.1f);  // the next appearance gives only pos_x: the rest carries over
    render.draws.clear();
    scene.Draw(render);
    ASSERT_EQ(render.draws.size(), 1u);
    EXPECT_FLOAT_EQ(render.draws[0].state.alpha, 0.25f);
    EXPECT_EQ(render.draws[0].state.blendMode, vk_BlendMode::Additive);
    EXPECT_FLOAT_EQ(render.draws[0].state.matrix.m[0][0], 2.0f);
    // 130 = the object's 100 plus the new pos_x of 30, while m00 = 2 carries over from the first
    // appearance.
    EXPECT_FLOAT_EQ(render.draws[0].state.matrix.m[3][0], 130.0f);

    Lua("ObjSet('mill', {frame = 9})");  // out of range: nothing is drawn
    render.draws.clear();
    scene.Draw(render);
    EXPECT_TRUE(render.draws.empty());
}

TEST_F(AnimationTest, AttachedChildrenRideWithTheirPictureAndStayVisible) {
    folder.Write("assets/anims/mill.xml",
                 FlashFile("fps=\"10\" loop=\"1\" pos_y=\"5\"",
                           "<frame><object id=\"0\" pos_x=\"10\"/><object id=\"1\" pos_x=\"50\"/></frame>"
                           "<frame><object id=\"0\" pos_x=\"20\"/><object id=\"1\" pos_x=\"60\"/></frame>"));
    Make("mill", "assets/anims/mill");
    Lua("ObjCreate('rider', 'spr'); ObjSet('rider', {res = 'assets/anims/box', pos_z = 3}); ObjAttach('rider', 'mill')");
    // 'nobody' names no object, so that attach is ignored and the rider's attach still takes
    // effect.
    Lua("AnimPlay('mill', ''); AnimAttachChildToObj('mill', 'nobody', 'sail'); AnimAttachChildToObj('mill', 'rider', 'sail')");
    Frame(0.1f);
    // Both pictures named "sail" carry it; the later appearance wins.
    EXPECT_EQ(Value("ObjGet('rider').pos_x"), "i:60");
    EXPECT_EQ(Value("ObjGet('rider').pos_y"), "i:5");
    EXPECT_EQ(Value("ObjGet('rider').pos_z"), "i:3");
    DrawLog render;
    scene.Draw(render);
    // The rider is drawn as well as the two pictures it is attached to.
    EXPECT_EQ(render.draws.size(), 3u);  // two pictures and the rider
    EXPECT_TRUE(Find("mill")->GetBound().empty());

    // The rider leaves: the timeline keeps no pointer to it.
    Lua("ObjDelete('rider')");
    Frame(0.1f);
    Frame(0.1f);
    render.draws.clear();
    scene.Draw(render);
    // After the rider is deleted, two more steps and a draw show only the two pictures.
    EXPECT_EQ(render.draws.size(), 2u);
}

TEST_F(AnimationTest, ScriptCallsIgnoreWhatIsNoPlayableAnimation) {
    Lua("ObjCreate('plain', 'obj'); ObjCreate('bare', 'anim')");
    // "plain" is no animation, "bare" has no res and so nothing to play, and "nobody" does not
    // exist. Every call must pass over each of them.
    for (const char* name : {"plain", "bare", "nobody"}) {
        const std::string n = name;
        Lua("AnimPlay('" + n + "', 'x', 'y = 1'); AnimStop('" + n + "'); AnimPause('" + n + "', 1); AnimAttachChildToObj('" +
            n + "', 'a', 'b')");
    }
    // None of the calls gave "bare" a playing value.
    EXPECT_EQ(Value("ObjGet('bare').playing"), "null");
    Lua("FlashAnmPlay('bare')");
    // The deprecated name only logs a warning.
    EXPECT_TRUE(log.Contains("Warning: FlashAnmPlay is deprecated!"));
}

}  // namespace
