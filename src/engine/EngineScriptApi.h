#pragma once
// The engine's script library: every family of engine functions, registered
// in one order during engine start-up, right after the script host exists.

#include "script/ScriptApi.h"

// Registers the families in their order: messages, objects, modules, sounds,
// animations, grids, videos, particle systems, the cursor, then strings and
// engine queries.
void RegisterEngineScriptApi(vk_ScriptHostInterface& host);

// Strings and questions about the engine; they ask the engine facade, so the
// family lives with it.
vk_ScriptApiFamily vk_QueryFunctions();

// The text "GetEngineVersion" answers.
const char* vk_EngineVersionText();
