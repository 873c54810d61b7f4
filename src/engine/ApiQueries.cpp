// Strings and questions about the engine: localised texts, the version, the
// measured frame rate and what this platform is.

#include <cstdio>
#include <string>

#include "assets/StringStore.h"
#include "engine/EngineScriptApi.h"
#include "engine/Varnok.h"

namespace {

using namespace vk_ScriptArgs;
using Results = vk_DataArray;

// Argument 0 is the key and arguments 1 to 5 are its parameters; without a string store the script
// gets the key back unchanged, as GetText does for an unknown key.
void StringGet(Args& args, int32_t, Results& results) {
    const vk_StringStore* strings = GetStringStore();
    const std::string key = Text(args, 0);
    results.PushValue(strings ? strings->GetText(key, Text(args, 1), Text(args, 2), Text(args, 3), Text(args, 4),
                                                 Text(args, 5))
                              : key);
}

void GetEngineVersion(Args&, int32_t, Results& results) { results.PushValue(vk_EngineVersionText()); }

// Pushes 0 when no facade exists, so the script receives a number on either path.
void GetFPS(Args&, int32_t, Results& results) {
    const Varnok* facade = GetVarnok();
    results.PushValue(facade ? facade->GetFps() : 0.0f);
}

// Fixed answers; none of these handlers reads engine state.
void GetPlatform(Args&, int32_t, Results& results) { results.PushValue("pc"); }
void GetInterfaceParadigm(Args&, int32_t, Results& results) { results.PushValue("large"); }
void GetInterfaceOrientation(Args&, int32_t, Results& results) { results.PushValue("landscape"); }
void IsEditor(Args&, int32_t, Results& results) { results.PushValue(false); }

// Pushes no result, and the flag is passed on only while a facade exists.
void EnableMultitouch(Args& args, int32_t, Results&) {
    if (Varnok* facade = GetVarnok()) facade->EnableMultitouch(Flag(args, 0));
}

void EnableStartScreens(Args&, int32_t, Results& results) { results.PushValue(true); }

// The names scripts call, each paired with its handler; vk_QueryFunctions hands this table to the
// registrar.
constexpr vk_ScriptApiEntry functions[] = {
    {"StringGet", StringGet},
    {"GetEngineVersion", GetEngineVersion},
    {"GetFPS", GetFPS},
    {"GetPlatform", GetPlatform},
    {"GetInterfaceParadigm", GetInterfaceParadigm},
    {"GetInterfaceOrientation", GetInterfaceOrientation},
    {"IsEditor", IsEditor},
    {"EnableMultitouch", EnableMultitouch},
    {"EnableStartScreens", EnableStartScreens},
};

}  // namespace

// Built once on the first call; the returned pointer stays valid for the rest of the program
// because the string is static.
const char* vk_EngineVersionText() {
    static const std::string text = [] {
        char buffer[64];
        std::snprintf(buffer, sizeof buffer, "%d.%d.%d.%s", 1, 2, 227, "Apr 21 2015");
        return std::string(buffer);
    }();
    return text.c_str();
}

vk_ScriptApiFamily vk_QueryFunctions() { return functions; }
