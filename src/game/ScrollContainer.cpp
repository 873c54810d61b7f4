#include "game/ScrollContainer.h"

#include <algorithm>
#include <cmath>

#include "foundation/ScriptHostInterface.h"
#include "game/ViewSpace.h"
#include "scene/Scene.h"

namespace {

// Movement along the axis, in scaled pixels, before a press becomes a drag.
constexpr float kDragThreshold = 5.0f;
// A release snaps to the next cell once the row was pulled this part of a cell.
constexpr float kSnapFraction = 0.1f;

}  // namespace

const vk_PropertyTable<vg_ScrollContainer>& vg_ScrollContainer::Properties() {
    using Table = vk_PropertyTable<vg_ScrollContainer>;
    static const Table table{
        Table::Field("begindragtrig", [](auto& o) -> auto& { return o.beginDragTrig; }),
        Table::Field("enddragtrig", [](auto& o) -> auto& { return o.endDragTrig; }),
        Table::Field("cellsize", [](auto& o) -> auto& { return o.cellSize; }),
        Table::Field("horizontal", [](auto& o) -> auto& { return o.horizontal; }),
        Table::Field("dragenabled", [](auto& o) -> auto& { return o.dragEnabled; }),
        // Written only with the draw sizes (see GetProperties).
        Table::SetOnly(Table::Accessor<int32_t>(
            "scrollpos", [](const vg_ScrollContainer& o) { return o.scrollPos; },
            [](vg_ScrollContainer& o, int32_t value) { o.SetScrollPos(value); })),
    };
    return table;
}

void vg_ScrollContainer::SetProperties(const vk_DataTable& table) {
    vk_Object::SetProperties(table);
    Properties().Read(*this, table);
}

void vg_ScrollContainer::DescribeProperties(std::vector<vk_PropertyInfo>& out) const {
    vk_Object::DescribeProperties(out);
    Properties().Describe(*this, out);
}

void vg_ScrollContainer::GetProperties(vk_DataTable& table, bool withDrawSize) const {
    vk_Object::GetProperties(table, withDrawSize);
    Properties().Write(*this, table);
    if (withDrawSize) table.SetValue("scrollpos", scrollPos);
}

void vg_ScrollContainer::ResetDefaults() {
    vk_Object::ResetDefaults();
    horizontal = true;
    cellSize = 64.0f;
    scrollPos = 0;
    scrollOffset = 0.0f;
    beginDragTrig = vk_DataScriptFunction();
    endDragTrig = vk_DataScriptFunction();
    armed = false;
    scrolling = false;
    pendingDelta = 0.0f;
    firstLayout = true;
    dragEnabled = true;
}

void vg_ScrollContainer::SetScrollPos(int32_t value) {
    scrollPos = value;
    scrollOffset = 0.0f;
    scrolling = false;
    armed = false;
    pendingDelta = 0.0f;
}

vg_ScrollContainer::View vg_ScrollContainer::GetView() const {
    // Without a crop rectangle the clickable area is taken as the view (a
    // container needs one to be dragged at all); with neither, the view is
    // empty at the container's origin.
    const vk_Rect rect = cropRectSet ? cropRect : inputRectSet ? inputRect : vk_Rect{};
    const float start = horizontal ? rect.x : rect.y;
    const float length = horizontal ? rect.w : rect.h;
    // A rectangle given with a negative size covers the span before its corner.
    return {std::min(start, start + length), std::fabs(length)};
}

int32_t vg_ScrollContainer::LastScrollPos() const {
    // A row that fits its view never scrolls, and a cell size of zero or
    // less has no cells to scroll by.
    if (!(cellSize > 0.0f)) return 0;
    const double last = static_cast<double>(children.size()) - std::trunc(static_cast<double>(GetView().length) / cellSize);
    return last > 0.0 ? static_cast<int32_t>(last) : 0;
}

void vg_ScrollContainer::Layout() {
    if (!dragEnabled) return;
    const View view = GetView();
    const float n = static_cast<float>(children.size());
    scrollOffset += pendingDelta;
    pendingDelta = 0.0f;
    float base = 0.0f;
    if (n * cellSize > view.length)
        base = view.start - static_cast<float>(scrollPos) * cellSize + scrollOffset + cellSize / 2.0f;
    else
        base = (view.length - n * cellSize) / 2.0f + view.start + cellSize / 2.0f + scrollOffset;
    const float k = firstLayout ? 0.5f : 1.0f;
    firstLayout = false;
    for (size_t i = 0; i < children.size(); ++i) {
        vk_Object& child = *children[i];
        const float target = static_cast<float>(i) * cellSize + base;
        const float now = horizontal ? child.GetPosX() : child.GetPosY();
        const float moved = now + (target - now) / (2.0f * k);
        if (horizontal)
            child.SetPosition(moved, child.GetPosY(), child.GetPosZ());
        else
            child.SetPosition(child.GetPosX(), moved, child.GetPosZ());
    }
    if ((scrolling || armed) && cellSize > 0.0f && std::fabs(scrollOffset) >= cellSize) {
        const int32_t last = LastScrollPos();
        if (!(scrollPos == last && scrollOffset < 0.0f) && !(scrollPos == 0 && scrollOffset > 0.0f)) {
            Shift();
            scrollOffset = 0.0f;
        }
    }
    if (!scrolling) scrollOffset = std::fabs(scrollOffset) > 0.01f ? scrollOffset / 2.0f : 0.0f;
}

void vg_ScrollContainer::Shift() {
    if (!(cellSize > 0.0f)) return;
    // Whole cells, halves away from zero, at least one; bounded so that a
    // wild drag cannot overflow the count.
    const float whole = std::min(std::round(std::fabs(scrollOffset / cellSize)), 1.0e6f);
    const int32_t cells = std::max(1, static_cast<int32_t>(whole));
    const int32_t last = LastScrollPos();
    if (scrollOffset < 0.0f) {
        scrollPos += cells;
        if (scrollPos > last)
            scrollPos = last;
        else
            scrollOffset += static_cast<float>(cells) * cellSize;
    } else {
        scrollPos -= cells;
        if (scrollPos < 0)
            scrollPos = 0;
        else
            scrollOffset -= static_cast<float>(cells) * cellSize;
    }
}

void vg_ScrollContainer::Release() {
    if (scrolling || armed) {
        if (std::fabs(scrollOffset) > kSnapFraction * cellSize) Shift();
        Post(endDragTrig);
    }
    scrolling = false;
    armed = false;
    pickChildren = true;
}

bool vg_ScrollContainer::Contains(const vk_Object* object) const {
    return object && object->GetParent() && object->GetParent()->IsWithin(this);
}

void vg_ScrollContainer::OnProcess(const vk_FrameTime& frameTime) {
    vk_Object::OnProcess(frameTime);
    Layout();
}

void vg_ScrollContainer::OnDraw(vk_Render&, const vk_DrawState&) {
    if (firstLayout) Layout();
}

bool vg_ScrollContainer::OnInput(const vk_PickEvent& event, vk_Object* hit, const vk_DrawState& state) {
    const bool own = vk_Object::OnInput(event, hit, state);
    // A hit below the container is one of its children (or theirs): the
    // object itself, not a namesake elsewhere in the scene.
    if (event.blocked || !(own || Contains(hit))) {
        Release();
        return false;
    }
    // The pointer along the axis in the container's own space, where its
    // cells lie, whatever scales the canvas into the window.
    float x = 0.0f, y = 0.0f;
    vg_ViewSpace(state.matrix).Map(event.event.x, event.event.y, x, y);
    const float at = horizontal ? x : y;
    switch (event.event.kind) {
        case vk_InputKind::ButtonDown:
            pressCoord = at;
            armed = true;
            break;
        case vk_InputKind::ButtonUp:
            Release();
            break;
        case vk_InputKind::Move:
            if (armed && std::fabs(pressCoord - at) > kDragThreshold) {
                armed = false;
                scrolling = true;
                pickChildren = false;
                // The press now belongs to the drag: whoever waits for a
                // release elsewhere is told now.
                if (vk_Scene* scene = GetScene()) scene->PostMouseUpWaiters();
                Post(beginDragTrig);
            }
            if (scrolling) {
                pendingDelta += at - pressCoord;
                pressCoord = at;
            }
            break;
        case vk_InputKind::Wheel: {
            Post(beginDragTrig);
            const int32_t last = LastScrollPos();
            if (event.event.value <= 0 && scrollPos < last)
                ++scrollPos;
            else if (event.event.value > 0 && scrollPos > 0)
                --scrollPos;
            Post(endDragTrig);
            break;
        }
        default:
            break;
    }
    return false;
}
