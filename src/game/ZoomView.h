#pragma once
// A view that pans and zooms one content object (the child added last): the
// pointer drags it, the wheel zooms it between its scale limits, and a pan
// let go keeps coasting, slower every frame. The content is kept covering
// the screen. At rest the view follows the content, so scripts may move the
// content themselves; a level uses one without panning or zooming for that.
//
// Positions, pan steps, the screen and the content's bounds are all measured
// in the view's own space (canvas units under the application's root), not in
// window pixels, so a pan follows the pointer and reaches the content's edges
// in any window size or display mode.

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/Listeners.h"
#include "scene/Object.h"

class vg_ZoomView : public vk_Object, public vk_InputListener {
public:
    static constexpr const char* typeName = "zoomview";

    struct Point {
        float x = 0.0f;
        float y = 0.0f;
    };

    vg_ZoomView();
    explicit vg_ZoomView(const std::string& objectName);
    ~vg_ZoomView() override;

    void SetProperties(const vk_DataTable& table) override;
    void GetProperties(vk_DataTable& table, bool withDrawSize) const override;
    void DescribeProperties(std::vector<vk_PropertyInfo>& out) const override;
    vk_Object* AddChild(std::unique_ptr<vk_Object> child) override;
    using vk_Object::AddChild;
    std::unique_ptr<vk_Object> RemoveChild(vk_Object* child, bool recursive) override;
    std::string GetTypeName() const override { return typeName; }
    void ResetDefaults() override;
    void Stop() override;
    void OnProcess(const vk_FrameTime& frameTime) override;
    bool OnInput(const vk_PickEvent& event, vk_Object* hit, const vk_DrawState& state) override;

    // Keeps the content, placed at `pos`, over the whole screen; false when
    // it cannot cover it. Posts the drag trigger when it can.
    bool ClampPosition(Point& pos);

    vk_Object* GetContent() const { return content; }
    Point GetContentPos() const { return contentPos; }
    float GetContentScale() const { return contentScale; }
    Point GetVelocity() const { return velocity; }
    bool IsDragging() const { return dragging; }
    // The content rectangle the clamp keeps over the screen: a picture of the
    // screen's size at the content's origin, that is the screen as the view
    // sees it now.
    vk_Rect GetBounds();

private:
    static const vk_PropertyTable<vg_ZoomView>& Properties();

    // Pointer positions in the view's own space.
    void PointerDown(Point p);
    void PointerMove(Point p);
    void PointerUp(Point p);
    void WheelZoom(bool up);
    // The pointer slot last seen nearest to `p` among those down (among both
    // when none is), or -1 when none is near.
    int NearestFinger(Point p) const;
    void SetScale(float value);
    void ApplyToContent();
    bool Contains(const vk_Object* object) const;
    bool ObjectDragged() const;

    bool canDrag = true;
    bool canZoom = true;
    bool dragging = false;
    Point contentPos;
    float contentScale = 1.0f;
    float minScale = 1.0f;
    float maxScale = 2.0f;
    float wheelStep = -0.02f;  // "wheel_step": added to the scale by a notch up
    std::array<Point, 2> fingerPos{};
    Point velocity;
    std::array<Point, 5> deltaHistory{};  // the last pan steps, oldest first
    Point pressPos;
    std::array<bool, 2> fingerDown{};
    vk_Object* content = nullptr;  // one of the children; cleared when it leaves
    vk_DataScriptFunction beginDragTrig;
    vk_DataScriptFunction endDragTrig;
    vk_DataScriptFunction dragTrig;
};
