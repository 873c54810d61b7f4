/*
 * Tests vk_FileManager, which passes each path to one of its readers. Reader 0 maps "assets" paths
 * under the game folder, and reader 1 maps "save" paths into a per-user folder named by the
 * save-folder owner. WriteData and ReadData use one of four encodings: plain, scrambled, behind a
 * 16-digit checksum header, or both. JSON documents, streams, file handles and byte readers all
 * build on the same lookup. Failures log one line unless the manager is quiet, while a damaged
 * container reads as Corrupted without any message.
 */
#include <gtest/gtest.h>

#include "assets/BinaryReader.h"
#include "assets/FileManager.h"
#include "foundation/Config.h"
#include "support/LogCapture.h"
#include "support/TempGameFolder.h"

namespace fs = std::filesystem;

namespace {

class FileManagerTest : public ::testing::Test {
protected:
    // Writes under "save" need an owner, so every test starts with one and a single test takes it
    // away.
    FileManagerTest() { files.SetSaveFolderOwner(&owner); }

    TempGameFolder folder;
    LogCapture log;
    TestSaveOwner owner;
    vk_FileManager files;
};

TEST_F(FileManagerTest, IsTheGlobalFileManagerWhileItLives) { EXPECT_EQ(GetFileManager(), &files); }

TEST_F(FileManagerTest, SavePathsResolveIntoThePerUserFolder) {
    // Reader 1 handles "save" paths and reader 0 handles loose "assets" paths.
    const auto& save = *files.GetReaders()[1];
    const fs::path game = owner.Folder(folder);
    EXPECT_EQ(save.ResolvePath("save/x.json"), (game / "x.json").generic_string());
    EXPECT_EQ(save.ResolvePath("savegame.json"), (game / "ame.json").generic_string());  // "save" matches; five characters go
    // Backslashes come out as forward slashes.
    EXPECT_EQ(save.ResolvePath("save\\sub\\y.json"), (game / "sub/y.json").generic_string());
    // A path without the reader's prefix resolves to an empty string, which is how a reader
    // declines a path.
    EXPECT_EQ(save.ResolvePath("assets/x.json"), "");
    EXPECT_TRUE(fs::is_directory(game));  // made on first use

    const auto& loose = *files.GetReaders()[0];
    EXPECT_EQ(loose.ResolvePath("assets\\img\\a.png"), (folder.root / "assets/img/a.png").generic_string());
    EXPECT_EQ(loose.ResolvePath("Assets/a.png"), "");  // the prefix is case-sensitive
    EXPECT_EQ(loose.ResolvePath("save/a.png"), "");
    EXPECT_EQ(loose.ResolvePath("assets/" + std::string(3000, 'x')), "");  // longer than a real path may be
}

TEST_F(FileManagerTest, EveryEncodingRoundTripsAndHasItsLayoutOnDisk) {
    // The run of 700 'z' bytes must disappear once scrambled, and the two UTF-8 bytes check that
    // non-ASCII bytes survive every encoding.
    const std::string payload = std::string("{\"level\":3,\"name\":\"\xC3\xA9\"}") + std::string(700, 'z');
    struct Case {
        vk_FileEncoding encoding;
        const char* name;
    };
    for (const Case& c : {Case{vk_FileEncoding::Plain, "save/plain.json"}, Case{vk_FileEncoding::Scrambled, "save/s.json"},
                          Case{vk_FileEncoding::Checked, "save/c.json"},
                          Case{vk_FileEncoding::CheckedScrambled, "save/cs.json"}}) {
        SCOPED_TRACE(c.name);
        std::string bytes = payload;
        ASSERT_TRUE(files.WriteData(c.name, bytes, c.encoding, false));
        // Adding 5 to c.name skips "save/", which leaves the file name inside the owner's folder.
        const std::string stored = TempGameFolder::ReadFile(owner.Folder(folder) / (c.name + 5));
        switch (c.encoding) {
            case vk_FileEncoding::Plain: EXPECT_EQ(stored, payload); break;
            // Checked keeps the payload readable right after its 16-byte header.
            case vk_FileEncoding::Checked: EXPECT_EQ(stored.substr(16), payload); break;
            case vk_FileEncoding::Scrambled:
                EXPECT_EQ(stored.size(), payload.size());
                EXPECT_NE(stored, payload);
                break;
            case vk_FileEncoding::CheckedScrambled:
                EXPECT_EQ(stored.size(), payload.size() + 16);
                // No run of four 'z' remains, so the scrambling covers the whole payload behind
                // the header.
                EXPECT_EQ(stored.find("zzzz"), std::string::npos);
                break;
        }
        std::string back;
        EXPECT_EQ(files.ReadData(c.name, back, c.encoding), vk_FileStatus::Ok);
        EXPECT_EQ(back, payload);
    }
    EXPECT_TRUE(log.lines.empty());
}

TEST_F(FileManagerTest, DamagedContainersReadAsCorruptedWithoutAMessage) {
    std::string bytes = "{\"coins\":120}";
    ASSERT_TRUE(files.WriteData("save/p.json", bytes, vk_FileEncoding::Checked, false));
    const fs::path real = owner.Folder(folder) / "p.json";
    std::string stored = TempGameFolder::ReadFile(real);

    std::string edited = stored;
    // Index size - 3 is the '2' of "120", so the payload becomes {"coins":190}. Its length stays
    // the same but its byte sum rises by 7.
    edited[edited.size() - 3] = '9';
    folder.Write(fs::relative(real, folder.root).string(), edited);
    std::string out;
    EXPECT_EQ(files.ReadData("save/p.json", out, vk_FileEncoding::Checked), vk_FileStatus::Corrupted);
    // The same damaged file also reads as Corrupted when opened as CheckedScrambled.
    EXPECT_EQ(files.ReadData("save/p.json", out, vk_FileEncoding::CheckedScrambled), vk_FileStatus::Corrupted);

    // With only the 16 header bytes left and no payload, the file cannot pass the check.
    folder.Write(fs::relative(real, folder.root).string(), stored.substr(0, 16));
    EXPECT_EQ(files.ReadData("save/p.json", out, vk_FileEncoding::Checked), vk_FileStatus::Corrupted);
    EXPECT_TRUE(log.lines.empty());
}

TEST_F(FileManagerTest, AppendingToAContainerRewritesTheWholeFile) {
    std::string first = "first|";
    ASSERT_TRUE(files.WriteData("save/c.txt", first, vk_FileEncoding::Checked, true));
    // Appending to a container first reads the existing file in order to join it. The first time,
    // that read logs not-found, yet the write still succeeds.
    EXPECT_TRUE(log.Contains("Error: file not found save/c.txt."));  // nothing to join the first time
    std::string second = "second";
    ASSERT_TRUE(files.WriteData("save/c.txt", second, vk_FileEncoding::Checked, true));
    const std::string stored = TempGameFolder::ReadFile(owner.Folder(folder) / "c.txt");
    // 1312 is the byte sum of "first|second", so a single header is recomputed over the joined
    // payload instead of a second header being stacked.
    EXPECT_EQ(stored, "0000000000001312first|second");  // one header over both

    std::string plain = "a";
    ASSERT_TRUE(files.WriteData("save/log.txt", plain, vk_FileEncoding::Plain, true));
    plain = "b";
    ASSERT_TRUE(files.WriteData("save/log.txt", plain, vk_FileEncoding::Plain, true));
    // A plain append only adds the new bytes at the end.
    EXPECT_EQ(TempGameFolder::ReadFile(owner.Folder(folder) / "log.txt"), "ab");
}

TEST_F(FileManagerTest, NothingIsWrittenWithoutAnOwnerOrItsNames) {
    std::string bytes = "x";
    // With no owner, or with either of the owner's constructor names empty, WriteData returns
    // false silently and creates no folder.
    files.SetSaveFolderOwner(nullptr);
    EXPECT_FALSE(files.WriteData("save/a.txt", bytes, vk_FileEncoding::Plain, false));
    TestSaveOwner nameless("", "Game");
    files.SetSaveFolderOwner(&nameless);
    EXPECT_FALSE(files.WriteData("save/a.txt", bytes, vk_FileEncoding::Plain, false));
    TestSaveOwner gameless("Pub", "");
    files.SetSaveFolderOwner(&gameless);
    EXPECT_FALSE(files.WriteData("save/a.txt", bytes, vk_FileEncoding::Plain, false));
    EXPECT_TRUE(log.lines.empty());
    EXPECT_FALSE(fs::exists(folder.userData / "Pub"));
}

TEST_F(FileManagerTest, FailuresAreLoggedUnlessQuiet) {
    std::string bytes = "x";
    // A save path through folders that do not exist and a write under "assets" both fail.
    EXPECT_FALSE(files.WriteData("save/no/such/folder.txt", bytes, vk_FileEncoding::Plain, false));
    EXPECT_FALSE(files.WriteData("assets/not-writable.txt", bytes, vk_FileEncoding::Plain, false));
    std::string out = "stale";
    EXPECT_EQ(files.ReadData("assets/missing.png", out, vk_FileEncoding::Plain), vk_FileStatus::NotFound);
    // On NotFound the output string is cleared, so stale content is not left behind.
    EXPECT_TRUE(out.empty());
    EXPECT_EQ(log.lines, (std::vector<std::string>{"Error while saving data to file save/no/such/folder.txt.",
                                                   "Error while saving data to file assets/not-writable.txt.",
                                                   "Error: file not found assets/missing.png."}));
    log.lines.clear();
    {
        // vk_QuietFiles silences logging for its scope, and quiet is off again once it ends.
        vk_QuietFiles quiet(files);
        EXPECT_FALSE(files.WriteData("save/no/such/folder.txt", bytes, vk_FileEncoding::Plain, false));
        EXPECT_EQ(files.ReadData("assets/missing.png", out, vk_FileEncoding::Plain), vk_FileStatus::NotFound);
    }
    EXPECT_FALSE(files.IsQuiet());
    EXPECT_EQ(files.Exists("assets/missing.png"), vk_FileStatus::NotFound);  // never logs
    EXPECT_TRUE(log.lines.empty());
}

TEST_F(FileManagerTest, LooseFilesAreReadButEmptyFilesAndFoldersCountAsAbsent) {
    folder.Write("assets/data/a.txt", "alpha");
    folder.Write("assets/empty.txt", "");
    std::string out;
    EXPECT_EQ(files.ReadData("assets/data/a.txt", out, vk_FileEncoding::Plain), vk_FileStatus::Ok);
    EXPECT_EQ(out, "alpha");
    EXPECT_EQ(files.ReadData("assets\\data\\a.txt", out, vk_FileEncoding::Plain), vk_FileStatus::Ok);
    // ReadData treats an empty file and a directory as NotFound, while Exists reports both as
    // present.
    EXPECT_EQ(files.ReadData("assets/empty.txt", out, vk_FileEncoding::Plain), vk_FileStatus::NotFound);
    EXPECT_EQ(files.ReadData("assets/data", out, vk_FileEncoding::Plain), vk_FileStatus::NotFound);
    EXPECT_EQ(files.Exists("assets/empty.txt"), vk_FileStatus::Ok);
    EXPECT_EQ(files.Exists("assets/data"), vk_FileStatus::Ok);
}

TEST_F(FileManagerTest, StreamsAndHandlesOfLooseAndSavedFiles) {
    folder.Write("assets/movie.ogg", "0123456789");
    std::shared_ptr<vk_InStreamInterface> stream;
    ASSERT_EQ(files.OpenStream("assets/movie.ogg", stream), vk_FileStatus::Ok);
    // Seek(4) moves to the fifth byte, so the next four bytes read are "4567".
    EXPECT_TRUE(stream->Seek(4));
    char four[4];
    EXPECT_EQ(stream->Read(4, four), 4u);
    EXPECT_EQ(std::string(four, 4), "4567");
    std::string rest;
    // Asking for more than remains still succeeds and returns what is left, here the last two of
    // the ten bytes.
    EXPECT_TRUE(stream->Read(100, rest));
    EXPECT_EQ(rest, "89");
    // At the end, another read fails and IsEnd reports true.
    EXPECT_FALSE(stream->Read(10, rest));
    EXPECT_TRUE(stream->IsEnd());

    std::string bytes = "saved";
    ASSERT_TRUE(files.WriteData("save/s.bin", bytes, vk_FileEncoding::Plain, false));
    vk_FileHandle handle;
    EXPECT_EQ(files.OpenFile("save/s.bin", handle), vk_FileStatus::Ok);
    // An open handle converts to true.
    EXPECT_TRUE(handle);
    EXPECT_EQ(files.OpenStream("assets/none.ogg", stream), vk_FileStatus::NotFound);
    EXPECT_EQ(files.OpenFile("assets/none.ogg", handle), vk_FileStatus::NotFound);
}

TEST_F(FileManagerTest, RemoveDeletesSavedFiles) {
    std::string bytes = "x";
    ASSERT_TRUE(files.WriteData("save/gone.txt", bytes, vk_FileEncoding::Plain, false));
    files.Remove("save/gone.txt");
    EXPECT_EQ(files.Exists("save/gone.txt"), vk_FileStatus::NotFound);
    files.Remove("save/never-there.txt");  // nothing to do, nothing said
    EXPECT_TRUE(log.lines.empty());
}

TEST_F(FileManagerTest, DocumentsRoundTripThroughJson) {
    vk_DataTable document;
    document.SetValue("name", "Ann");
    document.NewArray("found")->PushValue(3);
    ASSERT_TRUE(files.SaveDocument("save/p_000001.json", document, vk_FileEncoding::Checked, true));
    // With true, the text after the header is one-line JSON with "found" before "name", even
    // though "name" was set first.
    EXPECT_EQ(TempGameFolder::ReadFile(owner.Folder(folder) / "p_000001.json").substr(16), R"({"found":[3],"name":"Ann"})");
    ASSERT_TRUE(files.SaveDocument("save/settings.json", document, vk_FileEncoding::Plain, false));
    // With false, the written text starts with a newline.
    EXPECT_EQ(TempGameFolder::ReadFile(owner.Folder(folder) / "settings.json").front(), '\n');

    auto loaded = files.LoadDocument("save/p_000001.json", vk_FileEncoding::Checked);
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->Find("name")->GetString(), "Ann");
    EXPECT_EQ(files.LoadDocument("save/settings.json", vk_FileEncoding::Checked), nullptr);  // no header: corrupted
    // A missing file also gives nullptr.
    EXPECT_EQ(files.LoadDocument("save/none.json", vk_FileEncoding::Plain), nullptr);
}

TEST_F(FileManagerTest, ReadIntoReaderFillsTheByteReader) {
    folder.Write("assets/res.prst", std::string("\x01\x02\x03", 3));
    vk_BinaryReader reader;
    ASSERT_EQ(files.ReadIntoReader("assets/res.prst", reader), vk_FileStatus::Ok);
    EXPECT_EQ(reader.GetLength(), 3);
    uint16_t value = 0;
    EXPECT_TRUE(reader.ReadU16(value));
    // Bytes 01 02 read as the little-endian value 0x0201.
    EXPECT_EQ(value, 0x0201);
    EXPECT_EQ(files.ReadIntoReader("assets/none.prst", reader), vk_FileStatus::NotFound);
}

}  // namespace
