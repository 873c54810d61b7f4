#include "game/GameScriptApi.h"

void RegisterGameScriptApi(vk_ScriptHostInterface& host) {
    for (vk_ScriptApiFamily family : {vg_LevelFunctions()}) RegisterScriptFamily(host, family);
}
