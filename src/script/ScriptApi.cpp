/*
 * Registers engine function families with the script host and reads script arguments by position.
 * Each reader looks the argument up with At and answers an absent value (empty text, 0, false,
 * null or the caller's fallback) when it is missing. Handler compiles text through the global
 * script host; Object searches the current scene by name.
 */
#include "script/ScriptApi.h"

#include "foundation/ScriptHostInterface.h"
#include "scene/Scene.h"

void RegisterScriptFamily(vk_ScriptHostInterface& host, vk_ScriptApiFamily family) {
    for (const vk_ScriptApiEntry& entry : family) {
        // A null function marks a deprecated entry, so a script that calls it only logs the
        // warning.
        if (entry.function)
            host.Register(entry.name, entry.function, 0);
        else
            host.RegisterNotice(entry.name, std::string("Warning: ") + entry.name + " is deprecated!");
    }
}

namespace vk_ScriptArgs {

std::string Text(const Args& args, uint32_t index) {
    const vk_Data* value = args.At(index);
    return value ? value->GetString() : std::string();
}

int32_t Int(const Args& args, uint32_t index) {
    const vk_Data* value = args.At(index);
    return value ? value->GetInt() : 0;
}

float Number(const Args& args, uint32_t index, float fallback) {
    const vk_Data* value = args.At(index);
    return value ? value->GetFloat() : fallback;
}

bool Flag(const Args& args, uint32_t index) {
    const vk_Data* value = args.At(index);
    return value && value->GetBool();
}

const vk_DataTable* Table(const Args& args, uint32_t index) {
    const vk_Data* value = args.At(index);
    return value ? value->AsTable() : nullptr;
}

const vk_DataScriptFunction* Function(const Args& args, uint32_t index) {
    const vk_Data* value = args.At(index);
    return value && value->GetType() == vk_DataType::ScriptFunction ? static_cast<const vk_DataScriptFunction*>(value)
                                                                    : nullptr;
}

vk_DataScriptFunction Handler(const Args& args, uint32_t index) {
    // Anything other than a function value is read as text and compiled; with no host the result
    // is an empty function value.
    if (const vk_DataScriptFunction* function = Function(args, index)) return *function;
    vk_ScriptHostInterface* host = GetScriptHost();
    return host ? host->MakeFunction(Text(args, index)) : vk_DataScriptFunction();
}

vk_Object* Object(const Args& args, uint32_t index) {
    const vk_Scene* scene = GetScene();
    // HasIndex is checked so that a missing argument never searches the scene for a name.
    return scene && args.HasIndex(index) ? scene->FindObject(Text(args, index)) : nullptr;
}

}  // namespace vk_ScriptArgs
