/*
 * Passes each function family, in the listed order, to RegisterScriptFamily on the host it is
 * given.
 */
#include "engine/EngineScriptApi.h"

void RegisterEngineScriptApi(vk_ScriptHostInterface& host) {
    for (vk_ScriptApiFamily family : {vk_MessageFunctions(), vk_ObjectFunctions(), vk_ModuleFunctions(),
                                      vk_SoundFunctions(), vk_AnimationFunctions(), vk_GridFunctions(),
                                      vk_VideoFunctions(), vk_ParticleFunctions(), vk_CursorFunctions(), vk_QueryFunctions()})
        RegisterScriptFamily(host, family);
}
