#pragma once
// The player's settings: display mode, cursor, gamma, the volumes of the four
// sound channels and the performance mode, kept in "save/settings.json".
// Changing a setting also applies it where it acts: the sound hub's channel
// volumes, the facade's gamma and display mode, the cursor's system-cursor
// switch.

#include <array>
#include <cstdint>
#include <string>

class vg_Settings {
public:
    // Defaults from the configuration ("default_settings.*"); nothing is
    // applied yet. The new store becomes the one GetSettings() answers.
    vg_Settings();
    ~vg_Settings();
    vg_Settings(const vg_Settings&) = delete;
    vg_Settings& operator=(const vg_Settings&) = delete;

    // Reads and applies the saved settings. A missing or damaged file gives
    // the defaults, written out at once and not applied.
    void Load();
    void Save();

    bool GetFullscreen() const { return fullscreen; }
    // Switches the display (the application stores the mode once it is
    // applied) and answers whether it switched; `storeOnly` just stores.
    bool SetFullscreen(bool value, bool storeOnly);
    bool GetWidescreen() const { return widescreen; }
    // Tells the application and re-applies the display mode; `storeOnly` just stores.
    bool SetWidescreen(bool value, bool storeOnly);
    // 0.0 for a name that is not one of the four channels.
    float GetVolume(const std::string& channel) const;
    // Clamped to 0.0 to 1.0; the sound hub's channel of that name gets it
    // whatever the name.
    void SetVolume(const std::string& channel, float value);
    bool GetSysCursor() const { return syscursor; }
    void SetSysCursor(bool value);
    float GetGamma() const { return gamma; }
    void SetGamma(float value);
    // While it is not 0 the particle widgets that honour it rest.
    int32_t GetPerformance() const { return performance; }
    void SetPerformance(int32_t value) { performance = value; }

    // The four channels, in the order of `volumes`.
    static constexpr const char* channels[] = {"sfx", "env", "soundtrack", "voice"};

private:
    // Index into `volumes`, -1 for another name.
    static int ChannelIndex(const std::string& channel);

    bool fullscreen = true;
    bool widescreen = true;
    bool syscursor = false;
    int32_t performance = 1;
    std::array<float, 4> volumes{0.7f, 0.7f, 0.7f, 0.7f};
    float gamma = 1.0f;
};

// The newest living settings store, or null outside its lifetime.
vg_Settings* GetSettings();
