/*
 * Tests LoadConfigFile, which adds ".json" to the name, reads the file through the live
 * vk_FileManager and fills a vk_Config, resolving {@...} references to other keys. A missing file
 * logs through the file manager, where quiet mode can silence it, and leaves an empty root table.
 * A malformed file logs the parser's message and then the file name, and it leaves the
 * configuration invalid.
 */
#include <gtest/gtest.h>

#include "assets/ConfigFile.h"
#include "assets/FileManager.h"
#include "foundation/Config.h"
#include "support/LogCapture.h"
#include "support/TempGameFolder.h"

namespace {

class ConfigFileTest : public ::testing::Test {
protected:
    TempGameFolder folder;
    LogCapture log;
    vk_FileManager files;
    vk_Config config;
};

TEST_F(ConfigFileTest, LoadsThroughTheFileManager) {
    folder.Write("assets/config.json", R"({"Varnok":{"gameName":"Lantern","title":"{@Varnok.gameName} II"}})");
    LoadConfigFile(config, "assets/config");
    EXPECT_EQ(config.GetString("Varnok.title", ""), "Lantern II");
    EXPECT_TRUE(log.lines.empty());
}

TEST_F(ConfigFileTest, AMissingFileIsOneLineAndAnEmptyConfiguration) {
    LoadConfigFile(config, "assets/config");
    // A missing file gives only the file manager's not-found line, and the root is an empty table
    // rather than absent.
    EXPECT_EQ(log.lines, (std::vector<std::string>{"Error: file not found assets/config.json."}));
    ASSERT_TRUE(config.root && config.root->AsTable());
    EXPECT_EQ(config.root->AsTable()->Count(), 0u);

    log.lines.clear();
    // In quiet mode the same failed load logs nothing.
    files.SetQuiet(true);
    LoadConfigFile(config, "assets/config");
    EXPECT_TRUE(log.lines.empty());
}

TEST_F(ConfigFileTest, ABrokenFileLogsTheReaderErrorsAndItsName) {
    folder.Write("assets/config.json", "{\"a\":1,}");
    LoadConfigFile(config, "assets/config");
    // The JSON reader's own error comes first, then the line naming the file.
    ASSERT_EQ(log.lines.size(), 2u);
    EXPECT_TRUE(log.Contains("Missing '}' or object member name"));
    EXPECT_EQ(log.lines[1], "Error: assets/config.json is not a usable configuration.");
    EXPECT_FALSE(config.IsValid());
    // Lookups on the invalid configuration fall back to the given default, here -1.
    EXPECT_EQ(config.GetInt("a", -1), -1);
}

}  // namespace
