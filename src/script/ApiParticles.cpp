// Particle systems: start, pause, stop and restart them, and give them a
// scene object whose picture some kinds emit from.

#include "anim/ParticleSystem.h"
#include "script/ScriptApi.h"

namespace {

using namespace vk_ScriptArgs;
using Results = vk_DataArray;

// The implementation of the named particle system, or null.
vk_PartSysImpl* System(const Args& args) {
    vk_ParticleSystem* system = ObjectOfKind<vk_ParticleSystem>(args);
    return system ? system->GetImpl() : nullptr;
}

void PartSysSetMaskObj(Args& args, int32_t, Results&) {
    vk_PartSysImpl* system = System(args);
    vk_Object* mask = Object(args, 1);
    if (system && mask) system->maskObject = mask;
}

void PartSysStart(Args& args, int32_t, Results&) {
    if (vk_PartSysImpl* system = System(args)) system->Start();
}

void PartSysPause(Args& args, int32_t, Results&) {
    if (vk_PartSysImpl* system = System(args)) system->Pause(Int(args, 1) == 1);
}

// Any positive value clears at once, so a script that passes 2 (or true
// turned into a number) for "yes" does not leave particles it meant gone.
void PartSysStop(Args& args, int32_t, Results&) {
    if (vk_PartSysImpl* system = System(args)) system->Stop(Int(args, 1) > 0);
}

void PartSysRestart(Args& args, int32_t, Results&) {
    if (vk_PartSysImpl* system = System(args)) {
        system->Stop(true);
        system->Start();
    }
}

constexpr vk_ScriptApiEntry functions[] = {
    {"PartSysSetMaskObj", PartSysSetMaskObj},
    {"PartSysStart", PartSysStart},
    {"PartSysPause", PartSysPause},
    {"PartSysStop", PartSysStop},
    {"PartSysRestart", PartSysRestart},
};

}  // namespace

vk_ScriptApiFamily vk_ParticleFunctions() { return functions; }
