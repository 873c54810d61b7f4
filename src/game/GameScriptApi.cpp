/*
 * Registers the seven game-layer script families with the given host, one RegisterScriptFamily
 * call each, in the order listed.
 */
#include "game/GameScriptApi.h"

void RegisterGameScriptApi(vk_ScriptHostInterface& host) {
    for (vk_ScriptApiFamily family : {vg_LevelFunctions(), vg_ChannelFunctions(), vg_SettingsFunctions(),
                                      vg_ProfileFunctions(), vg_DesktopFunctions(), vg_QueryFunctions(),
                                      vg_MobileFunctions()}) RegisterScriptFamily(host, family);
}
