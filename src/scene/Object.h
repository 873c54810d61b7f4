#pragma once
// The scene object: a node of the one tree the engine processes, draws and
// feeds with input. Every property can be written from and read into a
// variant table under a fixed name.

#include <array>
#include <map>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/EngineTypes.h"
#include "foundation/Data.h"
#include "render/Texture.h"
#include "scene/DrawState.h"
#include "scene/ObjectTrack.h"

class vk_Render;
class vk_Resource;

enum vk_EventSlot : int32_t {
    vk_EventMouseDown = 0,
    vk_EventMouseUp = 1,
    vk_EventMouseEnter = 2,
    vk_EventMouseLeave = 3,
    vk_EventMouseEnterDrag = 4,
    vk_EventMouseLeaveDrag = 5,
    vk_EventStartDrag = 6,
    vk_EventDragDrop = 7,
    vk_EventDrag = 8,
};

// An input event as picking sees it: the window's event and whether a crop
// rectangle above keeps it from the objects below.
struct vk_PickEvent {
    vk_InputEvent event;
    bool blocked = false;
};

class vk_Object {
public:
    vk_Object();
    explicit vk_Object(const std::string& objectName);
    virtual ~vk_Object();
    vk_Object(const vk_Object&) = delete;
    vk_Object& operator=(const vk_Object&) = delete;

    virtual std::string GetRes() const { return res; }
    virtual void SetRes(const std::string& name);
    virtual std::shared_ptr<vk_Resource> GetMainResource() const { return {}; }
    virtual void SetProperties(const vk_DataTable& table);
    virtual void GetProperties(vk_DataTable& table, bool withDrawSize) const;
    virtual void Process(const vk_FrameTime& frameTime);
    virtual vk_Object* PickInput(const vk_PickEvent& event, vk_Object* hit, const vk_DrawState& parentState);
    virtual void Draw(vk_Render& render, const vk_DrawState& parentState);
    // Moves an object that has a parent under this one. A parentless object
    // is owned by whoever holds it: hand it over with the unique_ptr overload.
    virtual void AddChild(vk_Object* child);
    // Removal detaches without destroying: the caller receives the object.
    virtual std::unique_ptr<vk_Object> RemoveChildAt(size_t index);
    virtual std::unique_ptr<vk_Object> RemoveChild(vk_Object* child, bool recursive);
    virtual std::unique_ptr<vk_Object> RemoveChildByName(const std::string& childName, bool recursive);
    virtual void DeleteChildren();
    virtual std::unique_ptr<vk_Object> Detach();
    virtual vk_Object* GetChild(size_t index) const;
    virtual vk_Object* FindChild(const std::string& childName, bool recursive) const;
    virtual vk_Object* GetParent() const { return parent; }
    virtual int32_t CountChildren(bool recursive) const;
    virtual std::string GetName() const { return name; }
    virtual void SetName(const std::string& newName);
    virtual std::string GetTypeName() const { return "obj"; }
    virtual vk_Rect GetDrawRect() const { return {}; }
    virtual bool HitTest(float x, float y, const vk_DrawState& state) const;
    virtual void OnDisplayModeChanged(bool recursive);
    virtual void ResetDefaults();
    virtual void LoadResources() { loaded = true; }
    virtual void UnloadResources() { loaded = false; }
    virtual void Start() { started = true; }
    virtual void Stop() { started = false; }
    virtual void OnProcess(const vk_FrameTime& frameTime);
    virtual bool OnInput(const vk_PickEvent& event, vk_Object* hit, const vk_DrawState& state);
    virtual vk_Object* PickChildren(const vk_PickEvent& event, vk_Object* hit, const vk_DrawState& state);
    virtual void OnDraw(vk_Render&, const vk_DrawState&) {}
    virtual void DrawChildren(vk_Render& render, const vk_DrawState& state);

    // Adopts an object made by the caller (the factory, a module, a clone);
    // returns it, or null when it cannot go here (it is this object or an
    // ancestor of it), in which case it is destroyed. Every way of adding a
    // child ends here, so a kind that watches its children overrides this one.
    virtual vk_Object* AddChild(std::unique_ptr<vk_Object> child);

    vk_DrawState ComputeDrawState(const vk_DrawState& parentState, int32_t mode);
    vk_Matrix GetWorldMatrix();
    bool Intersects(vk_Object* other);
    vk_DataScriptFunction GetEventFunction(int32_t index) const;
    void AddTrack(int32_t type, bool looped, bool relative, const vk_DataScriptFunction& callback,
                  const float* numbers, int32_t count);
    void AddPropertyTrack(const std::string& property, bool looped, const vk_DataScriptFunction& callback,
                          const float* numbers, int32_t count);
    // Removes the first track of the type (and, for property tracks, of the
    // name) without calling its callback; false when there is none.
    bool StopTrack(int32_t type, const std::string& property);
    void SetPosition(float x, float y, float z);
    void SetAngle(float a);
    void SetScale(float x, float y);
    void SetDragPosition(float x, float y, float z);
    void SetDragged(bool flag);
    // Posts an event slot's function to the script host with this object's name.
    void PostEvent(int32_t index) const;

    const vk_DrawState& GetDrawState() const { return drawState; }
    vk_DrawState& GetDrawState() { return drawState; }
    bool IsStarted() const { return started; }
    bool IsLoaded() const { return loaded; }
    bool IsActive() const { return active; }
    bool IsVisible() const { return visible; }
    bool TakesInput() const { return input; }
    bool CanDrag() const { return drag; }
    bool IsRealDrag() const { return realDrag; }
    float GetPosX() const { return posX; }
    float GetPosY() const { return posY; }
    float GetPosZ() const { return posZ; }
    float GetAngle() const { return angle; }
    float GetScaleX() const { return scaleX; }
    float GetScaleY() const { return scaleY; }
    const vk_Matrix& GetLastWorldMatrix() const { return worldMatrix; }
    size_t GetTrackCount() const { return tracks.size(); }
    const std::vector<std::unique_ptr<vk_Object>>& GetChildren() const { return children; }

protected:
    std::string name;
    std::vector<std::unique_ptr<vk_Object>> children;
    vk_Object* parent = nullptr;
    bool loaded = false;
    bool started = false;
    std::string res;
    bool inputRectSet = false;
    vk_Rect inputRect;
    bool cropRectSet = false;
    vk_Rect cropRect;
    bool active = true;
    bool input = true;
    bool visible = true;
    bool drag = false;
    bool realDrag = false;
    bool processChildren = true;
    bool pickChildren = true;
    bool drawChildren = true;
    bool batch = false;
    std::array<vk_DataScriptFunction, 9> events;
    std::vector<std::unique_ptr<vk_ObjectTrack>> tracks;
    float posX = 0.0f, posY = 0.0f, posZ = 0.0f;
    float angle = 0.0f;
    float scaleX = 1.0f, scaleY = 1.0f;
    vk_DrawState drawState;
    float animOffsetX = 0.0f, animOffsetY = 0.0f, animOffsetZ = 0.0f;
    float animAngle = 0.0f;
    float animScaleX = 1.0f, animScaleY = 1.0f;
    vk_DrawState animState;
    float dragX = 0.0f, dragY = 0.0f, dragZ = 0.0f;
    int32_t attachType = 0;
    std::string animTag;
    vk_Matrix worldMatrix;
    bool transformDirty = true;
    vk_Matrix localMatrix{{{0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}}};

private:
    void SortChildren();
    void ApplyTrack(const vk_ObjectTrack& track, const float out[3]);
};

// Starts an object and its subtree (children first) unless it is started.
void StartTree(vk_Object* object);
// Stops a started object and then its subtree.
void StopTree(vk_Object* object);

// Scene-wide state every object takes part in: the name registry (ascending
// names; an entry holds the object that last took the name, or null once it
// is gone), the object under the pointer and the object being dragged.
struct vk_SceneState {
    std::map<std::string, vk_Object*, std::less<>> registry;
    vk_Object* hovered = nullptr;
    vk_Object* dragged = nullptr;
    // Pressed with "realdrag", waiting for the pointer to move away.
    vk_Object* pendingDrag = nullptr;
};
vk_SceneState& GetSceneState();
