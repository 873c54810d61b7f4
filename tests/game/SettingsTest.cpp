// The settings store: defaults, the saved file, and where each setting acts.

#include <gtest/gtest.h>

#include "anim/Cursor.h"
#include "foundation/Mediator.h"
#include "foundation/Messages.h"
#include "game/Settings.h"
#include "GameWorld.h"

namespace {

// The sound hub's volume of a channel, without registering it.
float HubVolume(const vk_SoundHub& hub, const std::string& channel) {
    // Scans the hub's whole volume list and returns -1 when the channel is absent; stored volumes
    // are clamped to 0..1, so -1 can never be mistaken for a real volume.
    for (const vk_ChannelVolume& entry : hub.GetVolumes())
        if (entry.channel == channel) return entry.volume;
    return -1.0f;
}

TEST(SettingsTest, AFirstRunWritesTheDefaultsAndAppliesThem) {
    // Only gamma and syscursor are configured here; the other seven keys of the written file come
    // from built-in defaults: 0.7 for each volume, full screen, wide screen and performance 1.
    GameWorld world(R"({"default_settings": {"gamma": 1.25, "syscursor": true}})");
    // Gamma is set to 1.0 first, so reading 1.25 back from the facade later proves that Load
    // applied the setting and did not merely store it.
    world.facade->SetGamma(1.0f);
    vg_Settings settings;
    // Constructing a vg_Settings is enough for GetSettings to return it.
    EXPECT_EQ(GetSettings(), &settings);
    settings.Load();
    // The file is written with one tab-indented key per line, nine keys in alphabetical order,
    // with the configured values merged over the built-in ones.
    EXPECT_EQ(world.ReadSave("settings.json"),
              "\n{\n"
              "\t\"env_volume\" : 0.7,\n"
              "\t\"fullscreen\" : true,\n"
              "\t\"gamma\" : 1.25,\n"
              "\t\"performance\" : 1,\n"
              "\t\"sfx_volume\" : 0.7,\n"
              "\t\"soundtrack_volume\" : 0.7,\n"
              "\t\"syscursor\" : true,\n"
              "\t\"voice_volume\" : 0.7,\n"
              "\t\"widescreen\" : true\n"
              "}");
    // A first run logs exactly one line about the missing file.
    EXPECT_EQ(world.Lines("No save/settings.json yet"), 1);
    // What the settings report is what plays and shows.
    for (const char* channel : {"sfx", "env", "soundtrack", "voice"}) {
        EXPECT_FLOAT_EQ(HubVolume(*world.sounds, channel), 0.7f) << channel;
        EXPECT_FLOAT_EQ(settings.GetVolume(channel), 0.7f) << channel;
    }
    EXPECT_FLOAT_EQ(world.facade->GetGamma(), 1.25f);
    ASSERT_NE(GetCursor(), nullptr);
    EXPECT_TRUE(GetCursor()->IsSystemCursor());
}

TEST(SettingsTest, DefaultsComeFromTheConfiguration) {
    // Each key named in default_settings overrides its built-in value; soundtrack_volume is absent
    // here, so it keeps 0.7, and performance false reads back as 0.
    GameWorld world(R"({"default_settings": {"fullscreen": false, "widescreen": false, "syscursor": true,
                        "performance": false, "gamma": 1.25, "sfx_volume": 0.5, "voice_volume": 0.25,
                        "env_volume": 1}})");
    vg_Settings settings;
    EXPECT_FALSE(settings.GetFullscreen());
    EXPECT_FALSE(settings.GetWidescreen());
    EXPECT_TRUE(settings.GetSysCursor());
    EXPECT_EQ(settings.GetPerformance(), 0);
    EXPECT_FLOAT_EQ(settings.GetGamma(), 1.25f);
    EXPECT_FLOAT_EQ(settings.GetVolume("sfx"), 0.5f);
    EXPECT_FLOAT_EQ(settings.GetVolume("voice"), 0.25f);
    EXPECT_FLOAT_EQ(settings.GetVolume("env"), 1.0f);
    EXPECT_FLOAT_EQ(settings.GetVolume("soundtrack"), 0.7f);
    EXPECT_FALSE(world.SaveExists("settings.json"));  // nothing is written before Load or Save
}

TEST(SettingsTest, SavedSettingsComeBackAndTakeEffect) {
    GameWorld world;
    {
        vg_Settings settings;
        // A true second argument stores the value without restyling the window, as the empty
        // restyles list at the end of the test confirms.
        settings.SetFullscreen(false, true);
        settings.SetWidescreen(false, true);
        settings.SetSysCursor(true);
        settings.SetPerformance(0);
        settings.SetGamma(1.5f);
        settings.SetVolume("sfx", 0.1f);
        settings.SetVolume("env", 0.2f);
        settings.SetVolume("soundtrack", 0.3f);
        settings.SetVolume("voice", 0.4f);
        settings.Save();
    }
    // The cursor and gamma are reset before Load, so their values afterwards show that Load pushed
    // the saved settings out to them.
    GetCursor()->SetSystemCursor(false);
    world.facade->SetGamma(1.0f);

    vg_Settings settings;
    settings.Load();
    EXPECT_FALSE(settings.GetFullscreen());
    EXPECT_FALSE(settings.GetWidescreen());
    EXPECT_EQ(settings.GetPerformance(), 0);
    EXPECT_TRUE(settings.GetSysCursor());
    EXPECT_TRUE(GetCursor()->IsSystemCursor());
    EXPECT_FLOAT_EQ(settings.GetGamma(), 1.5f);
    EXPECT_FLOAT_EQ(world.facade->GetGamma(), 1.5f);
    const char* channels[] = {"sfx", "env", "soundtrack", "voice"};
    for (int i = 0; i < 4; ++i) {
        // The channels were saved as 0.1, 0.2, 0.3 and 0.4 in this order, so i = 2 expects 0.3 for
        // soundtrack, both in the store and in the hub.
        EXPECT_FLOAT_EQ(settings.GetVolume(channels[i]), 0.1f * static_cast<float>(i + 1)) << channels[i];
        EXPECT_FLOAT_EQ(HubVolume(*world.sounds, channels[i]), 0.1f * static_cast<float>(i + 1)) << channels[i];
    }
    // A full screen or wide screen switch waits for the window: nothing was switched.
    EXPECT_TRUE(world.window->restyles.empty());
    EXPECT_EQ(world.Lines("Error"), 0);
}

TEST(SettingsTest, VolumesAreClampedAndReachTheHubWhateverTheChannel) {
    GameWorld world;
    vg_Settings settings;
    // Volumes are clamped to 0..1: 1.5 becomes 1.0, -0.2 becomes 0.0, and a NaN becomes 0.0.
    settings.SetVolume("sfx", 1.5f);
    EXPECT_FLOAT_EQ(settings.GetVolume("sfx"), 1.0f);
    settings.SetVolume("sfx", -0.2f);
    EXPECT_FLOAT_EQ(settings.GetVolume("sfx"), 0.0f);
    EXPECT_FLOAT_EQ(HubVolume(*world.sounds, "sfx"), 0.0f);
    settings.SetVolume("voice", std::nanf(""));
    EXPECT_FLOAT_EQ(settings.GetVolume("voice"), 0.0f);
    // Another name is not stored, but its hub channel still gets the volume.
    settings.SetVolume("music", 0.4f);
    // Only sfx, env, soundtrack and voice are stored, and any other name reads back as 0.
    EXPECT_FLOAT_EQ(settings.GetVolume("music"), 0.0f);
    EXPECT_FLOAT_EQ(HubVolume(*world.sounds, "music"), 0.4f);
}

TEST(SettingsTest, DisplaySwitchesGoThroughTheFacadeAndTheApplication) {
    GameWorld world;
    struct WidescreenListener : vk_Listener {
        // Records the payload's widescreen flag once per message; the flag stays false if the key
        // is missing.
        void OnMessage(const vk_MessageId&, vk_DataTable* payload) override {
            bool value = false;
            payload->GetValue("widescreen", value);
            told.push_back(value);
        }
        std::vector<bool> told;
    } application;
    // A wide screen switch reaches the application only as this mediator message, while a full
    // screen switch goes to the facade, which restyles the window.
    GetMediator()->Subscribe(msg::Command_Application_ChangeWidescreen, &application);

    vg_Settings settings;  // full screen and wide screen by default
    // A false second argument asks for the switch to happen now; true is returned both when the
    // switch goes out and when there is nothing to change.
    EXPECT_TRUE(settings.SetFullscreen(true, false));  // no change: nothing to do
    EXPECT_TRUE(world.window->restyles.empty());
    EXPECT_TRUE(settings.SetFullscreen(false, false));
    ASSERT_EQ(world.window->restyles.size(), 1u);
    EXPECT_FALSE(world.window->restyles[0].fullscreen);
    EXPECT_TRUE(settings.GetFullscreen());  // the application stores it once applied

    EXPECT_TRUE(settings.SetWidescreen(false, false));
    EXPECT_EQ(application.told, std::vector<bool>{false});
    ASSERT_EQ(world.window->restyles.size(), 2u);
    EXPECT_TRUE(world.window->restyles[1].fullscreen);  // the mode re-applied as stored
    EXPECT_TRUE(settings.SetWidescreen(true, false));   // unchanged while nobody adopted it
    EXPECT_EQ(application.told.size(), 1u);

    // With true the values are stored directly: neither the window nor the application is told, so
    // restyles stays at two.
    settings.SetWidescreen(false, true);
    settings.SetFullscreen(false, true);
    EXPECT_FALSE(settings.GetWidescreen());
    EXPECT_FALSE(settings.GetFullscreen());
    EXPECT_EQ(world.window->restyles.size(), 2u);

    world.facade.reset();  // without a facade a switch cannot happen
    EXPECT_FALSE(settings.SetFullscreen(true, false));
}

// Files a player or a crash could leave; each reads as the defaults, is kept
// aside and is replaced by the defaults.
TEST(SettingsTest, ADamagedFileIsKeptAsideAndGivesTheDefaults) {
    // The cases are a truncated object, an array, a bare string and binary bytes; the explicit
    // length of 9 keeps the last case's leading control bytes.
    for (const std::string& damaged : {std::string("{\"fullscreen\": fal"), std::string("[1, 2]"),
                                      std::string("\"settings\""), std::string("\x01\x02garbage", 9)}) {
        GameWorld world;
        world.WriteSave("settings.json", damaged);
        vg_Settings settings;
        settings.SetGamma(1.0f);
        settings.Load();
        // The damaged content is copied byte for byte to settings.json.bad before the defaults
        // overwrite settings.json.
        EXPECT_EQ(world.ReadSave("settings.json.bad"), damaged);
        EXPECT_EQ(world.Lines("save/settings.json is damaged, it is kept as save/settings.json.bad"), 1) << damaged;
        EXPECT_EQ(world.Lines("settings.json"), 1) << damaged;  // the one line of the store
        // The replacement file carries the default performance value of 1.
        EXPECT_NE(world.ReadSave("settings.json").find("\"performance\" : 1"), std::string::npos);
        EXPECT_TRUE(settings.GetFullscreen());
        EXPECT_FLOAT_EQ(HubVolume(*world.sounds, "sfx"), 0.7f) << damaged;  // the defaults are applied
    }
}

TEST(SettingsTest, KeysAFileLacksKeepTheirDefaults) {
    GameWorld world;
    // The file parses, so the keys it has are used and the missing ones keep their defaults; sfx 7
    // is clamped to 1.0, and no log line or .bad file appears.
    world.WriteSave("settings.json", R"({"gamma": 2.0, "sfx_volume": 7, "fullscreen": false})");
    vg_Settings settings;
    settings.Load();
    EXPECT_FLOAT_EQ(settings.GetGamma(), 2.0f);
    EXPECT_FLOAT_EQ(settings.GetVolume("sfx"), 1.0f);  // clamped on the way in
    EXPECT_FALSE(settings.GetFullscreen());
    EXPECT_TRUE(settings.GetWidescreen());
    EXPECT_FLOAT_EQ(settings.GetVolume("voice"), 0.7f);
    EXPECT_EQ(settings.GetPerformance(), 1);
    EXPECT_TRUE(world.log.lines.empty());
    EXPECT_FALSE(world.SaveExists("settings.json.bad"));
}

}  // namespace
