#include "game/ZoomView.h"

#include <algorithm>
#include <cmath>

#include "engine/Varnok.h"
#include "foundation/Log.h"
#include "foundation/ScriptHostInterface.h"
#include "game/ViewSpace.h"
#include "scene/Scene.h"

namespace {

// Pointer travel, in the view's units, before a press becomes a pan.
constexpr float kPanThreshold = 15.0f;
// A pointer slot this far from an event or farther is not the one it moved.
constexpr float kFingerReach = 100000.0f;
// What a notch of the wheel up (away from the player) adds to the content's
// scale unless "wheel_step" says otherwise: up zooms out, down zooms in.
constexpr float kWheelStep = -0.02f;

float Length(vg_ZoomView::Point p) { return std::sqrt(p.x * p.x + p.y * p.y); }

vg_ZoomView::Point Minus(vg_ZoomView::Point a, vg_ZoomView::Point b) { return {a.x - b.x, a.y - b.y}; }

}  // namespace

vg_ZoomView::vg_ZoomView() {
    vg_ZoomView::ResetDefaults();
    if (Varnok* facade = GetVarnok()) facade->AddInputListener(this);
}

vg_ZoomView::vg_ZoomView(const std::string& objectName) : vk_Object(objectName) {
    vg_ZoomView::ResetDefaults();
    if (Varnok* facade = GetVarnok()) facade->AddInputListener(this);
}

vg_ZoomView::~vg_ZoomView() {
    if (Varnok* facade = GetVarnok()) facade->RemoveInputListener(this);
}

const vk_PropertyTable<vg_ZoomView>& vg_ZoomView::Properties() {
    using Table = vk_PropertyTable<vg_ZoomView>;
    static const Table table{
        Table::Field("candrag", [](auto& o) -> auto& { return o.canDrag; }),
        Table::Field("canzoom", [](auto& o) -> auto& { return o.canZoom; }),
        Table::Field("max_scale", [](auto& o) -> auto& { return o.maxScale; }),
        Table::Field("min_scale", [](auto& o) -> auto& { return o.minScale; }),
        // After the limits, which it is held to.
        Table::Accessor<float>(
            "scale", [](const vg_ZoomView& o) { return o.contentScale; },
            [](vg_ZoomView& o, float value) { o.SetScale(value); }),
        Table::Field("begindragtrig", [](auto& o) -> auto& { return o.beginDragTrig; }),
        Table::Field("enddragtrig", [](auto& o) -> auto& { return o.endDragTrig; }),
        Table::Field("dragtrig", [](auto& o) -> auto& { return o.dragTrig; }),
        // A game that wants the wheel to zoom in on up, or by steps a player
        // notices, gives its own step; the default is the classic one.
        Table::Field("wheel_step", [](auto& o) -> auto& { return o.wheelStep; }),
    };
    return table;
}

void vg_ZoomView::SetProperties(const vk_DataTable& table) {
    vk_Object::SetProperties(table);
    Properties().Read(*this, table);
}

void vg_ZoomView::DescribeProperties(std::vector<vk_PropertyInfo>& out) const {
    vk_Object::DescribeProperties(out);
    Properties().Describe(*this, out);
}

void vg_ZoomView::GetProperties(vk_DataTable& table, bool withDrawSize) const {
    vk_Object::GetProperties(table, withDrawSize);
    Properties().Write(*this, table);
}

void vg_ZoomView::ResetDefaults() {
    vk_Object::ResetDefaults();
    canDrag = true;
    canZoom = true;
    dragging = false;
    contentPos = {};
    contentScale = 1.0f;
    minScale = 1.0f;
    maxScale = 2.0f;
    wheelStep = kWheelStep;
    fingerPos = {};
    velocity = {};
    deltaHistory = {};
    pressPos = {};
    fingerDown = {};
    beginDragTrig = vk_DataScriptFunction();
    endDragTrig = vk_DataScriptFunction();
    dragTrig = vk_DataScriptFunction();
}

vk_Object* vg_ZoomView::AddChild(std::unique_ptr<vk_Object> child) {
    vk_Object* added = vk_Object::AddChild(std::move(child));
    if (added) content = added;
    return added;
}

std::unique_ptr<vk_Object> vg_ZoomView::RemoveChild(vk_Object* child, bool recursive) {
    std::unique_ptr<vk_Object> removed = vk_Object::RemoveChild(child, recursive);
    // The content that leaves (or is deleted) is no longer panned: the view
    // never reaches for an object it does not hold.
    if (removed && removed.get() == content) content = nullptr;
    return removed;
}

void vg_ZoomView::Stop() {
    fingerDown = {};
    vk_Object::Stop();
}

void vg_ZoomView::SetScale(float value) {
    contentScale = value;
    if (minScale > contentScale) {
        contentScale = minScale;
        LogLine("ScrollView error! scale < min_scale");
    }
    if (contentScale > maxScale) {
        contentScale = maxScale;
        LogLine("ScrollView error! scale > max_scale");
    }
    if (!content) return;
    content->SetScale(contentScale, contentScale);
    ClampPosition(contentPos);
    content->SetPosition(contentPos.x, contentPos.y, content->GetPosZ());
}

vk_Rect vg_ZoomView::GetBounds() {
    // The content is a picture of the screen's size at its origin: at scale 1
    // it covers the screen exactly, zoomed in it pans within its own edges.
    return vg_ScreenInViewSpace(*this);
}

bool vg_ZoomView::ClampPosition(Point& pos) {
    // The screen, and the bounds that are its picture, as the view sees them
    // now: a display-mode switch changes both.
    const vk_Rect screen = vg_ScreenInViewSpace(*this);
    const vk_Rect bounds = screen;
    const float sc = contentScale;
    const float left = std::min(bounds.x, bounds.x + bounds.w);
    const float width = std::fabs(bounds.w);
    const float top = std::min(bounds.y, bounds.y + bounds.h);
    const float height = std::fabs(bounds.h);
    const float screenRight = screen.x + screen.w;
    const float screenBottom = screen.y + screen.h;
    if ((width + left) * sc + pos.x < screenRight) pos.x = screenRight - (width + left) * sc;
    if (left * sc + pos.x > screen.x) pos.x = screen.x - left * sc;
    if (left * sc + pos.x > screen.x) return false;
    if ((height + top) * sc + pos.y < screenBottom) pos.y = screenBottom - (height + top) * sc;
    if (top * sc + pos.y > screen.y) pos.y = screen.y - top * sc;
    // The vertical counterpart of the test above: the content's top edge is
    // not below the screen's.
    if (top * sc + pos.y > screen.y) return false;
    Post(dragTrig);
    return true;
}

void vg_ZoomView::ApplyToContent() {
    if (!content) return;
    content->SetPosition(contentPos.x, contentPos.y, content->GetPosZ());
    content->SetScale(contentScale, contentScale);
}

bool vg_ZoomView::Contains(const vk_Object* object) const { return object && object->IsWithin(this); }

bool vg_ZoomView::ObjectDragged() const {
    const vk_Scene* scene = GetScene();
    return scene && scene->GetDragged();
}

bool vg_ZoomView::OnInput(const vk_PickEvent& event, vk_Object* hit, const vk_DrawState& state) {
    if (!hit || Contains(hit)) {
        // The pointer in the view's own space, where the content moves.
        const auto at = [&] {
            Point p;
            vg_ViewSpace(state.matrix).Map(event.event.x, event.event.y, p.x, p.y);
            return p;
        };
        switch (event.event.kind) {
            case vk_InputKind::ButtonDown:
                PointerDown(at());
                break;
            case vk_InputKind::Move:
                PointerMove(at());
                break;
            case vk_InputKind::ButtonUp:
            case vk_InputKind::Leave:
                PointerUp(at());
                break;
            case vk_InputKind::Wheel:
                if (!canZoom) return false;
                WheelZoom(event.event.value > 0);
                break;
            default:
                break;
        }
    }
    return vk_Object::OnInput(event, hit, state);
}

void vg_ZoomView::PointerDown(Point p) {
    dragging = false;
    if (ObjectDragged()) return;
    const size_t slots = canZoom ? 2 : 1;
    for (size_t i = 0; i < slots; ++i) {
        if (fingerDown[i]) continue;
        fingerDown[i] = true;
        fingerPos[i] = p;
        break;
    }
    pressPos = p;
    if (content) {
        contentPos = {content->GetPosX(), content->GetPosY()};
        contentScale = content->GetScaleX();
    }
}

int vg_ZoomView::NearestFinger(Point p) const {
    int nearest = -1;
    float best = kFingerReach;
    // While a pointer is down, only the slots that are down can have moved: a
    // slot let go (or never pressed, at the view's origin) would otherwise
    // take a move that passes near where it was, and the content would jump
    // by the distance between the two.
    const bool anyDown = fingerDown[0] || fingerDown[1];
    for (int i = 0; i < 2; ++i) {
        if (anyDown && !fingerDown[static_cast<size_t>(i)]) continue;
        const float distance = Length(Minus(p, fingerPos[static_cast<size_t>(i)]));
        if (distance < best) {
            best = distance;
            nearest = i;
        }
    }
    return nearest;
}

void vg_ZoomView::PointerMove(Point p) {
    if (!canDrag) return;
    if (!dragging && Length(Minus(p, pressPos)) > kPanThreshold && (fingerDown[0] || fingerDown[1])) {
        dragging = true;
        Post(beginDragTrig);
    }
    if (!dragging) return;
    const int finger = NearestFinger(p);
    if (finger < 0) return;
    Point& slot = fingerPos[static_cast<size_t>(finger)];
    const Point old = contentPos;
    if (!ObjectDragged()) {
        contentPos.x += p.x - slot.x;
        contentPos.y += p.y - slot.y;
        ClampPosition(contentPos);
    }
    slot = p;
    std::rotate(deltaHistory.begin(), deltaHistory.begin() + 1, deltaHistory.end());
    deltaHistory.back() = Minus(contentPos, old);
    // Weighted towards the middle of the last five steps, so one jerk at the
    // release does not fling the content.
    constexpr float weights[5] = {1.0f, 2.0f, 3.0f, 2.0f, 1.0f};
    velocity = {};
    for (size_t i = 0; i < deltaHistory.size(); ++i) {
        velocity.x += weights[i] * deltaHistory[i].x / 9.0f;
        velocity.y += weights[i] * deltaHistory[i].y / 9.0f;
    }
}

void vg_ZoomView::PointerUp(Point p) {
    const int finger = NearestFinger(p);
    if (finger >= 0) {
        const size_t i = static_cast<size_t>(finger);
        if (fingerDown[i])
            fingerDown[i] = false;
        else
            fingerDown[1 - i] = false;
    }
    dragging = false;
    Post(endDragTrig);
}

void vg_ZoomView::WheelZoom(bool up) {
    if (!content) return;
    const Point oldPos = contentPos;
    const float oldScale = contentScale;
    const float scale = content->GetScaleX() + (up ? wheelStep : -wheelStep);
    contentScale = scale;
    if (!(ClampPosition(contentPos) && minScale <= scale && scale <= maxScale)) {
        contentPos = oldPos;
        contentScale = oldScale;
    }
    ApplyToContent();
}

void vg_ZoomView::OnProcess(const vk_FrameTime& frameTime) {
    vk_Object::OnProcess(frameTime);
    const float speed = Length(velocity);
    if (content && speed == 0.0f) {
        contentPos = {content->GetPosX(), content->GetPosY()};
        contentScale = content->GetScaleX();
    }
    if (!fingerDown[0] && !fingerDown[1] && speed > 0.0f) {
        // Coasting: one step of the pan speed per frame, then a drag that
        // grows with the speed (and, slow, with its inverse) brakes it.
        contentPos.x += velocity.x;
        contentPos.y += velocity.y;
        ClampPosition(contentPos);
        const float brake = (speed / 100.0f + 25.0f / speed) * frameTime.delta;
        const Point next{velocity.x - velocity.x * brake, velocity.y - velocity.y * brake};
        // Braking past standstill would send it back: it stops there instead.
        velocity = next.x * velocity.x + next.y * velocity.y < 0.0f ? Point{} : next;
    }
    ApplyToContent();
}
