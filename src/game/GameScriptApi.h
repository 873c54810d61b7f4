#pragma once
// The game layer's script library: level control, the sound channels,
// settings, profiles, desktop services, edition and configuration queries and
// the functions of the mobile builds, each family in a file of its own. The
// game application registers them once while it starts, after the engine's,
// so that a name both define resolves to the game layer's function.

#include "script/ScriptApi.h"

void RegisterGameScriptApi(vk_ScriptHostInterface& host);

// Levels, pausing, quitting and debugging.
vk_ScriptApiFamily vg_LevelFunctions();
// "PlaySfx", "PlayEnv", "PlaySoundtrack", "PlayVoice".
vk_ScriptApiFamily vg_ChannelFunctions();
// The player's settings: "GetPerformanceMode" ... "SaveSettings".
vk_ScriptApiFamily vg_SettingsFunctions();
// Player profiles: "GetProfileList" ... "SaveProfiles".
vk_ScriptApiFamily vg_ProfileFunctions();
// "CopyFileToMyDocs", "SetWallpaper", "OpenBrowser", "SetScreensaver".
vk_ScriptApiFamily vg_DesktopFunctions();
// Edition, configuration and application queries: "GetUrl" ... "IsEditor", "IsCheater", ...
vk_ScriptApiFamily vg_QueryFunctions();
// The mobile builds' functions, answering fixed values on the desktop.
vk_ScriptApiFamily vg_MobileFunctions();
