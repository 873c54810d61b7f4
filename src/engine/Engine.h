#pragma once
// Engine-wide start-up and shutdown: the singletons are made in a fixed order
// and destroyed in the reverse one.

#include <memory>
#include <string>

#include "engine/WindowSystem.h"
#include "media/AudioLibrary.h"

class Varnok_Impl;
class vk_ObjectFactory;

// Makes every singleton, reading the configuration `configName` + ".json"
// unless one exists already; the facade runs on `windowSystem`, the sound hub
// plays through `audio`.
void EngineInit(const std::string& configName, std::unique_ptr<vk_WindowSystem> windowSystem,
                std::unique_ptr<vk_AudioLibrary> audio);
void EngineShutdown();

// Registers every object kind of the engine's layers with `factory`: the kinds
// module files may name before the game adds its own.
void RegisterEngineKinds(vk_ObjectFactory& factory);

// The facade made by EngineInit, or null.
Varnok_Impl* GetEngineFacade();
