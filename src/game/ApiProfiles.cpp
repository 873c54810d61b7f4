// Player profiles: the list, the current profile and its saved game data.
// Without a profile store the getters answer empty values and the rest do nothing.

#include "game/GameScriptApi.h"
#include "game/Profiles.h"

namespace {

using namespace vk_ScriptArgs;
using Results = vk_DataArray;

// Always pushes an array. It stays empty without a profile store; otherwise it holds the names by
// index, from 0 to GetCount() - 1.
void GetProfileList(Args&, int32_t, Results& results) {
    vk_DataArray* names = results.PushArray();
    if (const vg_Profiles* profiles = GetProfiles())
        for (int32_t index = 0; index < profiles->GetCount(); ++index) names->PushValue(profiles->GetName(index));
}

// Pushes an empty text when there is no store, so the script always receives one result.
void GetCurrentProfile(Args&, int32_t, Results& results) {
    const vg_Profiles* profiles = GetProfiles();
    results.PushValue(profiles ? profiles->GetCurrentName() : std::string());
}

// Returns nothing to the script, like DeleteProfile and SaveProfiles; without a store the call is
// ignored.
void SetCurrentProfile(Args& args, int32_t, Results&) {
    if (vg_Profiles* profiles = GetProfiles()) profiles->SelectProfile(Text(args, 0));
}

// Returns false both when there is no store and when the store refuses the name; the script cannot
// tell the two apart.
void AddProfile(Args& args, int32_t, Results& results) {
    vg_Profiles* profiles = GetProfiles();
    results.PushValue(profiles && profiles->AddProfile(Text(args, 0)));
}

void DeleteProfile(Args& args, int32_t, Results&) {
    if (vg_Profiles* profiles = GetProfiles()) profiles->DeleteProfile(Text(args, 0));
}

// False without a store; otherwise the store's own answer.
void LoadCurrentProfile(Args&, int32_t, Results& results) {
    vg_Profiles* profiles = GetProfiles();
    results.PushValue(profiles && profiles->LoadCurrentProfile());
}

void SaveProfiles(Args&, int32_t, Results&) {
    if (vg_Profiles* profiles = GetProfiles()) profiles->SaveProfiles();
}

// Each script name maps to the handler of the same name.
constexpr vk_ScriptApiEntry functions[] = {
    {"GetProfileList", GetProfileList},
    {"GetCurrentProfile", GetCurrentProfile},
    {"SetCurrentProfile", SetCurrentProfile},
    {"AddProfile", AddProfile},
    {"DeleteProfile", DeleteProfile},
    {"LoadCurrentProfile", LoadCurrentProfile},
    {"SaveProfiles", SaveProfiles},
};

}  // namespace

vk_ScriptApiFamily vg_ProfileFunctions() { return functions; }
