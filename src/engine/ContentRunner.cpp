/*
 * Gates start-up, describes the window and starts the game's scripts once the engine is up.
 * Initialize refuses to start when another copy's window can be raised or the configuration file
 * is missing or does not parse. GetWindowParams builds the window from the constructor's size, a
 * configured fullscreen flag and the localised title. OnInit applies the configured gamma, then
 * hands the start module and its start code to the script host.
 */
#include "engine/ContentRunner.h"

#include "assets/FileManager.h"
#include "assets/StringStore.h"
#include "engine/Varnok.h"
#include "engine/WindowSystem.h"
#include "foundation/Config.h"
#include "foundation/ScriptHostInterface.h"

namespace {
// Falls back to the bare key when no string store exists, matching what GetText shows for a
// missing key.
std::string WindowTitle() {
    const vk_StringStore* strings = GetStringStore();
    return strings ? strings->GetText("window_title") : std::string("window_title");
}
}  // namespace

bool vk_ContentRunner::Initialize(vk_WindowSystem& windowSystem) {
    if (windowSystem.RaiseExistingWindow("Varnok", WindowTitle())) return false;
    const vk_FileManager* files = GetFileManager();
    // A configuration that exists but does not parse is as unusable as a missing one.
    const vk_Config* config = GetConfig();
    // A null configuration passes this check, and then only the file's existence is tested.
    if (!files || files->Exists("assets/config.json") != vk_FileStatus::Ok || (config && !config->IsValid())) {
        windowSystem.ShowErrorBox("Game assets is corrupted.\nPlease reinstall the game to fix the problem.",
                                  "Loading Error");
        return false;
    }
    return true;
}

void vk_ContentRunner::GetWindowParams(vk_WindowParams& params) {
    const vk_Config* config = GetConfig();
    GetWindowParams(params, config ? config->GetBool("default_settings.fullscreen", true) : true);
}

void vk_ContentRunner::GetWindowParams(vk_WindowParams& params, bool fullscreen) {
    // Resets every field first, so nothing from an earlier call survives.
    params = {};
    params.fullscreen = fullscreen;
    params.width = baseWidth;
    params.height = baseHeight;
    params.title = WindowTitle();
}

void vk_ContentRunner::OnInit() {
    const vk_Config* config = GetConfig();
    if (!config) return;
    if (Varnok* facade = GetVarnok()) facade->SetGamma(config->GetFloat("default_settings.gamma", 1.0f));
    // The configured start module, then its start code at the first drain of
    // the handler queue, as a level starts.
    vk_ScriptHostInterface* host = GetScriptHost();
    if (!host) return;
    const std::string module = config->GetString("start_point.module", "");
    const std::string code = config->GetString("start_point.func", "");
    if (!module.empty()) host->LoadModule(module);
    if (!code.empty()) host->Run(host->MakeFunction(code), "vk_origin", true);
}
