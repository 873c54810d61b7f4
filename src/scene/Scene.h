#pragma once
// The scene: the two roots ("vk_origin", processed, drawn and picked; and
// "vk_storage", where objects wait unseen), lookup by name, and the input
// dispatcher that turns pointer events into hover, click, drag and drop.

#include <map>
#include <memory>
#include <string>

#include "engine/EngineTypes.h"
#include "foundation/Data.h"
#include "scene/Object.h"

class vk_Render;

class vk_Scene {
public:
    vk_Scene();
    virtual ~vk_Scene();
    vk_Scene(const vk_Scene&) = delete;
    vk_Scene& operator=(const vk_Scene&) = delete;

    vk_Object* AddToOrigin(std::unique_ptr<vk_Object> object) { return origin->AddChild(std::move(object)); }
    vk_Object* FindObject(const std::string& name) const;
    // Pointer events (button down, button up, move); others are not the scene's.
    void HandleInput(const vk_InputEvent& event);
    // The drop decision of the last step, then the process pass over the origin tree.
    void ProcessScene(const vk_FrameTime& frameTime);
    void Draw(vk_Render& render);
    void StartDrag(vk_Object* object);
    void Drop();
    // The dragged object stays in hand after its drop event.
    void KeepDragging() { keepDragging = true; }
    // Posts `function` on the next button release that hits an object other than `name`.
    void WaitForMouseUp(const std::string& name, const vk_DataScriptFunction& function);

    vk_Object& GetOrigin() { return *origin; }
    vk_Object& GetStorage() { return *storage; }
    vk_Object* GetHovered() const { return GetSceneState().hovered; }
    vk_Object* GetDragged() const { return GetSceneState().dragged; }
    bool IsDropPending() const { return dropPending; }

private:
    // Where the game cursor is: the facade's pointer, or the last pointer event here.
    void PointerPosition(float& x, float& y) const;

    std::unique_ptr<vk_Object> origin;
    std::unique_ptr<vk_Object> storage;
    float pressX = 0.0f;
    float pressY = 0.0f;
    bool dropPending = false;
    bool keepDragging = false;
    std::map<std::string, vk_DataScriptFunction, std::less<>> mouseUpWaiters;
    float lastPointerX = 0.0f;
    float lastPointerY = 0.0f;
};

// The one scene, or null outside its lifetime.
vk_Scene* GetScene();
