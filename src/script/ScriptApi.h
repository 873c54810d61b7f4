#pragma once
// The engine functions scripts call, in families: each family is one file with
// one table of {name, function}, and one list in engine start-up registers the
// families in their order. A new function is one function and one table line.
//
// Every function receives its script arguments in order and appends its
// results; it never raises a script error: missing objects, objects of the
// wrong kind and unusable arguments are ignored and answer their defaults.

#include <cstdint>
#include <span>
#include <string>

#include "foundation/Data.h"
#include "scene/Object.h"

class vk_ScriptHostInterface;

struct vk_ScriptApiEntry {
    const char* name;
    // Null for a deprecated function: a plain script function that logs
    // "Warning: <name> is deprecated!" and ignores its arguments.
    void (*function)(vk_DataArray& arguments, int32_t tag, vk_DataArray& results);
};
using vk_ScriptApiFamily = std::span<const vk_ScriptApiEntry>;

// Registers every function of the family with tag 0 (deprecated ones as
// notices), in table order.
void RegisterScriptFamily(vk_ScriptHostInterface& host, vk_ScriptApiFamily family);

// The families of the script layer.
vk_ScriptApiFamily vk_MessageFunctions();    // "SendMessage", "MsgSend", ...
vk_ScriptApiFamily vk_ObjectFunctions();     // "ObjSet" ... "ObjClone"
vk_ScriptApiFamily vk_ModuleFunctions();     // "DbgTrace", "ModLoad"
vk_ScriptApiFamily vk_SoundFunctions();      // "SndPlay", "SndStop", "SndPauseAll"
vk_ScriptApiFamily vk_AnimationFunctions();  // "AnimPlay" ... "AnimAttachChildToObj", the deprecated "FlashAnm..."
vk_ScriptApiFamily vk_GridFunctions();       // "GridSet" ... "GridPause"
vk_ScriptApiFamily vk_VideoFunctions();      // "VidPlay", "VidStop", "VidPause"
vk_ScriptApiFamily vk_ParticleFunctions();   // "PartSysSetMaskObj" ... "PartSysRestart"
vk_ScriptApiFamily vk_CursorFunctions();     // "SetCursor", "CursorPosX", "CursorPosY", "CursorLoad"

// Reading arguments as the functions do: a missing argument reads as an
// absent value (empty text, 0, false, no table).
namespace vk_ScriptArgs {

using Args = vk_DataArray;

std::string Text(const Args& args, uint32_t index);
int32_t Int(const Args& args, uint32_t index);
// An optional number: `fallback` when the argument is not given.
float Number(const Args& args, uint32_t index, float fallback);
bool Flag(const Args& args, uint32_t index);
const vk_DataTable* Table(const Args& args, uint32_t index);
// A script function value as it is; null for any other kind.
const vk_DataScriptFunction* Function(const Args& args, uint32_t index);
// A handler: a script function value, or text compiled into one.
vk_DataScriptFunction Handler(const Args& args, uint32_t index);
// The scene object the argument names, or null.
vk_Object* Object(const Args& args, uint32_t index);

// The object the first argument names, when it is of the kind T (by type name).
template <typename T>
T* ObjectOfKind(const Args& args) {
    vk_Object* object = Object(args, 0);
    return object && object->GetTypeName() == T::typeName ? dynamic_cast<T*>(object) : nullptr;
}

}  // namespace vk_ScriptArgs
