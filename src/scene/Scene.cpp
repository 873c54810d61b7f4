/*
 * Owns two root trees and finds objects by name, first in a registry and then by searching both
 * roots. Pointer events become hover, drag and drop events posted to script. A Walk counts open
 * traversals: while any is open, Destroy parks objects in `doomed`, and the outermost Walk frees
 * them when it ends. A drop spans two calls: Drop sets `dropPending`, and the next ProcessScene
 * ends the drag unless keepDragging is set.
 */
#include "scene/Scene.h"

#include <algorithm>
#include <cmath>

#include "foundation/ScriptHostInterface.h"

namespace {
vk_Scene* g_scene = nullptr;

// How far the pointer must move from the press before a real drag starts.
constexpr float realDragDistance = 2.0f;
}  // namespace

vk_Scene* GetScene() { return g_scene; }

vk_Scene::vk_Scene() {
    // Current before the roots exist, so that they register their names here.
    g_scene = this;
    origin = std::make_unique<vk_Object>("vk_origin");
    storage = std::make_unique<vk_Object>("vk_storage");
    // Only origin is started here; storage is built but not started.
    StartTree(origin.get());
}

vk_Scene::~vk_Scene() {
    // Parked objects and both root subtrees are destroyed while GetScene still returns this scene.
    doomed.clear();
    origin.reset();
    storage.reset();
    mouseUpWaiters.clear();
    hovered = dragged = pendingDrag = nullptr;
    if (g_scene == this) g_scene = nullptr;
}

vk_Object* vk_Scene::FindObject(const std::string& name) const {
    auto entry = registry.find(name);
    // A registry entry holding null counts as absent and falls through to a recursive search,
    // origin first.
    if (entry != registry.end() && entry->second) return entry->second;
    for (vk_Object* root : {origin.get(), storage.get()}) {
        if (root->GetName() == name) return root;
        if (vk_Object* found = root->FindChild(name, true)) return found;
    }
    return nullptr;
}

vk_Scene::Walk::Walk(vk_Scene* walked) : scene(walked) {
    if (scene) ++scene->walks;
}

vk_Scene::Walk::~Walk() {
    if (!scene || --scene->walks > 0) return;
    // Destroying may log, and a script may delete more: those go at once.
    std::vector<std::unique_ptr<vk_Object>> ending = std::move(scene->doomed);
    scene->doomed.clear();
}

void vk_Scene::Destroy(std::unique_ptr<vk_Object> object) {
    // Inside a walk the object stays alive until the outermost Walk ends.
    if (walks > 0)
        doomed.push_back(std::move(object));
    else
        object.reset();
}

void vk_Scene::SetPointerPosition(float x, float y) {
    pointerX = x;
    pointerY = y;
}

void vk_Scene::ForgetObject(vk_Object& object) {
    if (hovered == &object) {
        object.PostEvent(vk_EventSlot::MouseLeave);
        hovered = nullptr;
    }
    if (dragged == &object) dragged = nullptr;
    if (pendingDrag == &object) pendingDrag = nullptr;
    if (watchers.empty()) return;
    // A watcher may remove itself (or another) while it hears of the object.
    const std::vector<vk_ObjectWatcher*> told = watchers;
    for (vk_ObjectWatcher* watcher : told)
        if (std::find(watchers.begin(), watchers.end(), watcher) != watchers.end()) watcher->OnObjectGone(object);
}

void vk_Scene::AddWatcher(vk_ObjectWatcher* watcher) {
    if (watcher && std::find(watchers.begin(), watchers.end(), watcher) == watchers.end()) watchers.push_back(watcher);
}

void vk_Scene::RemoveWatcher(vk_ObjectWatcher* watcher) {
    watchers.erase(std::remove(watchers.begin(), watchers.end(), watcher), watchers.end());
}

void vk_Scene::SetDragged(vk_Object* object, bool flag) {
    // A false from an object that is not the dragged one leaves the drag alone.
    if (flag)
        dragged = object;
    else if (dragged == object)
        dragged = nullptr;
}

void vk_Scene::StartDrag(vk_Object* object) {
    if (!object) return;
    // The hovered object gets its leave before the drag starts, so no plain leave reaches it
    // later.
    if (hovered == object) {
        object->PostEvent(vk_EventSlot::MouseLeave);
        hovered = nullptr;
    }
    SetDragged(object, true);
    object->SetDragPosition(pointerX, pointerY, 0.0f);
    object->PostEvent(vk_EventSlot::StartDrag);
}

void vk_Scene::Drop() {
    if (!dragged) return;
    dragged->PostEvent(vk_EventSlot::DragDrop);
    // The flag is set only if an object is still dragged after the post; ProcessScene settles it.
    if (dragged) dropPending = true;
}

void vk_Scene::WaitForMouseUp(const std::string& name, const vk_DataScriptFunction& function) {
    mouseUpWaiters[name] = function;
}

void vk_Scene::PostMouseUpWaiters() {
    // Taken out first: a waiter's handler may wait again.
    auto waiters = std::move(mouseUpWaiters);
    mouseUpWaiters.clear();
    if (vk_ScriptHostInterface* host = GetScriptHost())
        for (const auto& [name, function] : waiters) host->Run(function, name, true);
}

void vk_Scene::HandleInput(const vk_InputEvent& event) {
    // Every kind is offered to the tree: keys, characters and the wheel reach
    // the objects that take them (a level's cheat keys, a text field, a
    // scrolled row); hovering, dragging and the mouse-up waiters follow only
    // the pointer's own events.
    const bool pointer = vk_IsPointerEvent(event.kind);
    if (pointer) SetPointerPosition(event.x, event.y);
    vk_PickEvent pick;
    pick.event = event;
    const Walk walk(this);
    // Every event kind is picked inside the Walk, so objects destroyed while handling it are freed
    // when this function returns.
    vk_Object* hit = origin->PickInput(pick, nullptr, vk_DrawState());
    if (!pointer) return;

    // While dragging, any press drops; otherwise a draggable hit starts at once, or, for a real
    // drag, waits for the pointer to move.
    if (event.kind == vk_InputKind::ButtonDown) {
        if (dragged) {
            Drop();
            return;
        }
        if (hit && hit->CanDrag()) {
            if (hit->IsRealDrag()) {
                pendingDrag = hit;
                pressX = event.x;
                pressY = event.y;
            } else {
                StartDrag(hit);
            }
        }
        return;
    }

    if (event.kind == vk_InputKind::ButtonUp) {
        // Release drops only real drags, so a click-started drag lasts until the next press; the
        // hit's own waiter is removed, not posted.
        if (dragged && dragged->IsRealDrag()) Drop();
        pendingDrag = nullptr;
        if (hit) {
            mouseUpWaiters.erase(hit->GetName());
            PostMouseUpWaiters();
        }
        return;
    }

    // Pointer move.
    if (pendingDrag && (std::fabs(event.x - pressX) > realDragDistance ||
                              std::fabs(event.y - pressY) > realDragDistance)) {
        vk_Object* pending = pendingDrag;
        pendingDrag = nullptr;
        StartDrag(pending);
    }
    if (dragged && !dropPending) {
        dragged->SetDragPosition(event.x, event.y, 0.0f);
        dragged->PostEvent(vk_EventSlot::Drag);
    }
    // Hover does not change for the same hit or for the dragged object itself; the leave and enter
    // kinds depend on whether a drag is under way.
    if (hit == hovered || (hit && hit == dragged)) return;
    const bool dragging = dragged != nullptr;
    if (hovered) hovered->PostEvent(dragging ? vk_EventSlot::MouseLeaveDrag : vk_EventSlot::MouseLeave);
    hovered = hit;
    if (hit) hit->PostEvent(dragging ? vk_EventSlot::MouseEnterDrag : vk_EventSlot::MouseEnter);
}

void vk_Scene::ProcessScene(const vk_FrameTime& frameTime) {
    // The drag ends here unless keepDragging holds, which keeps it for this one drop; the hovered
    // object then gets a plain enter.
    if (dropPending) {
        dropPending = false;
        if (dragged) {
            if (keepDragging) {
                keepDragging = false;
            } else {
                dragged = nullptr;
                if (hovered) hovered->PostEvent(vk_EventSlot::MouseEnter);
            }
        }
    }
    const Walk walk(this);
    origin->Process(frameTime);
}

void vk_Scene::Draw(vk_Render& render) {
    // Only origin is drawn, from a default draw state.
    const Walk walk(this);
    origin->Draw(render, vk_DrawState());
}
