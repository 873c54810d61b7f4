#pragma once
// The configuration read from its file through the file manager.

#include <string>

class vk_Config;

// Reads `baseName` + ".json" through the file manager, then resolves it as
// vk_Config::LoadFromText does. A missing or broken file leaves an empty
// configuration (the file manager or the JSON reader has logged why).
void LoadConfigFile(vk_Config& config, const std::string& baseName);
