#include "scene/Scene.h"

#include <cmath>

#include "engine/Varnok.h"
#include "foundation/ScriptHostInterface.h"

namespace {
vk_Scene* g_scene = nullptr;

// How far the pointer must move from the press before a real drag starts.
constexpr float realDragDistance = 2.0f;
}  // namespace

vk_Scene* GetScene() { return g_scene; }

vk_Scene::vk_Scene()
    : origin(std::make_unique<vk_Object>("vk_origin")), storage(std::make_unique<vk_Object>("vk_storage")) {
    StartTree(origin.get());
    g_scene = this;
}

vk_Scene::~vk_Scene() {
    if (g_scene == this) g_scene = nullptr;
    origin.reset();
    storage.reset();
    mouseUpWaiters.clear();
    vk_SceneState& state = GetSceneState();
    state.hovered = state.dragged = state.pendingDrag = nullptr;
}

vk_Object* vk_Scene::FindObject(const std::string& name) const {
    const auto& registry = GetSceneState().registry;
    auto entry = registry.find(name);
    if (entry != registry.end() && entry->second) return entry->second;
    for (vk_Object* root : {origin.get(), storage.get()}) {
        if (root->GetName() == name) return root;
        if (vk_Object* found = root->FindChild(name, true)) return found;
    }
    return nullptr;
}

void vk_Scene::PointerPosition(float& x, float& y) const {
    if (const Varnok* facade = GetVarnok()) {
        x = facade->GetPointerX();
        y = facade->GetPointerY();
    } else {
        x = lastPointerX;
        y = lastPointerY;
    }
}

void vk_Scene::StartDrag(vk_Object* object) {
    if (!object) return;
    vk_SceneState& state = GetSceneState();
    if (state.hovered == object) {
        object->PostEvent(vk_EventMouseLeave);
        state.hovered = nullptr;
    }
    object->SetDragged(true);
    float x = 0, y = 0;
    PointerPosition(x, y);
    object->SetDragPosition(x, y, 0.0f);
    object->PostEvent(vk_EventStartDrag);
}

void vk_Scene::Drop() {
    vk_Object* dragged = GetSceneState().dragged;
    if (!dragged) return;
    dragged->PostEvent(vk_EventDragDrop);
    if (GetSceneState().dragged) dropPending = true;
}

void vk_Scene::WaitForMouseUp(const std::string& name, const vk_DataScriptFunction& function) {
    mouseUpWaiters[name] = function;
}

void vk_Scene::HandleInput(const vk_InputEvent& event) {
    if (event.kind != vk_InputButtonDown && event.kind != vk_InputButtonUp && event.kind != vk_InputMove) return;
    lastPointerX = event.x;
    lastPointerY = event.y;
    vk_SceneState& state = GetSceneState();
    vk_PickEvent pick;
    pick.event = event;
    vk_Object* hit = origin->PickInput(pick, nullptr, vk_DrawState());

    if (event.kind == vk_InputButtonDown) {
        if (state.dragged) {
            Drop();
            return;
        }
        if (hit && hit->CanDrag()) {
            if (hit->IsRealDrag()) {
                state.pendingDrag = hit;
                pressX = event.x;
                pressY = event.y;
            } else {
                StartDrag(hit);
            }
        }
        return;
    }

    if (event.kind == vk_InputButtonUp) {
        if (state.dragged && state.dragged->IsRealDrag()) Drop();
        state.pendingDrag = nullptr;
        if (hit) {
            mouseUpWaiters.erase(hit->GetName());
            // Taken out first: a waiter's handler may wait again.
            auto waiters = std::move(mouseUpWaiters);
            mouseUpWaiters.clear();
            if (vk_ScriptHostInterface* host = GetScriptHost())
                for (const auto& [name, function] : waiters) host->Run(function, name, true);
        }
        return;
    }

    // Pointer move.
    if (state.pendingDrag && (std::fabs(event.x - pressX) > realDragDistance ||
                              std::fabs(event.y - pressY) > realDragDistance)) {
        vk_Object* pending = state.pendingDrag;
        state.pendingDrag = nullptr;
        StartDrag(pending);
    }
    if (state.dragged && !dropPending) {
        state.dragged->SetDragPosition(event.x, event.y, 0.0f);
        state.dragged->PostEvent(vk_EventDrag);
    }
    if (hit == state.hovered || (hit && hit == state.dragged)) return;
    const bool dragging = state.dragged != nullptr;
    if (state.hovered) state.hovered->PostEvent(dragging ? vk_EventMouseLeaveDrag : vk_EventMouseLeave);
    state.hovered = hit;
    if (hit) hit->PostEvent(dragging ? vk_EventMouseEnterDrag : vk_EventMouseEnter);
}

void vk_Scene::ProcessScene(const vk_FrameTime& frameTime) {
    vk_SceneState& state = GetSceneState();
    if (dropPending) {
        dropPending = false;
        if (state.dragged) {
            if (keepDragging) {
                keepDragging = false;
            } else {
                state.dragged = nullptr;
                if (state.hovered) state.hovered->PostEvent(vk_EventMouseEnter);
            }
        }
    }
    origin->Process(frameTime);
}

void vk_Scene::Draw(vk_Render& render) { origin->Draw(render, vk_DrawState()); }
