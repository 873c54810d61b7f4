// The game cursor: its shapes, the system pointer that stands in for them,
// where it is drawn, and how the engine facade feeds and draws it.

#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <vector>

#include "anim/Animation.h"
#include "anim/Cursor.h"
#include "engine/EngineScriptApi.h"
#include "engine/Varnok_Impl.h"
#include "foundation/Config.h"
#include "render/Render.h"
#include "scene/Scene.h"
#include "scene/Sprite.h"
#include "script/ScriptHost.h"
#include "support/FakeWindowSystem.h"
#include "support/ImageFixtures.h"
#include "script/ScriptTestSupport.h"
#include "support/PointerEvent.h"

namespace {

// The window system's pointers as a test sees them: a distinct handle per kind,
// and every Show recorded.
class FakePointers : public vk_SystemPointers {
public:
    vk_SystemPointer LoadStandard(vk_SystemPointerKind kind) override {
        return &handles[static_cast<size_t>(kind)];
    }
    void Show(vk_SystemPointer pointer) override {
        shows.push_back(pointer);
        shown = pointer;
    }
    vk_SystemPointer GetShown() const override { return shown; }

    vk_SystemPointer Handle(vk_SystemPointerKind kind) const { return &handles[static_cast<size_t>(kind)]; }

    std::array<char, vk_systemPointerKindCount> handles{};
    char other = 0;
    vk_SystemPointer shown = &other;  // the window's own pointer at start
    std::vector<vk_SystemPointer> shows;
};

// An 8 x 8 picture, an animation whose "DoAnim" steps through frames 3, 5, 7
// every 0.1 s, a name with both files, and a renderer on a recording device.
class CursorTest : public TextureFixture, public ::testing::Test {
protected:
    CursorTest() : render(device, [this] { return gamma; }) {
        folder.Write("assets/cursors/arrow.png", MakePng(8, 8, 4, Fill(8, 8, {255, 0, 0, 255})));
        folder.Write("assets/cursors/glow.xml", animation);
        folder.Write("assets/cursors/both.xml", animation);
        folder.Write("assets/cursors/both.png", MakePng(4, 4, 4, Fill(4, 4, {0, 255, 0, 255})));
        render.Init(1024, 768);
    }

    // The quads one frame of the cursor drew.
    std::vector<vk_RecordingDevice::Submission> DrawFrame() {
        device.submissions.clear();
        render.BeginFrame();
        cursor.Draw(render);
        render.EndFrame();
        return device.submissions;
    }
    int32_t ShownFrame(size_t index) const { return cursor.GetShapes()[index].object->GetDrawState().frame; }

    static constexpr const char* animation = R"(<animation type="frame" frame_texture="sheet">
        <function name="Idle" frametime="100" loop="1"><frame idx="1"/></function>
        <function name="DoAnim" frametime="100" loop="1"><frame idx="3"/><frame idx="5"/><frame idx="7"/></function>
    </animation>)";

    vk_Scene scene;
    float gamma = 1.0f;
    vk_Render_Impl render;
    FakePointers pointers;
    vk_Cursor_Impl cursor{&pointers};
};

TEST_F(CursorTest, ShapesAreAnimationsBeforePicturesAndKeepTheirLoadOrder) {
    EXPECT_EQ(GetCursor(), &cursor);
    cursor.Load("assets/cursors/missing", 2);
    cursor.Load("assets/cursors/arrow", 4);
    cursor.Load("assets/cursors/both", 0);
    cursor.Load("assets/cursors/glow", 16);

    const auto& shapes = cursor.GetShapes();
    ASSERT_EQ(shapes.size(), 4u);
    EXPECT_EQ(shapes[0].object, nullptr);  // empty, but it holds index 0
    EXPECT_FALSE(shapes[0].animated);
    EXPECT_TRUE(log.Contains("Error: cursor assets/cursors/missing not found"));

    ASSERT_NE(dynamic_cast<vk_Sprite*>(shapes[1].object.get()), nullptr);
    EXPECT_FALSE(shapes[1].animated);
    EXPECT_TRUE(shapes[1].object->IsStarted());
    EXPECT_NE(shapes[1].object->GetMainResource(), nullptr);  // the picture is loaded

    for (size_t index : {size_t{2}, size_t{3}}) {
        SCOPED_TRACE(index);
        auto* animation = dynamic_cast<vk_Animation*>(shapes[index].object.get());
        ASSERT_NE(animation, nullptr);  // the ".xml" wins over the ".png"
        EXPECT_TRUE(shapes[index].animated);
        ASSERT_NE(animation->GetImpl(), nullptr);
        EXPECT_TRUE(animation->GetImpl()->IsPlaying());
        EXPECT_EQ(ShownFrame(index), 3);  // "DoAnim", not the first function
    }

    // Ids 1 to 15 name the standard pointers; 0 and anything else none.
    EXPECT_EQ(cursor.GetSystemCursors(),
              (std::vector<vk_SystemPointer>{pointers.Handle(vk_SystemPointerKind::Arrow),
                                             pointers.Handle(vk_SystemPointerKind::Hand), nullptr, nullptr}));
}

TEST_F(CursorTest, ShapeSwitchingAndTheSystemPointer) {
    cursor.Load("assets/cursors/arrow", 2);
    cursor.Load("assets/cursors/glow", 0);
    cursor.Load("assets/cursors/arrow", 15);

    cursor.SetShape(1);
    EXPECT_EQ(cursor.GetCurrent(), 1);
    EXPECT_EQ(pointers.shows, (std::vector<vk_SystemPointer>{nullptr}));  // the game draws: hidden

    // The index in use, or one outside the list, changes nothing and asks nothing of the system.
    for (int32_t index : {1, 3, -1}) cursor.SetShape(index);
    EXPECT_EQ(cursor.GetCurrent(), 1);
    EXPECT_EQ(pointers.shows.size(), 1u);

    // In system mode a shape shows its pointer; a shape without one leaves it as it is.
    cursor.SetSystemCursor(true);
    EXPECT_EQ(pointers.shows.size(), 1u);  // stored only
    cursor.SetShape(2);
    cursor.SetShape(1);
    EXPECT_EQ(pointers.shows,
              (std::vector<vk_SystemPointer>{nullptr, pointers.Handle(vk_SystemPointerKind::Wait)}));
}

TEST_F(CursorTest, PointerEventsHideTheSystemPointerOrShowTheShapesOne) {
    cursor.Load("assets/cursors/arrow", 2);
    cursor.Load("assets/cursors/arrow", 99);  // no such pointer: none
    cursor.SetShape(0);
    pointers.shows.clear();

    // The game draws its own: every event hides the system pointer again.
    cursor.SetPos(1, 1);
    cursor.SetPos(2, 2);
    EXPECT_EQ(pointers.shows, (std::vector<vk_SystemPointer>{nullptr, nullptr}));

    // System mode: the shape's pointer, shown only when another one is up.
    pointers.shows.clear();
    cursor.SetSystemCursor(true);
    cursor.SetPos(3, 3);
    cursor.SetPos(4, 4);
    const vk_SystemPointer arrow = pointers.Handle(vk_SystemPointerKind::Arrow);
    EXPECT_EQ(pointers.shows, (std::vector<vk_SystemPointer>{arrow}));
    pointers.shown = &pointers.other;  // something else put its own pointer up
    cursor.SetPos(5, 5);
    EXPECT_EQ(pointers.shows, (std::vector<vk_SystemPointer>{arrow, arrow}));

    // A shape with no system pointer hides it in system mode.
    cursor.SetShape(1);
    cursor.SetPos(6, 6);
    EXPECT_EQ(pointers.shows, (std::vector<vk_SystemPointer>{arrow, arrow, nullptr}));
}

TEST_F(CursorTest, UntilADrawnShapeIsInUseTheSystemPointerStaysUp) {
    // No shape loaded: the window's own pointer is left as it is.
    cursor.SetPos(1, 1);
    EXPECT_TRUE(pointers.shows.empty());
    EXPECT_EQ(pointers.shown, &pointers.other);
    // Hidden by someone else, it comes back as the standard arrow.
    pointers.shown = nullptr;
    cursor.SetPos(2, 2);
    const vk_SystemPointer arrow = pointers.Handle(vk_SystemPointerKind::Arrow);
    EXPECT_EQ(pointers.shows, (std::vector<vk_SystemPointer>{arrow}));

    // Loaded but not in use, or in use with its files missing: still nothing drawn, so still shown.
    cursor.Load("assets/cursors/missing", 0);
    cursor.Load("assets/cursors/arrow", 0);
    cursor.SetPos(3, 3);
    cursor.SetShape(0);
    cursor.SetPos(4, 4);
    EXPECT_EQ(pointers.shows, (std::vector<vk_SystemPointer>{arrow}));
    EXPECT_TRUE(DrawFrame().empty());

    // A shape the game draws hides it, at the change and at every event.
    cursor.SetShape(1);
    cursor.SetPos(5, 5);
    EXPECT_EQ(pointers.shows, (std::vector<vk_SystemPointer>{arrow, nullptr, nullptr}));
    EXPECT_FALSE(DrawFrame().empty());
    cursor.SetShape(0);
    EXPECT_EQ(pointers.shows, (std::vector<vk_SystemPointer>{arrow, nullptr, nullptr, arrow}));
}

TEST_F(CursorTest, WithoutSystemPointersSystemModeOnlyStopsTheDrawnPointer) {
    vk_Cursor_Impl bare(nullptr);
    EXPECT_EQ(GetCursor(), &bare);  // the newest one answers
    bare.Load("assets/cursors/arrow", 2);
    EXPECT_EQ(bare.GetSystemCursors(), (std::vector<vk_SystemPointer>{nullptr}));
    bare.SetSystemCursor(true);
    bare.SetShape(0);
    bare.SetPos(10, 10);
    device.submissions.clear();
    render.BeginFrame();
    bare.Draw(render);
    render.EndFrame();
    EXPECT_TRUE(device.submissions.empty());
}

TEST_F(CursorTest, APictureIsDrawnCentredOnThePointerOnlyWhileInside) {
    cursor.Load("assets/cursors/arrow", 2);
    cursor.Load("assets/cursors/missing", 2);
    cursor.SetShape(0);
    EXPECT_TRUE(DrawFrame().empty());  // no pointer position yet

    cursor.SetPos(30, 20);
    auto drawn = DrawFrame();
    ASSERT_EQ(drawn.size(), 1u);
    EXPECT_FLOAT_EQ(drawn[0].vertices[0].x, 26.0f);
    EXPECT_FLOAT_EQ(drawn[0].vertices[0].y, 16.0f);
    EXPECT_FLOAT_EQ(drawn[0].vertices[3].x, 34.0f);
    EXPECT_FLOAT_EQ(drawn[0].vertices[3].y, 24.0f);

    cursor.MarkOutside();
    EXPECT_TRUE(DrawFrame().empty());
    cursor.SetPos(31, 20);  // back inside
    EXPECT_EQ(DrawFrame().size(), 1u);

    cursor.SetSystemCursor(true);
    EXPECT_TRUE(DrawFrame().empty());
    cursor.SetSystemCursor(false);
    cursor.SetShape(1);  // the empty entry
    EXPECT_TRUE(DrawFrame().empty());
}

TEST_F(CursorTest, OnlyTheAnimationInUseAdvancesAndNotInSystemMode) {
    cursor.Load("assets/cursors/glow", 0);
    cursor.Load("assets/cursors/both", 0);
    const vk_FrameTime step{0.1f, 0.1f, 0.0f};

    cursor.Process(step);  // no shape chosen yet
    EXPECT_EQ(ShownFrame(0), 3);

    cursor.SetShape(0);
    cursor.Process(step);
    EXPECT_EQ(ShownFrame(0), 5);
    EXPECT_EQ(ShownFrame(1), 3);  // not in use: still

    cursor.SetSystemCursor(true);
    cursor.Process(step);
    EXPECT_EQ(ShownFrame(0), 5);
    cursor.SetSystemCursor(false);  // resumes where it stopped
    cursor.Process(step);
    EXPECT_EQ(ShownFrame(0), 7);
}

// ---- in the engine -----------------------------------------------------------------

class PointerWindowSystem : public FakeWindowSystem {
public:
    vk_SystemPointers* GetSystemPointers() override { return &pointers; }
    FakePointers pointers;
};

// An application that takes part in nothing.
class QuietApplication : public vk_Application {
public:
    void GetWindowParams(vk_WindowParams& params, bool fullscreen) override {
        params = {};
        params.fullscreen = fullscreen;
        params.width = 1024;
        params.height = 768;
    }
    void GetWindowParams(vk_WindowParams& params) override { GetWindowParams(params, false); }
    void Process(const vk_FrameTime&) override {}
    bool PreInput(const vk_InputEvent& event) override {
        inputs.push_back(event);
        return true;
    }
    std::vector<vk_InputEvent> inputs;
};

class CursorInEngineTest : public ::testing::Test {
protected:
    CursorInEngineTest() {
        folder.Write("assets/cursors/arrow.png", MakePng(8, 8, 4, Fill(8, 8, {255, 0, 0, 255})));
        folder.Write("assets/cursors/glow.xml", R"(<animation type="frame" frame_texture="sheet">
            <function name="DoAnim" frametime="100" loop="1"><frame idx="3"/><frame idx="5"/><frame idx="7"/></function>
        </animation>)");
        auto system = std::make_unique<PointerWindowSystem>();
        window = system.get();
        facade = std::make_unique<Varnok_Impl>(std::move(system), &config);
        RegisterEngineScriptApi(host);
    }
    ~CursorInEngineTest() override { SetGraphicsDevice(nullptr); }
    // Makes the window, the device and the renderer without running the loop.
    void Start() {
        facade->SetApplication(&app);
        facade->Init();
        std::filesystem::current_path(folder.root);  // start-up moved into the test program's folder
    }
    void Pointer(vk_InputKind kind, float x, float y) { facade->HandleInput(PointerEvent(kind, x, y)); }
    std::string Value(const std::string& expression) { return Describe(Evaluate(host, expression).get()); }

    TempGameFolder folder;
    LogCapture log;
    vk_FileManager files;
    vk_ResourceCache cache;
    vk_Config config;
    vk_Scene scene;
    vk_ScriptHost host;
    QuietApplication app;
    PointerWindowSystem* window = nullptr;
    std::unique_ptr<Varnok_Impl> facade;
};

TEST_F(CursorInEngineTest, TheFacadeMakesTheCursorAndMovesItWithWholePixels) {
    ASSERT_NE(GetCursor(), nullptr);
    Pointer(vk_InputKind::Move, 10.7f, 20.2f);
    EXPECT_EQ(Value("{CursorPosX(), CursorPosY()}"), "[i:10, i:20]");
    Pointer(vk_InputKind::ButtonDown, -3.7f, 4.9f);  // toward zero, not down
    EXPECT_EQ(Value("{CursorPosX(), CursorPosY()}"), "[i:-3, i:4]");
    Pointer(vk_InputKind::Wheel, 500.0f, 500.0f);  // only button and move events carry the pointer
    EXPECT_EQ(Value("CursorPosX()"), "i:-3");

    // Scripts load and choose shapes by load order.
    host.Execute(host.MakeFunction("CursorLoad('assets/cursors/none', 2); CursorLoad('assets/cursors/arrow', 4); "
                                   "SetCursor(1)"),
                 vk_DataArray());
    ASSERT_EQ(GetCursor()->GetShapes().size(), 2u);
    EXPECT_EQ(GetCursor()->GetCurrent(), 1);

    facade.reset();
    EXPECT_EQ(GetCursor(), nullptr);
    EXPECT_EQ(Value("CursorPosX()"), "i:0");
}

TEST_F(CursorInEngineTest, LeavingTheWindowReportsTheLastPositionThenHidesTheDrawnPointer) {
    Start();
    GetCursor()->Load("assets/cursors/arrow", 2);
    GetCursor()->SetShape(0);
    facade->HandleWindowEvent({vk_WindowEventType::MouseMove, 0, 40.5f, 50.0f});
    EXPECT_FALSE(GetCursor()->IsOutside());
    facade->HandleWindowEvent({vk_WindowEventType::MouseLeave, 0, 0.0f, 0.0f});
    ASSERT_EQ(app.inputs.size(), 2u);
    EXPECT_EQ(app.inputs[1].kind, vk_InputKind::Leave);
    EXPECT_FLOAT_EQ(app.inputs[1].x, 40.0f);
    EXPECT_FLOAT_EQ(app.inputs[1].y, 50.0f);
    EXPECT_TRUE(GetCursor()->IsOutside());

    // Right and middle buttons keep the system pointer hidden, unless the player prefers it.
    window->pointers.shows.clear();
    facade->HandleWindowEvent({vk_WindowEventType::OtherButton, 1, 5.0f, 5.0f});
    EXPECT_EQ(window->pointers.shows, (std::vector<vk_SystemPointer>{nullptr}));
    GetCursor()->SetSystemCursor(true);
    facade->HandleWindowEvent({vk_WindowEventType::OtherButton, 0, 5.0f, 5.0f});
    EXPECT_EQ(window->pointers.shows.size(), 1u);
    EXPECT_EQ(app.inputs.size(), 2u);  // they make no input event
}

TEST_F(CursorInEngineTest, TheSyntheticMoveOfEveryFrameHappensAtTheCursor) {
    auto target = std::make_unique<vk_Object>("target");
    vk_DataTable box;
    box.SetValue("inputrect_init", true);
    box.SetValue("inputrect_w", 10.0f);
    box.SetValue("inputrect_h", 10.0f);
    target->SetProperties(box);
    vk_Object* hovered = scene.AddToOrigin(std::move(target));
    Pointer(vk_InputKind::Move, 100.0f, 100.0f);
    ASSERT_EQ(scene.GetHovered(), nullptr);

    GetCursor()->SetPos(5, 5);  // as if the pointer had been moved there
    facade->Process({0.1f, 0.1f, 0.0f});
    EXPECT_EQ(scene.GetHovered(), hovered);
}

TEST_F(CursorInEngineTest, TheAnimationStepsOnceAFrame) {
    GetCursor()->Load("assets/cursors/glow", 0);
    GetCursor()->SetShape(0);
    vk_Automation automation;
    automation.frameLimit = 2;
    automation.fixedStep = 0.1f;
    facade->SetAutomation(automation);
    facade->Run(&app);
    EXPECT_EQ(GetCursor()->GetShapes()[0].object->GetDrawState().frame, 7);  // 3, then 5, then 7
}

TEST_F(CursorInEngineTest, TheCursorIsDrawnLastOverTheGammaOverlay) {
    Start();
    GetCursor()->Load("assets/cursors/arrow", 2);
    GetCursor()->SetShape(0);
    Pointer(vk_InputKind::Move, 300.0f, 200.0f);
    facade->SetGamma(0.5f);
    window->device->submissions.clear();
    facade->Draw();

    const auto& drawn = window->device->submissions;
    ASSERT_EQ(drawn.size(), 2u);
    const auto* arrow = GetCursor()->GetShapes()[0].object->GetMainResource().get();
    ASSERT_NE(arrow, nullptr);
    // First the overlay over the whole back buffer, then the pointer's 8 x 8 quad around it.
    EXPECT_FLOAT_EQ(drawn[0].vertices[3].x, 1024.0f);
    EXPECT_FLOAT_EQ(drawn[1].vertices[0].x, 296.0f);
    EXPECT_FLOAT_EQ(drawn[1].vertices[0].y, 196.0f);
    EXPECT_EQ(drawn[1].call.texture, static_cast<const vk_Texture*>(arrow)->GetDeviceTexture(0));
}

}  // namespace
