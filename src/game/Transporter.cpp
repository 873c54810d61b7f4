/*
 * Flies scene objects along eased paths to target objects, on mediator commands. MoveObject checks
 * a request, records a Flight and moves the object under the transporter. OnProcess then advances
 * each flight every frame through the function for its type, which sets position, scale, alpha and
 * angle through the object's property table. A finished flight is removed before Land runs; Land
 * puts an object flown back from the cursor under its target and then posts the end trigger. The
 * scene calls OnObjectGone, which drops the flights whose object or target goes.
 */
#include "game/Transporter.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <utility>

#include "anim/Cursor.h"
#include "foundation/Log.h"
#include "foundation/Messages.h"
#include "foundation/ScriptHostInterface.h"

namespace {

constexpr float kPi = 3.141592f;
constexpr float kHalfPi = 1.570796f;
constexpr float kFullTurn = 6.283184f;
// The most a hint marker turns in one frame, in radians.
constexpr float kTurnRate = 0.03f;

// ResetDefaults sets each name as a script global holding its index in this list, 0 to 4.
constexpr const char* kTypeGlobals[] = {"Trans_SceneToInventory", "Trans_SceneToTaskPanel", "Trans_InventoryToCursor",
                                        "Trans_CursorToInventory", "Trans_HintFly"};

// Slow at both ends.
float E3(float f) { return (std::sin(f * kPi - kHalfPi) + 1.0f) / 2.0f; }
// Slow at the start only.
float E1(float f) { return std::sin(f * kHalfPi - kHalfPi) + 1.0f; }
// E3 maps 0, 0.5 and 1 to 0, 0.5 and 1, while E1 maps 0.5 to about 0.29. Lerp turns such a
// fraction into a value between a and b.
float Lerp(float a, float b, float f) { return a + (b - a) * f; }

float Distance(vg_Transporter::Point a, vg_Transporter::Point b) { return std::hypot(b.x - a.x, b.y - a.y); }

// Properties go through the object's own table, as a script's would.
void Set(vk_Object& object, std::initializer_list<std::pair<const char*, float>> values) {
    // Each call builds one table, so the object's SetProperties sees all the values given
    // together.
    vk_DataTable table;
    for (const auto& [key, value] : values) table.SetValue(key, value);
    object.SetProperties(table);
}

}  // namespace

vg_Transporter::vg_Transporter(const std::string& transporterName) : vk_Object(transporterName) {
    if (vk_Mediator* mediator = GetMediator()) {
        mediator->Subscribe(msg::Command_Transporter_MoveObject, this);
        mediator->Subscribe(msg::Command_Transporter_StopAnim, this);
    }
    // The scene is kept so that the destructor removes the watcher only while the transporter
    // still belongs to that same scene.
    watched = GetScene();
    if (watched) watched->AddWatcher(this);
    vg_Transporter::ResetDefaults();
}

vg_Transporter::~vg_Transporter() {
    if (vk_Mediator* mediator = GetMediator()) mediator->UnsubscribeAll(this);
    if (watched && GetScene() == watched) watched->RemoveWatcher(this);
}

void vg_Transporter::ResetDefaults() {
    vk_Object::ResetDefaults();
    flights.clear();
    if (vk_ScriptHostInterface* host = GetScriptHost())
        for (int32_t type = 0; type < 5; ++type) host->SetGlobal(vk_DataInt(type), kTypeGlobals[type]);
}

void vg_Transporter::OnMessage(const vk_MessageId& id, vk_DataTable* payload) {
    if (&id == &msg::Command_Transporter_MoveObject) {
        if (payload) MoveObject(*payload);
    } else if (&id == &msg::Command_Transporter_StopAnim) {
        StopAnim(payload);
    }
}

void vg_Transporter::MoveObject(const vk_DataTable& payload) {
    std::string objectName;
    std::string targetName;
    payload.GetValue("obj_name", objectName);
    payload.GetValue("toobj_name", targetName);
    vk_Scene* scene = GetScene();
    vk_Object* object = scene ? scene->FindObject(objectName) : nullptr;
    vk_Object* target = scene ? scene->FindObject(targetName) : nullptr;
    if (!object || !target) {
        // Nothing flies, but a trigger given as script text still runs, so
        // the script that waits for the landing goes on.
        const vk_Data* trigger = payload.Find("end_trig");
        if (vk_ScriptHostInterface* host = GetScriptHost())
            host->Run(host->MakeFunction(trigger ? trigger->GetString() : std::string()), name, true);
        return;
    }

    Flight flight;
    int32_t type = -1;
    const bool typed = payload.GetValue("type", type);
    if (payload.HasKey("end_trig")) payload.GetValue("end_trig", flight.trigger);
    std::string refusal = Refusal(object, target);
    // The duration of a flight depends on its type; a request without a known
    // type cannot fly, and ends at once as a flight to a missing object does.
    if (refusal.empty() && (!typed || type < Trans_SceneToInventory || type > Trans_HintFly))
        refusal = typed ? "its flight type " + std::to_string(type) + " is unknown" : "it names no flight type";
    if (!refusal.empty()) {
        LogMessage("Error: %s cannot fly to %s: %s.", objectName.c_str(), targetName.c_str(), refusal.c_str());
        // The trigger was read before the refusal was checked, so a refused flight still posts it
        // and its waiting script goes on.
        Post(flight.trigger);
        return;
    }

    flight.type = type;
    flight.object = object;
    flight.target = target;
    payload.GetValue("show", flight.show);
    payload.GetValue("red_time", flight.earlyTime);
    flight.startScale = object->GetScaleX();
    if (type == Trans_CursorToInventory && !payload.GetValue("scale", flight.scale)) {
        // The landing size is required; without it the item keeps its size.
        LogMessage("Error: the flight of %s back to %s names no \"scale\"; it keeps its size.", objectName.c_str(),
                   targetName.c_str());
        flight.scale = flight.startScale;
    }
    flight.start = PositionOf(*object);
    const Point to = PositionOf(*target);
    switch (type) {
        case Trans_SceneToInventory:
            // Example: 900 pixels from the scene to the inventory take 900/900 + 0.7 = 1.7
            // seconds. The same distance to the task panel takes 0.9 + 1.4 = 2.3 seconds.
            flight.duration = Distance(flight.start, to) / 900.0f + 0.7f;
            break;
        case Trans_SceneToTaskPanel:
        case Trans_HintFly:
            flight.duration = Distance(flight.start, to) / 1000.0f + 1.4f;
            break;
        case Trans_InventoryToCursor:
            if (vk_Object* dragged = scene->GetDragged()) {
                // Where the dragged object is drawn, not where the drag puts it.
                dragged->SetDragged(false);
                const vk_Matrix world = dragged->GetWorldMatrix();
                dragged->SetDragged(true);
                dragged->SetDragPosition(world.m[3][0], world.m[3][1], 0.0f);
                flight.start = {world.m[3][0], world.m[3][1]};
            }
            flight.duration = 0.4f;
            break;
        case Trans_CursorToInventory:
            // The cursor point is converted into the transporter's parent space, as the target's
            // position is.
            flight.start = ToParentSpace(CursorOnScreen());
            flight.duration = Distance(flight.start, to) / 1500.0f + 0.2f;
            break;
        default:
            break;
    }
    // The object is taken from its old parent into the transporter's children for the length of
    // the flight.
    AddChild(object->Detach());
    flights.push_back(std::move(flight));
}

std::string vg_Transporter::Refusal(const vk_Object* object, const vk_Object* target) const {
    // Taking an ancestor under the transporter would tear the tree apart.
    if (IsWithin(object)) return "it holds the transporter";
    if (target->IsWithin(object)) return "the target is the object itself or inside it";
    return {};
}

void vg_Transporter::StopAnim(const vk_DataTable* payload) {
    std::string objectName;
    // A stop without a payload or an obj_name ends every flight without posting any trigger. An
    // empty name ends none.
    if (!payload || !payload->GetValue("obj_name", objectName)) {
        flights.clear();
        return;
    }
    if (objectName.empty()) return;
    // Only the first flight of that object is dropped, and its trigger is not posted.
    auto first = std::find_if(flights.begin(), flights.end(),
                              [&](const Flight& flight) { return flight.object->GetName() == objectName; });
    if (first != flights.end()) flights.erase(first);
}

void vg_Transporter::OnObjectGone(vk_Object& object) {
    // An object that goes is dropped from its flights without a trigger; a
    // target that goes ends the flight where it is, and the script that
    // waits for the landing is told.
    for (size_t i = 0; i < flights.size();) {
        if (flights[i].object == &object) {
            flights.erase(flights.begin() + static_cast<std::ptrdiff_t>(i));
        } else if (flights[i].target == &object) {
            // The trigger is copied before erase destroys the flight that holds it. The index
            // stays put because the next flight moves into it.
            const vk_DataScriptFunction trigger = flights[i].trigger;
            flights.erase(flights.begin() + static_cast<std::ptrdiff_t>(i));
            Post(trigger);
        } else {
            ++i;
        }
    }
}

vg_Transporter::Point vg_Transporter::ToParentSpace(Point world) const {
    if (!parent) return world;
    vk_Matrix inverse;
    // The point goes through the inverse of the parent's world matrix into the parent's own
    // coordinates.
    parent->GetWorldMatrix().Invert(inverse);
    Point local;
    inverse.TransformPoint(world.x, world.y, local.x, local.y);
    return local;
}

vg_Transporter::Point vg_Transporter::PositionOf(vk_Object& object) const {
    const vk_Matrix world = object.GetWorldMatrix();
    // The object's origin is the translation row of its world matrix.
    return ToParentSpace({world.m[3][0], world.m[3][1]});
}

vg_Transporter::Point vg_Transporter::CursorOnScreen() {
    const vk_Cursor* cursor = GetCursor();
    const vk_CursorPosition at = cursor ? cursor->GetPosition() : vk_CursorPosition();
    return {static_cast<float>(at.x), static_cast<float>(at.y)};
}

void vg_Transporter::OnProcess(const vk_FrameTime& frameTime) {
    vk_Object::OnProcess(frameTime);
    // The index moves on only when Advance kept the flight. An ended flight is erased, and the
    // next one moves into its place.
    for (size_t i = 0; i < flights.size();)
        if (!Advance(i, frameTime.delta)) ++i;
}

bool vg_Transporter::Advance(size_t index, float step) {
    Flight& flight = flights[index];
    // Elapsed time snaps to the duration when a step would pass it, so the exact comparison below
    // detects the end.
    flight.elapsed = flight.elapsed + step >= flight.duration ? flight.duration : flight.elapsed + step;
    const Point to = PositionOf(*flight.target);
    switch (flight.type) {
        case Trans_SceneToInventory:
            FlyToInventory(flight, to);
            break;
        case Trans_SceneToTaskPanel:
        case Trans_HintFly:
            FlyToPanel(flight, to);
            break;
        case Trans_InventoryToCursor:
            FlyToCursor(flight);
            break;
        case Trans_CursorToInventory:
            FlyFromCursor(flight, to);
            break;
        default:
            break;
    }
    // Example: a duration of 1.7 and a red_time of 0.3 post the trigger once elapsed reaches 1.4.
    // The trigger is then replaced by an empty function, and that empty function is what Land
    // receives.
    if (flight.earlyTime > 0.0f && flight.duration - flight.elapsed <= flight.earlyTime &&
        flight.trigger.IsCallable()) {
        Post(flight.trigger);
        flight.trigger = vk_DataScriptFunction();
    }
    if (flight.elapsed != flight.duration) return false;
    // The flight is moved out before erase invalidates the reference. Land runs last, when the
    // list no longer holds the flight.
    const Flight ended = std::move(flight);
    flights.erase(flights.begin() + static_cast<std::ptrdiff_t>(index));
    Land(ended);
    return true;
}

void vg_Transporter::FlyToInventory(Flight& flight, Point to) {
    // During the last 0.2 seconds only the slot's pop runs, and the object is no longer updated.
    const float travel = flight.duration - 0.2f;
    if (flight.elapsed < travel) {
        const float u = flight.elapsed / travel;
        // The item swells to one and a half times its size and shrinks back,
        // then fades out over the last part of its way.
        float s = u < 0.3f ? 1.0f + 0.5f * u / 0.3f : 1.0f + 0.5f * (1.0f - (u - 0.3f) / 0.7f);
        Set(*flight.object,
            {{"pos_x", Lerp(flight.start.x, to.x, E3(E3(u)))}, {"pos_y", Lerp(flight.start.y, to.y, E3(u))}});
        if (u > 0.7f) {
            const float v = (1.0f - u) / 0.3f;
            s *= v;
            Set(*flight.object, {{"alp", v}});
        }
        Set(*flight.object, {{"scale_x", s}, {"scale_y", s}});
    }
    if (flight.show) {
        // The inventory slot pops in during the last 0.4 seconds.
        const float w = std::min(flight.duration - flight.elapsed, 0.4f);
        // With 0.4 seconds or more left, k is 0 and the target stays hidden. k is 0.5 at 0.2
        // seconds left and reaches 1 at the end.
        const float k = 1.0f - w / 0.4f;
        Set(*flight.target, {{"scale_x", k}, {"scale_y", k}, {"alp", k}});
    }
}

void vg_Transporter::FlyToPanel(Flight& flight, Point to) {
    // During the last 0.5 seconds the object stays on the target while it shrinks and fades.
    const float travel = flight.duration - 0.5f;
    vk_Object& object = *flight.object;
    if (flight.elapsed < travel) {
        const float u = flight.elapsed / travel;
        const Point before{object.GetPosX(), object.GetPosY()};
        const Point after{Lerp(flight.start.x, to.x, E3(u)), Lerp(flight.start.y, to.y, E1(u))};
        // The scale eases from the starting scale to 1.3 over the first 40% of the travel, then
        // back down to 1.
        const float s = u < 0.4f ? Lerp(flight.startScale, 1.3f, u / 0.4f) : Lerp(1.3f, 1.0f, (u - 0.4f) / 0.6f);
        Set(object, {{"pos_x", after.x}, {"pos_y", after.y}, {"scale_x", s}, {"scale_y", s}});
        const float length = Distance(before, after);
        // A marker that did not move this frame has no heading to turn to.
        if (flight.type == Trans_HintFly && length > 0.0f) {
            // The heading is the arcsine of the leftward share of this frame's step. A step
            // straight up or down gives 0, and a step straight left gives pi/2.
            const float heading = std::asin(std::clamp((before.x - after.x) / length, -1.0f, 1.0f));
            float current = object.GetAngle();
            if (current > kFullTurn) current -= kFullTurn;
            const float turn = heading - current;
            // The marker turns at most 0.03 radians a frame, and it snaps to the heading once it
            // is within that of it.
            const float angle = std::fabs(turn) < kTurnRate ? heading : current + (turn > 0 ? kTurnRate : -kTurnRate);
            Set(object, {{"ang", angle}});
        }
        return;
    }
    // k runs from 0 with 0.5 seconds left to 1 at the end. With 0.25 seconds left, the object is
    // at half scale and half alpha.
    const float k = (0.5f - (flight.duration - flight.elapsed)) / 0.5f;
    Set(object, {{"pos_x", to.x}, {"pos_y", to.y}, {"scale_x", 1.0f - k}, {"scale_y", 1.0f - k}, {"alp", 1.0f - k}});
}

void vg_Transporter::FlyToCursor(Flight& flight) {
    const float u = flight.elapsed / flight.duration;
    vk_Scene* scene = GetScene();
    // Only the object being dragged moves; the flown object itself changes only its scale.
    if (vk_Object* dragged = scene ? scene->GetDragged() : nullptr) {
        // The cursor is in screen space, like the start taken from the drag.
        const Point at = CursorOnScreen();
        dragged->SetDragPosition(Lerp(flight.start.x, at.x, E3(u)), Lerp(flight.start.y, at.y, E3(u)), 0.0f);
    }
    const float s = Lerp(flight.startScale, 1.0f, u);
    Set(*flight.object, {{"scale_x", s}, {"scale_y", s}});
}

void vg_Transporter::FlyFromCursor(Flight& flight, Point to) {
    const float u = flight.elapsed / flight.duration;
    // The scale runs from 1, not from the starting scale, to the landing scale given as "scale".
    const float s = Lerp(1.0f, flight.scale, u);
    Set(*flight.object, {{"pos_x", Lerp(flight.start.x, to.x, E3(E3(u)))},
                         {"pos_y", Lerp(flight.start.y, to.y, E3(u))},
                         {"scale_x", s},
                         {"scale_y", s}});
}

void vg_Transporter::Land(const Flight& flight) {
    // An item never goes under what it holds itself: that would tear it from the tree.
    if (flight.type == Trans_CursorToInventory && !flight.target->IsWithin(flight.object)) {
        // The object is placed at the target's origin before it becomes the target's child.
        Set(*flight.object, {{"pos_x", 0.0f}, {"pos_y", 0.0f}});
        flight.target->AddChild(flight.object->Detach());
    }
    // Every landing posts the trigger, whatever its type.
    Post(flight.trigger);
}
