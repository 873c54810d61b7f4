#pragma once
// A view that pans and zooms one content object (the child added last): the
// pointer drags it, the wheel zooms it between its scale limits, and a pan
// let go keeps coasting, slower every frame. The content is kept covering
// the screen. At rest the view follows the content, so scripts may move the
// content themselves; a level uses one without panning or zooming for that.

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
    const vk_Rect& GetBounds() const { return bounds; }

private:
    static const vk_PropertyTable<vg_ZoomView>& Properties();

    void PointerDown(const vk_InputEvent& event);
    void PointerMove(const vk_InputEvent& event);
    void PointerUp(const vk_InputEvent& event);
    void WheelZoom(bool up);
    // The pointer slot last seen nearest to `p`, or -1 when neither is near.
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
    vk_Rect bounds;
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
