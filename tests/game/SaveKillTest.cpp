// Saves are never lost: a process killed at any moment while it saves
// leaves each document as it was before or as it is after that save.

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <random>

#include "foundation/Config.h"
#include "foundation/JsonParser.h"
#include "game/Profiles.h"
#include "game/Settings.h"
#include "support/FakeScriptHost.h"
#include "GameWorld.h"

namespace {

// The two versions the saving process alternates between.
constexpr float gammaOf[2] = {1.0f, 2.0f};
const char* const profileOf[2] = {"Ann", "Bob"};
std::string GameDataOf(int version) { return std::string(300000, version ? 'b' : 'a'); }

class SaveKillTest : public ::testing::Test {
protected:
    SaveKillTest() {
        profiles.AddProfile("Ann");
        profiles.AddProfile("Bob");
        // Both saves exist before the first kill.
        for (int version : {1, 0}) SaveVersion(version);
    }

    void SaveVersion(int version) {
        settings.SetGamma(gammaOf[version]);
        settings.Save();
        profiles.SelectProfile(profileOf[version]);
        host.globals["vg_global"] = GameDataOf(version);
        profiles.SaveProfiles();
    }

    // Saves the two versions in turn until it is killed.
    [[noreturn]] void SaveForever() {
        for (int round = 0;; ++round) SaveVersion(round % 2);
    }

    // Each document reads back whole, as one of the two versions.
    void ExpectWholeDocuments(int kill) {
        std::string bytes;
        ASSERT_EQ(world.files.ReadData("save/settings.json", bytes, vk_FileEncoding::Plain), vk_FileStatus::Ok) << kill;
        const auto settingsDocument = vk_JsonParser().Parse(bytes);
        ASSERT_TRUE(settingsDocument && settingsDocument->AsTable()) << kill;
        const float gamma = GetFloat(settingsDocument.get(), "gamma", 0.0f);
        EXPECT_TRUE(gamma == gammaOf[0] || gamma == gammaOf[1]) << kill;
        EXPECT_EQ(settingsDocument->AsTable()->Count(), 9u) << kill;

        const vg_Profiles reread;
        ASSERT_EQ(reread.GetCount(), 2) << kill;
        const int32_t current = reread.GetCurrent();
        ASSERT_TRUE(current == 0 || current == 1) << kill;

        for (int version : {0, 1}) {
            const std::string path = "save/p_00000" + std::to_string(version) + ".json";
            ASSERT_EQ(world.files.ReadData(path, bytes, vk_FileEncoding::Checked), vk_FileStatus::Ok) << kill;
            const auto save = vk_JsonParser().Parse(bytes);
            ASSERT_TRUE(save) << kill;
            EXPECT_EQ(GetString(save.get(), "profile.game_data", ""), GameDataOf(version)) << kill;
        }
    }

    GameWorld world;
    FakeScriptHost host;
    vg_Settings settings;
    vg_Profiles profiles;
};

TEST_F(SaveKillTest, AKillAtAnyMomentLeavesTheOldOrTheNewDocument) {
    std::random_device seeder;
    const unsigned seed = seeder();
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> microseconds(0, 4000);
    for (int kill = 0; kill < 100; ++kill) {
        const pid_t saver = fork();
        ASSERT_NE(saver, -1);
        if (saver == 0) SaveForever();
        usleep(static_cast<useconds_t>(microseconds(random)));
        ASSERT_EQ(::kill(saver, SIGKILL), 0);
        int status = 0;
        ASSERT_EQ(waitpid(saver, &status, 0), saver);
        ASSERT_TRUE(WIFSIGNALED(status)) << "the saving process ended by itself";
        ExpectWholeDocuments(kill);
        if (HasFailure()) {
            ADD_FAILURE() << "random seed " << seed;
            return;
        }
    }
}

}  // namespace
