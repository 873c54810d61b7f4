/*
 * Tests the log file appender. Opening it starts a fresh logfile.txt in the save folder, and each
 * message becomes one line. Messages logged after the appender is constructed but before Open are
 * written first, in order. Messages without text write nothing, and a failed append is not logged
 * about itself.
 */
#include <gtest/gtest.h>

#include "foundation/Log.h"
#include "engine/LogFile.h"
#include "foundation/Messages.h"
#include "support/LogCapture.h"
#include "support/TempGameFolder.h"

namespace fs = std::filesystem;

namespace {

class LogFileTest : public ::testing::Test {
protected:
    // The save folder owner decides the folder that LogPath points into.
    LogFileTest() { files.SetSaveFolderOwner(&owner); }
    fs::path LogPath() const { return owner.Folder(folder) / "logfile.txt"; }

    TempGameFolder folder;
    LogCapture capture;
    TestSaveOwner owner;
    vk_FileManager files;
};

TEST_F(LogFileTest, EachRunStartsAFreshLogWithOneLinePerMessage) {
    {
        vk_LogFile logFile;
        logFile.Open(files);
        // This first run's line must be gone once the second run opens the file.
        LogMessage("first run %d", 1);
    }
    {
        vk_LogFile logFile;
        logFile.Open(files);
        LogMessage("second run");
        // A line of 6000 characters must arrive whole, so long messages are not cut.
        LogMessage("%s", std::string(6000, 'w').c_str());
    }
    // Logged after the second appender is destroyed, so it must not reach the file.
    LogMessage("after the appender is gone");
    EXPECT_EQ(TempGameFolder::ReadFile(LogPath()), "second run\n" + std::string(6000, 'w') + "\n");
}

TEST_F(LogFileTest, LinesBeforeTheFileOpensAreWrittenFirstInOrder) {
    LogMessage("before the appender");
    vk_LogFile logFile;
    LogMessage("Error: can't parse/load assets/strings/en.xml");
    LogMessage("early %d", 2);
    // Nothing is on disk before Open; the two earlier lines wait until Open writes them.
    EXPECT_FALSE(fs::exists(LogPath()));
    logFile.Open(files);
    LogMessage("after opening");
    EXPECT_EQ(TempGameFolder::ReadFile(LogPath()),
              "Error: can't parse/load assets/strings/en.xml\nearly 2\nafter opening\n");
}

TEST_F(LogFileTest, AMessageWithoutTextWritesNothing) {
    vk_LogFile logFile;
    logFile.Open(files);
    vk_DataTable noText;
    noText.SetValue("other", 1);
    // A table without a text key and a null payload: neither may write a line.
    GetMediator()->Send(msg::Command_EditorShowLogMesage, &noText);
    GetMediator()->Send(msg::Command_EditorShowLogMesage, nullptr);
    LogMessage("real");
    EXPECT_EQ(TempGameFolder::ReadFile(LogPath()), "real\n");
}

TEST_F(LogFileTest, AFailingAppendDoesNotLogAboutItself) {
    // A folder where the log file should be: every append fails.
    fs::create_directories(LogPath());
    vk_LogFile logFile;
    logFile.Open(files);
    capture.lines.clear();
    LogMessage("cannot be stored");
    // Only the message itself is logged, with no line about the failed append, and the file
    // manager is not left quiet.
    EXPECT_EQ(capture.lines, (std::vector<std::string>{"cannot be stored"}));
    EXPECT_FALSE(files.IsQuiet());
}

}  // namespace
