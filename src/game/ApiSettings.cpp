// The player's settings: display, cursor, gamma, volumes, performance mode.
// Without a settings store the getters answer defaults and the rest do nothing.

#include "game/GameScriptApi.h"
#include "game/Settings.h"

namespace {

using namespace vk_ScriptArgs;
using Results = vk_DataArray;

void GetPerformanceMode(Args&, int32_t, Results& results) {
    const vg_Settings* settings = GetSettings();
    results.PushValue(settings ? settings->GetPerformance() : 0);
}

void SetPerformanceMode(Args& args, int32_t, Results&) {
    if (vg_Settings* settings = GetSettings()) settings->SetPerformance(Int(args, 0));
}

void GetGamma(Args&, int32_t, Results& results) {
    const vg_Settings* settings = GetSettings();
    results.PushValue(settings ? settings->GetGamma() : 1.0f);
}

void SetGamma(Args& args, int32_t, Results&) {
    if (vg_Settings* settings = GetSettings()) settings->SetGamma(Number(args, 0, 0.0f));
}

void SetFullScreen(Args& args, int32_t, Results& results) {
    vg_Settings* settings = GetSettings();
    results.PushValue(settings && settings->SetFullscreen(Flag(args, 0), false));
}

void GetFullScreen(Args&, int32_t, Results& results) {
    const vg_Settings* settings = GetSettings();
    results.PushValue(settings && settings->GetFullscreen());
}

void GetWideScreen(Args&, int32_t, Results& results) {
    const vg_Settings* settings = GetSettings();
    results.PushValue(settings && settings->GetWidescreen());
}

void SetWideScreen(Args& args, int32_t, Results& results) {
    vg_Settings* settings = GetSettings();
    results.PushValue(settings && settings->SetWidescreen(Flag(args, 0), false));
}

void SetSysCursor(Args& args, int32_t, Results&) {
    if (vg_Settings* settings = GetSettings()) settings->SetSysCursor(Flag(args, 0));
}

void GetSysCursor(Args&, int32_t, Results& results) {
    const vg_Settings* settings = GetSettings();
    results.PushValue(settings && settings->GetSysCursor());
}

void SetSoundVolume(Args& args, int32_t, Results&) {
    if (vg_Settings* settings = GetSettings()) settings->SetVolume(Text(args, 0), Number(args, 1, 0.0f));
}

void GetSoundVolume(Args& args, int32_t, Results& results) {
    const vg_Settings* settings = GetSettings();
    results.PushValue(settings ? settings->GetVolume(Text(args, 0)) : 0.0f);
}

void SaveSettings(Args&, int32_t, Results&) {
    if (vg_Settings* settings = GetSettings()) settings->Save();
}

constexpr vk_ScriptApiEntry functions[] = {
    {"GetPerformanceMode", GetPerformanceMode},
    {"SetPerformanceMode", SetPerformanceMode},
    {"GetGamma", GetGamma},
    {"SetGamma", SetGamma},
    {"SetFullScreen", SetFullScreen},
    {"GetFullScreen", GetFullScreen},
    {"GetWideScreen", GetWideScreen},
    {"SetWideScreen", SetWideScreen},
    {"SetSysCursor", SetSysCursor},
    {"GetSysCursor", GetSysCursor},
    {"SetSoundVolume", SetSoundVolume},
    {"GetSoundVolume", GetSoundVolume},
    {"SaveSettings", SaveSettings},
};

}  // namespace

vk_ScriptApiFamily vg_SettingsFunctions() { return functions; }
