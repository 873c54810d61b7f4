// Files named in UTF-8 on every target: a player named "Zoé" and a game under
// a folder with letters of any script.

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "foundation/FileSystem.h"
#include "support/Environment.h"

namespace fs = std::filesystem;

namespace {

// Each test gets its own temporary folder, and the destructor deletes it with everything below it,
// so files left by a failed assertion do not reach later tests.
class FileSystemTest : public ::testing::Test {
protected:
    ~FileSystemTest() override { fs::remove_all(root); }
    fs::path root = MakeTemporaryFolder("varnok-files-");
};

TEST_F(FileSystemTest, NamesInAnyScriptWriteReadReplaceAndRemove) {
    // Latin with accents, Polish, Cyrillic, Japanese.
    for (const std::string name : {"Zo\xC3\xA9", "\xC5\x81ukasz", "\xD0\x98\xD0\xB3\xD1\x80\xD0\xB0",
                                   "\xE3\x82\xB2\xE3\x83\xBC\xE3\x83\xA0"}) {
        // Paths are built as UTF-8 text joined with '/' and turned into fs::path by vk_Path only
        // at the filesystem call, which is the conversion under test.
        const std::string folder = vk_PathText(root) + "/" + name;
        ASSERT_TRUE(fs::create_directory(vk_Path(folder))) << name;
        // The name on disk is the name given: the folder lists under it.
        bool listed = false;
        // Each listed name is converted back with vk_PathText and compared byte for byte, so any
        // change of encoding between the two conversions makes the name go missing.
        for (const fs::directory_entry& entry : fs::directory_iterator(root))
            listed = listed || vk_PathText(entry.path().filename()) == name;
        EXPECT_TRUE(listed) << name;
        const std::string file = folder + "/" + name + ".json";
        std::FILE* out = vk_OpenFile(file, "wb");
        ASSERT_NE(out, nullptr) << name;
        ASSERT_GE(std::fputs("first", out), 0);
        std::fclose(out);
        EXPECT_TRUE(vk_IsRegularFile(file)) << name;
        EXPECT_FALSE(vk_IsRegularFile(folder)) << name;

        // A whole new version takes the old one's name, replacing it.
        const std::string fresh = file + ".tmp";
        // The new content goes to a sibling file, is flushed with vk_SyncFile before closing, and
        // is then moved over the original; afterwards the sibling must be gone.
        out = vk_OpenFile(fresh, "wb");
        ASSERT_NE(out, nullptr);
        std::fputs("second version", out);
        EXPECT_TRUE(vk_SyncFile(out));
        std::fclose(out);
        ASSERT_TRUE(vk_ReplaceFile(fresh, file)) << name;
        EXPECT_FALSE(fs::exists(vk_Path(fresh)));

        std::FILE* in = vk_OpenFile(file, "rb");
        ASSERT_NE(in, nullptr);
        ASSERT_TRUE(vk_SeekFile(in, 0, SEEK_END));
        // 14 is the length of "second version"; the earlier content "first" would give 5, so the
        // size shows the replacement happened.
        EXPECT_EQ(vk_TellFile(in), 14);
        std::fclose(in);
        EXPECT_TRUE(vk_RemoveFile(file));
        EXPECT_FALSE(vk_IsRegularFile(file));
        EXPECT_EQ(vk_OpenFile(file, "rb"), nullptr);
    }
    // Each pass removes its file but keeps its folder, so exactly the four folders remain.
    EXPECT_EQ(std::distance(fs::directory_iterator(root), fs::directory_iterator()), 4);
}

TEST_F(FileSystemTest, PathsKeepTheirUtf8TextBothWays) {
    const std::string text = "saves/Zo\xC3\xA9/\xE3\x82\xB2\xE3\x83\xBC\xE3\x83\xA0.json";
    EXPECT_EQ(vk_Path(text), vk_Path("saves") / vk_Path("Zo\xC3\xA9") / vk_Path("\xE3\x82\xB2\xE3\x83\xBC\xE3\x83\xA0.json"));
    EXPECT_EQ(vk_PathText(vk_Path(text)), text);
    EXPECT_EQ(vk_PathText(vk_Path(text).filename()), "\xE3\x82\xB2\xE3\x83\xBC\xE3\x83\xA0.json");
    EXPECT_EQ(vk_PathText(vk_Path("")), "");
}

TEST_F(FileSystemTest, TheExecutableAndThePerUserFoldersAreNamed) {
    EXPECT_TRUE(fs::is_regular_file(vk_Path(vk_ExecutablePath())));
    // The value is copied into previous before any change, because the pointer getenv returns may
    // not stay valid once the environment is modified; a variable that was unset is left unset at
    // the end.
    const char* kept = std::getenv("XDG_DATA_HOME");
    const std::string previous = kept ? kept : "";
    SetEnvironment("XDG_DATA_HOME", vk_PathText(root));
    EXPECT_EQ(vk_UserDataFolder(), vk_PathText(root));
    UnsetEnvironment("XDG_DATA_HOME");
    // With the variable unset, a folder must still be named.
    EXPECT_FALSE(vk_UserDataFolder().empty());
    EXPECT_FALSE(vk_DocumentsFolder().empty());
    if (kept) SetEnvironment("XDG_DATA_HOME", previous);
}

}  // namespace
