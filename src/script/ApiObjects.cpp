// Scene objects: set and get properties, attach, detach, delete, animate
// with tracks, drag, create and clone, by object name.

#include <memory>
#include <vector>

#include "foundation/Log.h"
#include "scene/ObjectFactory.h"
#include "scene/Scene.h"
#include "script/ScriptApi.h"

namespace {

using namespace vk_ScriptArgs;
using Results = vk_DataArray;

// Applies the table in argument 1 to the named object; nothing happens if either is missing or
// argument 1 is not a table.
void ObjSet(Args& args, int32_t, Results&) {
    vk_Object* object = Object(args, 0);
    const vk_DataTable* properties = Table(args, 1);
    if (object && properties) object->SetProperties(*properties);
}

// Argument 0 is an array of pairs, each a name and a property table, e.g. {{"door", {x=1}},
// {"lamp", 5}} sets door and skips lamp because 5 is not a table. Only a missing, non-array or
// empty list is logged; pairs that fail are skipped silently.
void ObjMultiSet(Args& args, int32_t, Results&) {
    const vk_Data* list = args.At(0);
    const vk_DataArray* pairs = list ? list->AsArray() : nullptr;
    if (!pairs || pairs->Count() == 0) {
        LogMessage("Error: empty table in ObjMultiSet");
        return;
    }
    const vk_Scene* scene = GetScene();
    for (const auto& pair : pairs->items) {
        const vk_Data* name = pair->At(0);
        const vk_Data* properties = pair->At(1);
        vk_Object* object = scene && name ? scene->FindObject(name->GetString()) : nullptr;
        if (object && properties && properties->AsTable()) object->SetProperties(*properties->AsTable());
    }
}

// Pushes a property table only when the object is found, so a missing object leaves the results
// empty.
void ObjGet(Args& args, int32_t, Results& results) {
    if (const vk_Object* object = Object(args, 0)) object->GetProperties(*results.PushTable(), true);
}

// Reparents the object under the second one; both must be found by name.
void ObjAttach(Args& args, int32_t, Results&) {
    vk_Object* object = Object(args, 0);
    vk_Object* parent = Object(args, 1);
    if (object && parent) parent->AddChild(object);
}

// Detaching moves the object under the storage root rather than removing it, so it can still be
// found by name.
void ObjDetach(Args& args, int32_t, Results&) {
    vk_Scene* scene = GetScene();
    if (vk_Object* object = Object(args, 0); scene && object) scene->GetStorage().AddChild(object);
}

void ObjDelete(Args& args, int32_t, Results&) {
    vk_Scene* scene = GetScene();
    vk_Object* object = Object(args, 0);
    if (!scene || !object) return;
    // Detach hands back ownership and the scene destroys what it returns; a null return destroys
    // nothing.
    if (std::unique_ptr<vk_Object> detached = object->Detach()) scene->Destroy(std::move(detached));
}

void ObjIntersect(Args& args, int32_t, Results& results) {
    vk_Object* first = Object(args, 0);
    vk_Object* second = Object(args, 1);
    // Short-circuiting pushes false without calling Intersects when either object is missing.
    results.PushValue(first && second && first->Intersects(second));
}

// The track type an "ObjAnimate" property argument names (a name, or the
// type's number), and the property name of a named-property track.
vk_TrackType TrackType(const Args& args, uint32_t index, std::string& property) {
    // A string names the track and is also kept as the property name; anything else is read as the
    // type's number with the property cleared, and an absent argument gives type 0.
    const vk_Data* value = args.At(index);
    if (value && value->GetType() == vk_DataType::String) {
        property = value->GetString();
        return vk_TrackTypeOfName(property);
    }
    property.clear();
    return static_cast<vk_TrackType>(value ? value->GetInt() : 0);
}

// Arguments: 0 object, 1 track, 2 looped, 3 relative, 4 handler as function or text, 5 key array
// read as floats, e.g. {0, 1.5, 10} gives count 3. A missing or non-array list gives zero keys,
// and property tracks take no relative flag.
void ObjAnimate(Args& args, int32_t, Results&) {
    vk_Object* object = Object(args, 0);
    if (!object) return;
    std::string property;
    const vk_TrackType type = TrackType(args, 1, property);
    const bool looped = Int(args, 2) != 0;
    const bool relative = Int(args, 3) != 0;
    const vk_DataScriptFunction handler = Handler(args, 4);
    std::vector<float> keys;
    if (const vk_Data* list = args.At(5); list && list->AsArray())
        for (const auto& key : list->AsArray()->items) keys.push_back(key->GetFloat());
    const auto count = static_cast<int32_t>(keys.size());
    if (type == vk_TrackType::Property)
        object->AddPropertyTrack(property, looped, handler, keys.data(), count);
    else
        object->AddTrack(type, looped, relative, handler, keys.data(), count);
}

void ObjStopAnimate(Args& args, int32_t, Results&) {
    vk_Object* object = Object(args, 0);
    if (!object) return;
    std::string property;
    // Parsed as in ObjAnimate, so a track is stopped by the same name or number it was started
    // with.
    const vk_TrackType type = TrackType(args, 1, property);
    object->StopTrack(type, property);
}

void ObjDoNotDrop(Args&, int32_t, Results&) {
    if (vk_Scene* scene = GetScene()) scene->KeepDragging();
}

void ObjStopDrag(Args&, int32_t, Results&) {
    if (vk_Scene* scene = GetScene()) scene->Drop();
}

void ObjStartDrag(Args& args, int32_t, Results&) {
    vk_Scene* scene = GetScene();
    if (vk_Object* object = Object(args, 0); scene && object) scene->StartDrag(object);
}

// Argument 1 is the type the factory makes and argument 0 the new name; the object goes under the
// storage root, and an unknown type creates nothing.
void ObjCreate(Args& args, int32_t, Results&) {
    vk_Scene* scene = GetScene();
    const vk_ObjectFactory* factory = GetObjectFactory();
    if (!scene || !factory) return;
    std::unique_ptr<vk_Object> object = factory->Create(Text(args, 1));
    if (!object) return;
    object->SetName(Text(args, 0));
    scene->GetStorage().AddChild(std::move(object));
}

void ObjWaitForMouseUp(Args& args, int32_t, Results&) {
    // Only a script function value can wait; anything else has nothing to call.
    const vk_DataScriptFunction* function = Function(args, 1);
    if (vk_Scene* scene = GetScene(); scene && function) scene->WaitForMouseUp(Text(args, 0), *function);
}

void ObjGetRelations(Args& args, int32_t, Results& results) {
    // The table is pushed before the lookup, so the script gets an empty table when the object is
    // not found.
    vk_DataTable* relations = results.PushTable();
    const vk_Object* object = Object(args, 0);
    if (!object) return;
    const vk_Object* parent = object->GetParent();
    // A parentless object reports the text "null", not a nil value.
    relations->SetValue("parent", parent ? parent->GetName() : std::string("null"));
    vk_DataArray* children = relations->NewArray("childs");
    for (const auto& child : object->GetChildren()) children->PushValue(child->GetName());
}

// Copies type and properties and renames with the suffix; a deep clone repeats this for each
// child, e.g. "tree" with "_2" gives "tree_2" holding "leaf_2". A child whose type the factory
// cannot make is left out with its whole subtree, and a null return means no factory or an unknown
// source type.
std::unique_ptr<vk_Object> Clone(const vk_Object& source, const std::string& suffix, bool deep) {
    const vk_ObjectFactory* factory = GetObjectFactory();
    std::unique_ptr<vk_Object> clone = factory ? factory->Create(source.GetTypeName()) : nullptr;
    if (!clone) return nullptr;
    const std::string name = source.GetName() + suffix;
    clone->SetName(name);
    vk_DataTable properties;
    source.GetProperties(properties, false);
    clone->SetProperties(properties);
    clone->SetName(name);  // the copied table carried the source's name
    if (deep)
        for (const auto& child : source.GetChildren())
            if (auto childClone = Clone(*child, suffix, true)) clone->AddChild(std::move(childClone));
    return clone;
}

void ObjClone(Args& args, int32_t, Results&) {
    vk_Scene* scene = GetScene();
    const vk_Object* source = Object(args, 0);
    if (!scene || !source) return;
    // Only exactly 1 in argument 2 asks for a deep clone; 2 gives a shallow one.
    std::unique_ptr<vk_Object> clone = Clone(*source, Text(args, 1), Int(args, 2) == 1);
    if (!clone) return;
    // A clone whose parent is not found waits under the storage root, where
    // it can still be found by name (an object must belong to something).
    vk_Object* parent = Object(args, 3);
    (parent ? parent : &scene->GetStorage())->AddChild(std::move(clone));
}

// Script names the host looks up; each maps to the function beside it, and SendMessage and MsgSend
// share one.
constexpr vk_ScriptApiEntry functions[] = {
    {"ObjSet", ObjSet},
    {"ObjMultiSet", ObjMultiSet},
    {"ObjGet", ObjGet},
    {"ObjAttach", ObjAttach},
    {"ObjDetach", ObjDetach},
    {"ObjDelete", ObjDelete},
    {"ObjIntersect", ObjIntersect},
    {"ObjAnimate", ObjAnimate},
    {"ObjStopAnimate", ObjStopAnimate},
    {"ObjDoNotDrop", ObjDoNotDrop},
    {"ObjStopDrag", ObjStopDrag},
    {"ObjStartDrag", ObjStartDrag},
    {"ObjCreate", ObjCreate},
    {"ObjWaitForMouseUp", ObjWaitForMouseUp},
    {"ObjGetRelations", ObjGetRelations},
    {"ObjClone", ObjClone},
};

}  // namespace

vk_ScriptApiFamily vk_ObjectFunctions() { return functions; }
