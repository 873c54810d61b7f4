/*
 * Tests how the scene routes input. It covers hover enter and leave, clicks, click-to-carry
 * dragging, real dragging past a movement threshold, drops settled on the next processing step,
 * mouse-up waiters, and removal of the hovered or carried object. It also checks subtrees with
 * input off and key, character and wheel events. Every box posts "name:event" for each pointer
 * event, so a test reads the exact sequence of handlers from the host. A drop handler runs as soon
 * as the button goes down, but whether the object is released is only decided in the following
 * ProcessScene.
 */
#include <gtest/gtest.h>

#include "scene/Scene.h"
#include "support/FakeScriptHost.h"
#include "support/LogCapture.h"
#include "support/PointerEvent.h"

namespace {

// A scene with 40 x 40 boxes whose every event handler is named after the event.
class SceneInputTest : public ::testing::Test {
protected:
    // drag makes a click pick the box up. realDrag waits for the pointer to move first.
    vk_Object* Box(const std::string& name, float x, float y, bool drag = false, bool realDrag = false) {
        auto object = std::make_unique<vk_Object>(name);
        vk_DataTable table;
        table.SetValue("pos_x", x);
        table.SetValue("pos_y", y);
        table.SetValue("inputrect_init", true);
        table.SetValue("inputrect_w", 40.0f);
        table.SetValue("inputrect_h", 40.0f);
        table.SetValue("drag", drag);
        table.SetValue("realdrag", realDrag);
        for (const char* event : {"event_mdown", "event_mup", "event_menter", "event_mleave", "event_menter_drag",
                                  "event_mleave_drag", "event_dragdrop", "event_drag", "event_startdrag"})
            table.SetValue(event, std::string(event).substr(6));
        object->SetProperties(table);
        // Boxes go under the started origin so that they receive input.
        return scene.AddToOrigin(std::move(object));
    }
    void Send(vk_InputKind kind, float x, float y) { scene.HandleInput(PointerEvent(kind, x, y)); }
    void Move(float x, float y) { Send(vk_InputKind::Move, x, y); }
    void Down(float x, float y) { Send(vk_InputKind::ButtonDown, x, y); }
    void Up(float x, float y) { Send(vk_InputKind::ButtonUp, x, y); }
    // One 16 ms processing step. Pending drops are settled here.
    void Step() { scene.ProcessScene({0.016f, 0.016f, 0.0f}); }
    std::vector<std::string> Posted() { return host.TakePosted(); }

    LogCapture log;
    FakeScriptHost host;
    vk_Scene scene;
};

using Events = std::vector<std::string>;

// a covers 0..40 and b covers 100..140. Moving to (110, 10) leaves a and enters b, and (300, 300)
// leaves b with nothing hovered.
TEST_F(SceneInputTest, HoverAndClicks) {
    Box("a", 0, 0);
    Box("b", 100, 0);
    Move(10, 10);
    Move(20, 20);  // still over a: nothing new
    Down(20, 20);
    Up(20, 20);
    Move(110, 10);
    Move(300, 300);
    EXPECT_EQ(Posted(), (Events{"a:menter", "a:mdown", "a:mup", "a:mleave", "b:menter", "b:mleave"}));
    EXPECT_EQ(scene.GetHovered(), nullptr);
}

// A drag box is picked up as the button goes down; releasing does not drop it.
TEST_F(SceneInputTest, AClickPicksUpAndTheNextClickDropsOneStepLater) {
    vk_Object* key = Box("key", 0, 0, true);
    Box("lock", 200, 0);
    Move(10, 10);
    Down(10, 10);
    EXPECT_EQ(scene.GetDragged(), key);
    Up(10, 10);
    Move(210, 10);  // over the lock, carrying the key
    // Once carried, the key is left as the hovered object, and the object under it is entered with
    // menter_drag instead of menter.
    EXPECT_EQ(Posted(), (Events{"key:menter", "key:mdown", "key:mleave", "key:startdrag", "key:drag",
                                "lock:menter_drag"}));
    Down(210, 10);  // drop: the handler runs before the drop is decided
    EXPECT_EQ(Posted(), (Events{"key:dragdrop"}));
    EXPECT_EQ(scene.GetDragged(), key);
    // The drop takes effect only in this step.
    Step();
    EXPECT_EQ(scene.GetDragged(), nullptr);
    EXPECT_EQ(Posted(), (Events{"lock:menter"}));  // the hovered object is entered normally again
}

// The parent is at (300, 300) with scale 3. The piece sits at its origin with a 10 × 10 rectangle,
// so (305, 305) hits it.
TEST_F(SceneInputTest, TheDraggedObjectIsDrawnAtThePointerAndNeverHit) {
    vk_Object* parent = Box("parent", 300, 300);
    parent->SetScale(3, 3);
    auto child = std::make_unique<vk_Object>("piece");
    vk_DataTable table;
    table.SetValue("drag", true);
    table.SetValue("inputrect_init", true);
    table.SetValue("inputrect_w", 10.0f);
    table.SetValue("inputrect_h", 10.0f);
    table.SetValue("event_dragdrop", "dragdrop");
    child->SetProperties(table);
    vk_Object* piece = parent->AddChild(std::move(child));
    Down(305, 305);
    ASSERT_EQ(scene.GetDragged(), piece);
    Move(50, 60);
    // A carried object's world translation is the pointer position; its parents' transform does
    // not apply.
    const vk_Matrix world = piece->GetWorldMatrix();
    EXPECT_FLOAT_EQ(world.m[3][0], 50.0f);  // wherever the parents are
    EXPECT_FLOAT_EQ(world.m[3][1], 60.0f);
    host.posted.clear();
    Down(50, 60);  // over itself: it is not hit, so no mdown, only the drop
    EXPECT_EQ(Posted(), (Events{"piece:dragdrop"}));
}

// A real drag only arms on the button press.
TEST_F(SceneInputTest, ARealDragStartsBeyondTwoPixelsAndEndsOnRelease) {
    vk_Object* card = Box("card", 0, 0, true, true);
    Down(10, 10);
    Move(12, 8);  // exactly 2.0 away: still pending
    EXPECT_EQ(scene.GetDragged(), nullptr);
    // Only the x offset of 2.01 exceeds 2, and that starts the drag.
    Move(12.01f, 10);
    EXPECT_EQ(scene.GetDragged(), card);
    // Releasing ends a real drag, again settled by the following step.
    Up(100, 100);
    Step();
    EXPECT_EQ(scene.GetDragged(), nullptr);
}

TEST_F(SceneInputTest, DoNotDropKeepsTheObjectInHand) {
    vk_Object* key = Box("key", 0, 0, true);
    Down(10, 10);
    // This press is a drop, since the key is carried.
    Down(300, 300);
    scene.KeepDragging();  // what the drop handler's "ObjDoNotDrop" does
    Step();
    EXPECT_EQ(scene.GetDragged(), key);
    // Without KeepDragging the next drop goes through.
    Down(300, 300);
    Step();
    EXPECT_EQ(scene.GetDragged(), nullptr);
}

// The waiters are registered in the order b, a, z.
TEST_F(SceneInputTest, MouseUpWaitersFireOnAReleaseOverAnotherObject) {
    Box("a", 0, 0);
    Box("b", 100, 0);
    scene.WaitForMouseUp("b", host.MakeFunction("waiter-b"));
    scene.WaitForMouseUp("a", host.MakeFunction("waiter-a"));
    scene.WaitForMouseUp("z", host.MakeFunction("waiter-z"));
    Up(500, 500);  // no hit: the waiters stay
    EXPECT_TRUE(Posted().empty());
    Up(110, 10);  // hits b: b's own waiter is dropped, the others fire in name order
    EXPECT_EQ(Posted(), (Events{"b:mup", "a:waiter-a", "z:waiter-z"}));
    // The fired waiters were used up; only b's own handler remains.
    Up(110, 10);
    EXPECT_EQ(Posted(), (Events{"b:mup"}));
}

TEST_F(SceneInputTest, DestroyingTheHoveredOrDraggedObject) {
    // Destroying the hovered object posts its leave event and clears the hover.
    vk_Object* hovered = Box("gone", 0, 0);
    Move(10, 10);
    host.posted.clear();
    hovered->Detach().reset();
    EXPECT_EQ(Posted(), (Events{"gone:mleave"}));
    EXPECT_EQ(scene.GetHovered(), nullptr);

    vk_Object* carried = Box("carried", 100, 100, true);
    Down(110, 110);
    host.posted.clear();
    // The carried object is dropped from the scene without any event.
    carried->Detach().reset();
    EXPECT_EQ(scene.GetDragged(), nullptr);
    EXPECT_TRUE(Posted().empty());  // silently
    Down(10, 10);                   // nothing left to drop
    Step();
    EXPECT_TRUE(Posted().empty());
}

// A real-drag press leaves a pending object that the next move would pick up; destroying it must
// clear that too.
TEST_F(SceneInputTest, APressedRealDragObjectDestroyedBeforeItMovesIsForgotten) {
    vk_Object* card = Box("card", 0, 0, true, true);
    Down(10, 10);
    card->Detach().reset();
    Move(50, 50);  // would start dragging the destroyed object
    EXPECT_EQ(scene.GetDragged(), nullptr);
}

// With input off the box gets no enter or press events, even though the pointer is over its
// rectangle.
TEST_F(SceneInputTest, InputOffSkipsTheSubtree) {
    vk_Object* shield = Box("shield", 0, 0);
    vk_DataTable off;
    off.SetValue("input", false);
    shield->SetProperties(off);
    Move(10, 10);
    Down(10, 10);
    EXPECT_TRUE(Posted().empty());
}

// Keys, characters and the wheel are offered to the tree like the pointer's
// events (a text field or a level takes them), but they move no pointer and
// change no hover.
TEST_F(SceneInputTest, KeysCharactersAndTheWheelReachTheTreeWithoutMovingThePointer) {
    // Records every event kind it is offered, then lets the base class handle it as usual.
    struct Listening : vk_Object {
        using vk_Object::vk_Object;
        bool OnInput(const vk_PickEvent& event, vk_Object* hit, const vk_DrawState& state) override {
            heard.push_back(event.event.kind);
            return vk_Object::OnInput(event, hit, state);
        }
        std::vector<vk_InputKind> heard;
    };
    Box("a", 0, 0);
    // The field has no input rectangle, yet the move is still offered to it, so the tree is walked
    // even for objects that are not hit.
    auto* field = static_cast<Listening*>(scene.AddToOrigin(std::make_unique<Listening>("field")));
    Move(10, 10);
    for (vk_InputKind kind : {vk_InputKind::KeyDown, vk_InputKind::Character, vk_InputKind::KeyUp,
                              vk_InputKind::Wheel}) {
        vk_InputEvent event;
        event.kind = kind;
        event.x = 500;  // a position no pointer is at
        event.y = 500;
        scene.HandleInput(event);
    }
    EXPECT_EQ(field->heard, (std::vector<vk_InputKind>{vk_InputKind::Move, vk_InputKind::KeyDown,
                                                      vk_InputKind::Character, vk_InputKind::KeyUp,
                                                      vk_InputKind::Wheel}));
    // The hover stays on a, entered by the first move, and nothing else was posted.
    EXPECT_EQ(scene.GetHovered(), scene.FindObject("a"));
    EXPECT_EQ(Posted(), (Events{"a:menter"}));
}

}  // namespace
