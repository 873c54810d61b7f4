/*
 * Turns global script calls into engine work: each function reads its arguments by position from a
 * data array through the helpers at the top, finds scene objects by name in the scene GetScene
 * returns, and pushes any answer onto the results array. Absent or mistyped arguments read as
 * empty text, 0, false or null, so most functions do nothing when an object, argument or service
 * is missing. Service getters are checked for null at each use. RegisterEngineScriptApi hands each
 * function to the host under its script name, and only it and the version text are visible outside
 * the unnamed namespace.
 */
#include "script/EngineScriptApi.h"

#include <cstdio>
#include <vector>

#include "assets/StringStore.h"
#include "engine/Log.h"
#include "engine/Varnok.h"
#include "foundation/Mediator.h"
#include "foundation/ScriptHostInterface.h"
#include "media/SoundHub.h"
#include "scene/Grid.h"
#include "scene/ObjectFactory.h"
#include "scene/Scene.h"

namespace {

using Args = vk_DataArray;
using Results = vk_DataArray;

// ---- argument reading -----------------------------------------------------------

std::string Text(const Args& args, uint32_t index) {
    // An absent argument reads as empty text; a given value goes through GetString whatever its
    // type.
    const vk_Data* value = args.At(index);
    return value ? value->GetString() : std::string();
}

int32_t Int(const Args& args, uint32_t index) {
    const vk_Data* value = args.At(index);
    // An absent argument reads as 0.
    return value ? value->GetInt() : 0;
}

// An optional number: `fallback` when the argument is not given.
float Number(const Args& args, uint32_t index, float fallback) {
    const vk_Data* value = args.At(index);
    return value ? value->GetFloat() : fallback;
}

bool Flag(const Args& args, uint32_t index) {
    const vk_Data* value = args.At(index);
    // False when absent; otherwise whatever GetBool makes of the value.
    return value && value->GetBool();
}

const vk_DataTable* Table(const Args& args, uint32_t index) {
    const vk_Data* value = args.At(index);
    // Null when absent or when AsTable gives null for a value that is not a table.
    return value ? value->AsTable() : nullptr;
}

// A script function value as it is.
const vk_DataScriptFunction* Function(const Args& args, uint32_t index) {
    const vk_Data* value = args.At(index);
    // The type check comes before the static_cast, so only a real script function value is cast;
    // text and every other type give null.
    return value && value->GetType() == vk_DataType::ScriptFunction ? static_cast<const vk_DataScriptFunction*>(value)
                                                                    : nullptr;
}

// A handler: a script function value, or text compiled into one.
vk_DataScriptFunction Handler(const Args& args, uint32_t index) {
    // A function value is copied out as it is; otherwise the argument's text goes to the host to
    // compile, and with no host the result is a default-constructed function.
    if (const vk_DataScriptFunction* function = Function(args, index)) return *function;
    vk_ScriptHostInterface* host = GetScriptHost();
    return host ? host->MakeFunction(Text(args, index)) : vk_DataScriptFunction();
}

vk_Object* Object(const Args& args, uint32_t index) {
    const vk_Scene* scene = GetScene();
    // HasIndex is checked first, so an absent argument gives null without a lookup.
    return scene && args.HasIndex(index) ? scene->FindObject(Text(args, index)) : nullptr;
}

// The object, when it is of the kind a function needs.
template <typename T>
T* ObjectOfKind(const Args& args, const char* typeName) {
    vk_Object* object = Object(args, 0);
    // Both the type-name comparison and the dynamic_cast must pass; a named object of another kind
    // gives null.
    return object && object->GetTypeName() == typeName ? dynamic_cast<T*>(object) : nullptr;
}

// ---- messages -------------------------------------------------------------------

void MsgSend(Args& args, int32_t, Results& results) {
    // The sent table is a copy of argument 1, or new and empty, and that same table is returned as
    // the result.
    vk_Mediator* mediator = GetMediator();
    if (!mediator) return;
    std::unique_ptr<vk_Data> payload;
    if (const vk_DataTable* given = Table(args, 1))
        payload = given->Clone();
    else
        payload = std::make_unique<vk_DataTable>();
    mediator->Send(mediator->GetOrCreateId(Text(args, 0)), payload->AsTable());
    results.Push(std::move(payload));
}

void MsgSubscribe(Args& args, int32_t, Results&) {
    // Only a script function value subscribes or unsubscribes; text is not compiled as it is for
    // handlers.
    const vk_DataScriptFunction* function = Function(args, 1);
    if (vk_Mediator* mediator = GetMediator(); mediator && function)
        mediator->SubscribeScript(Text(args, 0), *function);
}

void MsgUnsubscribe(Args& args, int32_t, Results&) {
    const vk_DataScriptFunction* function = Function(args, 1);
    if (vk_Mediator* mediator = GetMediator(); mediator && function)
        mediator->UnsubscribeScript(Text(args, 0), *function);
}

// ---- objects --------------------------------------------------------------------

void ObjSet(Args& args, int32_t, Results&) {
    vk_Object* object = Object(args, 0);
    const vk_DataTable* properties = Table(args, 1);
    if (object && properties) object->SetProperties(*properties);
}

// Pairs of name and property table; only a missing or empty list is logged, and a pair whose name
// is not found or whose second item is not a table is skipped.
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

void ObjGet(Args& args, int32_t, Results& results) {
    // Nothing is pushed for a missing object.
    if (const vk_Object* object = Object(args, 0)) object->GetProperties(*results.PushTable(), true);
}

void ObjAttach(Args& args, int32_t, Results&) {
    vk_Object* object = Object(args, 0);
    vk_Object* parent = Object(args, 1);
    // Reparents the first object under the second; both must be found.
    if (object && parent) parent->AddChild(object);
}

void ObjDetach(Args& args, int32_t, Results&) {
    vk_Scene* scene = GetScene();
    // Moves the object under the storage root, where it stays findable by name.
    if (vk_Object* object = Object(args, 0); scene && object) scene->GetStorage().AddChild(object);
}

void ObjDelete(Args& args, int32_t, Results&) {
    // The owner Detach returns is reset at once, destroying the object; a null return destroys
    // nothing.
    if (vk_Object* object = Object(args, 0)) object->Detach().reset();
}

void ObjIntersect(Args& args, int32_t, Results& results) {
    vk_Object* first = Object(args, 0);
    vk_Object* second = Object(args, 1);
    // Pushes false when either object is missing, without calling Intersects.
    results.PushValue(first && second && first->Intersects(second));
}

// The track type an "ObjAnimate" property argument names, and the property of type 13.
int32_t TrackType(const Args& args, uint32_t index, std::string& property) {
    // A string is a track name and is also kept as the property name; any other value is read as
    // the number, and an absent argument gives 0.
    const vk_Data* value = args.At(index);
    if (value && value->GetType() == vk_DataType::String) {
        property = value->GetString();
        return vk_TrackTypeOfName(property);
    }
    property.clear();
    return value ? value->GetInt() : 0;
}

// Arguments: 0 object, 1 track, 2 looped, 3 relative, 4 handler, 5 keys; e.g. keys {0, 0.5, 1}
// give count 3, and a non-array gives none. When the type is vk_TrackProperty the relative flag is
// not passed.
void ObjAnimate(Args& args, int32_t, Results&) {
    vk_Object* object = Object(args, 0);
    if (!object) return;
    std::string property;
    const int32_t type = TrackType(args, 1, property);
    const bool looped = Int(args, 2) != 0;
    const bool relative = Int(args, 3) != 0;
    const vk_DataScriptFunction handler = Handler(args, 4);
    std::vector<float> keys;
    if (const vk_Data* list = args.At(5); list && list->AsArray())
        for (const auto& key : list->AsArray()->items) keys.push_back(key->GetFloat());
    const auto count = static_cast<int32_t>(keys.size());
    if (type == vk_TrackProperty)
        object->AddPropertyTrack(property, looped, handler, keys.data(), count);
    else
        object->AddTrack(type, looped, relative, handler, keys.data(), count);
}

void ObjStopAnimate(Args& args, int32_t, Results&) {
    vk_Object* object = Object(args, 0);
    if (!object) return;
    std::string property;
    // Parsed like ObjAnimate's track, so the same name or number stops the track it started.
    const int32_t type = TrackType(args, 1, property);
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

void ObjCreate(Args& args, int32_t, Results&) {
    vk_Scene* scene = GetScene();
    const vk_ObjectFactory* factory = GetObjectFactory();
    if (!scene || !factory) return;
    // The factory type is argument 1 and the new name argument 0; the object lands under the
    // storage root, and an unknown type creates nothing.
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
    // Pushed before the lookup, so an unfound object still yields an empty table.
    vk_DataTable* relations = results.PushTable();
    const vk_Object* object = Object(args, 0);
    if (!object) return;
    const vk_Object* parent = object->GetParent();
    relations->SetValue("parent", parent ? parent->GetName() : std::string("null"));
    vk_DataArray* children = relations->NewArray("childs");
    for (const auto& child : object->GetChildren()) children->PushValue(child->GetName());
}

// Deep clones recurse with the same suffix: "tree" with "_2" gives "tree_2" holding "leaf_2";
// children the factory cannot make are dropped with their subtrees.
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
    // Deep only when argument 2 is exactly 1.
    std::unique_ptr<vk_Object> clone = Clone(*source, Text(args, 1), Int(args, 2) == 1);
    if (!clone) return;
    // A clone whose parent is not found waits under the storage root, where
    // it can still be found by name (an object must belong to something).
    vk_Object* parent = Object(args, 3);
    (parent ? parent : &scene->GetStorage())->AddChild(std::move(clone));
}

// ---- engine ---------------------------------------------------------------------

void DbgTrace(Args& args, int32_t, Results&) { LogLine(Text(args, 0)); }

void ModLoad(Args& args, int32_t, Results&) {
    if (vk_ScriptHostInterface* host = GetScriptHost()) host->LoadModule(Text(args, 0));
}

void GridSet(Args& args, int32_t, Results&) {
    // Arguments: 0 grid, 1 frame, 2 flat list alternating vertex index and property table, e.g.
    // {4, {x=1}, 7, 5} sets vertex 4 and skips 7 because 5 is not a table.
    vk_Grid* grid = ObjectOfKind<vk_Grid>(args, "grid");
    const vk_Data* list = args.At(2);
    if (!grid || !list || !list->AsArray()) return;
    const int32_t frame = Int(args, 1);
    const auto& items = list->AsArray()->items;
    // Pairs of vertex index and property table; an odd trailing element is ignored.
    for (size_t i = 0; i + 1 < items.size(); i += 2)
        if (const vk_DataTable* properties = items[i + 1]->AsTable())
            grid->SetVertex(frame, items[i]->GetInt(), *properties);
}

void GridSetImage(Args& args, int32_t, Results&) {
    vk_Grid* grid = ObjectOfKind<vk_Grid>(args, "grid");
    if (!grid) return;
    // Each part is optional; when both are given the frame is shown before the image is set.
    if (args.HasIndex(1)) grid->ShowFrame(Int(args, 1));
    if (args.HasIndex(2)) grid->SetImage(Text(args, 2));
}

void GridPlay(Args& args, int32_t, Results&) {
    // The handler in argument 1 may be a function value or text.
    if (vk_Grid* grid = ObjectOfKind<vk_Grid>(args, "grid")) grid->Play(Handler(args, 1));
}

void GridStop(Args& args, int32_t, Results&) {
    if (vk_Grid* grid = ObjectOfKind<vk_Grid>(args, "grid")) grid->StopPlayback();
}

void GridPause(Args& args, int32_t, Results&) {
    // Any positive value pauses; 0, a negative value or an absent argument resumes.
    if (vk_Grid* grid = ObjectOfKind<vk_Grid>(args, "grid")) grid->SetPaused(Int(args, 1) > 0);
}

// ---- sound ----------------------------------------------------------------------

void SndPlay(Args& args, int32_t, Results&) {
    if (vk_SoundHub* sounds = GetSoundHub())
        sounds->Play(Text(args, 0), Text(args, 1), Flag(args, 2), Flag(args, 3), Number(args, 4, 0.0f));
}

void SndStop(Args& args, int32_t, Results&) {
    if (vk_SoundHub* sounds = GetSoundHub()) sounds->Stop(Text(args, 0), Number(args, 1, 0.0f));
}

void SndPauseAll(Args& args, int32_t, Results&) {
    if (vk_SoundHub* sounds = GetSoundHub()) sounds->PauseAll(Flag(args, 0));
}

// ---- strings and engine queries -------------------------------------------------

void StringGet(Args& args, int32_t, Results& results) {
    const vk_StringStore* strings = GetStringStore();
    const std::string key = Text(args, 0);
    // Arguments 1 to 5 go to GetText as text, empty when absent; with no string store the key
    // itself is returned.
    results.PushValue(strings ? strings->GetText(key, Text(args, 1), Text(args, 2), Text(args, 3), Text(args, 4),
                                                 Text(args, 5))
                              : key);
}

void GetEngineVersion(Args&, int32_t, Results& results) { results.PushValue(vk_EngineVersionText()); }

void GetFPS(Args&, int32_t, Results& results) {
    const Varnok* facade = GetVarnok();
    // Pushes 0 when GetVarnok gives null.
    results.PushValue(facade ? facade->GetFps() : 0.0f);
}

void Deprecated(const char* name) {
    // Scripts written for older engines still call these: say so, do nothing.
    LogMessage("Warning: %s is deprecated!", name);
}

}  // namespace

const char* vk_EngineVersionText() {
    // Built once on the first call into a function-local static, so the returned pointer stays
    // valid for the rest of the program.
    static const std::string text = [] {
        char buffer[64];
        // snprintf truncates to the 64-byte buffer if the formatted text were longer.
        std::snprintf(buffer, sizeof buffer, "%d.%d.%d.%s", 1, 2, 227, "Apr 21 2015");
        return std::string(buffer);
    }();
    return text.c_str();
}

void RegisterEngineScriptApi(vk_ScriptHostInterface& host) {
    auto add = [&host](const char* name, vk_EngineFunction function) { host.Register(name, std::move(function), 0); };
    // SendMessage and MsgSend are two script names for one function.
    add("SendMessage", MsgSend);
    add("MsgSend", MsgSend);
    add("MsgSubscribe", MsgSubscribe);
    add("MsgUnsubscribe", MsgUnsubscribe);
    add("ObjSet", ObjSet);
    add("ObjMultiSet", ObjMultiSet);
    add("ObjGet", ObjGet);
    add("ObjAttach", ObjAttach);
    add("ObjDetach", ObjDetach);
    add("ObjDelete", ObjDelete);
    add("ObjIntersect", ObjIntersect);
    add("ObjAnimate", ObjAnimate);
    add("ObjStopAnimate", ObjStopAnimate);
    add("ObjDoNotDrop", ObjDoNotDrop);
    add("ObjStopDrag", ObjStopDrag);
    add("ObjStartDrag", ObjStartDrag);
    add("ObjCreate", ObjCreate);
    add("ObjWaitForMouseUp", ObjWaitForMouseUp);
    add("ObjGetRelations", ObjGetRelations);
    add("ObjClone", ObjClone);
    add("DbgTrace", DbgTrace);
    add("ModLoad", ModLoad);
    add("SndPlay", SndPlay);
    add("SndStop", SndStop);
    add("SndPauseAll", SndPauseAll);
    // The names are string literals with static storage, so each lambda can keep its pointer;
    // calling one only logs a warning.
    for (const char* name : {"FlashAnmPlay", "FlashAnmStop", "FlashAnmPause", "FlashAnmAttachChildToObj",
                             "ComplexAnmPlay", "ComplexAnmStop", "ComplexAnmPause"})
        add(name, [name](Args&, int32_t, Results&) { Deprecated(name); });
    add("GridSet", GridSet);
    add("GridSetImage", GridSetImage);
    add("GridPlay", GridPlay);
    add("GridStop", GridStop);
    add("GridPause", GridPause);
    add("StringGet", StringGet);
    add("GetEngineVersion", GetEngineVersion);
    add("GetFPS", GetFPS);
    // Fixed answers: these ignore their arguments and push the same value on every call.
    add("GetPlatform", [](Args&, int32_t, Results& results) { results.PushValue("pc"); });
    add("GetInterfaceParadigm", [](Args&, int32_t, Results& results) { results.PushValue("large"); });
    add("GetInterfaceOrientation", [](Args&, int32_t, Results& results) { results.PushValue("landscape"); });
    add("IsEditor", [](Args&, int32_t, Results& results) { results.PushValue(false); });
    // Argument 0 is read as a flag, false when absent; nothing happens when GetVarnok gives null.
    add("EnableMultitouch", [](Args& args, int32_t, Results&) {
        if (Varnok* facade = GetVarnok()) facade->EnableMultitouch(Flag(args, 0));
    });
    // Only pushes true; nothing else is done.
    add("EnableStartScreens", [](Args&, int32_t, Results& results) { results.PushValue(true); });
}
