#pragma once
// The scene: the two roots ("vk_origin", processed, drawn and picked; and
// "vk_storage", where objects wait unseen), the names of its objects, and the
// input dispatcher that turns pointer events into hover, click, drag and drop.
//
// The scene made last is the one GetScene() answers, and the one objects
// report their names, hovering and dragging to; objects made while there is
// none keep their names to themselves.

#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "foundation/Data.h"
#include "foundation/Input.h"
#include "foundation/Types.h"
#include "scene/Object.h"

class vk_Render;

// Told when an object is destroyed: for those that keep links to objects
// they do not own, so they never reach for a freed one.
class vk_ObjectWatcher {
public:
    virtual ~vk_ObjectWatcher() = default;
    virtual void OnObjectGone(vk_Object& object) = 0;
};

class vk_Scene {
public:
    // A walk over the tree (process, draw, picking, starting or stopping a
    // subtree) is under way while one of these lives. Scripts can run inside
    // a walk (a log line reaches them at once): an object they delete leaves
    // the tree at once but is destroyed only when the outermost walk has ended,
    // so no walk ever holds a freed object.
    class Walk {
    public:
        explicit Walk(vk_Scene* walked);
        ~Walk();
        Walk(const Walk&) = delete;
        Walk& operator=(const Walk&) = delete;

    private:
        vk_Scene* scene;
    };

    vk_Scene();
    virtual ~vk_Scene();
    vk_Scene(const vk_Scene&) = delete;
    vk_Scene& operator=(const vk_Scene&) = delete;

    vk_Object* AddToOrigin(std::unique_ptr<vk_Object> object) { return origin->AddChild(std::move(object)); }
    // The object that most recently took the name, while it lives; else the
    // first of that name below the origin, then below the storage root.
    vk_Object* FindObject(const std::string& name) const;
    // Picks every event through the origin tree; hovering, dragging and the
    // mouse-up waiters follow button down, button up and move.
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
    // Posts every waiter, in ascending name order, and forgets them all: a
    // release that no object keeps for itself (a widget that turns a press
    // into a drag of its own).
    void PostMouseUpWaiters();
    // Where the game cursor is: the engine tells every pointer event, also the
    // ones its input listeners keep from the scene. A drag starts there.
    void SetPointerPosition(float x, float y);

    // Destroys a detached object now, or once the walks under way have ended.
    void Destroy(std::unique_ptr<vk_Object> object);

    // What objects report. The name now belongs to `object`.
    void RegisterName(const std::string& name, vk_Object* object) { registry[name] = object; }
    // Whoever had the name, it is no longer registered.
    void ForgetName(const std::string& name) { registry.erase(name); }
    // An object is going: it stops being hovered (its "event_mleave" is
    // posted), dragged or about to be dragged.
    void ForgetObject(vk_Object& object);
    // A watcher hears of every object destroyed until it is removed again.
    void AddWatcher(vk_ObjectWatcher* watcher);
    void RemoveWatcher(vk_ObjectWatcher* watcher);
    // True makes `object` the dragged one; false ends its drag if it is.
    void SetDragged(vk_Object* object, bool flag);

    vk_Object& GetOrigin() { return *origin; }
    vk_Object& GetStorage() { return *storage; }
    vk_Object* GetHovered() const { return hovered; }
    vk_Object* GetDragged() const { return dragged; }
    bool IsDropPending() const { return dropPending; }

private:
    // Name -> the object that took it last; declared first so that it outlives the roots.
    std::unordered_map<std::string, vk_Object*> registry;
    std::unique_ptr<vk_Object> origin;
    std::unique_ptr<vk_Object> storage;
    vk_Object* hovered = nullptr;
    vk_Object* dragged = nullptr;
    vk_Object* pendingDrag = nullptr;  // pressed with "realdrag", waiting for the pointer to move away
    float pressX = 0.0f;
    float pressY = 0.0f;
    bool dropPending = false;
    bool keepDragging = false;
    std::map<std::string, vk_DataScriptFunction, std::less<>> mouseUpWaiters;
    float pointerX = 0.0f;
    float pointerY = 0.0f;
    int32_t walks = 0;
    std::vector<std::unique_ptr<vk_Object>> doomed;  // deleted during a walk, destroyed after it
    std::vector<vk_ObjectWatcher*> watchers;
};

// The current scene, or null while there is none.
vk_Scene* GetScene();
