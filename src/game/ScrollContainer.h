#pragma once
// A row (or column) of children at a fixed pitch inside the container's view,
// scrolled a cell at a time by dragging or with the wheel. A row shorter than
// the view is centred in it. Children move half of the way to their place
// each frame, so a scroll eases in; while the row is dragged the children do
// not receive the pointer.

#include <cstdint>
#include <string>
#include <vector>

#include "scene/Object.h"

class vg_ScrollContainer : public vk_Object {
public:
    static constexpr const char* typeName = "scrollcontainer";

    vg_ScrollContainer() = default;
    explicit vg_ScrollContainer(const std::string& objectName) : vk_Object(objectName) {}
    ~vg_ScrollContainer() override = default;

    void SetProperties(const vk_DataTable& table) override;
    void GetProperties(vk_DataTable& table, bool withDrawSize) const override;
    void DescribeProperties(std::vector<vk_PropertyInfo>& out) const override;
    std::string GetTypeName() const override { return typeName; }
    void ResetDefaults() override;
    void OnProcess(const vk_FrameTime& frameTime) override;
    bool OnInput(const vk_PickEvent& event, vk_Object* hit, const vk_DrawState& state) override;
    void OnDraw(vk_Render& render, const vk_DrawState& state) override;

    // Places the children: at once on the first call, half-way on every later one.
    void Layout();

    int32_t GetScrollPos() const { return scrollPos; }
    float GetScrollOffset() const { return scrollOffset; }
    bool IsArmed() const { return armed; }
    bool IsScrolling() const { return scrolling; }

private:
    static const vk_PropertyTable<vg_ScrollContainer>& Properties();

    // The view along the axis: where it starts and how long it is.
    struct View {
        float start = 0.0f;
        float length = 0.0f;
    };
    View GetView() const;
    // The last value `scrollPos` may take: the first child shown when the row's end is in view.
    int32_t LastScrollPos() const;
    // Moves `scrollPos` by the whole cells the row was dragged.
    void Shift();
    // A drag or press ends: the row snaps to the cell it was pulled into.
    void Release();
    void SetScrollPos(int32_t value);
    bool Contains(const vk_Object* object) const;

    bool horizontal = true;
    float cellSize = 64.0f;
    int32_t scrollPos = 0;
    float scrollOffset = 0.0f;
    vk_DataScriptFunction beginDragTrig;
    vk_DataScriptFunction endDragTrig;
    float pressCoord = 0.0f;
    bool armed = false;
    bool scrolling = false;
    float pendingDelta = 0.0f;
    bool firstLayout = true;
    bool dragEnabled = true;
};
