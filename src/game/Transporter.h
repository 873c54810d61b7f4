#pragma once
// Makes things fly: a found item from the scene into the inventory or to the
// task panel, an item from the inventory to the cursor and back, a hint
// marker to what is left to find. A script asks with a message; the
// transporter takes the object under itself, moves, scales and fades it
// along a fixed eased curve whose length follows the distance, and runs the
// script's trigger when the flight ends (or a little earlier).

#include <cstdint>
#include <string>
#include <vector>

#include "foundation/Mediator.h"
#include "scene/Object.h"
#include "scene/Scene.h"

class vg_Transporter : public vk_Object, public vk_Listener, public vk_ObjectWatcher {
public:
    // Flight types, also script globals of the same names.
    enum FlightType : int32_t {
        Trans_SceneToInventory = 0,
        Trans_SceneToTaskPanel = 1,
        Trans_InventoryToCursor = 2,
        Trans_CursorToInventory = 3,
        Trans_HintFly = 4,
    };

    struct Point {
        float x = 0.0f;
        float y = 0.0f;
    };

    struct Flight {
        int32_t type = Trans_SceneToInventory;
        float elapsed = 0.0f;
        float duration = 0.0f;
        vk_Object* object = nullptr;
        vk_Object* target = nullptr;
        vk_DataScriptFunction trigger;
        float earlyTime = 0.0f;
        Point start;
        float startScale = 1.0f;
        float scale = 1.0f;
        bool show = true;
    };

    explicit vg_Transporter(const std::string& transporterName);
    ~vg_Transporter() override;

    void ResetDefaults() override;
    void OnProcess(const vk_FrameTime& frameTime) override;
    void OnMessage(const vk_MessageId& id, vk_DataTable* payload) override;
    void OnObjectGone(vk_Object& object) override;

    const std::vector<Flight>& GetFlights() const { return flights; }

private:
    void MoveObject(const vk_DataTable& payload);
    void StopAnim(const vk_DataTable* payload);
    // Why a requested flight cannot start, or empty when it can.
    std::string Refusal(const vk_Object* object, const vk_Object* target) const;
    // A world position in the space of the transporter's parent, where the flights happen.
    Point ToParentSpace(Point world) const;
    Point PositionOf(vk_Object& object) const;
    static Point CursorOnScreen();
    // One frame of a flight; true when it has ended and left the list.
    bool Advance(size_t index, float step);
    void FlyToInventory(Flight& flight, Point target);
    void FlyToPanel(Flight& flight, Point target);
    void FlyToCursor(Flight& flight);
    void FlyFromCursor(Flight& flight, Point target);
    void Land(const Flight& flight);

    std::vector<Flight> flights;
    vk_Scene* watched = nullptr;
};
