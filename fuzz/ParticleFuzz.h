#pragma once
// What the two particle-system targets share: a private game folder with the
// pictures files may name, the scene rig of the scene targets, and one run of
// a system loaded from the bytes: it plays, pauses, stops and restarts, moves
// in free mode, loses the mask object it was given, and is
// drawn after every step. Whatever the file says, the system stays within its
// bounds, and no draw hands the device an index past its vertices or a
// vertex that is not a finite number.

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "anim/EmitterTable.h"
#include "anim/ParticleSystem.h"
#include "anim/RandomEmitter.h"
#include "anim/Weather.h"
#include "render/ImageFile.h"
#include "scene/Scene.h"
#include "scene/Sprite.h"
#include "FuzzSupport.h"
#include "SceneFuzz.h"

namespace particle_fuzz {

namespace fs = std::filesystem;

constexpr const char* systemName = "assets/fuzz/ps";

// "page" is a picture with holes, "solid" one without, "atlas" two frames of
// the page and "clear" a picture with no opaque pixel at all.
inline void EnterFolder() {
    const fs::path folder = MakePrivateFolder();
    const fs::path assets = folder / "assets" / "fuzz";
    fs::create_directories(assets);
    WriteTestPage(assets / "page.png", true);
    WriteTestPage(assets / "solid.png", false);
    std::vector<uint8_t> clear(8 * 8 * 4, 0);
    std::string error;
    if (!vk_WritePng((assets / "clear.png").string(), clear.data(), 8, 8, error)) std::abort();
    std::ofstream(assets / "atlas.xml")
        << "<frametexture><frame texture=\"page\" widht=\"4\" height=\"4\"/>"
           "<frame texture=\"page\" left=\"4\" widht=\"4\" height=\"8\"/></frametexture>";
    fs::current_path(folder);
}

inline void Initialize() {
    QuietStandardOutput();
    EnterFolder();
    SceneFuzzRig::Get();
}

inline void Check(const vk_ParticleSystem& system) {
    const vk_PartSysImpl* impl = system.GetImpl();
    if (!impl) return;
    if (const auto* rnd = dynamic_cast<const vk_PartSysImpl_Rnd*>(impl)) {
        size_t live = 0;
        for (const std::vector<SEmitter*>* list : {&rnd->GetActive(), &rnd->GetPending()})
            for (const SEmitter* emitter : *list) live += emitter->particles.size();
        if (live > vk_PartSysImpl_Rnd::maxParticles) std::abort();
        if (rnd->GetInstanceCount() > vk_PartSysImpl_Rnd::maxInstances) std::abort();
    } else if (dynamic_cast<const vk_PartSysImpl_Jan*>(impl)) {
        if (impl->GetParticleCount() > vk_PartSysImpl_Jan::maxParticles) std::abort();
    } else if (dynamic_cast<const vk_PartSysImpl_Atm*>(impl)) {
        if (impl->GetParticleCount() > vk_PartSysImpl_Atm::maxParticles) std::abort();
    }
}

inline void StepAndDraw(vk_ParticleSystem& system, float seconds) {
    SceneFuzzRig& rig = SceneFuzzRig::Get();
    rig.Step(seconds);
    Check(system);
    rig.DrawAndCheck(true);
}

// Writes the bytes as the system's file (`extension` ".prst" or ".xml") and runs it.
inline void Run(const uint8_t* data, size_t size, const char* extension) {
    std::ofstream(std::string(systemName) + extension, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));

    vk_Scene& scene = SceneFuzzRig::Get().GetScene();
    vk_Object& origin = scene.GetOrigin();
    origin.AddChild(std::make_unique<vk_Sprite>("shape"));
    auto made = std::make_unique<vk_ParticleSystem>("fuzzps");
    made->SetRes(systemName);
    auto* system = static_cast<vk_ParticleSystem*>(origin.AddChild(std::move(made)));
    Check(*system);
    vk_PartSysImpl* impl = system->GetImpl();
    if (impl) impl->maskObject = scene.FindObject("shape");
    for (float seconds : {0.0f, 0.016f, 0.3f, 0.016f}) StepAndDraw(*system, seconds);
    // Free systems leave their particles behind; the mask object is deleted.
    system->SetPosition(200.0f, -50.0f, 0.0f);
    scene.Destroy(origin.RemoveChildByName("shape", false));
    StepAndDraw(*system, 0.016f);
    if (impl) {
        if (impl->maskObject.Get()) std::abort();
        impl->Pause(true);
        StepAndDraw(*system, 0.1f);
        impl->Pause(false);
        impl->Stop(false);
        StepAndDraw(*system, 0.5f);
        impl->Start();
        StepAndDraw(*system, 0.016f);
        impl->Stop(true);
        impl->Start();
        StepAndDraw(*system, 0.05f);
    }
    // Out of the tree and back: textures are let go and loaded again.
    StopTree(system);
    StartTree(system);
    StepAndDraw(*system, 0.016f);
    origin.DeleteChildren();
}

}  // namespace particle_fuzz
