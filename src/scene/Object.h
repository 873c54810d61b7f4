#pragma once
// The scene object: a node of the one tree the engine processes, draws and
// feeds with input. Every property can be written from and read into a
// variant table under a fixed name (the class's property table); where it
// sits is its transform, what animates it its track list, and the scene keeps
// the names and the hover and drag state every object takes part in.

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "foundation/Data.h"
#include "foundation/Input.h"
#include "foundation/Types.h"
#include "render/DrawState.h"
#include "scene/ObjectTrack.h"
#include "scene/PropertyTable.h"
#include "scene/Transform.h"

class vk_Render;
class vk_Resource;

// The script event slots, in index order.
enum class vk_EventSlot : int32_t {
    MouseDown = 0,       // "event_mdown"
    MouseUp = 1,         // "event_mup"
    MouseEnter = 2,      // "event_menter"
    MouseLeave = 3,      // "event_mleave"
    MouseEnterDrag = 4,  // "event_menter_drag"
    MouseLeaveDrag = 5,  // "event_mleave_drag"
    StartDrag = 6,       // "event_startdrag"
    DragDrop = 7,        // "event_dragdrop"
    Drag = 8,            // "event_drag"
};
inline constexpr size_t vk_eventSlotCount = 9;

// An input event as picking sees it: the window's event and whether a crop
// rectangle above keeps it from the objects below.
struct vk_PickEvent {
    vk_InputEvent event;
    bool blocked = false;
};

class vk_Object {
public:
    // The name the factory makes this kind under; every kind declares its own.
    static constexpr const char* typeName = "obj";

    vk_Object() = default;
    explicit vk_Object(const std::string& objectName);
    virtual ~vk_Object();
    vk_Object(const vk_Object&) = delete;
    vk_Object& operator=(const vk_Object&) = delete;

    virtual std::string GetRes() const { return res; }
    virtual void SetRes(const std::string& name);
    virtual std::shared_ptr<vk_Resource> GetMainResource() const { return {}; }
    virtual void SetProperties(const vk_DataTable& table);
    virtual void GetProperties(vk_DataTable& table, bool withDrawSize) const;
    // Appends every property SetProperties reads for this kind, as the object is now.
    virtual void DescribeProperties(std::vector<vk_PropertyInfo>& out) const;
    // True when the object names a resource it could not load. Asked of a
    // started object: some kinds load only when they start. Kinds that load
    // nothing never miss one.
    virtual bool IsMissingResource() const { return false; }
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
    virtual std::string GetTypeName() const { return typeName; }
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

    // This object's draw state under `parentState`, with the parts of its own
    // transform that `parts` names; records the result's matrix.
    vk_DrawState ComputeDrawState(const vk_DrawState& parentState, vk_TransformParts parts);
    vk_Matrix GetWorldMatrix();
    bool Intersects(vk_Object* other);
    // A copy of event slot `index` (0 to 8); an empty function for any other index.
    vk_DataScriptFunction GetEventFunction(int32_t index) const;
    void AddTrack(vk_TrackType type, bool looped, bool relative, const vk_DataScriptFunction& callback,
                  const float* numbers, int32_t count);
    void AddPropertyTrack(const std::string& property, bool looped, const vk_DataScriptFunction& callback,
                          const float* numbers, int32_t count);
    // Removes the first track of the type (and, for property tracks, of the
    // name) without calling its callback; false when there is none.
    bool StopTrack(vk_TrackType type, const std::string& property);
    void SetPosition(float x, float y, float z);
    void SetAngle(float a);
    void SetScale(float x, float y);
    // Only while this object is the scene's dragged object.
    void SetDragPosition(float x, float y, float z);
    // True makes this object the dragged one; false ends its drag.
    void SetDragged(bool flag);
    // Posts the slot's function to the script host with this object's name.
    void PostEvent(vk_EventSlot slot) const;
    // Posts `function` to the script host as a deferred call with this object's name as sender.
    void Post(const vk_DataScriptFunction& function) const;
    // True when this object is `ancestor` or lies somewhere below it.
    bool IsWithin(const vk_Object* ancestor) const;

    bool HasInputRect() const { return inputRectSet; }
    const vk_Rect& GetInputRect() const { return inputRect; }
    bool HasCropRect() const { return cropRectSet; }
    const vk_Rect& GetCropRect() const { return cropRect; }
    const vk_DrawState& GetDrawState() const { return drawState; }
    vk_DrawState& GetDrawState() { return drawState; }
    bool IsStarted() const { return started; }
    bool IsLoaded() const { return loaded; }
    bool IsActive() const { return active; }
    bool IsVisible() const { return visible; }
    bool TakesInput() const { return input; }
    void SetVisible(bool flag) { visible = flag; }
    void SetInput(bool flag) { input = flag; }
    bool CanDrag() const { return drag; }
    bool IsRealDrag() const { return realDrag; }
    float GetPosX() const { return transform.posX; }
    float GetPosY() const { return transform.posY; }
    float GetPosZ() const { return transform.posZ; }
    float GetAngle() const { return transform.angle; }
    float GetScaleX() const { return transform.scaleX; }
    float GetScaleY() const { return transform.scaleY; }
    size_t GetTrackCount() const { return tracks.Count(); }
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
    std::array<vk_DataScriptFunction, vk_eventSlotCount> events;
    vk_TrackList tracks;
    vk_Transform transform;
    vk_DrawState drawState;
    vk_DrawState animState;  // colour and alpha factors from relative tracks this frame
    float dragX = 0.0f, dragY = 0.0f, dragZ = 0.0f;
    vk_TransformParts attachType = vk_TransformParts::All;
    std::string animTag;
    vk_Matrix worldMatrix;

private:
    static const vk_PropertyTable<vk_Object>& Properties();
    void SortChildren();
    void ApplyTrack(const vk_ObjectTrack& track, const float out[3]);
    vk_DataScriptFunction& Event(vk_EventSlot slot) { return events[static_cast<size_t>(slot)]; }
    const vk_DataScriptFunction& Event(vk_EventSlot slot) const { return events[static_cast<size_t>(slot)]; }
};

// Starts an object and its subtree (children first) unless it is started.
void StartTree(vk_Object* object);
// Stops a started object and then its subtree.
void StopTree(vk_Object* object);
