// The game layer's widgets in a scene without a window: the scroll container
// laid out, dragged and wheeled; the zoom view panned, coasting and zoomed;
// the transparent object over a sprite; the particle systems that rest by
// game mode and by the performance setting.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "foundation/Mediator.h"
#include "foundation/Messages.h"
#include "game/GatedParticles.h"
#include "game/ScrollContainer.h"
#include "game/Settings.h"
#include "game/TransparentObject.h"
#include "game/ZoomView.h"
#include "scene/Scene.h"
#include "scene/Sprite.h"
#include "support/FakeScriptHost.h"
#include "support/LogCapture.h"
#include "support/PointerEvent.h"

namespace {

using Events = std::vector<std::string>;

// A scene, a script host that records what is posted, and pointer events
// dispatched as the engine dispatches them. Without a facade the screen is the
// 1024 x 768 canvas, so pointer pixels are scroll pixels.
class WidgetTest : public ::testing::Test {
protected:
    // Sets an input ("inputrect") or crop ("croprect") rectangle in `table`.
    static vk_DataTable& Rect(vk_DataTable& table, const std::string& kind, float x, float y, float w, float h) {
        // The "_init" flag is written with the four sides. Returning the table lets a caller pass
        // Rect(...) straight into SetProperties, as the crop-less scroll container test does.
        table.SetValue(kind + "_init", true);
        table.SetValue(kind + "_x", x);
        table.SetValue(kind + "_y", y);
        table.SetValue(kind + "_w", w);
        table.SetValue(kind + "_h", h);
        return table;
    }
    template <typename T>
    T* Add(vk_Object& parent, std::unique_ptr<T> object) {
        return static_cast<T*>(parent.AddChild(std::move(object)));
    }
    // A child that can be clicked: a 40 x 40 box around its position.
    vk_Object* Item(vk_Object& parent, const std::string& name) {
        // The input box runs from -20 to +20 on both axes around the child's position. A press and
        // a release inside it post "<name>:mdown" and "<name>:mup" to the host.
        auto item = std::make_unique<vk_Object>(name);
        vk_DataTable table;
        Rect(table, "inputrect", -20, -20, 40, 40);
        table.SetValue("event_mdown", "mdown");
        table.SetValue("event_mup", "mup");
        item->SetProperties(table);
        return Add(parent, std::move(item));
    }
    // Input goes through scene.HandleInput, so hit testing, drag capture and mouse-up waiters all
    // act as they would on a real pointer.
    void Send(vk_InputKind kind, float x, float y) { scene.HandleInput(PointerEvent(kind, x, y)); }
    // The value is passed through as given. The tests use 120 << 16 for one notch: positive is the
    // notch the zoom tests call "up", and negative is the other way.
    void Wheel(int32_t value, float x, float y) {
        vk_InputEvent event;
        event.kind = vk_InputKind::Wheel;
        event.value = value;
        event.x = x;
        event.y = y;
        scene.HandleInput(event);
    }
    void Down(float x, float y) { Send(vk_InputKind::ButtonDown, x, y); }
    void Move(float x, float y) { Send(vk_InputKind::Move, x, y); }
    void Up(float x, float y) { Send(vk_InputKind::ButtonUp, x, y); }
    // The frame length is written into both of the first two fields. The default of 0.016 s is
    // about one frame at 60 per second.
    void Step(float dt = 0.016f) { scene.ProcessScene({dt, dt, 0.0f}); }
    Events Posted() { return host.TakePosted(); }

    LogCapture log;
    FakeScriptHost host;
    vk_Scene scene;
};

// ---- scroll container -------------------------------------------------------------------

class ScrollContainerTest : public WidgetTest {
protected:
    // A row of `count` children in a view at (start, 0) of `length` x 64, or
    // a column in a view at (0, start) of 64 x `length`.
    vg_ScrollContainer* Row(int count, float start, float length, bool horizontal = true) {
        auto row = std::make_unique<vg_ScrollContainer>("row");
        // The flag picks the axis that carries `start` and `length`. The cross axis is always 64,
        // the cell size a container reports when none is set.
        const float x = horizontal ? start : 0.0f, y = horizontal ? 0.0f : start;
        const float w = horizontal ? length : 64.0f, h = horizontal ? 64.0f : length;
        vk_DataTable table;
        // The crop and input rectangles are the same, so the area that can be dragged is exactly
        // the area that is seen.
        Rect(table, "croprect", x, y, w, h);
        Rect(table, "inputrect", x, y, w, h);
        table.SetValue("horizontal", horizontal);
        table.SetValue("begindragtrig", "begin");
        table.SetValue("enddragtrig", "end");
        row->SetProperties(table);
        vg_ScrollContainer* added = Add(scene.GetOrigin(), std::move(row));
        // Children are named item0, item1 and so on. Each is a 40 x 40 clickable Item, so presses
        // on a child reach it unless the row takes the pointer.
        for (int i = 0; i < count; ++i) Item(*added, "item" + std::to_string(i));
        return added;
    }
    // Reads the coordinate along the scroll axis only. The cross axis is checked separately where
    // it matters.
    static float At(const vg_ScrollContainer& row, size_t i, bool horizontal = true) {
        const vk_Object* child = row.GetChild(i);
        return horizontal ? child->GetPosX() : child->GetPosY();
    }
    // Forty default frames are 0.64 s, long enough in these tests for easing to land within 0.01
    // of its place.
    void Settle(int frames = 40) {
        for (int i = 0; i < frames; ++i) Step();
    }
};

TEST_F(ScrollContainerTest, AShortRowIsCentredInItsViewAtTheFirstLayout) {
    for (const bool horizontal : {true, false}) {
        SCOPED_TRACE(horizontal);
        // Clearing the origin removes the previous pass's row, so the name "row" and the posted
        // events start fresh.
        scene.GetOrigin().DeleteChildren();
        vg_ScrollContainer* row = Row(3, 100.0f, 400.0f, horizontal);
        Step();
        // Three 64-pixel cells are 192 wide, inside a view from 100 to 500 whose centre is 300.
        // The middle child sits at 300 and its neighbours at 300 ± 64, that is 236 and 364.
        EXPECT_FLOAT_EQ(At(*row, 0, horizontal), 236.0f);
        EXPECT_FLOAT_EQ(At(*row, 1, horizontal), 300.0f);
        EXPECT_FLOAT_EQ(At(*row, 2, horizontal), 364.0f);
        EXPECT_FLOAT_EQ(horizontal ? row->GetChild(0)->GetPosY() : row->GetChild(0)->GetPosX(), 0.0f);
    }
}

TEST_F(ScrollContainerTest, LaterLayoutsMoveEachChildHalfWayToItsPlace) {
    vg_ScrollContainer* row = Row(3, 100.0f, 400.0f);
    Step();
    vk_Object* first = row->GetChild(0);
    // Moves the first child 200 off its place of 236 and 5 across the row, so that the next layout
    // can be measured.
    first->SetPosition(36.0f, 5.0f, 0.0f);
    Step();
    EXPECT_FLOAT_EQ(first->GetPosX(), 136.0f);  // half of the way back to 236
    EXPECT_FLOAT_EQ(first->GetPosY(), 5.0f);
    vk_DataTable off;
    // With dragging switched off, the following Step leaves the child at 136 instead of halving
    // the remaining 100.
    off.SetValue("dragenabled", false);
    row->SetProperties(off);
    Step();
    EXPECT_FLOAT_EQ(first->GetPosX(), 136.0f);  // without dragging, nothing is laid out
}

TEST_F(ScrollContainerTest, TheWheelStepsACellWithinTheRow) {
    // Ten cells in a 320-pixel view show five, so the highest scroll position is 10 - 5 = 5. Seven
    // downward notches stop at 5, and seven upward ones come back to 0.
    vg_ScrollContainer* row = Row(10, 0.0f, 320.0f);  // 5 of 10 cells in view
    Step();
    for (int i = 0; i < 7; ++i) Wheel(-(120 << 16), 10, 10);
    EXPECT_EQ(row->GetScrollPos(), 5);
    Wheel(120 << 16, 10, 10);
    EXPECT_EQ(row->GetScrollPos(), 4);
    for (int i = 0; i < 6; ++i) Wheel(120 << 16, 10, 10);
    EXPECT_EQ(row->GetScrollPos(), 0);
    const Events posted = Posted();
    // There are 7 + 1 + 6 = 14 notches, each posting a begin and an end, which gives 28 events.
    ASSERT_EQ(posted.size(), 28u);  // every notch, also one at an end, is a drag of its own
    EXPECT_EQ(posted[0], "row:begin");
    EXPECT_EQ(posted[1], "row:end");
    Settle();
    // At position 0 the first child's centre is half a cell, 32, from the view's left edge.
    EXPECT_NEAR(At(*row, 0), 32.0f, 0.01f);
}

TEST_F(ScrollContainerTest, ASmallMovementIsStillAClickOnTheChild) {
    vg_ScrollContainer* row = Row(3, 0.0f, 400.0f);
    Step();
    const float x = At(*row, 1);
    Down(x, 10);
    // Four pixels is below the drag threshold: the row is armed but does not scroll, so the child
    // still gets its release.
    Move(x + 4, 10);
    Step();
    EXPECT_TRUE(row->IsArmed());
    EXPECT_FALSE(row->IsScrolling());
    Up(x + 4, 10);
    // An end is posted with no begin when an armed press is released without scrolling.
    EXPECT_EQ(Posted(), (Events{"item1:mdown", "item1:mup", "row:end"}));
    EXPECT_FALSE(row->IsArmed());
}

TEST_F(ScrollContainerTest, ADragTakesThePointerFromTheChildrenAndReleasesTheWaiters) {
    vg_ScrollContainer* row = Row(3, 0.0f, 400.0f);
    Step();
    // Registers a waiter for the next mouse up. Starting a drag releases it at once, so it is
    // posted before "row:begin".
    scene.WaitForMouseUp("elsewhere", host.MakeFunction("released"));
    const float x = At(*row, 1);
    Down(x, 10);
    // Six pixels starts scrolling, unlike the four of the previous test. From then on the row owns
    // the pointer.
    Move(x + 6, 10);
    EXPECT_TRUE(row->IsScrolling());
    Up(x + 6, 10);  // the child no longer hears it
    EXPECT_EQ(Posted(), (Events{"item1:mdown", "elsewhere:released", "row:begin", "row:end"}));
    EXPECT_FALSE(row->IsScrolling());
    Settle();
    // The view spans 0 to 400, so the middle of three children returns to 200.
    EXPECT_NEAR(At(*row, 1), 200.0f, 0.01f);  // a row that fits eases back to its centre
}

TEST_F(ScrollContainerTest, AReleaseSnapsToTheNextCellOnlyPastATenthOfACell) {
    struct Case {
        float pull;
        int32_t cell;
    };
    // A tenth of 64 is 6.4: a pull of -7 passes it and moves to cell 1, while -6 stays at 0. A
    // pull of +7 at position 0 has no earlier cell, so it stays at 0.
    for (const Case c : {Case{-7.0f, 1}, Case{-6.0f, 0}, Case{7.0f, 0}}) {
        SCOPED_TRACE(c.pull);
        scene.GetOrigin().DeleteChildren();
        vg_ScrollContainer* row = Row(10, 0.0f, 320.0f);
        Step();
        Down(100, 10);
        Move(100 + c.pull, 10);
        Step();
        EXPECT_FLOAT_EQ(row->GetScrollOffset(), c.pull);
        Up(100 + c.pull, 10);
        EXPECT_EQ(row->GetScrollPos(), c.cell);
        // The row eases into the cell.
        const float target = 32.0f - 64.0f * static_cast<float>(c.cell);
        Step();
        // After one frame the row is still more than a pixel away, so the release eases rather
        // than jumps.
        EXPECT_GT(std::fabs(At(*row, 0) - target), 1.0f);
        Settle();
        EXPECT_NEAR(At(*row, 0), target, 0.01f);
        EXPECT_EQ(row->GetScrollOffset(), 0.0f);
    }
}

TEST_F(ScrollContainerTest, ALongDragStopsAtBothEndsOfTheRow) {
    vg_ScrollContainer* row = Row(10, 0.0f, 320.0f);
    Step();
    // The move to 300 starts the drag. The move to 10 drags 300 pixels in all, and the result is
    // clamped to position 5.
    Down(310, 10);
    Move(300, 10);
    Move(10, 10);  // 300 pixels: more cells than are left
    Step();
    EXPECT_EQ(row->GetScrollPos(), 5);
    Up(10, 10);
    Down(10, 10);
    Move(20, 10);
    Move(310, 10);
    Step();
    EXPECT_EQ(row->GetScrollPos(), 0);
    // The pointer leaves the view at x = -50, which ends the drag without a release.
    Move(-50, 10);  // leaving the view ends the drag
    EXPECT_FALSE(row->IsScrolling());
    Settle();
    EXPECT_NEAR(At(*row, 0), 32.0f, 0.01f);
}

TEST_F(ScrollContainerTest, ReadingTheScrollPositionEndsADragAndItIsWrittenOnlyWithDrawSizes) {
    vg_ScrollContainer* row = Row(10, 0.0f, 320.0f);
    Step();
    Down(100, 10);
    Move(90, 10);
    vk_DataTable set;
    // Setting scrollpos during a drag stops the drag and clears the partial offset.
    set.SetValue("scrollpos", 3);
    row->SetProperties(set);
    EXPECT_FALSE(row->IsScrolling());
    EXPECT_EQ(row->GetScrollOffset(), 0.0f);
    vk_DataTable plain, sized;
    // The second argument decides whether scrollpos is written. The cell size is written either
    // way, and reads 64 when none was set.
    row->GetProperties(plain, false);
    row->GetProperties(sized, true);
    int32_t pos = -1;
    EXPECT_FALSE(plain.GetValue("scrollpos", pos));
    EXPECT_TRUE(sized.GetValue("scrollpos", pos));
    EXPECT_EQ(pos, 3);
    float cell = 0.0f;
    EXPECT_TRUE(plain.GetValue("cellsize", cell));
    EXPECT_EQ(cell, 64.0f);
    EXPECT_EQ(row->GetTypeName(), "scrollcontainer");
}

TEST_F(ScrollContainerTest, DegenerateSizesNeitherCrashNorScrollNowhere) {
    struct Case {
        float cell;
        float view;
        int children;
    };
    // The cases are: a zero cell, a negative cell, a zero view, a negative view with ten children,
    // and an empty row. Each one is wheeled and dragged far off the view.
    for (const Case c : {Case{0.0f, 320.0f, 5}, Case{-64.0f, 320.0f, 5}, Case{64.0f, 0.0f, 5},
                         Case{64.0f, -320.0f, 10}, Case{64.0f, 320.0f, 0}}) {
        SCOPED_TRACE(testing::Message() << c.cell << " " << c.view << " " << c.children);
        scene.GetOrigin().DeleteChildren();
        vg_ScrollContainer* row = Row(c.children, 0.0f, c.view);
        vk_DataTable table;
        table.SetValue("cellsize", c.cell);
        row->SetProperties(table);
        Step();
        for (int i = 0; i < 3; ++i) Wheel(-(120 << 16), 5, 5);
        Down(5, 5);
        Move(-500, 5);
        Step();
        Up(-500, 5);
        Settle(5);
        // Whatever the sizes, the position stays between 0 and the child count. The offset and
        // every child's coordinate stay finite, with no infinity from dividing by a zero cell.
        EXPECT_GE(row->GetScrollPos(), 0);
        EXPECT_LE(row->GetScrollPos(), c.children);
        EXPECT_TRUE(std::isfinite(row->GetScrollOffset()));
        for (size_t i = 0; i < static_cast<size_t>(c.children); ++i) EXPECT_TRUE(std::isfinite(At(*row, i)));
    }
}

TEST_F(ScrollContainerTest, WithoutACropRectangleTheClickableAreaIsTheView) {
    auto row = std::make_unique<vg_ScrollContainer>("row");
    vk_DataTable table;
    // With only an input rectangle, the first layout centres on it. The rectangle spans 100 to
    // 500, which gives the same 236 as the cropped row.
    row->SetProperties(Rect(table, "inputrect", 100, 0, 400, 64));
    vg_ScrollContainer* added = Add(scene.GetOrigin(), std::move(row));
    for (int i = 0; i < 3; ++i) Item(*added, "item" + std::to_string(i));
    Step();
    EXPECT_FLOAT_EQ(At(*added, 0), 236.0f);
}

// ---- zoom view ----------------------------------------------------------------------------

class ZoomViewTest : public WidgetTest {
protected:
    // A view over a picture of the screen's size, shown at `scale` from (x, y).
    vg_ZoomView* View(float scale, float x, float y) {
        auto view = std::make_unique<vg_ZoomView>("view");
        vk_DataTable table;
        table.SetValue("begindragtrig", "begin");
        table.SetValue("enddragtrig", "end");
        view->SetProperties(table);
        vg_ZoomView* added = Add(scene.GetOrigin(), std::move(view));
        // The sprite is the view's last child added, which makes it the view's content.
        content = added->AddChild(std::make_unique<vk_Sprite>("picture"));
        content->SetScale(scale, scale);
        content->SetPosition(x, y, 0.0f);
        Step();  // at rest, the view takes the content's place and scale
        return added;
    }
    vk_Object* content = nullptr;
};

TEST_F(ZoomViewTest, TheDefaultBoundsKeepTheContentOverTheScreen) {
    vg_ZoomView* view = View(1.0f, 0.0f, 0.0f);
    const vk_Rect bounds = view->GetBounds();
    EXPECT_EQ(bounds.x, 0.0f);
    EXPECT_EQ(bounds.y, 0.0f);
    // With no bounds set, they are the whole 1024 x 768 canvas.
    EXPECT_EQ(bounds.w, 1024.0f);
    EXPECT_EQ(bounds.h, 768.0f);
    struct Case {
        float scale, x, y, clampedX, clampedY;
    };
    // At scale 1.5 the picture is 1536 x 1152, so x is held to [-512, 0] and y to [-384, 0]. At
    // scale 2 it is 2048 wide, giving x in [-1024, 0]. At scale 1 every offset clamps to 0.
    // ClampPosition returns true in every case, including (-100, -100), which is already inside.
    for (const Case c : {Case{1.0f, -50.0f, 30.0f, 0.0f, 0.0f}, Case{1.5f, -100.0f, -100.0f, -100.0f, -100.0f},
                         Case{1.5f, -600.0f, -500.0f, -512.0f, -384.0f}, Case{1.5f, 10.0f, 10.0f, 0.0f, 0.0f},
                         Case{2.0f, -1100.0f, 5.0f, -1024.0f, 0.0f}}) {
        SCOPED_TRACE(testing::Message() << c.scale << " " << c.x << " " << c.y);
        content->SetScale(c.scale, c.scale);
        Step();
        vg_ZoomView::Point pos{c.x, c.y};
        EXPECT_TRUE(view->ClampPosition(pos));
        EXPECT_FLOAT_EQ(pos.x, c.clampedX);
        EXPECT_FLOAT_EQ(pos.y, c.clampedY);
    }
}

TEST_F(ZoomViewTest, APanFollowsThePointerAfterFifteenPixelsAndCoastsToAStandstill) {
    vg_ZoomView* view = View(1.5f, -400.0f, -100.0f);
    Down(500, 400);
    // This move is 10 pixels from the press, and the next is 20. The second passes the 15-pixel
    // threshold and starts the pan.
    Move(510, 400);  // within 15 pixels of the press
    EXPECT_FALSE(view->IsDragging());
    EXPECT_FLOAT_EQ(content->GetPosX(), -400.0f);
    float x = 520.0f;
    Move(x, 400);
    EXPECT_TRUE(view->IsDragging());
    Step();
    // The pan counts from the press, not from the threshold: -400 + 20 = -380.
    EXPECT_FLOAT_EQ(content->GetPosX(), -380.0f);  // the whole way from the press
    EXPECT_FLOAT_EQ(content->GetPosY(), -100.0f);
    for (int i = 0; i < 5; ++i) Move(x += 9.0f, 400);
    // Five moves of 9 pixels leave a velocity of 9 per move.
    EXPECT_FLOAT_EQ(view->GetVelocity().x, 9.0f);
    Up(x, 400);
    EXPECT_EQ(Posted(), (Events{"view:begin", "view:end"}));

    // Let go, it coasts: a step of its speed every frame, whatever the frame's
    // length, braked by (speed / 100 + 25 / speed) per second, until braking
    // would send it back.
    const float dts[] = {0.016f, 0.05f, 0.01f, 0.033f, 0.02f, 0.045f};
    float expectedX = view->GetContentPos().x;
    float speed = 9.0f;
    int frame = 0;
    for (; frame < 200 && speed > 0.0f; ++frame) {
        const float dt = dts[frame % std::size(dts)];
        const float before = content->GetPosX();
        Step(dt);
        expectedX += speed;
        EXPECT_NEAR(content->GetPosX(), expectedX, 1e-3f);
        EXPECT_GT(content->GetPosX(), before);
        // On the first frame the brake is (0.09 + 25 / 9) × 0.016 ≈ 0.046, taking the speed from 9
        // to about 8.59. The 25 / speed term dominates at low speed. For example, at speed 1.25 on
        // a 0.05 s frame it already exceeds 1, and the speed drops straight to 0.
        const float brake = (speed / 100.0f + 25.0f / speed) * dt;
        speed = brake > 1.0f ? 0.0f : speed - speed * brake;
        EXPECT_NEAR(view->GetVelocity().x, speed, 1e-4f);
        EXPECT_EQ(view->GetVelocity().y, 0.0f);
    }
    // The 200-frame cap keeps the loop finite; the test requires the view to stop well before it.
    EXPECT_LT(frame, 200);
    EXPECT_EQ(view->GetVelocity().x, 0.0f);  // exactly at rest
    const float rest = content->GetPosX();
    Step(0.05f);
    EXPECT_EQ(content->GetPosX(), rest);
}

TEST_F(ZoomViewTest, APanThatPassesNearTheViewsOriginFollowsThePointer) {
    // The second pointer slot was never pressed: its position, the view's
    // origin, must not take the moves that come near it.
    View(2.0f, -500.0f, -300.0f);
    Down(200, 200);
    // Each move passes the 15-pixel threshold. The last one sets the pan: 3 - 200 = -197 on both
    // axes.
    for (const float at : {150.0f, 100.0f, 8.0f, 3.0f}) Move(at, at);
    Step();
    EXPECT_FLOAT_EQ(content->GetPosX(), -500.0f - 197.0f);
    EXPECT_FLOAT_EQ(content->GetPosY(), -300.0f - 197.0f);
    Up(3, 3);
}

TEST_F(ZoomViewTest, CoastingStopsAtTheContentsEdge) {
    // A pan to the right of about 100 pixels, plus coasting, would carry x from -120 past 0. The
    // clamp from the bounds holds it at the left edge, 0.
    View(1.5f, -120.0f, 0.0f);
    Down(500, 400);
    for (float x = 520.0f; x < 600.0f; x += 10.0f) Move(x, 400);
    Up(600, 400);
    for (int i = 0; i < 60; ++i) Step(0.02f);
    EXPECT_FLOAT_EQ(content->GetPosX(), 0.0f);
}

TEST_F(ZoomViewTest, ScaleIsHeldToItsLimitsWithALogLine) {
    vg_ZoomView* view = View(1.0f, 0.0f, 0.0f);
    struct Case {
        float asked, kept;
        const char* line;
    };
    // Below the minimum of 1 or above the maximum of 2, the scale is held at the limit and one log
    // line names the side. A scale within the limits logs nothing.
    for (const Case c : {Case{0.5f, 1.0f, "ScrollView error! scale < min_scale"},
                         Case{3.0f, 2.0f, "ScrollView error! scale > max_scale"}, Case{1.5f, 1.5f, nullptr}}) {
        SCOPED_TRACE(c.asked);
        log.lines.clear();
        vk_DataTable table;
        table.SetValue("scale", c.asked);
        view->SetProperties(table);
        EXPECT_FLOAT_EQ(view->GetContentScale(), c.kept);
        EXPECT_FLOAT_EQ(content->GetScaleX(), c.kept);
        EXPECT_EQ(log.lines.size(), c.line ? 1u : 0u);
        EXPECT_TRUE(!c.line || log.Contains(c.line));
    }
    vk_DataTable written;
    view->GetProperties(written, false);
    float scale = 0.0f;
    EXPECT_TRUE(written.GetValue("scale", scale));
    // The scale written back is the last one kept, 1.5.
    EXPECT_FLOAT_EQ(scale, 1.5f);
}

TEST_F(ZoomViewTest, TheWheelZoomsWithinTheLimitsAndOnlyWhereZoomingIsAllowed) {
    vg_ZoomView* view = View(1.0f, 0.0f, 0.0f);
    Wheel(120 << 16, 500, 400);  // up: smaller, below the minimum
    EXPECT_FLOAT_EQ(content->GetScaleX(), 1.0f);
    Wheel(-(120 << 16), 500, 400);
    // One downward notch with the default step adds 0.02.
    EXPECT_FLOAT_EQ(content->GetScaleX(), 1.02f);
    content->SetScale(2.0f, 2.0f);
    Step();
    Wheel(-(120 << 16), 500, 400);  // past the maximum
    EXPECT_FLOAT_EQ(content->GetScaleX(), 2.0f);
    // A step of its own: here up zooms in, by a quarter a notch.
    vk_DataTable step;
    // With a positive step of 0.25, an upward notch zooms in, the reverse of the default. The
    // raised maximum leaves room for 2.25.
    step.SetValue("wheel_step", 0.25f);
    step.SetValue("max_scale", 4.0f);
    view->SetProperties(step);
    Wheel(120 << 16, 500, 400);
    EXPECT_FLOAT_EQ(content->GetScaleX(), 2.25f);
    Step();
    Wheel(-(120 << 16), 500, 400);
    EXPECT_FLOAT_EQ(content->GetScaleX(), 2.0f);
    vk_DataTable noZoom;
    // With zooming off, a notch leaves the scale at 2.
    noZoom.SetValue("canzoom", false);
    view->SetProperties(noZoom);
    Wheel(120 << 16, 500, 400);
    EXPECT_FLOAT_EQ(content->GetScaleX(), 2.0f);
}

TEST_F(ZoomViewTest, WithoutContentNothingIsPannedAndNothingBreaks) {
    auto made = std::make_unique<vg_ZoomView>("empty");
    vg_ZoomView* view = Add(scene.GetOrigin(), std::move(made));
    // A plain object becomes the content as soon as it is added.
    vk_Object* picture = view->AddChild(std::make_unique<vk_Object>("picture"));
    EXPECT_EQ(view->GetContent(), picture);
    scene.Destroy(picture->Detach());  // the content goes: the view lets go of it
    EXPECT_EQ(view->GetContent(), nullptr);
    vk_DataTable table;
    table.SetValue("scale", 1.5f);
    // Scale, pan, wheel and coasting below all run with no content. The view ends with zero
    // velocity and no crash.
    view->SetProperties(table);
    Down(500, 400);
    for (float x = 520.0f; x < 600.0f; x += 10.0f) Move(x, 400);
    Up(600, 400);
    Wheel(-(120 << 16), 500, 400);
    for (int i = 0; i < 60; ++i) Step(0.02f);
    EXPECT_EQ(view->GetVelocity().x, 0.0f);
    // Stop leaves the view not started.
    view->Stop();
    EXPECT_FALSE(view->IsStarted());
}

TEST_F(ZoomViewTest, TheContentIsTheChildAddedLast) {
    vg_ZoomView* view = View(1.0f, 0.0f, 0.0f);
    vk_Object* later = view->AddChild(std::make_unique<vk_Object>("later"));
    EXPECT_EQ(view->GetContent(), later);
    // Removing an earlier child keeps the content; the returned owner is reset to destroy the
    // child.
    view->RemoveChild(content, false).reset();  // another child going leaves the content
    EXPECT_EQ(view->GetContent(), later);
    EXPECT_EQ(view->GetTypeName(), "zoomview");
}

// ---- transparent object ------------------------------------------------------------------

TEST_F(WidgetTest, ATransparentObjectHearsTheClickAndTheSpriteBelowIsPicked) {
    auto sprite = std::make_unique<vk_Sprite>("sprite");
    vk_DataTable below;
    Rect(below, "inputrect", 0, 0, 100, 100);
    below.SetValue("event_mdown", "mdown");
    below.SetValue("event_menter", "menter");
    below.SetValue("drag", true);
    sprite->SetProperties(below);
    vk_Sprite* picked = Add(scene.GetOrigin(), std::move(sprite));
    auto glass = std::make_unique<vg_TransparentObject>("glass");
    vk_DataTable over;
    Rect(over, "inputrect", 0, 0, 100, 100);
    // The glass sits above the sprite in z, so it would be hit first if it were opaque to picking.
    over.SetValue("pos_z", 1.0f);
    over.SetValue("event_mdown", "mdown");
    over.SetValue("event_menter", "menter");
    glass->SetProperties(over);
    vg_TransparentObject* top = Add(scene.GetOrigin(), std::move(glass));
    EXPECT_EQ(top->GetTypeName(), "transparentobject");
    Move(50, 50);
    Down(50, 50);
    // Only the sprite is ever under the pointer; both hear the press.
    EXPECT_EQ(Posted(), (Events{"sprite:menter", "glass:mdown", "sprite:mdown"}));
    EXPECT_EQ(scene.GetDragged(), picked);  // the sprite is the one hit
}

// ---- gated particle systems ---------------------------------------------------------------

// A system whose property track moves it 100 pixels a second while it runs.
template <typename System>
System* Moving(vk_Scene& scene, const std::string& name) {
    auto system = std::make_unique<System>(name);
    // The six floats are handed over with their count; the 100 pixels a second comes from them.
    const float keys[] = {0, 0, 0, 1, 0, 100};
    system->AddTrack(vk_TrackType::PosX, true, false, {}, keys, 6);
    // The cast is sound because AddChild was given a System.
    return static_cast<System*>(scene.GetOrigin().AddChild(std::move(system)));
}

TEST_F(WidgetTest, AGameModeSystemRestsWhileAHigherModeIsAnnounced) {
    vg_ParticleSystemGm* system = Moving<vg_ParticleSystemGm>(scene, "sparks");
    vk_DataTable mode;
    mode.SetValue("game_mode", 1);
    system->SetProperties(mode);
    EXPECT_EQ(system->GetTypeName(), "partsys_gm");
    struct Case {
        int32_t announced;
        bool runs;
    };
    // With game_mode 1, an announced 2 puts the system to rest. An announced 1 or 0 lets it run,
    // and each 0.25 s step shows whether it moved.
    for (const Case c : {Case{2, false}, Case{1, true}, Case{2, false}, Case{0, true}}) {
        SCOPED_TRACE(c.announced);
        vk_DataTable payload;
        payload.SetValue("mode", c.announced);
        GetMediator()->Send(msg::Command_Interface_UpdateGameMode, &payload);
        const float before = system->GetPosX();
        Step(0.25f);
        EXPECT_EQ(system->IsResting(), !c.runs);
        if (c.runs)
            EXPECT_NE(system->GetPosX(), before);
        else
            EXPECT_EQ(system->GetPosX(), before);
    }
    vk_DataTable written;
    system->GetProperties(written, false);
    int32_t gameMode = -1;
    // The mode set, 1, is written back unchanged by the announcements.
    EXPECT_TRUE(written.GetValue("game_mode", gameMode));
    EXPECT_EQ(gameMode, 1);
}

TEST_F(WidgetTest, APerformanceModeSystemRunsOnlyWithoutThePerformanceSetting) {
    vg_ParticleSystemPm* system = Moving<vg_ParticleSystemPm>(scene, "mist");
    EXPECT_EQ(system->GetTypeName(), "partsys_pm");
    vg_Settings settings;
    // Each change of the setting takes effect on the next Step. A setting of 1 freezes the system,
    // and 0 lets its track move it.
    for (const int32_t performance : {1, 0, 1}) {
        SCOPED_TRACE(performance);
        settings.SetPerformance(performance);
        const float before = system->GetPosX();
        Step(0.25f);
        if (performance == 0)
            EXPECT_NE(system->GetPosX(), before);
        else
            EXPECT_EQ(system->GetPosX(), before);
    }
}

}  // namespace
