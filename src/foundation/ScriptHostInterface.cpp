/*
 * Holds the process-wide script host pointer behind a getter and setter.
 */
#include "foundation/ScriptHostInterface.h"

namespace {
vk_ScriptHostInterface* g_scriptHost = nullptr;
}

vk_ScriptHostInterface* GetScriptHost() { return g_scriptHost; }

void SetScriptHost(vk_ScriptHostInterface* host) { g_scriptHost = host; }
