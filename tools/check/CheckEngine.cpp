/*
 * Builds the engine pieces a content check needs and takes them down again. The constructor enters
 * the game folder first, then makes each singleton and subscribes this object to editor log
 * messages and file lookups. Those callbacks fill the trace, which TakeTrace hands over and
 * empties, and the set of found paths, which only grows. The destructor undoes all this in reverse
 * and returns to the earlier working directory.
 */
#include "check/CheckEngine.h"

#include <system_error>

#include "assets/DataProvider.h"
#include "assets/StringStore.h"
#include "engine/Engine.h"
#include "foundation/Config.h"
#include "foundation/Messages.h"
#include "game/Application.h"
#include "render/FreeType.h"
#include "render/RecordingDevice.h"
#include "render/ResourceCache.h"
#include "scene/ObjectFactory.h"

vk_CheckEngine::vk_CheckEngine(const std::filesystem::path& gameFolder) {
    std::error_code error;
    // On failure this path stays empty, and the destructor then leaves the working directory
    // alone.
    previousFolder = std::filesystem::current_path(error);
    // The file manager serves paths below the working directory and opens
    // the archive there when it is made: the folder comes first.
    std::filesystem::current_path(gameFolder, error);
    entered = !error;

    freeType = std::make_unique<vk_FreeType>();
    mediator = std::make_unique<vk_Mediator>();
    mediator->Subscribe(msg::Command_EditorShowLogMesage, this);
    strings = std::make_unique<vk_StringStore>();
    files = std::make_unique<vk_FileManager>();
    files->SetLookupObserver(this);
    resources = std::make_unique<vk_ResourceCache>();
    config = std::make_unique<vk_Config>();
    device = std::make_unique<vk_RecordingDevice>();
    SetGraphicsDevice(device.get());
    factory = std::make_unique<vk_ObjectFactory>();
    RegisterEngineKinds(*factory);
    vg_RegisterGameKinds(*factory);
}

vk_CheckEngine::~vk_CheckEngine() {
    factory.reset();
    // The cache is emptied while the recording device is still the graphics device, before it is
    // unset and freed.
    resources->Clear();
    SetGraphicsDevice(nullptr);
    device.reset();
    config.reset();
    resources.reset();
    files.reset();
    strings.reset();
    mediator->UnsubscribeAll(this);
    mediator.reset();
    freeType.reset();
    std::error_code ignored;
    if (!previousFolder.empty()) std::filesystem::current_path(previousFolder, ignored);
}

vk_CheckEngine::Trace vk_CheckEngine::TakeTrace() {
    Trace taken = std::move(trace);
    // A moved-from vector's contents are unspecified, so the trace is reset to start empty.
    trace = {};
    return taken;
}

void vk_CheckEngine::OnMessage(const vk_MessageId&, vk_DataTable* payload) {
    std::string line;
    // A missing payload still records a line, an empty one.
    if (payload) payload->GetValue("message", line);
    trace.lines.push_back(std::move(line));
}

void vk_CheckEngine::OnLookup(const std::string& path, bool wasFound) {
    trace.lookups.push_back({path, wasFound});
    // Found paths are kept apart from the trace, so TakeTrace never clears them.
    if (wasFound) found.insert(vk_NormalizeSlashes(path));
}
