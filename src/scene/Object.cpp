/*
 * Implements the base scene object, which owns its children in a vector kept in ascending pos_z
 * order; the scene passes recurse through that tree. The process pass sorts children and runs
 * OnProcess, which resets the animation modulation and re-applies every track, before the children
 * process. The draw pass and picking both build each object's state in ComputeDrawState, which
 * multiplies the colours and composes the local matrix with the parent's, caching worldMatrix for
 * partially attached grandchildren. Picking visits children in reverse draw order, and the first
 * object to accept an event becomes the hit passed to every later one. Properties go through one
 * static table whose last entry, res, reloads resources.
 */
#include "scene/Object.h"

#include <algorithm>
#include <cmath>

#include "foundation/ScriptHostInterface.h"
#include "render/Render.h"
#include "scene/Scene.h"

// ---- life -------------------------------------------------------------------

vk_Object::vk_Object(const std::string& objectName) { SetName(objectName); }

// The flags are cleared before the scene is asked to forget the object, and its name is forgotten
// only after its tracks are cleared.
vk_Object::~vk_Object() {
    started = false;
    loaded = false;
    if (vk_Scene* scene = GetScene()) scene->ForgetObject(*this);
    tracks.Clear();
    if (vk_Scene* scene = GetScene()) scene->ForgetName(name);
    // The children go with this object; none of them has to leave it first.
    std::vector<std::unique_ptr<vk_Object>> doomed = std::move(children);
    // A moved-from vector is only valid but unspecified, so it is emptied explicitly before the
    // children are released.
    children.clear();
    // Each child's parent link is cleared before the children are destroyed on the next line, so
    // no child points at this object while it is destroyed.
    for (auto& child : doomed) child->parent = nullptr;
    doomed.clear();
}

// Name, res, position, drawState-independent members such as children are left untouched; only
// angle and scale of the transform go back to their defaults, and every event function is cleared.
void vk_Object::ResetDefaults() {
    inputRectSet = false;
    inputRect = {};
    cropRectSet = false;
    cropRect = {};
    active = input = visible = true;
    drag = realDrag = false;
    processChildren = pickChildren = drawChildren = true;
    batch = false;
    events.fill(vk_DataScriptFunction());
    tracks.Clear();
    transform.angle = 0.0f;
    transform.scaleX = transform.scaleY = 1.0f;
    transform.ResetModulation();
    transform.transformDirty = true;
    drawState = vk_DrawState();
    animState = vk_DrawState();
    dragX = dragY = dragZ = 0.0f;
    attachType = vk_TransformParts::All;
    animTag.clear();
    worldMatrix = vk_Matrix();
}

// Starting and stopping load and release resources, which may log: the
// lists are read afresh at every step.
void StartTree(vk_Object* object) {
    // An already started object returns at once with its whole subtree, even if some children are
    // stopped; otherwise children start before their parent.
    if (!object || object->IsStarted()) return;
    const vk_Scene::Walk walk(GetScene());
    const auto& children = object->GetChildren();
    for (size_t i = 0; i < children.size(); ++i) StartTree(children[i].get());
    object->Start();
}

// The reverse of StartTree: the parent stops before its children, and a stopped object is skipped
// with its whole subtree.
void StopTree(vk_Object* object) {
    if (!object || !object->IsStarted()) return;
    const vk_Scene::Walk walk(GetScene());
    object->Stop();
    const auto& children = object->GetChildren();
    for (size_t i = 0; i < children.size(); ++i) StopTree(children[i].get());
}

// ---- names and resources ------------------------------------------------------

void vk_Object::SetName(const std::string& newName) {
    // The scene's registry moves from the old name to the new one before name changes; an
    // unchanged name does nothing.
    if (newName == name) return;
    if (vk_Scene* scene = GetScene()) {
        scene->ForgetName(name);
        scene->RegisterName(newName, this);
    }
    name = newName;
}

// Setting the same name does nothing, so no reload; a started object is stopped around the reload
// and started again, so Start sees the new resources.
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

const vk_PropertyTable<vk_Object>& vk_Object::Properties() {
    using Table = vk_PropertyTable<vk_Object>;
    // Predicates for the When entries: the four inputrect_* and croprect_* fields are gated on the
    // object's own _init flag, which sits before them in the table.
    auto inputRectSet = [](const vk_Object& o) { return o.inputRectSet; };
    auto cropRectSet = [](const vk_Object& o) { return o.cropRectSet; };
    // A function-local static, built on the first call and shared by every vk_Object; each entry
    // reaches the member through its lambda, and name goes through SetName so the scene registry
    // follows.
    static const Table table{
        Table::Accessor<std::string>(
            "name", [](const vk_Object& o) { return o.name; },
            [](vk_Object& o, const std::string& value) { o.SetName(value); }),
        Table::Field("pos_x", [](auto& o) -> auto& { return o.transform.posX; }),
        Table::Field("pos_y", [](auto& o) -> auto& { return o.transform.posY; }),
        Table::Field("pos_z", [](auto& o) -> auto& { return o.transform.posZ; }),
        Table::Field("ang", [](auto& o) -> auto& { return o.transform.angle; }),
        Table::Field("scale_x", [](auto& o) -> auto& { return o.transform.scaleX; }),
        Table::Field("scale_y", [](auto& o) -> auto& { return o.transform.scaleY; }),
        Table::Field("alp", [](auto& o) -> auto& { return o.drawState.alpha; }),
        Table::Field("color_r", [](auto& o) -> auto& { return o.drawState.red; }),
        Table::Field("color_g", [](auto& o) -> auto& { return o.drawState.green; }),
        Table::Field("color_b", [](auto& o) -> auto& { return o.drawState.blue; }),
        Table::Field("blendmode", [](auto& o) -> auto& { return o.drawState.blendMode; }),
        Table::Field("attachtype", [](auto& o) -> auto& { return o.attachType; }),
        Table::Field("anim_tag", [](auto& o) -> auto& { return o.animTag; }),
        Table::Field("active", [](auto& o) -> auto& { return o.active; }),
        Table::Field("input", [](auto& o) -> auto& { return o.input; }),
        Table::Field("visible", [](auto& o) -> auto& { return o.visible; }),
        Table::Field("drag", [](auto& o) -> auto& { return o.drag; }),
        Table::Field("realdrag", [](auto& o) -> auto& { return o.realDrag; }),
        Table::SetOnly(Table::Field("batch", [](auto& o) -> auto& { return o.batch; })),
        Table::Field("inputrect_init", [](auto& o) -> auto& { return o.inputRectSet; }),
        Table::When(inputRectSet, Table::Field("inputrect_x", [](auto& o) -> auto& { return o.inputRect.x; })),
        Table::When(inputRectSet, Table::Field("inputrect_y", [](auto& o) -> auto& { return o.inputRect.y; })),
        Table::When(inputRectSet, Table::Field("inputrect_w", [](auto& o) -> auto& { return o.inputRect.w; })),
        Table::When(inputRectSet, Table::Field("inputrect_h", [](auto& o) -> auto& { return o.inputRect.h; })),
        Table::Field("croprect_init", [](auto& o) -> auto& { return o.cropRectSet; }),
        Table::When(cropRectSet, Table::Field("croprect_x", [](auto& o) -> auto& { return o.cropRect.x; })),
        Table::When(cropRectSet, Table::Field("croprect_y", [](auto& o) -> auto& { return o.cropRect.y; })),
        Table::When(cropRectSet, Table::Field("croprect_w", [](auto& o) -> auto& { return o.cropRect.w; })),
        Table::When(cropRectSet, Table::Field("croprect_h", [](auto& o) -> auto& { return o.cropRect.h; })),
        Table::Field("drawoff_x", [](auto& o) -> auto& { return o.drawState.offsetX; }),
        Table::Field("drawoff_y", [](auto& o) -> auto& { return o.drawState.offsetY; }),
        Table::Field("event_mdown", [](auto& o) -> auto& { return o.Event(vk_EventSlot::MouseDown); }),
        Table::Field("event_mup", [](auto& o) -> auto& { return o.Event(vk_EventSlot::MouseUp); }),
        Table::Field("event_menter", [](auto& o) -> auto& { return o.Event(vk_EventSlot::MouseEnter); }),
        Table::Field("event_mleave", [](auto& o) -> auto& { return o.Event(vk_EventSlot::MouseLeave); }),
        Table::Field("event_menter_drag", [](auto& o) -> auto& { return o.Event(vk_EventSlot::MouseEnterDrag); }),
        Table::Field("event_mleave_drag", [](auto& o) -> auto& { return o.Event(vk_EventSlot::MouseLeaveDrag); }),
        Table::Field("event_dragdrop", [](auto& o) -> auto& { return o.Event(vk_EventSlot::DragDrop); }),
        Table::Field("event_drag", [](auto& o) -> auto& { return o.Event(vk_EventSlot::Drag); }),
        Table::Field("event_startdrag", [](auto& o) -> auto& { return o.Event(vk_EventSlot::StartDrag); }),
        // Last: a new resource reloads an object whose other properties are all set.
        Table::Accessor<std::string>(
            "res", [](const vk_Object& o) { return o.res; },
            [](vk_Object& o, const std::string& value) { o.SetRes(value); }),
    };
    return table;
}

void vk_Object::SetProperties(const vk_DataTable& table) {
    // Any table may touch position, angle or scale, so the transform is marked dirty after every
    // read, whatever was set.
    Properties().Read(*this, table);
    transform.transformDirty = true;
}

void vk_Object::DescribeProperties(std::vector<vk_PropertyInfo>& out) const { Properties().Describe(*this, out); }

void vk_Object::GetProperties(vk_DataTable& table, bool withDrawSize) const {
    Properties().Write(*this, table);
    // draw_width and draw_height come from GetDrawRect rather than from the property table, so
    // they are only ever written, on request.
    if (withDrawSize) {
        const vk_Rect rect = GetDrawRect();
        table.SetValue("draw_width", rect.w);
        table.SetValue("draw_height", rect.h);
    }
}

// ---- process pass -------------------------------------------------------------

void vk_Object::SortChildren() {
    auto byDepth = [](const std::unique_ptr<vk_Object>& a, const std::unique_ptr<vk_Object>& b) {
        return a->transform.posZ < b->transform.posZ;
    };
    // Mostly nothing moved in depth: a look is cheaper than a sort, which also takes memory.
    if (std::is_sorted(children.begin(), children.end(), byDepth)) return;
    // stable_sort keeps insertion order among equal pos_z, so a later child of the same depth
    // draws after, and is picked before, an earlier one.
    std::stable_sort(children.begin(), children.end(), byDepth);
}

void vk_Object::Process(const vk_FrameTime& frameTime) {
    // Children are sorted even when this object is inactive; an inactive object skips its own
    // OnProcess and its whole subtree.
    SortChildren();
    if (!active) return;
    OnProcess(frameTime);
    if (!processChildren) return;
    // The length is read again at every step: processing may change the list.
    for (size_t i = 0; i < children.size(); ++i) children[i]->Process(frameTime);
}

void vk_Object::OnProcess(const vk_FrameTime& frameTime) {
    // Relative tracks accumulate into animState and the transform's modulation, so both go back to
    // neutral each frame before the tracks are evaluated again; absolute tracks write the base
    // values instead.
    animState = vk_DrawState();
    transform.ResetModulation();
    tracks.Evaluate(frameTime.delta, [this](const vk_ObjectTrack& track, const float out[3]) { ApplyTrack(track, out); });
    // Settle is given the object's name; when it reports a change the transform is marked dirty.
    if (tracks.Settle(name)) transform.transformDirty = true;
}

// Relative position and angle add onto the modulation, relative scale and colour multiply;
// absolute colours are clamped to 0..1, relative ones are not. Example: a relative Alpha track at
// 0.5 halves animState.alpha, while an absolute Alpha of 1.3 stores 1.
void vk_Object::ApplyTrack(const vk_ObjectTrack& track, const float out[3]) {
    auto unit = [](float value) { return std::clamp(value, 0.0f, 1.0f); };
    const bool rel = track.relative;
    vk_Transform& t = transform;
    switch (track.type) {
        case vk_TrackType::PosX: rel ? t.animOffsetX += out[0] : t.posX = out[0]; break;
        case vk_TrackType::PosY: rel ? t.animOffsetY += out[0] : t.posY = out[0]; break;
        case vk_TrackType::PosXY:
            if (rel) {
                t.animOffsetX += out[0];
                t.animOffsetY += out[1];
            } else {
                t.posX = out[0];
                t.posY = out[1];
            }
            break;
        case vk_TrackType::ScaleX: rel ? t.animScaleX *= out[0] : t.scaleX = out[0]; break;
        case vk_TrackType::ScaleY: rel ? t.animScaleY *= out[0] : t.scaleY = out[0]; break;
        case vk_TrackType::ScaleXY:
            if (rel) {
                t.animScaleX *= out[0];
                t.animScaleY *= out[1];
            } else {
                t.scaleX = out[0];
                t.scaleY = out[1];
            }
            break;
        case vk_TrackType::Angle: rel ? t.animAngle += out[0] : t.angle = out[0]; break;
        case vk_TrackType::Alpha: rel ? animState.alpha *= out[0] : drawState.alpha = unit(out[0]); break;
        case vk_TrackType::Red: rel ? animState.red *= out[0] : drawState.red = unit(out[0]); break;
        case vk_TrackType::Green: rel ? animState.green *= out[0] : drawState.green = unit(out[0]); break;
        case vk_TrackType::Blue: rel ? animState.blue *= out[0] : drawState.blue = unit(out[0]); break;
        case vk_TrackType::RGB:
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
        // The value is written through the property table, so any named table field can be
        // animated; this also marks the transform dirty via SetProperties.
        case vk_TrackType::Property: {
            vk_DataTable one;
            one.SetValue(track.property, out[0]);
            SetProperties(one);
            break;
        }
        default: break;
    }
    // Only position, scale and angle tracks dirty the transform; colour tracks leave it clean.
    switch (track.type) {
        case vk_TrackType::PosX:
        case vk_TrackType::PosY:
        case vk_TrackType::PosXY:
        case vk_TrackType::ScaleX:
        case vk_TrackType::ScaleY:
        case vk_TrackType::ScaleXY:
        case vk_TrackType::Angle: t.transformDirty = true; break;
        default: break;
    }
}

void vk_Object::AddTrack(vk_TrackType type, bool looped, bool relative, const vk_DataScriptFunction& callback,
                         const float* numbers, int32_t count) {
    auto track = std::make_unique<vk_ObjectTrack>();
    track->type = type;
    track->relative = relative;
    track->callback = callback;
    // The curve is told the values per key as the type's numbers per key minus two.
    track->curve = std::make_unique<vk_TrackCurve>(looped, vk_TrackNumbersPerKey(type) - 2, numbers, count);
    tracks.Add(std::move(track));
}

void vk_Object::AddPropertyTrack(const std::string& property, bool looped, const vk_DataScriptFunction& callback,
                                 const float* numbers, int32_t count) {
    auto track = std::make_unique<vk_ObjectTrack>();
    track->type = vk_TrackType::Property;
    track->property = property;
    track->callback = callback;
    // One value per key; relative is not set here, and ApplyTrack ignores it for Property tracks.
    track->curve = std::make_unique<vk_TrackCurve>(looped, 1, numbers, count);
    tracks.Add(std::move(track));
}

bool vk_Object::StopTrack(vk_TrackType type, const std::string& property) {
    // The transform is marked dirty only when a matching track was actually stopped.
    if (!tracks.Stop(type, property)) return false;
    transform.transformDirty = true;
    return true;
}

// ---- transform ----------------------------------------------------------------

void vk_Object::SetPosition(float x, float y, float z) {
    transform.posX = x;
    transform.posY = y;
    transform.posZ = z;
    transform.transformDirty = true;
}

void vk_Object::SetAngle(float a) {
    transform.angle = a;
    transform.transformDirty = true;
}

void vk_Object::SetScale(float x, float y) {
    transform.scaleX = x;
    transform.scaleY = y;
    transform.transformDirty = true;
}

void vk_Object::SetDragPosition(float x, float y, float z) {
    const vk_Scene* scene = GetScene();
    // Only the object the scene reports as dragged stores a drag position; ComputeDrawState then
    // replaces its translation with dragX and dragY.
    if (!scene || scene->GetDragged() != this) return;
    dragX = x;
    dragY = y;
    dragZ = z;
}

void vk_Object::SetDragged(bool flag) {
    if (vk_Scene* scene = GetScene()) scene->SetDragged(this, flag);
}

vk_DrawState vk_Object::ComputeDrawState(const vk_DrawState& parentState, vk_TransformParts parts) {
    // Starts from drawState so blend mode and draw offsets carry over; matrix and colours are then
    // rebuilt.
    vk_DrawState out = drawState;
    out.matrix = transform.LocalMatrix(parts);

    // Three factors multiply, e.g. animation 0.5, own 0.8 and parent 0.5 give alpha 0.2.
    out.alpha = animState.alpha * drawState.alpha * parentState.alpha;
    out.red = animState.red * drawState.red * parentState.red;
    out.green = animState.green * drawState.green * parentState.green;
    out.blue = animState.blue * drawState.blue * parentState.blue;

    switch (attachType) {
        // Local times parent: translation sits in row 3, so the local matrix is applied first,
        // then the parent's.
        case vk_TransformParts::All: out.matrix = out.matrix * parentState.matrix; break;
        case vk_TransformParts::ScaleAndPosition:
        case vk_TransformParts::Position:
        case vk_TransformParts::None: {
            // The parent's own transform in part, and always the grandparent's last world matrix.
            vk_Matrix grand, own;
            if (parent) {
                if (parent->parent) grand = parent->parent->worldMatrix;
                own = parent->ComputeDrawState(vk_DrawState(), attachType).matrix;
            }
            out.matrix = out.matrix * (own * grand);
            break;
        }
        default: break;  // the local matrix stands alone
    }

    const vk_Scene* scene = GetScene();
    // When this object is dragged its translation becomes dragX and dragY, except in the parts
    // None case.
    if (scene && scene->GetDragged() == this && parts != vk_TransformParts::None) {
        out.matrix.m[3][0] = dragX;
        out.matrix.m[3][1] = dragY;
    }
    // Cached for children attached with partial parts, which read it as their grandparent's
    // matrix.
    worldMatrix = out.matrix;
    return out;
}

// Walks up the whole parent chain, recomputing every ancestor and refreshing its worldMatrix, so
// the cost grows with depth.
vk_Matrix vk_Object::GetWorldMatrix() {
    vk_DrawState base;
    if (parent) base.matrix = parent->GetWorldMatrix();
    return ComputeDrawState(base, vk_TransformParts::All).matrix;
}

// ---- draw pass ----------------------------------------------------------------

void vk_Object::Draw(vk_Render& render, const vk_DrawState& parentState) {
    // An invisible object draws neither itself nor any child.
    if (!visible) return;
    const vk_DrawState state = ComputeDrawState(parentState, vk_TransformParts::All);
    bool clipped = false;
    if (cropRectSet) {
        // The crop rect's corner is mapped through the matrix and its size scaled by the axis
        // lengths; rotation is not applied. Example: scale 2 with translation (10,5) maps crop
        // {0,0,50,20} to x 10, y 5, w 100, h 40.
        const auto& m = state.matrix.m;
        const float x = m[0][0] * cropRect.x + m[1][0] * cropRect.y + m[3][0];
        const float y = m[0][1] * cropRect.x + m[1][1] * cropRect.y + m[3][1];
        const float w = std::sqrt(m[0][0] * m[0][0] + m[0][1] * m[0][1]) * cropRect.w;
        const float h = std::sqrt(m[1][0] * m[1][0] + m[1][1] * m[1][1]) * cropRect.h;
        // PopClip runs later only when PushClip reported a clip pushed.
        clipped = render.PushClip(x, y, w, h);
    }
    // Batching spans this object's own draw and its whole subtree.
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
    // With input off the subtree is skipped and hit passes through unchanged.
    if (!input) return hit;
    const vk_DrawState state = ComputeDrawState(parentState, vk_TransformParts::All);
    vk_PickEvent local = event;
    // A point outside the crop rect marks the event blocked for this object and every descendant,
    // which are still visited.
    if (cropRectSet && !vk_PointInMappedRect(event.event.x, event.event.y, cropRect, &state.matrix))
        local.blocked = true;
    if (pickChildren) hit = PickChildren(local, hit, state);
    // Children are asked first; this object claims the event only when no child, and nothing
    // earlier, already has.
    if (OnInput(local, hit, state) && !hit) hit = this;
    return hit;
}

vk_Object* vk_Object::PickChildren(const vk_PickEvent& event, vk_Object* hit, const vk_DrawState& state) {
    // The walk goes over a copy of the child pointers, in reverse so that the child drawn last, on
    // top, is tried first.
    std::vector<vk_Object*> order;
    order.reserve(children.size());
    for (const auto& child : children) order.push_back(child.get());
    for (auto it = order.rbegin(); it != order.rend(); ++it) hit = (*it)->PickInput(event, hit, state);
    return hit;
}

bool vk_Object::OnInput(const vk_PickEvent& event, vk_Object* hit, const vk_DrawState& state) {
    const vk_InputKind kind = event.event.kind;
    // Key events never claim a hit, nor does any event once something is hit or blocked.
    if (kind == vk_InputKind::KeyDown || kind == vk_InputKind::KeyUp || hit || event.blocked) return false;
    if (!HitTest(event.event.x, event.event.y, state)) return false;
    const vk_Scene* scene = GetScene();
    const vk_Object* dragged = scene ? scene->GetDragged() : nullptr;
    // The dragged object lets events through to whatever lies under it; while another object is
    // dragged, this one claims the hit without posting.
    if (dragged == this) return false;
    if (dragged) return true;
    // Only button presses and releases post events; other pointer kinds claim the hit silently.
    if (kind == vk_InputKind::ButtonDown) PostEvent(vk_EventSlot::MouseDown);
    if (kind == vk_InputKind::ButtonUp) PostEvent(vk_EventSlot::MouseUp);
    return true;
}

bool vk_Object::HitTest(float x, float y, const vk_DrawState& state) const {
    // inputRect is given in object space and mapped through the full draw matrix.
    return vk_PointInMappedRect(x, y, inputRect, &state.matrix);
}

void vk_Object::PostEvent(vk_EventSlot slot) const {
    Post(Event(slot));
}

void vk_Object::Post(const vk_DataScriptFunction& function) const {
    // The function runs under this object's name; with no script host nothing happens.
    if (vk_ScriptHostInterface* host = GetScriptHost()) host->Run(function, name, true);
}

bool vk_Object::IsWithin(const vk_Object* ancestor) const {
    // The walk starts at this object, so an object counts as within itself.
    for (const vk_Object* node = this; node; node = node->GetParent())
        if (node == ancestor) return true;
    return false;
}

vk_DataScriptFunction vk_Object::GetEventFunction(int32_t index) const {
    // An index out of range yields an empty function.
    if (index < 0 || index >= static_cast<int32_t>(events.size())) return {};
    return events[static_cast<size_t>(index)];
}

// Overlap counts only when a mapped corner of either input rect lies inside the other, each
// checked both ways through the world matrices.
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
    // The base object does nothing itself; only a recursive call reaches its children.
    if (!recursive) return;
    for (const auto& child : children) child->OnDisplayModeChanged(true);
}

// ---- tree ---------------------------------------------------------------------

vk_Object* vk_Object::AddChild(std::unique_ptr<vk_Object> child) {
    // IsWithin refuses a child that is this object or one of its ancestors, which would form a
    // cycle. The new subtree is then brought to this object's state: under a stopped parent a
    // started child is stopped.
    if (!child || IsWithin(child.get())) return nullptr;
    vk_Object* added = child.get();
    added->parent = this;
    children.push_back(std::move(child));
    if (vk_Scene* scene = GetScene()) scene->RegisterName(added->name, added);
    SortChildren();
    if (started)
        StartTree(added);
    else
        StopTree(added);
    return added;
}

void vk_Object::AddChild(vk_Object* child) {
    // Only an object that already has a parent is moved, taken over through Detach; a root object
    // is ignored, as this overload cannot take ownership of it.
    if (!child || !child->parent || IsWithin(child)) return;
    AddChild(child->Detach());
}

std::unique_ptr<vk_Object> vk_Object::RemoveChild(vk_Object* child, bool recursive) {
    if (!child) return nullptr;
    // Direct children are searched before any deeper level; the caller owns the result, and
    // dropping it destroys the child.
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
    // With recursive set, FindChild and RemoveChild both search direct children first, so they
    // settle on the same object.
    vk_Object* found = FindChild(childName, recursive);
    return found ? RemoveChild(found, recursive) : nullptr;
}

// Each returned child is dropped at once, so every child is destroyed in turn from the front.
void vk_Object::DeleteChildren() {
    while (!children.empty()) RemoveChildAt(0);
}

// A root object has nothing to detach from and yields null.
std::unique_ptr<vk_Object> vk_Object::Detach() { return parent ? parent->RemoveChild(this, false) : nullptr; }

vk_Object* vk_Object::GetChild(size_t index) const { return index < children.size() ? children[index].get() : nullptr; }

vk_Object* vk_Object::FindChild(const std::string& childName, bool recursive) const {
    // A direct child wins over deeper ones; deeper, each child's subtree is searched fully before
    // the next child's.
    for (const auto& child : children)
        if (child->name == childName) return child.get();
    if (!recursive) return nullptr;
    for (const auto& child : children)
        if (vk_Object* found = child->FindChild(childName, true)) return found;
    return nullptr;
}

int32_t vk_Object::CountChildren(bool recursive) const {
    // This object is not counted, only its children and, when recursive, their descendants.
    int32_t count = static_cast<int32_t>(children.size());
    if (recursive)
        for (const auto& child : children) count += child->CountChildren(true);
    return count;
}
