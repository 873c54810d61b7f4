/*
 * Holds the player's settings in one store, registered as the global that GetSettings returns,
 * filled first from configuration defaults and then by Load from the save file. Load reads the
 * document and writes the defaults back when it could not read it. It then passes cursor, volumes
 * and gamma through their setters into the cursor, sound hub and facade, while fullscreen,
 * widescreen and performance are only stored. Save writes every setting under the same keys Load
 * reads.
 */
#include "game/Settings.h"

#include "anim/Cursor.h"
#include "assets/FileManager.h"
#include "engine/Varnok.h"
#include "foundation/Config.h"
#include "foundation/Log.h"
#include "foundation/Mediator.h"
#include "foundation/Messages.h"
#include "game/StoreFile.h"
#include "media/SoundHub.h"

namespace {

vg_Settings* g_settings = nullptr;

constexpr const char* settingsPath = "save/settings.json";

std::string VolumeKey(const std::string& channel) { return channel + "_volume"; }

}  // namespace

vg_Settings* GetSettings() { return g_settings; }

vg_Settings::vg_Settings() {
    // Without a configuration every member keeps its in-class default; each lookup falls back to
    // the member's current value, except performance, whose fallback is true and so gives 1.
    if (const vk_Config* config = GetConfig()) {
        fullscreen = config->GetBool("default_settings.fullscreen", fullscreen);
        widescreen = config->GetBool("default_settings.widescreen", widescreen);
        syscursor = config->GetBool("default_settings.syscursor", syscursor);
        gamma = config->GetFloat("default_settings.gamma", gamma);
        for (size_t index = 0; index < volumes.size(); ++index)
            volumes[index] = config->GetFloat("default_settings." + VolumeKey(channels[index]), volumes[index]);
        performance = config->GetBool("default_settings.performance", true) ? 1 : 0;
    }
    g_settings = this;
}

vg_Settings::~vg_Settings() {
    // Only the registered store clears the global, so destroying an older store leaves a newer one
    // reachable.
    if (g_settings == this) g_settings = nullptr;
}

void vg_Settings::Load() {
    vg_StoreRead outcome;
    const std::unique_ptr<vk_Data> document =
        vg_ReadStoreDocument(settingsPath, vk_FileEncoding::Plain, "the default settings are used", outcome);
    // Without a file (a first run, or one set aside as damaged) the defaults
    // are written and applied as if they had been read, so the sounds play at
    // the volumes the settings report.
    static const vk_DataTable none;
    // The document is dereferenced only when the outcome is Read, the one case in which the reader
    // returns a table.
    const vk_DataTable& table = outcome == vg_StoreRead::Read ? *document->AsTable() : none;
    if (outcome != vg_StoreRead::Read) {
        if (outcome == vg_StoreRead::Missing) LogMessage("No %s yet: the default settings are written.", settingsPath);
        // Save runs before any value below is read, so it writes the constructor's values, volumes
        // included.
        Save();
    }
    // A key a hand-edited file lacks keeps its default.
    table.GetValue("performance", performance);
    table.GetValue("fullscreen", fullscreen);
    table.GetValue("widescreen", widescreen);
    // The cursor, volume and gamma setters both store and apply their value; the three keys above
    // are only stored.
    bool cursorValue = syscursor;
    table.GetValue("syscursor", cursorValue);
    SetSysCursor(cursorValue);
    for (size_t index = 0; index < volumes.size(); ++index) {
        float volume = volumes[index];
        table.GetValue(VolumeKey(channels[index]), volume);
        SetVolume(channels[index], volume);
    }
    float gammaValue = gamma;
    table.GetValue("gamma", gammaValue);
    SetGamma(gammaValue);
}

void vg_Settings::Save() {
    vk_DataTable table;
    table.SetValue("env_volume", GetVolume("env"));
    table.SetValue("fullscreen", fullscreen);
    table.SetValue("gamma", gamma);
    table.SetValue("performance", performance);
    table.SetValue("sfx_volume", GetVolume("sfx"));
    table.SetValue("soundtrack_volume", GetVolume("soundtrack"));
    table.SetValue("syscursor", syscursor);
    table.SetValue("voice_volume", GetVolume("voice"));
    table.SetValue("widescreen", widescreen);
    // Without a file manager nothing is written and nothing is reported.
    if (vk_FileManager* files = GetFileManager()) files->SaveDocument(settingsPath, table, vk_FileEncoding::Plain, false);
}

bool vg_Settings::SetFullscreen(bool value, bool storeOnly) {
    if (storeOnly) {
        fullscreen = value;
        return true;
    }
    // An unchanged mode returns true without calling the facade; otherwise the member is left as
    // it was and the result is the facade's, false when there is none.
    if (value == fullscreen) return true;
    Varnok* facade = GetVarnok();
    return facade && facade->SetFullscreen(value);
}

bool vg_Settings::SetWidescreen(bool value, bool storeOnly) {
    if (storeOnly) {
        widescreen = value;
        return true;
    }
    if (value == widescreen) return true;
    if (vk_Mediator* mediator = GetMediator()) {
        vk_DataTable payload;
        payload.SetValue("widescreen", value);
        mediator->Send(msg::Command_Application_ChangeWidescreen, &payload);
    }
    Varnok* facade = GetVarnok();
    // The widescreen member is not changed here; the display is re-applied with the stored
    // fullscreen mode.
    return facade && facade->SetFullscreen(fullscreen);
}

int vg_Settings::ChannelIndex(const std::string& channel) {
    for (int index = 0; index < 4; ++index)
        if (channel == channels[index]) return index;
    return -1;
}

float vg_Settings::GetVolume(const std::string& channel) const {
    const int index = ChannelIndex(channel);
    return index >= 0 ? volumes[static_cast<size_t>(index)] : 0.0f;
}

void vg_Settings::SetVolume(const std::string& channel, float value) {
    // For example 1.5 becomes 1.0 and -0.2 becomes 0.0.
    value = value > 1.0f ? 1.0f : (value >= 0.0f ? value : 0.0f);  // NaN too gives 0
    if (const int index = ChannelIndex(channel); index >= 0) volumes[static_cast<size_t>(index)] = value;
    if (vk_SoundHub* sounds = GetSoundHub()) sounds->SetChannelVolume(channel, value);
}

void vg_Settings::SetSysCursor(bool value) {
    syscursor = value;
    if (vk_Cursor* cursor = GetCursor()) cursor->SetSystemCursor(value);
}

void vg_Settings::SetGamma(float value) {
    gamma = value;
    if (Varnok* facade = GetVarnok()) facade->SetGamma(value);
}
