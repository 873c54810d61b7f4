// Module descriptions over arbitrary bytes, built into object trees exactly as
// module loading does (factory, properties, handler text compiled by the real
// script host) and activated under the storage root: a description is either
// valid or leaves no tree, and activation moves every top-level child.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include <lua.hpp>

#include "scene/ObjectFactory.h"
#include "scene/Scene.h"
#include "script/ScriptHost.h"
#include "FuzzSupport.h"

namespace {
vk_ScriptHost* g_host = nullptr;

// Leaves the process as the input found it, so that libFuzzer's leak check
// sees only real leaks: the compiled handlers are collected.
void Settle() { lua_gc(g_host->GetState(), LUA_GCCOLLECT, 0); }
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    QuietStandardOutput();
    // Alive for the whole run; the process ends without tearing them down.
    static vk_ObjectFactory factory;
    RegisterSceneKinds(factory);
    static vk_ScriptHost host;
    g_host = &host;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // A scene of its own: the names an input registers go with it.
    vk_Scene scene;
    vk_ScriptModule module("assets/fuzz/module");
    const bool valid = module.ReadDescription(std::string(reinterpret_cast<const char*>(data), size));
    if (!valid && (module.root || module.name != "dummymodule")) std::abort();
    const int32_t moved = module.root ? module.root->CountChildren(false) : 0;

    vk_Object& storage = scene.GetStorage();
    module.Activate();
    if (module.root || storage.CountChildren(false) != moved) std::abort();
    for (const auto& child : storage.GetChildren())
        if (child->GetParent() != &storage) std::abort();
    storage.DeleteChildren();
    g_host->RunPending();
    Settle();
    return 0;
}
