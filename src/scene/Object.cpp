#include "scene/Object.h"

#include <algorithm>
#include <cmath>

#include "foundation/ScriptHostInterface.h"
#include "render/Render.h"

vk_SceneState& GetSceneState() {
    static vk_SceneState state;
    return state;
}

// ---- life -------------------------------------------------------------------

vk_Object::vk_Object() { ResetDefaults(); }

vk_Object::vk_Object(const std::string& objectName) : vk_Object() { SetName(objectName); }

vk_Object::~vk_Object() {
    started = false;
    loaded = false;
    vk_SceneState& scene = GetSceneState();
    if (scene.hovered == this) {
        PostEvent(vk_EventMouseLeave);
        scene.hovered = nullptr;
    }
    if (scene.dragged == this) scene.dragged = nullptr;
    if (scene.pendingDrag == this) scene.pendingDrag = nullptr;
    tracks.clear();
    scene.registry[name] = nullptr;
    // The children go with this object; none of them has to leave it first.
    std::vector<std::unique_ptr<vk_Object>> doomed = std::move(children);
    children.clear();
    for (auto& child : doomed) child->parent = nullptr;
    doomed.clear();
}

void vk_Object::ResetDefaults() {
    inputRectSet = false;
    inputRect = {};
    cropRectSet = false;
    cropRect = {};
    active = input = visible = true;
    drag = realDrag = false;
    processChildren = pickChildren = drawChildren = true;
    batch = false;
    for (auto& event : events) event = vk_DataScriptFunction();
    tracks.clear();
    angle = 0.0f;
    scaleX = scaleY = 1.0f;
    drawState = vk_DrawState();
    animOffsetX = animOffsetY = animOffsetZ = 0.0f;
    animAngle = 0.0f;
    animScaleX = animScaleY = 1.0f;
    animState = vk_DrawState();
    dragX = dragY = dragZ = 0.0f;
    attachType = 0;
    animTag.clear();
    worldMatrix = vk_Matrix();
    transformDirty = true;
}

void StartTree(vk_Object* object) {
    if (!object || object->IsStarted()) return;
    for (const auto& child : object->GetChildren()) StartTree(child.get());
    object->Start();
}

void StopTree(vk_Object* object) {
    if (!object || !object->IsStarted()) return;
    object->Stop();
    for (const auto& child : object->GetChildren()) StopTree(child.get());
}

// ---- names and resources ------------------------------------------------------

void vk_Object::SetName(const std::string& newName) {
    if (newName == name) return;
    vk_SceneState& scene = GetSceneState();
    scene.registry[name] = nullptr;
    scene.registry[newName] = this;
    name = newName;
}

void vk_Object::SetRes(const std::string& resourceName) {
    if (resourceName == res) return;
    res = resourceName;
    const bool wasStarted = started;
    if (wasStarted) Stop();
    UnloadResources();
    LoadResources();
    if (wasStarted) Start();
}

// ---- properties ---------------------------------------------------------------

namespace {

// The event properties in the order they are read and written, with their slots.
constexpr struct {
    const char* property;
    int32_t slot;
} eventProperties[] = {
    {"event_mdown", vk_EventMouseDown},          {"event_mup", vk_EventMouseUp},
    {"event_menter", vk_EventMouseEnter},        {"event_mleave", vk_EventMouseLeave},
    {"event_menter_drag", vk_EventMouseEnterDrag}, {"event_mleave_drag", vk_EventMouseLeaveDrag},
    {"event_dragdrop", vk_EventDragDrop},        {"event_drag", vk_EventDrag},
    {"event_startdrag", vk_EventStartDrag},
};

}  // namespace

void vk_Object::SetProperties(const vk_DataTable& table) {
    std::string text;
    if (table.GetValue("name", text)) SetName(text);
    table.GetValue("pos_x", posX);
    table.GetValue("pos_y", posY);
    table.GetValue("pos_z", posZ);
    table.GetValue("ang", angle);
    table.GetValue("scale_x", scaleX);
    table.GetValue("scale_y", scaleY);
    table.GetValue("alp", drawState.alpha);
    table.GetValue("color_r", drawState.red);
    table.GetValue("color_g", drawState.green);
    table.GetValue("color_b", drawState.blue);
    table.GetValue("blendmode", drawState.blendMode);
    table.GetValue("attachtype", attachType);
    table.GetValue("anim_tag", animTag);
    table.GetValue("active", active);
    table.GetValue("input", input);
    table.GetValue("visible", visible);
    table.GetValue("drag", drag);
    table.GetValue("realdrag", realDrag);
    table.GetValue("batch", batch);
    table.GetValue("inputrect_init", inputRectSet);
    if (inputRectSet) {
        table.GetValue("inputrect_x", inputRect.x);
        table.GetValue("inputrect_y", inputRect.y);
        table.GetValue("inputrect_w", inputRect.w);
        table.GetValue("inputrect_h", inputRect.h);
    }
    table.GetValue("croprect_init", cropRectSet);
    if (cropRectSet) {
        table.GetValue("croprect_x", cropRect.x);
        table.GetValue("croprect_y", cropRect.y);
        table.GetValue("croprect_w", cropRect.w);
        table.GetValue("croprect_h", cropRect.h);
    }
    table.GetValue("drawoff_x", drawState.offsetX);
    table.GetValue("drawoff_y", drawState.offsetY);
    for (const auto& event : eventProperties) table.GetValue(event.property, events[static_cast<size_t>(event.slot)]);
    if (table.GetValue("res", text)) SetRes(text);
    transformDirty = true;
}

void vk_Object::GetProperties(vk_DataTable& table, bool withDrawSize) const {
    table.SetValue("name", name);
    table.SetValue("pos_x", posX);
    table.SetValue("pos_y", posY);
    table.SetValue("pos_z", posZ);
    table.SetValue("ang", angle);
    table.SetValue("scale_x", scaleX);
    table.SetValue("scale_y", scaleY);
    table.SetValue("alp", drawState.alpha);
    table.SetValue("color_r", drawState.red);
    table.SetValue("color_g", drawState.green);
    table.SetValue("color_b", drawState.blue);
    table.SetValue("blendmode", drawState.blendMode);
    table.SetValue("attachtype", attachType);
    table.SetValue("anim_tag", animTag);
    table.SetValue("active", active);
    table.SetValue("input", input);
    table.SetValue("visible", visible);
    table.SetValue("drag", drag);
    table.SetValue("realdrag", realDrag);
    table.SetValue("inputrect_init", inputRectSet);
    if (inputRectSet) {
        table.SetValue("inputrect_x", inputRect.x);
        table.SetValue("inputrect_y", inputRect.y);
        table.SetValue("inputrect_w", inputRect.w);
        table.SetValue("inputrect_h", inputRect.h);
    }
    table.SetValue("croprect_init", cropRectSet);
    if (cropRectSet) {
        table.SetValue("croprect_x", cropRect.x);
        table.SetValue("croprect_y", cropRect.y);
        table.SetValue("croprect_w", cropRect.w);
        table.SetValue("croprect_h", cropRect.h);
    }
    table.SetValue("drawoff_x", drawState.offsetX);
    table.SetValue("drawoff_y", drawState.offsetY);
    for (const auto& event : eventProperties) table.SetValue(event.property, events[static_cast<size_t>(event.slot)]);
    table.SetValue("res", res);
    if (withDrawSize) {
        const vk_Rect rect = GetDrawRect();
        table.SetValue("draw_width", rect.w);
        table.SetValue("draw_height", rect.h);
    }
}

// ---- process pass -------------------------------------------------------------

void vk_Object::SortChildren() {
    std::stable_sort(children.begin(), children.end(),
                     [](const std::unique_ptr<vk_Object>& a, const std::unique_ptr<vk_Object>& b) {
                         return a->posZ < b->posZ;
                     });
}

void vk_Object::Process(const vk_FrameTime& frameTime) {
    SortChildren();
    if (!active) return;
    OnProcess(frameTime);
    if (!processChildren) return;
    // The length is read again at every step: processing may change the list.
    for (size_t i = 0; i < children.size(); ++i) children[i]->Process(frameTime);
}

void vk_Object::OnProcess(const vk_FrameTime& frameTime) {
    animState = vk_DrawState();
    animOffsetX = animOffsetY = animOffsetZ = 0.0f;
    animAngle = 0.0f;
    animScaleX = animScaleY = 1.0f;

    for (size_t i = 0; i < tracks.size(); ++i) {
        float out[3] = {0.0f, 0.0f, 0.0f};
        tracks[i]->curve->Evaluate(frameTime.delta, out);
        ApplyTrack(*tracks[i], out);
    }
    for (size_t i = 0; i < tracks.size();) {
        vk_ObjectTrack& track = *tracks[i];
        if (track.curve->ended) {
            track.curve->ended = false;
            if (vk_ScriptHostInterface* host = GetScriptHost()) host->Run(track.callback, name, true);
        }
        if (track.curve->finished) {
            tracks.erase(tracks.begin() + static_cast<std::ptrdiff_t>(i));
            transformDirty = true;
        } else {
            ++i;
        }
    }
}

void vk_Object::ApplyTrack(const vk_ObjectTrack& track, const float out[3]) {
    auto unit = [](float value) { return std::clamp(value, 0.0f, 1.0f); };
    const bool rel = track.relative;
    switch (track.type) {
        case vk_TrackPosX: rel ? animOffsetX += out[0] : posX = out[0]; break;
        case vk_TrackPosY: rel ? animOffsetY += out[0] : posY = out[0]; break;
        case vk_TrackPosXY:
            if (rel) {
                animOffsetX += out[0];
                animOffsetY += out[1];
            } else {
                posX = out[0];
                posY = out[1];
            }
            break;
        case vk_TrackScaleX: rel ? animScaleX *= out[0] : scaleX = out[0]; break;
        case vk_TrackScaleY: rel ? animScaleY *= out[0] : scaleY = out[0]; break;
        case vk_TrackScaleXY:
            if (rel) {
                animScaleX *= out[0];
                animScaleY *= out[1];
            } else {
                scaleX = out[0];
                scaleY = out[1];
            }
            break;
        case vk_TrackAngle: rel ? animAngle += out[0] : angle = out[0]; break;
        case vk_TrackAlpha: rel ? animState.alpha *= out[0] : drawState.alpha = unit(out[0]); break;
        case vk_TrackRed: rel ? animState.red *= out[0] : drawState.red = unit(out[0]); break;
        case vk_TrackGreen: rel ? animState.green *= out[0] : drawState.green = unit(out[0]); break;
        case vk_TrackBlue: rel ? animState.blue *= out[0] : drawState.blue = unit(out[0]); break;
        case vk_TrackRGB:
            if (rel) {
                animState.red *= out[0];
                animState.green *= out[1];
                animState.blue *= out[2];
            } else {
                drawState.red = unit(out[0]);
                drawState.green = unit(out[1]);
                drawState.blue = unit(out[2]);
            }
            break;
        case vk_TrackProperty: {
            vk_DataTable one;
            one.SetValue(track.property, out[0]);
            SetProperties(one);
            break;
        }
        default: break;
    }
    switch (track.type) {
        case vk_TrackPosX:
        case vk_TrackPosY:
        case vk_TrackPosXY:
        case vk_TrackScaleX:
        case vk_TrackScaleY:
        case vk_TrackScaleXY:
        case vk_TrackAngle: transformDirty = true; break;
        default: break;
    }
}

void vk_Object::AddTrack(int32_t type, bool looped, bool relative, const vk_DataScriptFunction& callback,
                         const float* numbers, int32_t count) {
    auto track = std::make_unique<vk_ObjectTrack>();
    track->type = static_cast<vk_TrackType>(type);
    track->relative = relative;
    track->callback = callback;
    track->curve = std::make_unique<vk_TrackCurve>(looped, vk_TrackNumbersPerKey(type) - 2, numbers, count);
    StopTrack(type, std::string());
    tracks.push_back(std::move(track));
}

void vk_Object::AddPropertyTrack(const std::string& property, bool looped, const vk_DataScriptFunction& callback,
                                 const float* numbers, int32_t count) {
    auto track = std::make_unique<vk_ObjectTrack>();
    track->type = vk_TrackProperty;
    track->property = property;
    track->callback = callback;
    track->curve = std::make_unique<vk_TrackCurve>(looped, 1, numbers, count);
    StopTrack(vk_TrackProperty, property);
    tracks.push_back(std::move(track));
}

bool vk_Object::StopTrack(int32_t type, const std::string& property) {
    for (auto it = tracks.begin(); it != tracks.end(); ++it) {
        if ((*it)->type != type || (type == vk_TrackProperty && (*it)->property != property)) continue;
        tracks.erase(it);
        return true;
    }
    return false;
}

// ---- transform ----------------------------------------------------------------

void vk_Object::SetPosition(float x, float y, float z) {
    posX = x;
    posY = y;
    posZ = z;
    transformDirty = true;
}

void vk_Object::SetAngle(float a) {
    angle = a;
    transformDirty = true;
}

void vk_Object::SetScale(float x, float y) {
    scaleX = x;
    scaleY = y;
    transformDirty = true;
}

void vk_Object::SetDragPosition(float x, float y, float z) {
    if (GetSceneState().dragged != this) return;
    dragX = x;
    dragY = y;
    dragZ = z;
}

void vk_Object::SetDragged(bool flag) {
    vk_SceneState& scene = GetSceneState();
    if (flag)
        scene.dragged = this;
    else if (scene.dragged == this)
        scene.dragged = nullptr;
}

vk_DrawState vk_Object::ComputeDrawState(const vk_DrawState& parentState, int32_t mode) {
    vk_DrawState out = drawState;
    out.matrix = vk_Matrix();

    const float sx = scaleX * animScaleX, sy = scaleY * animScaleY;
    const float a = angle + animAngle;
    const float tx = posX + animOffsetX, ty = posY + animOffsetY;
    auto scale = [&] {
        if (sx != 1.0f || sy != 1.0f) out.matrix = out.matrix * vk_Matrix::Scaling(sx, sy);
    };
    auto rotate = [&] {
        if (a == 0.0f) return;
        vk_Matrix r;
        r.m[0][0] = std::cos(a);
        r.m[0][1] = -std::sin(a);
        r.m[1][0] = std::sin(a);
        r.m[1][1] = std::cos(a);
        out.matrix = out.matrix * r;
    };
    auto translate = [&] {
        if (tx != 0.0f || ty != 0.0f) out.matrix = out.matrix * vk_Matrix::Translation(tx, ty);
    };
    switch (mode) {
        case 0:
            if (transformDirty) {
                scale();
                rotate();
                translate();
                localMatrix = out.matrix;
                transformDirty = false;
            } else {
                out.matrix = localMatrix;
            }
            break;
        case 1:
            scale();
            translate();
            break;
        case 2: translate(); break;
        default: break;
    }

    out.alpha = animState.alpha * drawState.alpha * parentState.alpha;
    out.red = animState.red * drawState.red * parentState.red;
    out.green = animState.green * drawState.green * parentState.green;
    out.blue = animState.blue * drawState.blue * parentState.blue;

    if (attachType == 0) {
        out.matrix = out.matrix * parentState.matrix;
    } else if (attachType >= 1 && attachType <= 3) {
        vk_Matrix grand, own;
        if (parent) {
            if (parent->parent) grand = parent->parent->worldMatrix;
            own = parent->ComputeDrawState(vk_DrawState(), attachType).matrix;
        }
        out.matrix = out.matrix * (own * grand);
    }

    if (GetSceneState().dragged == this && mode != 3) {
        out.matrix.m[3][0] = dragX;
        out.matrix.m[3][1] = dragY;
    }
    worldMatrix = out.matrix;
    return out;
}

vk_Matrix vk_Object::GetWorldMatrix() {
    vk_DrawState base;
    if (parent) base.matrix = parent->GetWorldMatrix();
    return ComputeDrawState(base, 0).matrix;
}

// ---- draw pass ----------------------------------------------------------------

void vk_Object::Draw(vk_Render& render, const vk_DrawState& parentState) {
    if (!visible) return;
    const vk_DrawState state = ComputeDrawState(parentState, 0);
    bool clipped = false;
    if (cropRectSet) {
        const auto& m = state.matrix.m;
        const float x = m[0][0] * cropRect.x + m[1][0] * cropRect.y + m[3][0];
        const float y = m[0][1] * cropRect.x + m[1][1] * cropRect.y + m[3][1];
        const float w = std::sqrt(m[0][0] * m[0][0] + m[0][1] * m[0][1]) * cropRect.w;
        const float h = std::sqrt(m[1][0] * m[1][0] + m[1][1] * m[1][1]) * cropRect.h;
        clipped = render.PushClip(x, y, w, h);
    }
    if (batch) render.SetBatching(true);
    OnDraw(render, state);
    if (drawChildren) DrawChildren(render, state);
    if (batch) render.EndBatch();
    if (clipped) render.PopClip();
}

void vk_Object::DrawChildren(vk_Render& render, const vk_DrawState& state) {
    for (size_t i = 0; i < children.size(); ++i) children[i]->Draw(render, state);
}

// ---- input --------------------------------------------------------------------

vk_Object* vk_Object::PickInput(const vk_PickEvent& event, vk_Object* hit, const vk_DrawState& parentState) {
    if (!input) return hit;
    const vk_DrawState state = ComputeDrawState(parentState, 0);
    vk_PickEvent local = event;
    if (cropRectSet && !vk_PointInMappedRect(event.event.x, event.event.y, cropRect, &state.matrix))
        local.blocked = true;
    if (pickChildren) hit = PickChildren(local, hit, state);
    if (OnInput(local, hit, state) && !hit) hit = this;
    return hit;
}

vk_Object* vk_Object::PickChildren(const vk_PickEvent& event, vk_Object* hit, const vk_DrawState& state) {
    std::vector<vk_Object*> order;
    order.reserve(children.size());
    for (const auto& child : children) order.push_back(child.get());
    for (auto it = order.rbegin(); it != order.rend(); ++it) hit = (*it)->PickInput(event, hit, state);
    return hit;
}

bool vk_Object::OnInput(const vk_PickEvent& event, vk_Object* hit, const vk_DrawState& state) {
    const int32_t kind = event.event.kind;
    if (kind == vk_InputKeyDown || kind == vk_InputKeyUp || hit || event.blocked) return false;
    if (!HitTest(event.event.x, event.event.y, state)) return false;
    const vk_Object* dragged = GetSceneState().dragged;
    if (dragged == this) return false;
    if (dragged) return true;
    if (kind == vk_InputButtonDown) PostEvent(vk_EventMouseDown);
    if (kind == vk_InputButtonUp) PostEvent(vk_EventMouseUp);
    return true;
}

bool vk_Object::HitTest(float x, float y, const vk_DrawState& state) const {
    return vk_PointInMappedRect(x, y, inputRect, &state.matrix);
}

void vk_Object::PostEvent(int32_t index) const {
    if (index < 0 || index >= static_cast<int32_t>(events.size())) return;
    if (vk_ScriptHostInterface* host = GetScriptHost()) host->Run(events[static_cast<size_t>(index)], name, true);
}

vk_DataScriptFunction vk_Object::GetEventFunction(int32_t index) const {
    if (index < 0 || index >= static_cast<int32_t>(events.size())) return {};
    return events[static_cast<size_t>(index)];
}

bool vk_Object::Intersects(vk_Object* other) {
    if (!other) return false;
    const vk_Matrix own = GetWorldMatrix();
    const vk_Matrix theirs = other->GetWorldMatrix();
    auto cornersInside = [](const vk_Rect& rect, const vk_Matrix& matrix, const vk_Rect& target,
                            const vk_Matrix& targetMatrix) {
        const float corners[4][2] = {
            {rect.x, rect.y}, {rect.x + rect.w, rect.y}, {rect.x + rect.w, rect.y + rect.h}, {rect.x, rect.y + rect.h}};
        for (const auto& corner : corners) {
            float x = 0, y = 0;
            matrix.TransformPoint(corner[0], corner[1], x, y);
            if (vk_PointInMappedRect(x, y, target, &targetMatrix)) return true;
        }
        return false;
    };
    return cornersInside(inputRect, own, other->inputRect, theirs) ||
           cornersInside(other->inputRect, theirs, inputRect, own);
}

void vk_Object::OnDisplayModeChanged(bool recursive) {
    if (!recursive) return;
    for (const auto& child : children) child->OnDisplayModeChanged(true);
}

// ---- tree ---------------------------------------------------------------------

vk_Object* vk_Object::AddChild(std::unique_ptr<vk_Object> child) {
    if (!child) return nullptr;
    for (const vk_Object* node = this; node; node = node->GetParent())
        if (node == child.get()) return nullptr;
    vk_Object* added = child.get();
    added->parent = this;
    children.push_back(std::move(child));
    GetSceneState().registry[added->name] = added;
    SortChildren();
    if (started)
        StartTree(added);
    else
        StopTree(added);
    return added;
}

void vk_Object::AddChild(vk_Object* child) {
    if (!child || !child->parent) return;
    for (const vk_Object* node = this; node; node = node->GetParent())
        if (node == child) return;
    AddChild(child->Detach());
}

std::unique_ptr<vk_Object> vk_Object::RemoveChild(vk_Object* child, bool recursive) {
    if (!child) return nullptr;
    for (auto it = children.begin(); it != children.end(); ++it) {
        if (it->get() != child) continue;
        std::unique_ptr<vk_Object> removed = std::move(*it);
        children.erase(it);
        removed->parent = nullptr;
        return removed;
    }
    if (!recursive) return nullptr;
    for (const auto& own : children)
        if (auto removed = own->RemoveChild(child, true)) return removed;
    return nullptr;
}

std::unique_ptr<vk_Object> vk_Object::RemoveChildAt(size_t index) {
    return index < children.size() ? RemoveChild(children[index].get(), false) : nullptr;
}

std::unique_ptr<vk_Object> vk_Object::RemoveChildByName(const std::string& childName, bool recursive) {
    vk_Object* found = FindChild(childName, recursive);
    return found ? RemoveChild(found, recursive) : nullptr;
}

void vk_Object::DeleteChildren() {
    while (!children.empty()) RemoveChildAt(0);
}

std::unique_ptr<vk_Object> vk_Object::Detach() { return parent ? parent->RemoveChild(this, false) : nullptr; }

vk_Object* vk_Object::GetChild(size_t index) const { return index < children.size() ? children[index].get() : nullptr; }

vk_Object* vk_Object::FindChild(const std::string& childName, bool recursive) const {
    for (const auto& child : children)
        if (child->name == childName) return child.get();
    if (!recursive) return nullptr;
    for (const auto& child : children)
        if (vk_Object* found = child->FindChild(childName, true)) return found;
    return nullptr;
}

int32_t vk_Object::CountChildren(bool recursive) const {
    int32_t count = static_cast<int32_t>(children.size());
    if (recursive)
        for (const auto& child : children) count += child->CountChildren(true);
    return count;
}
