// The save folder on a POSIX system: where it goes without the usual
// variables, and a writer killed in the middle of a save (a process of its
// own) that leaves one whole version behind.

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <thread>

#include "assets/FileManager.h"
#include "foundation/FileSystem.h"
#include "support/Environment.h"
#include "support/TempGameFolder.h"

namespace {

class PosixFilesTest : public ::testing::Test {
protected:
    PosixFilesTest() { files.SetSaveFolderOwner(&owner); }

    TempGameFolder folder;
    TestSaveOwner owner;
    vk_FileManager files;
};

TEST_F(PosixFilesTest, WithoutHomeFoldersTheUserDataFolderFallsBack) {
    UnsetEnvironment("XDG_DATA_HOME");
    const std::string home = getenv("HOME") ? getenv("HOME") : "";
    SetEnvironment("HOME", "/nonexistent-home");
    EXPECT_EQ(vk_UserDataFolder(), "/nonexistent-home/.local/share");
    SetEnvironment("XDG_DATA_HOME", "relative/path");  // not absolute: ignored
    EXPECT_EQ(vk_UserDataFolder(), "/nonexistent-home/.local/share");
    SetEnvironment("HOME", home);
}

TEST_F(PosixFilesTest, AKilledWriterLeavesOneWholeVersionOfTheDocument) {
    // Two large versions of one save, written over and over by a child process
    // that is killed at some moment; whatever the moment, the file on disk must
    // be one of the two versions in full.
    const std::string versionA = std::string(4 << 20, 'A');
    const std::string versionB = std::string(4 << 20, 'B');
    std::string initial = versionA;
    ASSERT_TRUE(files.WriteData("save/slot.json", initial, vk_FileEncoding::Checked, false));

    for (int round = 0; round < 4; ++round) {
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            for (int i = 0;; ++i) {
                std::string bytes = i % 2 ? versionA : versionB;
                files.WriteData("save/slot.json", bytes, vk_FileEncoding::Checked, false);
            }
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(40 + 37 * round));
        kill(child, SIGKILL);
        waitpid(child, nullptr, 0);

        std::string read;
        ASSERT_EQ(files.ReadData("save/slot.json", read, vk_FileEncoding::Checked), vk_FileStatus::Ok) << round;
        EXPECT_TRUE(read == versionA || read == versionB) << round;
    }
}

}  // namespace
