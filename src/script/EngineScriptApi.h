#pragma once
// The global script functions through which game scripts drive the engine:
// messages, scene objects, modules, grids, strings and engine queries. Sound,
// animation, video, particle and cursor functions join them with their
// subsystems.

class vk_ScriptHostInterface;

// Registers every function with the host, in the order scripts have always
// seen them.
void RegisterEngineScriptApi(vk_ScriptHostInterface& host);

// The text "GetEngineVersion" answers.
const char* vk_EngineVersionText();
