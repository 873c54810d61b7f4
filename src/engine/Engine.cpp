/*
 * Owns the engine's singletons in one record held by a file-level pointer. EngineInit fills the
 * record in a fixed order that ends with the facade, which takes over the window system and the
 * log file. EngineShutdown destroys the facade first, then the rest, and drops the record, after
 * which GetEngineFacade returns null.
 */
#include "engine/Engine.h"

#include "anim/Animation.h"
#include "anim/ParticleSystem.h"
#include "assets/ConfigFile.h"
#include "assets/FileManager.h"
#include "assets/StringStore.h"
#include "engine/Varnok_Impl.h"
#include "foundation/Config.h"
#include "foundation/Mediator.h"
#include "media/SoundHub.h"
#include "media/Video.h"
#include "render/FreeType.h"
#include "render/ResourceCache.h"
#include "scene/ObjectFactory.h"
#include "scene/Scene.h"
#include "engine/EngineScriptApi.h"
#include "script/ScriptHost.h"

namespace {

// What engine start-up owns, made in the order of EngineInit and destroyed by
// EngineShutdown in its own order.
struct Singletons {
    std::unique_ptr<vk_FreeType> freeType;
    std::unique_ptr<vk_Mediator> mediator;
    std::unique_ptr<vk_LogFile> logFile;  // until the facade takes it over
    std::unique_ptr<vk_StringStore> strings;
    std::unique_ptr<vk_SoundHub> sounds;
    std::unique_ptr<vk_FileManager> files;
    std::unique_ptr<vk_ResourceCache> resources;
    std::unique_ptr<vk_Config> config;
    std::unique_ptr<vk_Scene> scene;
    std::unique_ptr<vk_ScriptHost> scripts;
    std::unique_ptr<vk_ObjectFactory> factory;
    std::unique_ptr<Varnok_Impl> facade;
};

std::unique_ptr<Singletons> g_engine;

}  // namespace

void EngineInit(const std::string& configName, std::unique_ptr<vk_WindowSystem> windowSystem,
                std::unique_ptr<vk_AudioLibrary> audio) {
    g_engine = std::make_unique<Singletons>();
    Singletons& s = *g_engine;
    s.freeType = std::make_unique<vk_FreeType>();
    s.mediator = std::make_unique<vk_Mediator>();
    s.logFile = std::make_unique<vk_LogFile>();
    s.strings = std::make_unique<vk_StringStore>();
    s.sounds = std::make_unique<vk_SoundHub_Impl>(std::move(audio));
    s.files = std::make_unique<vk_FileManager>();
    s.resources = std::make_unique<vk_ResourceCache>();
    // A configuration that already exists before EngineInit is kept and not owned here; only one
    // made here is read from configName and destroyed at shutdown.
    if (!GetConfig()) {
        s.config = std::make_unique<vk_Config>();
        LoadConfigFile(*s.config, configName);
    }
    s.scene = std::make_unique<vk_Scene>();
    s.scripts = std::make_unique<vk_ScriptHost>();
    // The script functions are registered as soon as the host exists, before the mediator
    // publishes its ids.
    RegisterEngineScriptApi(*s.scripts);
    s.mediator->PublishIds();
    s.factory = std::make_unique<vk_ObjectFactory>();
    RegisterEngineKinds(*s.factory);
    // Tables load only after the configuration is settled, since it names them; with no
    // configuration the store stays empty.
    if (const vk_Config* config = GetConfig()) s.strings->LoadTables(*config);
    s.facade = std::make_unique<Varnok_Impl>(std::move(windowSystem), GetConfig(), std::move(s.logFile));
}

void RegisterEngineKinds(vk_ObjectFactory& factory) {
    RegisterSceneKinds(factory);
    RegisterParticleKinds(factory);
    RegisterVideoKinds(factory);
    RegisterAnimationKinds(factory);
}

void EngineShutdown() {
    // Makes a second call, or a call without EngineInit, do nothing.
    if (!g_engine) return;
    Singletons& s = *g_engine;
    // The facade goes first, while everything it was built on still exists.
    s.facade.reset();
    // Script listeners are removed before the scene and the script host are destroyed.
    s.mediator->RemoveScriptListeners();
    s.scene.reset();
    s.scripts.reset();
    // Every sound is stopped before cached resources are cleared.
    s.sounds->StopAll(0.0f);
    s.resources->Clear();
    s.strings->Clear();
    s.config.reset();
    s.mediator.reset();
    s.strings.reset();
    s.sounds.reset();
    s.files.reset();
    s.resources.reset();
    s.factory.reset();
    s.freeType.reset();
    g_engine.reset();
}

Varnok_Impl* GetEngineFacade() { return g_engine ? g_engine->facade.get() : nullptr; }
