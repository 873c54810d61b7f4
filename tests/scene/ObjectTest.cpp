/*
 * Tests scene objects through their public calls: text property tables convert to typed values and
 * read back, tree moves start or stop subtrees, and the scene's name lookup follows renames and
 * deletions. It also covers children sorting by depth and animation tracks that interpolate, loop,
 * stack, stop and post callbacks. Further tests check attach types and draw-state inheritance from
 * a parent, and crop rectangles that clip both drawing and picking. Each test gets a fresh log
 * capture, fake script host and scene. The host reports posted callbacks as "object:function"
 * strings.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "render/RecordingDevice.h"
#include "render/Render.h"
#include "scene/Object.h"
#include "scene/Scene.h"
#include "support/FakeScriptHost.h"
#include "support/LogCapture.h"
#include "support/PickAt.h"

namespace {

class ObjectTest : public ::testing::Test {
protected:
    // The parent takes ownership and hands back a raw pointer, which stays valid only while the
    // object remains in the tree.
    vk_Object* Add(vk_Object& parent, const std::string& name) {
        return parent.AddChild(std::make_unique<vk_Object>(name));
    }
    // Fills the first two fields of the frame time with dt and the third with zero, so one call
    // advances every track by dt seconds.
    static vk_FrameTime Step(float dt) { return {dt, dt, 0.0f}; }
    // Drains the host's queue, so each check sees only the callbacks posted since the previous
    // call.
    std::vector<std::string> Posted() { return host.TakePosted(); }

    // Members are built in declaration order and destroyed in reverse, so the log and the host
    // outlive the scene and still see anything its teardown does.
    LogCapture log;
    FakeScriptHost host;
    vk_Scene scene;
};

TEST_F(ObjectTest, PropertiesFromTextConvertAndRoundTrip) {
    vk_Object* object = Add(scene.GetOrigin(), "box");
    vk_DataTable strings;  // as a module file gives them
    // Every value is text here, as a module file gives it; SetProperties converts each one to its
    // key's own type.
    for (auto [key, value] : {std::pair{"pos_x", "12.5"}, {"pos_y", "-3"}, {"ang", "0.5"}, {"alp", "0.25"},
                              {"blendmode", "2"}, {"visible", "0"}, {"drag", "1"}, {"anim_tag", "tag"},
                              {"inputrect_x", "5"}, {"event_mdown", "OnDown()"}})
        strings.SetValue(key, value);
    object->SetProperties(strings);

    vk_DataTable out;
    object->GetProperties(out, false);
    EXPECT_FLOAT_EQ(out.Find("pos_x")->GetFloat(), 12.5f);
    EXPECT_FLOAT_EQ(out.Find("pos_y")->GetFloat(), -3.0f);
    EXPECT_EQ(out.Find("pos_x")->GetType(), vk_DataType::Float);
    EXPECT_EQ(out.Find("blendmode")->GetType(), vk_DataType::Int);
    EXPECT_EQ(out.Find("blendmode")->GetInt(), 2);
    EXPECT_EQ(out.Find("visible")->GetType(), vk_DataType::Bool);
    EXPECT_FALSE(out.Find("visible")->GetBool());
    EXPECT_TRUE(out.Find("drag")->GetBool());
    EXPECT_EQ(out.Find("anim_tag")->GetString(), "tag");
    EXPECT_EQ(out.Find("event_mdown")->GetType(), vk_DataType::ScriptFunction);
    EXPECT_EQ(out.Find("event_mdown")->GetString(), "OnDown()");
    EXPECT_FALSE(out.HasKey("batch"));          // never written
    EXPECT_FALSE(out.HasKey("draw_width"));     // only when asked
    EXPECT_FALSE(out.HasKey("inputrect_x"));    // ignored: the rectangle was never switched on
    // The switch itself is always written, as false here.
    EXPECT_FALSE(out.Find("inputrect_init")->GetBool());

    // Passing true adds the draw size; a plain object has nothing to draw, so the width reads 0.
    vk_DataTable sized;
    object->GetProperties(sized, true);
    EXPECT_FLOAT_EQ(sized.Find("draw_width")->GetFloat(), 0.0f);

    // Setting inputrect_init in the same table as the width lets the width take effect this time.
    vk_DataTable rect;
    rect.SetValue("inputrect_init", true);
    rect.SetValue("inputrect_w", 40.0f);
    object->SetProperties(rect);
    vk_DataTable again;
    object->GetProperties(again, false);
    EXPECT_FLOAT_EQ(again.Find("inputrect_w")->GetFloat(), 40.0f);
    // None of the text values above failed to convert.
    EXPECT_TRUE(log.lines.empty());
}

// A table cannot become a float, so pos_x logs an error naming both types and stays 0. pos_y, from
// the same table, is still applied.
TEST_F(ObjectTest, AWrongKindLogsAndTheRestStillApplies) {
    vk_Object* object = Add(scene.GetOrigin(), "box");
    vk_DataTable table;
    table.NewTable("pos_x");
    table.SetValue("pos_y", 7.0f);
    object->SetProperties(table);
    EXPECT_EQ(log.lines,
              (std::vector<std::string>{"Error: Can not convert a value of 'pos_x' (Data_Table) to Data_Float"}));
    EXPECT_FLOAT_EQ(object->GetPosX(), 0.0f);
    EXPECT_FLOAT_EQ(object->GetPosY(), 7.0f);
}

// The storage root is not started and the origin is, so moving an object between them starts or
// stops its whole subtree.
TEST_F(ObjectTest, TreeEditsKeepTheStartedStateOfTheNewParent) {
    vk_Object* parked = scene.GetStorage().AddChild(std::make_unique<vk_Object>("parked"));
    vk_Object* inner = Add(*parked, "inner");
    EXPECT_FALSE(parked->IsStarted());
    EXPECT_FALSE(inner->IsStarted());

    scene.GetOrigin().AddChild(parked);  // moving under the started root starts the subtree
    EXPECT_EQ(parked->GetParent(), &scene.GetOrigin());
    EXPECT_TRUE(parked->IsStarted());
    EXPECT_TRUE(inner->IsStarted());
    EXPECT_EQ(scene.GetStorage().CountChildren(false), 0);

    inner->AddChild(parked);  // an ancestor: nothing happens
    // Adding an object to itself is ignored in the same way.
    parked->AddChild(parked);
    EXPECT_EQ(parked->GetParent(), &scene.GetOrigin());
    // parked still has inner as its only descendant, so neither attempt changed the tree.
    EXPECT_EQ(parked->CountChildren(true), 1);

    // Moving the child into storage stops only that child; its old parent keeps running.
    scene.GetStorage().AddChild(inner);
    EXPECT_FALSE(inner->IsStarted());
    EXPECT_TRUE(parked->IsStarted());
}

TEST_F(ObjectTest, FindObjectFollowsRenamesAndDeletions) {
    vk_Object* a = Add(scene.GetOrigin(), "same");
    vk_Object* b = Add(*a, "same");  // attaching registers the later one
    EXPECT_EQ(scene.FindObject("same"), b);
    b->Detach().reset();  // its entry becomes null: the tree search finds the other
    EXPECT_EQ(scene.FindObject("same"), a);

    // Renaming moves the lookup entry, so the old name now finds nothing.
    a->SetName("renamed");
    EXPECT_EQ(scene.FindObject("renamed"), a);
    EXPECT_EQ(scene.FindObject("same"), nullptr);
    // The two roots are registered under fixed names.
    EXPECT_EQ(scene.FindObject("vk_origin"), &scene.GetOrigin());
    EXPECT_EQ(scene.FindObject("vk_storage"), &scene.GetStorage());

    // Objects under the unstarted storage root are registered too.
    vk_Object* parked = scene.GetStorage().AddChild(std::make_unique<vk_Object>("parked"));
    EXPECT_EQ(scene.FindObject("parked"), parked);
    // Deleting the only holder of a name makes the lookup return null.
    a->Detach().reset();
    EXPECT_EQ(scene.FindObject("renamed"), nullptr);
}

TEST(SceneTest, EachSceneKeepsItsOwnNames) {
    LogCapture log;
    FakeScriptHost host;
    // Declared outside the block so that it outlives the first scene.
    std::unique_ptr<vk_Object> loose;
    {
        vk_Scene first;
        first.GetStorage().AddChild(std::make_unique<vk_Object>("lamp"));
        loose = std::make_unique<vk_Object>("key");  // named, never attached: found by its name
        EXPECT_EQ(first.FindObject("key"), loose.get());
        // Constructing a scene makes it the current one, and destroying it clears that again.
        EXPECT_EQ(GetScene(), &first);
    }
    EXPECT_EQ(GetScene(), nullptr);
    vk_Scene second;
    EXPECT_EQ(GetScene(), &second);
    EXPECT_EQ(second.FindObject("key"), nullptr);  // the first scene's names went with it
    EXPECT_EQ(second.FindObject("lamp"), nullptr);
    EXPECT_EQ(second.GetHovered(), nullptr);
}

// Processing reorders the children by pos_z, lowest first. pos_z of -1 puts front before the two
// siblings at 0, which keep their attach order.
TEST_F(ObjectTest, ChildrenAreOrderedByDepthStably) {
    vk_Object& root = scene.GetOrigin();
    vk_Object* first = Add(root, "first");
    vk_Object* second = Add(root, "second");
    vk_Object* front = Add(root, "front");
    vk_DataTable z;
    z.SetValue("pos_z", -1.0f);
    front->SetProperties(z);
    // A zero-length step is enough to sort.
    root.Process(Step(0.0f));
    EXPECT_EQ(root.GetChild(0), front);
    EXPECT_EQ(root.GetChild(1), first);  // equal depth keeps the attach order
    EXPECT_EQ(root.GetChild(2), second);

    // Siblings that overlap: the later one (drawn on top) is hit first.
    for (vk_Object* object : {first, second}) {
        vk_DataTable rect;
        rect.SetValue("inputrect_init", true);
        rect.SetValue("inputrect_w", 10.0f);
        rect.SetValue("inputrect_h", 10.0f);
        object->SetProperties(rect);
    }
    // Both rectangles cover 0..10 on each axis, so (5, 5) lies in both. The later sibling is
    // tested first and wins.
    vk_PickEvent click;
    click.event.kind = vk_InputKind::Move;
    click.event.x = click.event.y = 5.0f;
    EXPECT_EQ(root.PickInput(click, nullptr, vk_DrawState()), second);
}

// A key is its time, an ease code and then the values. PosXY has two values, so each key takes 4
// numbers and 8 numbers make 2 keys: (t 0: 10, 20) and (t 1: 30, 40).
TEST_F(ObjectTest, TrackLayoutsFollowTheirType) {
    vk_Object* object = Add(scene.GetOrigin(), "mover");
    const float eight[] = {0, 0, 10, 20, 1, 0, 30, 40, 99};
    object->AddTrack(vk_TrackType::PosXY, false, false, {}, eight, 8);
    object->Process(Step(0.5f));
    EXPECT_FLOAT_EQ(object->GetPosX(), 20.0f);  // halfway between 2 keys of 2 values
    EXPECT_FLOAT_EQ(object->GetPosY(), 30.0f);

    // 9 is not a multiple of 4, so the last number is left over. The new PosXY track replaces the
    // old one, and a 1 s step reaches its last key.
    object->AddTrack(vk_TrackType::PosXY, false, false, {}, eight, 9);  // the 9th number is ignored
    object->Process(Step(1.0f));
    EXPECT_FLOAT_EQ(object->GetPosX(), 30.0f);
    EXPECT_FLOAT_EQ(object->GetPosY(), 40.0f);
    EXPECT_EQ(object->GetTrackCount(), 0u);  // finished and gone

    // A PosX key needs 3 numbers, so 2 give no key. The track is dropped without posting its
    // callback.
    const float bad[] = {0, 0};
    object->AddTrack(vk_TrackType::PosX, false, false, host.MakeFunction("never"), bad, 2);  // no key
    object->Process(Step(0.1f));
    EXPECT_EQ(object->GetTrackCount(), 0u);
    EXPECT_TRUE(host.posted.empty());
}

// One key at time 0 holding 0.25: the value is set and the track ends on the first step, posting
// "once" under the object's name.
TEST_F(ObjectTest, CurvesPostTheirCallbackAtTheirEnd) {
    vk_Object* object = Add(scene.GetOrigin(), "blink");
    const float one[] = {0, 0, 0.25f};
    object->AddTrack(vk_TrackType::Alpha, false, false, host.MakeFunction("once"), one, 3);
    object->Process(Step(0.016f));  // a single key ends at once
    EXPECT_FLOAT_EQ(object->GetDrawState().alpha, 0.25f);
    EXPECT_EQ(Posted(), (std::vector<std::string>{"blink:once"}));

    // Looping red from 0 to 1 over 1 s. A step of 0.5 stays inside; the next step of 0.7 lands at
    // 1.2, past the end.
    const float loop[] = {0, 0, 0, 1, 0, 1};
    object->AddTrack(vk_TrackType::Red, true, false, host.MakeFunction("again"), loop, 6);
    object->Process(Step(0.5f));
    EXPECT_TRUE(Posted().empty());
    object->Process(Step(0.7f));  // past the end: last value, restart from 0, callback
    EXPECT_FLOAT_EQ(object->GetDrawState().red, 1.0f);
    EXPECT_EQ(Posted(), (std::vector<std::string>{"blink:again"}));
    object->Process(Step(0.5f));  // the overshoot was dropped
    // After the wrap the time restarted at 0 rather than 0.2, so one more step of 0.5 gives 0.5.
    // The looping track stays.
    EXPECT_FLOAT_EQ(object->GetDrawState().red, 0.5f);
    EXPECT_EQ(object->GetTrackCount(), 1u);
}

// The keys hold 1.8 throughout. An absolute alpha track clamps it to 1.
TEST_F(ObjectTest, AbsoluteColourClampsAndRelativeMultiplies) {
    vk_Object* object = Add(scene.GetOrigin(), "glow");
    const float high[] = {0, 0, 1.8f, 10, 0, 1.8f};
    object->AddTrack(vk_TrackType::Alpha, false, false, {}, high, 6);
    object->Process(Step(0.1f));
    EXPECT_FLOAT_EQ(object->GetDrawState().alpha, 1.0f);

    // The arguments after the type are loop and relative. A track of the same type replaces the
    // existing one, so the count stays 1.
    object->AddTrack(vk_TrackType::Alpha, true, true, {}, high, 6);  // replaces the absolute one
    object->Process(Step(0.1f));
    EXPECT_EQ(object->GetTrackCount(), 1u);
    // A relative track multiplies the object's own alpha instead of replacing it. The result, 1 ×
    // 1.8, is not clamped.
    const vk_DrawState state = object->ComputeDrawState(vk_DrawState(), vk_TransformParts::All);
    EXPECT_FLOAT_EQ(state.alpha, 1.8f);  // 1.8 x the own alpha of 1
}

// PosX and PosXY are different types, so both run. PosXY is applied after PosX and its 9
// overwrites the 5.
TEST_F(ObjectTest, TracksOfDifferentTypesStackAndTheLaterWins) {
    vk_Object* object = Add(scene.GetOrigin(), "both");
    const float x[] = {0, 0, 5, 10, 0, 5};
    const float xy[] = {0, 0, 9, 9, 10, 0, 9, 9};
    object->AddTrack(vk_TrackType::PosX, false, false, {}, x, 6);
    object->AddTrack(vk_TrackType::PosXY, false, false, {}, xy, 8);
    object->Process(Step(0.1f));
    EXPECT_EQ(object->GetTrackCount(), 2u);
    EXPECT_FLOAT_EQ(object->GetPosX(), 9.0f);
    // Stopping by type with an empty name reports true when a track was removed. PosX then shows
    // through again.
    EXPECT_TRUE(object->StopTrack(vk_TrackType::PosXY, ""));
    object->Process(Step(0.1f));
    EXPECT_FLOAT_EQ(object->GetPosX(), 5.0f);
}

// A relative PosX track adds to the base x of 100. After 0.25 s of a 0.5 s segment from 10 to 20
// the offset is 15, giving 115.
TEST_F(ObjectTest, ARelativeTrackLeavesNoOffsetOnceItEndsOrIsStopped) {
    vk_Object* bob = Add(scene.GetOrigin(), "bob");
    bob->SetPosition(100, 50, 0);
    const float offsets[] = {0, 0, 10, 0.5f, 0, 20};
    bob->AddTrack(vk_TrackType::PosX, false, true, {}, offsets, 6);
    bob->Process(Step(0.25f));
    EXPECT_FLOAT_EQ(bob->GetWorldMatrix().m[3][0], 115.0f);
    // At 0.75 s, past the 0.5 s end: the last offset, 20, gives 120 for this frame.
    bob->Process(Step(0.5f));  // the end: its last offset, then the track goes
    EXPECT_FLOAT_EQ(bob->GetWorldMatrix().m[3][0], 120.0f);
    EXPECT_EQ(bob->GetTrackCount(), 0u);
    // With the track gone the base position, never changed by it, shows again.
    bob->Process(Step(0.1f));
    EXPECT_FLOAT_EQ(bob->GetWorldMatrix().m[3][0], 100.0f);

    vk_Object* pulse = Add(scene.GetOrigin(), "pulse");
    const float scales[] = {0, 0, 2, 1, 0, 2};
    // A relative scale multiplies by 2. Once the track is stopped the next step restores the
    // unscaled 1.
    pulse->AddTrack(vk_TrackType::ScaleX, true, true, {}, scales, 6);
    pulse->Process(Step(0.1f));
    EXPECT_FLOAT_EQ(pulse->GetWorldMatrix().m[0][0], 2.0f);
    EXPECT_TRUE(pulse->StopTrack(vk_TrackType::ScaleX, ""));
    pulse->Process(Step(0.1f));
    EXPECT_FLOAT_EQ(pulse->GetWorldMatrix().m[0][0], 1.0f);
}

// Each case runs 0 → 100 over 2 s and samples at 1 s. Code 0 is linear, 1 and 2 curve opposite
// ways, and 2.00005 acts as 2. Codes 3 and 7 give the linear value at the half-way point.
TEST_F(ObjectTest, EasesShapeTheSegment) {
    struct Case {
        float code;
        float atHalf;
    };
    // The ease of a segment is the code of its end key.
    for (const Case& c : {Case{0, 0.5f}, Case{1, 1.0f - std::sqrt(0.5f)}, Case{2, std::sqrt(0.5f)}, Case{3, 0.5f},
                          Case{2.00005f, std::sqrt(0.5f)}, Case{7, 0.5f}}) {
        vk_Object* object = Add(scene.GetOrigin(), "eased");
        const float keys[] = {0, 0, 0, 2, c.code, 100};
        object->AddTrack(vk_TrackType::PosX, false, false, {}, keys, 6);
        object->Process(Step(1.0f));
        EXPECT_NEAR(object->GetPosX(), 100.0f * c.atHalf, 0.01f) << c.code;
        // Destroying each probe keeps the origin from filling up across cases.
        object->Detach().reset();
    }
}

// The track is addressed by property name, and its value goes through the property table. Keys 3 →
// 7 over 1 s give 5 at 0.5 s.
TEST_F(ObjectTest, PropertyTracksWriteThroughTheTable) {
    vk_Object* object = Add(scene.GetOrigin(), "named");
    const float keys[] = {0, 0, 3, 1, 0, 7};
    object->AddPropertyTrack("pos_z", false, {}, keys, 6);
    object->Process(Step(0.5f));
    EXPECT_FLOAT_EQ(object->GetPosZ(), 5.0f);
}

// The parent sits at (100, 50) with scale 2 and angle 0.5. The child sits at (10, 0) in its space.
TEST_F(ObjectTest, AttachTypesInheritLessOfTheParent) {
    vk_Object* parent = Add(scene.GetOrigin(), "parent");
    parent->SetPosition(100, 50, 0);
    parent->SetScale(2, 2);
    parent->SetAngle(0.5f);
    vk_Object* child = Add(*parent, "child");
    child->SetPosition(10, 0, 0);

    struct Case {
        int32_t attach;
        float x, y;
    };
    // c and s already include the scale of 2, so attach type 0 gives x = 10c + 100 and y = -10s +
    // 50.
    const float c = std::cos(0.5f) * 2, s = std::sin(0.5f) * 2;
    // Full transform: (10, 0) scaled, rotated, moved; type 1: scaled and moved; 2: moved; 3 and 4: alone.
    for (const Case& k : {Case{0, 10 * c + 100, -10 * s + 50}, Case{1, 120, 50}, Case{2, 110, 50}, Case{3, 10, 0},
                          Case{4, 10, 0}}) {
        // Each pass sets the attach type again through the property table, and the world matrix is
        // read right after it.
        vk_DataTable table;
        table.SetValue("attachtype", k.attach);
        child->SetProperties(table);
        const vk_Matrix world = child->GetWorldMatrix();
        EXPECT_NEAR(world.m[3][0], k.x, 1e-3f) << k.attach;
        EXPECT_NEAR(world.m[3][1], k.y, 1e-3f) << k.attach;
    }
}

// The parent has alpha 0.5, red 0.5, frame 3, additive blending and offset 9. The object is
// standalone, with its own alpha 0.5.
TEST_F(ObjectTest, ColourMultipliesDownButFrameOffsetAndBlendStayOwn) {
    vk_DrawState parent;
    parent.alpha = 0.5f;
    parent.red = 0.5f;
    parent.frame = 3;
    parent.blendMode = vk_BlendMode::Additive;
    parent.offsetX = 9;
    vk_Object object("own");
    vk_DataTable table;
    table.SetValue("alp", 0.5f);
    object.SetProperties(table);
    const vk_DrawState state = object.ComputeDrawState(parent, vk_TransformParts::All);
    // Alpha and red multiply: 0.5 × 0.5 = 0.25, and red is 1 × 0.5. Frame, blend mode and offset
    // take the object's own defaults.
    EXPECT_FLOAT_EQ(state.alpha, 0.25f);
    EXPECT_FLOAT_EQ(state.red, 0.5f);
    EXPECT_EQ(state.frame, 0);
    EXPECT_EQ(state.blendMode, vk_BlendMode::Alpha);
    EXPECT_FLOAT_EQ(state.offsetX, 0);
}

// The recording device is installed globally for this test and removed again at its end.
TEST_F(ObjectTest, CropRectanglesClipDrawingAndBlockPicking) {
    vk_RecordingDevice device;
    SetGraphicsDevice(&device);
    vk_Render_Impl render(device, nullptr);
    render.Init(1024, 768);

    // The window is at (100, 100) with scale 2, so its 50 × 20 local crop covers x 100..200 and y
    // 100..140 on the canvas.
    vk_Object* window = Add(scene.GetOrigin(), "window");
    window->SetPosition(100, 100, 0);
    window->SetScale(2, 2);
    vk_DataTable crop;
    crop.SetValue("croprect_init", true);
    crop.SetValue("croprect_w", 50.0f);
    crop.SetValue("croprect_h", 20.0f);
    window->SetProperties(crop);

    // Records the clip rectangle the renderer has in force while this child draws.
    struct ClipProbe : vk_Object {
        void OnDraw(vk_Render& r, const vk_DrawState&) override { seen = r.GetClip(); }
        vk_Rect seen;
    };
    auto probe = std::make_unique<ClipProbe>();
    ClipProbe* inside = probe.get();
    vk_DataTable rect;
    rect.SetValue("inputrect_init", true);
    rect.SetValue("inputrect_x", 40.0f);  // half outside the crop rectangle
    rect.SetValue("inputrect_w", 20.0f);
    rect.SetValue("inputrect_h", 10.0f);
    inside->SetProperties(rect);
    window->AddChild(std::move(probe));

    render.BeginDraw();
    scene.Draw(render);
    render.EndDraw();
    // The clip is the crop rectangle mapped to the canvas: x 100, width 2 × 50, height 2 × 20.
    EXPECT_FLOAT_EQ(inside->seen.x, 100);
    EXPECT_FLOAT_EQ(inside->seen.w, 100);
    EXPECT_FLOAT_EQ(inside->seen.h, 40);
    EXPECT_FLOAT_EQ(render.GetClip().w, 1024);  // popped again

    // Canvas x 190 maps to local (190 - 100) / 2 = 45, inside both the crop (0..50) and the
    // child's rectangle (40..60).
    EXPECT_EQ(PickAt(scene.GetOrigin(), 190, 110), inside);  // inside the crop: local x 45
    // Local x 55: inside the child's rectangle, outside the crop.
    EXPECT_EQ(PickAt(scene.GetOrigin(), 210, 110), nullptr);
    // device is local to this test, so the global must not keep pointing at it afterwards.
    SetGraphicsDevice(nullptr);
}

}  // namespace
