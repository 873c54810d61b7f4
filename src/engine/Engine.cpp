#include "engine/Engine.h"

#include "assets/FileManager.h"
#include "assets/StringStore.h"
#include "engine/Varnok_Impl.h"
#include "foundation/Config.h"
#include "foundation/Mediator.h"
#include "render/ResourceCache.h"

namespace {

// What engine start-up owns; members are made in the order of EngineInit.
struct Singletons {
    std::unique_ptr<vk_Mediator> mediator;
    std::unique_ptr<vk_StringStore> strings;
    std::unique_ptr<vk_FileManager> files;
    std::unique_ptr<vk_ResourceCache> resources;
    std::unique_ptr<vk_Config> config;
    std::unique_ptr<Varnok_Impl> facade;
};

std::unique_ptr<Singletons> g_engine;

}  // namespace

void EngineInit(const std::string& configName, std::unique_ptr<vk_WindowSystem> windowSystem) {
    g_engine = std::make_unique<Singletons>();
    Singletons& s = *g_engine;
    s.mediator = std::make_unique<vk_Mediator>();
    s.strings = std::make_unique<vk_StringStore>();
    s.files = std::make_unique<vk_FileManager>();
    s.resources = std::make_unique<vk_ResourceCache>();
    if (!GetConfig()) {
        s.config = std::make_unique<vk_Config>();
        s.config->Load(configName);
    }
    s.mediator->PublishIds();
    if (const vk_Config* config = GetConfig()) s.strings->LoadTables(*config);
    s.facade = std::make_unique<Varnok_Impl>(std::move(windowSystem), GetConfig());
}

void EngineShutdown() {
    if (!g_engine) return;
    Singletons& s = *g_engine;
    s.facade.reset();
    s.mediator->RemoveScriptListeners();
    s.resources->Clear();
    s.strings->Clear();
    s.config.reset();
    s.mediator.reset();
    s.strings.reset();
    s.files.reset();
    s.resources.reset();
    g_engine.reset();
}

Varnok_Impl* GetEngineFacade() { return g_engine ? g_engine->facade.get() : nullptr; }
