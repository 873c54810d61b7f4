// The inotify watcher of live reload on a real folder: files count once
// written and closed or renamed into place, at any depth, in folders made or
// moved in after the watch began too.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/Platform.h"
#include "support/LogCapture.h"
#include "support/TempGameFolder.h"

namespace {

namespace fs = std::filesystem;

class FileWatcherTest : public ::testing::Test {
protected:
    void SetUp() override {
        folder.Write("assets/pictures/room.png", "old");
        folder.Write("assets/levels/attic/deep/story.lua", "old");
        watcher = vk_CreateFileWatcher("assets");
        ASSERT_TRUE(watcher);
    }

    bool Seen(const std::string& path) const { return std::find(seen.begin(), seen.end(), path) != seen.end(); }
    // Polls until `path` has been reported, for at most ten seconds.
    bool WaitFor(const std::string& path) {
        for (int attempt = 0; attempt < 1000 && !Seen(path); ++attempt) {
            watcher->Poll(seen);
            if (!Seen(path)) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return Seen(path);
    }

    TempGameFolder folder;
    LogCapture log;
    std::unique_ptr<vk_FileWatcher> watcher;
    std::vector<std::string> seen;
};

TEST_F(FileWatcherTest, AFileCountsOnceWrittenAndClosedOrRenamedIntoPlace) {
    // Still open after a first write: an editor that has not finished.
    std::ofstream unfinished(folder.root / "assets/pictures/room.png", std::ios::binary | std::ios::trunc);
    unfinished << "half" << std::flush;
    folder.Write("assets/pictures/key.png", "new");
    ASSERT_TRUE(WaitFor("assets/pictures/key.png"));
    EXPECT_FALSE(Seen("assets/pictures/room.png"));  // events come in order: the open file has not counted
    unfinished << " and the rest";
    unfinished.close();
    ASSERT_TRUE(WaitFor("assets/pictures/room.png"));

    // Written beside and renamed over the file, as many editors save.
    seen.clear();
    folder.Write("assets/pictures/.room.png.swp", "newer");
    fs::rename(folder.root / "assets/pictures/.room.png.swp", folder.root / "assets/pictures/room.png");
    ASSERT_TRUE(WaitFor("assets/pictures/room.png"));
}

TEST_F(FileWatcherTest, FoldersAtAnyDepthAndFoldersMadeOrMovedInLaterAreWatched) {
    folder.Write("assets/levels/attic/deep/story.lua", "new");
    EXPECT_TRUE(WaitFor("assets/levels/attic/deep/story.lua"));

    // Made while the game runs, and written at once: the file may come before
    // the folder's watch, and still counts.
    folder.Write("assets/added/inner/table.xml", "new");
    EXPECT_TRUE(WaitFor("assets/added/inner/table.xml"));
    folder.Write("assets/added/inner/later.xml", "new");
    EXPECT_TRUE(WaitFor("assets/added/inner/later.xml"));

    // A folder moved in whole brings its files, and is watched from then on.
    folder.Write("elsewhere/pack/sub/first.png", "new");
    fs::rename(folder.root / "elsewhere/pack", folder.root / "assets/pack");
    EXPECT_TRUE(WaitFor("assets/pack/sub/first.png"));
    folder.Write("assets/pack/sub/second.png", "new");
    EXPECT_TRUE(WaitFor("assets/pack/sub/second.png"));
}

TEST(FileWatcherSetUp, AFolderThatCannotBeWatchedGivesNoWatcherAndOneLine) {
    TempGameFolder folder;
    LogCapture log;
    EXPECT_FALSE(vk_CreateFileWatcher("assets"));
    ASSERT_EQ(log.lines.size(), 1u);
    EXPECT_NE(log.lines[0].find("live reload is off: assets cannot be watched"), std::string::npos) << log.lines[0];
}

}  // namespace
