// The transporter in a scene without a window: flights sampled at known
// times for each type, triggers early and at the end, flights stopped, and
// requests that cannot fly.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "anim/Cursor.h"
#include "foundation/Mediator.h"
#include "foundation/Messages.h"
#include "game/Transporter.h"
#include "scene/Scene.h"
#include "support/FakeScriptHost.h"
#include "support/LogCapture.h"

namespace {

using Events = std::vector<std::string>;

// The transporter hangs under an interface layer moved by (100, 50), so that
// flights happen in the layer's space, not the screen's.
class TransporterTest : public ::testing::Test {
protected:
    void SetUp() override {
        auto layer = std::make_unique<vk_Object>("ui");
        layer->SetPosition(100.0f, 50.0f, 0.0f);
        ui = scene.AddToOrigin(std::move(layer));
        transporter = static_cast<vg_Transporter*>(ui->AddChild(std::make_unique<vg_Transporter>("ui_transporter")));
    }
    // An object at screen position (x, y).
    vk_Object* Thing(const std::string& name, float x, float y, vk_Object* parent = nullptr) {
        auto thing = std::make_unique<vk_Object>(name);
        thing->SetPosition(x, y, 0.0f);
        return parent ? parent->AddChild(std::move(thing)) : scene.AddToOrigin(std::move(thing));
    }
    void Fly(const std::string& object, const std::string& target, int32_t type, const std::string& trigger = "",
             float redTime = 0.0f) {
        vk_DataTable payload;
        payload.SetValue("obj_name", object);
        payload.SetValue("toobj_name", target);
        payload.SetValue("type", type);
        if (!trigger.empty()) payload.SetValue("end_trig", trigger);
        if (redTime > 0.0f) payload.SetValue("red_time", redTime);
        GetMediator()->Send(msg::Command_Transporter_MoveObject, &payload);
    }
    void Send(const vk_MessageId& id, vk_DataTable& payload) { GetMediator()->Send(id, &payload); }
    // Steps of 0.05 s until `seconds` have passed.
    void Run(float seconds) {
        for (int i = 0; i < static_cast<int>(std::lround(seconds / 0.05f)); ++i) scene.ProcessScene({0.05f, 0.05f, 0});
    }
    static float Alpha(vk_Object& object) {
        vk_DataTable table;
        object.GetProperties(table, false);
        float alpha = -1.0f;
        table.GetValue("alp", alpha);
        return alpha;
    }
    Events Posted() { return host.TakePosted(); }

    LogCapture log;
    FakeScriptHost host;
    vk_Scene scene;
    vk_Object* ui = nullptr;
    vg_Transporter* transporter = nullptr;
};

TEST_F(TransporterTest, TheFlightTypesAreScriptGlobals) {
    EXPECT_EQ(host.globals["Trans_SceneToInventory"], "0");
    EXPECT_EQ(host.globals["Trans_CursorToInventory"], "3");
    EXPECT_EQ(host.globals["Trans_HintFly"], "4");
    EXPECT_EQ(transporter->GetTypeName(), "obj");
}

// 900 units into the inventory: 1.7 s. The item swells to 1.5 at 30 per cent,
// is half-way at 50 per cent, fades and shrinks over the last 30 per cent of
// its way and rests for the last 0.2 s while the slot pops in.
TEST_F(TransporterTest, AnItemFliesIntoTheInventory) {
    vk_Object* key = Thing("key", 100, 500);
    vk_Object* slot = Thing("slot", 1000, 500);
    Fly("key", "slot", vg_Transporter::Trans_SceneToInventory, "landed");
    ASSERT_EQ(key->GetParent(), transporter);
    ASSERT_EQ(transporter->GetFlights().size(), 1u);
    EXPECT_NEAR(transporter->GetFlights()[0].duration, 1.7f, 1e-5f);
    // Positions are in the layer's space: the start is (0, 450).
    Run(0.45f);  // u = 0.3
    EXPECT_NEAR(key->GetScaleX(), 1.5f, 1e-4f);
    EXPECT_NEAR(key->GetScaleY(), 1.5f, 1e-4f);
    EXPECT_FLOAT_EQ(Alpha(*key), 1.0f);
    EXPECT_NEAR(slot->GetScaleX(), 0.0f, 1e-6f);  // hidden until it pops in
    Run(0.3f);                                    // u = 0.5: half-way on both axes
    EXPECT_NEAR(key->GetPosX(), 450.0f, 0.05f);
    EXPECT_NEAR(key->GetPosY(), 450.0f, 0.05f);
    EXPECT_NEAR(key->GetScaleX(), 1.0f + 0.5f * (1.0f - 0.2f / 0.7f), 1e-4f);
    Run(0.6f);  // u = 0.9: fading, a third left; the slot starts to pop in
    EXPECT_NEAR(Alpha(*key), 1.0f / 3.0f, 1e-3f);
    EXPECT_NEAR(slot->GetScaleX(), 0.125f, 1e-3f);
    Run(0.2f);  // into the last 0.2 s: the item rests
    const float restX = key->GetPosX();
    EXPECT_NEAR(slot->GetScaleX(), 0.625f, 1e-3f);
    EXPECT_NEAR(Alpha(*slot), 0.625f, 1e-3f);
    Run(0.1f);
    EXPECT_EQ(key->GetPosX(), restX);
    EXPECT_TRUE(Posted().empty());
    Run(0.1f);
    EXPECT_EQ(Posted(), (Events{"ui_transporter:landed"}));
    EXPECT_TRUE(transporter->GetFlights().empty());
    EXPECT_NEAR(slot->GetScaleX(), 1.0f, 1e-6f);
    EXPECT_EQ(key->GetParent(), transporter);  // only a flight from the cursor lands inside its target
}

// To the task panel (and a hint marker): 1000 units take 2.4 s, the item
// grows to 1.3 at 40 per cent and back to 1 by the end of its way, then sits on the target and shrinks away
// over the last 0.5 s. A marker turns towards its way, 0.03 a frame.
TEST_F(TransporterTest, TheTaskPanelFlightAndTheHintMarker) {
    for (const int32_t type : {vg_Transporter::Trans_SceneToTaskPanel, vg_Transporter::Trans_HintFly}) {
        SCOPED_TRACE(type);
        vk_Object* item = Thing("item", 1100, 50);
        Thing("panel", 100, 50);
        Fly("item", "panel", type);
        EXPECT_NEAR(transporter->GetFlights()[0].duration, 2.4f, 1e-5f);
        Run(0.1f);
        // Flying straight left, the heading is a quarter turn.
        EXPECT_NEAR(item->GetAngle(), type == vg_Transporter::Trans_HintFly ? 0.06f : 0.0f, 1e-5f);
        Run(0.85f);  // u = 0.5: half-way across, shrinking back from 1.3
        EXPECT_NEAR(item->GetPosX(), 500.0f, 0.05f);
        EXPECT_NEAR(item->GetScaleX(), 1.25f, 1e-4f);
        Run(1.2f);  // 0.25 s before the end: on the target, half gone
        EXPECT_NEAR(item->GetPosX(), 0.0f, 1e-3f);
        EXPECT_NEAR(item->GetPosY(), 0.0f, 1e-3f);
        EXPECT_NEAR(item->GetScaleX(), 0.5f, 1e-3f);
        EXPECT_NEAR(Alpha(*item), 0.5f, 1e-3f);
        Run(0.3f);
        EXPECT_TRUE(transporter->GetFlights().empty());
        item->Detach().reset();
        scene.FindObject("panel")->Detach().reset();
    }
}

// From the cursor back into a slot: the item lands inside the slot at (0, 0)
// at its landing scale; to the cursor: the dragged item is drawn towards it.
TEST_F(TransporterTest, FlightsToAndFromTheCursor) {
    vk_Cursor cursor;
    cursor.SetPos(400, 350);  // (300, 300) in the layer's space
    vk_Object* slot = Thing("slot", 700, 650);
    vk_Object* item = Thing("item", 0, 0);
    vk_DataTable payload;
    payload.SetValue("obj_name", "item");
    payload.SetValue("toobj_name", "slot");
    payload.SetValue("type", static_cast<int32_t>(vg_Transporter::Trans_CursorToInventory));
    payload.SetValue("scale", 0.5f);
    Send(msg::Command_Transporter_MoveObject, payload);
    const float duration = std::hypot(300.0f, 300.0f) / 1500.0f + 0.2f;
    EXPECT_NEAR(transporter->GetFlights()[0].duration, duration, 1e-5f);
    scene.ProcessScene({0.01f, 0.01f, 0});
    EXPECT_NEAR(item->GetPosX(), 300.0f, 0.5f);  // it starts at the cursor
    EXPECT_NEAR(item->GetPosY(), 300.0f, 0.5f);
    Run(0.5f);
    EXPECT_EQ(item->GetParent(), slot);
    EXPECT_EQ(item->GetPosX(), 0.0f);
    EXPECT_EQ(item->GetPosY(), 0.0f);
    EXPECT_NEAR(item->GetScaleX(), 0.5f, 1e-6f);

    vk_Object* hand = Thing("hand", 100, 100);
    scene.StartDrag(hand);
    hand->SetDragPosition(100, 100, 0);
    Thing("cell", 500, 500);
    Fly("item", "cell", vg_Transporter::Trans_InventoryToCursor);
    EXPECT_NEAR(transporter->GetFlights()[0].duration, 0.4f, 1e-6f);
    Run(0.2f);  // half-way, E3(0.5) = 0.5: between (100, 100) and the cursor
    const vk_Matrix drawn = hand->GetWorldMatrix();
    EXPECT_NEAR(drawn.m[3][0], 250.0f, 0.5f);
    EXPECT_NEAR(drawn.m[3][1], 225.0f, 0.5f);
    EXPECT_NEAR(item->GetScaleX(), 0.75f, 1e-4f);
}

TEST_F(TransporterTest, TriggersRunOnceEarlyOrAtTheEndInTheOrderFlightsEnd) {
    Thing("a", 100, 50);
    Thing("b", 100, 50);
    Thing("slot", 100, 50);
    Fly("a", "slot", vg_Transporter::Trans_SceneToInventory, "early", 0.5f);  // 0.7 s
    Fly("b", "slot", vg_Transporter::Trans_HintFly, "hint");                  // 1.4 s
    Run(0.1f);
    EXPECT_TRUE(Posted().empty());
    Run(0.15f);  // past 0.5 s before a's end
    EXPECT_EQ(Posted(), (Events{"ui_transporter:early"}));
    Run(0.5f);
    EXPECT_TRUE(Posted().empty());  // not again at the end
    EXPECT_EQ(transporter->GetFlights().size(), 1u);
    Run(0.7f);
    EXPECT_EQ(Posted(), (Events{"ui_transporter:hint"}));
}

TEST_F(TransporterTest, StoppingFlights) {
    Thing("a", 100, 50);
    Thing("slot", 600, 50);
    Fly("a", "slot", vg_Transporter::Trans_SceneToInventory, "one");
    Fly("a", "slot", vg_Transporter::Trans_SceneToTaskPanel, "two");  // a second flight of the same object
    Run(0.2f);
    vk_DataTable empty;
    empty.SetValue("obj_name", "");
    Send(msg::Command_Transporter_StopAnim, empty);
    EXPECT_EQ(transporter->GetFlights().size(), 2u);
    vk_DataTable named;
    named.SetValue("obj_name", "a");
    Send(msg::Command_Transporter_StopAnim, named);
    ASSERT_EQ(transporter->GetFlights().size(), 1u);
    EXPECT_EQ(transporter->GetFlights()[0].type, vg_Transporter::Trans_SceneToTaskPanel);
    vk_DataTable all;
    Send(msg::Command_Transporter_StopAnim, all);
    EXPECT_TRUE(transporter->GetFlights().empty());
    const float x = scene.FindObject("a")->GetPosX();
    Run(2.0f);
    EXPECT_EQ(scene.FindObject("a")->GetParent(), transporter);
    EXPECT_EQ(scene.FindObject("a")->GetPosX(), x);
    EXPECT_TRUE(Posted().empty());
}

// A target deleted on the way ends the flight where it is and tells the
// script; a flying object deleted on the way is simply forgotten.
TEST_F(TransporterTest, AnObjectOrTargetDeletedInFlight) {
    Thing("a", 100, 50);
    Thing("b", 100, 50);
    Thing("slot", 900, 50);
    Fly("a", "slot", vg_Transporter::Trans_SceneToInventory, "a_done");
    Fly("b", "slot", vg_Transporter::Trans_SceneToTaskPanel, "b_done");
    Run(0.3f);
    scene.FindObject("b")->Detach().reset();
    EXPECT_EQ(transporter->GetFlights().size(), 1u);
    scene.FindObject("slot")->Detach().reset();
    EXPECT_TRUE(transporter->GetFlights().empty());
    Run(0.1f);
    EXPECT_EQ(Posted(), (Events{"ui_transporter:a_done"}));
    EXPECT_EQ(scene.FindObject("a")->GetParent(), transporter);
}

// Requests that cannot fly: nothing moves, one line names why, and the
// trigger runs so the script waiting for the landing goes on.
TEST_F(TransporterTest, RequestsThatCannotFly) {
    vk_Object* item = Thing("item", 100, 50);
    vk_Object* holder = Thing("holder", 0, 0);
    Thing("inner", 0, 0, holder);
    Thing("slot", 100, 50);
    struct Case {
        const char* object;
        const char* target;
        int32_t type;  // -1: no "type" key
        const char* line;
    };
    for (const Case c : {Case{"item", "nowhere", 0, nullptr}, Case{"nothing", "slot", 0, nullptr},
                         Case{"item", "slot", 9, "item cannot fly to slot: its flight type 9 is unknown"},
                         Case{"item", "slot", -1, "item cannot fly to slot: it names no flight type"},
                         Case{"ui", "slot", 0, "ui cannot fly to slot: it holds the transporter"},
                         Case{"holder", "inner", 0, "holder cannot fly to inner: the target is the object"}}) {
        SCOPED_TRACE(std::string(c.object) + " " + c.target);
        log.lines.clear();
        vk_DataTable payload;
        payload.SetValue("obj_name", c.object);
        payload.SetValue("toobj_name", c.target);
        if (c.type >= 0) payload.SetValue("type", c.type);
        payload.SetValue("end_trig", "go_on");
        Send(msg::Command_Transporter_MoveObject, payload);
        EXPECT_TRUE(transporter->GetFlights().empty());
        EXPECT_EQ(Posted(), (Events{"ui_transporter:go_on"}));
        if (c.line) {
            EXPECT_EQ(log.lines.size(), 1u);
            EXPECT_TRUE(log.Contains(c.line));
        }
    }
    EXPECT_EQ(item->GetParent(), &scene.GetOrigin());
    EXPECT_EQ(ui->GetParent(), &scene.GetOrigin());

    // A flight back from the cursor without its landing scale keeps the size.
    log.lines.clear();
    Fly("item", "slot", vg_Transporter::Trans_CursorToInventory);
    EXPECT_TRUE(log.Contains("names no \"scale\""));
    EXPECT_EQ(transporter->GetFlights()[0].scale, 1.0f);
}

}  // namespace
