/*
 * Tests the encrypted asset archive from both ends: a packer writes ZIP-format .pck files, and the
 * file manager's archive reader serves their entries behind loose files. Each test runs in a fresh
 * temporary game folder as its working directory, with captured log lines. ArchiveTest packs
 * entries into assets/data.pck and builds the file manager lazily, so the manager only sees files
 * put in place before its first use. Tests cover the pinned format, lookup order and name rules,
 * exact existence checks, finding the archive, damage reported once while loose files still read,
 * and the folder-packing tool's reports and failures.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "Settings.h"
#include "assets/DataProviderArchive.h"
#include "assets/FileManager.h"
#include "pack/ArchivePacker.h"
#include "support/Environment.h"
#include "support/LogCapture.h"
#include "support/TempGameFolder.h"

namespace fs = std::filesystem;

namespace {

// Shared by packer and reader in most tests; the standard-format test uses its own literal
// passwords instead.
const std::string password = vk_settings::archivePassword;

// Bytes that do not compress away, so that a damaged byte lands in real data.
std::string Noise(size_t size, unsigned seed) {
    std::string bytes(size, '\0');
    for (char& c : bytes) {
        // A linear congruential step that wraps modulo 2^32 because seed is unsigned; each byte is
        // bits 16 to 23 of the new state. The same seed always yields the same bytes, so damage
        // offsets and expected contents are reproducible, while different seeds give different
        // contents.
        seed = seed * 1103515245u + 12345u;
        c = static_cast<char>(seed >> 16);
    }
    return bytes;
}

// Every test runs in a fresh game folder as its working directory; the file
// manager is made after the test has put its files in place, as at start-up.
class ArchiveTest : public ::testing::Test {
protected:
    // Creates assets/ first because the archive path is relative to the working folder;
    // vk_PackEntries returns an error text, and the empty string means success.
    void Pack(const std::vector<vk_PackEntry>& entries, const std::string& withPassword = password) {
        fs::create_directories("assets");
        ASSERT_EQ(vk_PackEntries("assets/data.pck", entries, withPassword), "");
    }

    // Made on first use only, so a test that resets files gets a new manager that searches for the
    // archive again at its construction.
    vk_FileManager& Files() {
        if (!files) files = std::make_unique<vk_FileManager>();
        return *files;
    }

    // Yields the archive reader only when the manager holds three readers and the third is an
    // archive provider; a manager made without an archive has two readers, and this returns
    // nullptr then.
    const vk_DataProviderArchive* Archive() {
        const auto& readers = Files().GetReaders();
        return readers.size() == 3 ? dynamic_cast<const vk_DataProviderArchive*>(readers[2].get()) : nullptr;
    }

    // Members are destroyed in reverse order, so the manager and its open archive go before the
    // log capture and the temporary folder.
    TempGameFolder folder;
    LogCapture log;
    std::unique_ptr<vk_FileManager> files;
};

// "assets/a.txt" = "hello", deflated and encrypted with the password
// "Vk7Lantrn" in the standard way (any ZIP tool with that password extracts it).
// Pins the format, so that packer and reader cannot drift away from it together.
const unsigned char standardArchive[] = {
    0x50, 0x4b, 0x03, 0x04, 0x14, 0x00, 0x03, 0x00, 0x08, 0x00, 0x00, 0x00, 0x21, 0x00, 0x86, 0xa6, 0x10, 0x36,
    0x13, 0x00, 0x00, 0x00, 0x05, 0x00, 0x00, 0x00, 0x0c, 0x00, 0x00, 0x00, 0x61, 0x73, 0x73, 0x65, 0x74, 0x73,
    0x2f, 0x61, 0x2e, 0x74, 0x78, 0x74, 0xc2, 0x2c, 0x06, 0xdd, 0x30, 0x66, 0x92, 0x83, 0xb3, 0x4f, 0x40, 0xf3,
    0x58, 0x27, 0x7e, 0x4d, 0x1f, 0x34, 0xbd, 0x50, 0x4b, 0x01, 0x02, 0x00, 0x00, 0x14, 0x00, 0x03, 0x00, 0x08,
    0x00, 0x00, 0x00, 0x21, 0x00, 0x86, 0xa6, 0x10, 0x36, 0x13, 0x00, 0x00, 0x00, 0x05, 0x00, 0x00, 0x00, 0x0c,
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x61,
    0x73, 0x73, 0x65, 0x74, 0x73, 0x2f, 0x61, 0x2e, 0x74, 0x78, 0x74, 0x50, 0x4b, 0x05, 0x06, 0x00, 0x00, 0x00,
    0x00, 0x01, 0x00, 0x01, 0x00, 0x3a, 0x00, 0x00, 0x00, 0x3d, 0x00, 0x00, 0x00, 0x00, 0x00};

TEST_F(ArchiveTest, EncryptedEntriesOfTheStandardFormatRead) {
    folder.Write("assets/data.pck", std::string(std::begin(standardArchive), std::end(standardArchive)));
    struct Case {
        const char* password;
        bool reads;
    };
    // The archive opens with any of the three passwords; only reading the entry checks it. A
    // one-letter change or an empty password must fail the read and leave bytes empty.
    for (const Case& c : {Case{"Vk7Lantrn", true}, Case{"Vk7Lantrm", false}, Case{"", false}}) {
        SCOPED_TRACE(c.password);
        // Built from the base name "assets/data"; the reader finds assets/data.pck, as the
        // base-name cases further down show.
        vk_DataProviderArchive archive(Files(), "assets/data", c.password);
        ASSERT_TRUE(archive.IsOpen());
        std::string bytes;
        EXPECT_EQ(archive.ReadAll("assets/a.txt", bytes), c.reads);
        EXPECT_EQ(bytes, c.reads ? "hello" : "");
    }
}

TEST_F(ArchiveTest, ReadsFollowTheProviderOrderAndTheArchiveNameRules) {
    // Dup.txt is packed before dup.txt, and the last entry's third field stores it without the
    // password.
    Pack({{"assets/both.txt", "packed"},
          {"assets/only.txt", "in archive"},
          {"assets/x.png", "png bytes"},
          {"assets/Dup.txt", "first"},
          {"assets/dup.txt", "second"},
          {"assets/empty.txt", ""},
          {"assets/empty_loose.txt", "packed behind an empty loose file"},
          {"assets/inner.pck", "an archive in the archive"},
          {"assets/sub.PCK/file.txt", "below a .pck folder"},
          {"assets/plain.txt", "stored without the password", false}});
    folder.Write("assets/both.txt", "loose");
    folder.Write("Assets/x.png", "loose, capital A");  // not served: the loose prefix test is case-sensitive
    // Where the file system ignores case, "assets/x.png" names that loose file.
    const char* lowerCaseX = FileNamesAreCaseSensitive(folder.root) ? "png bytes" : "loose, capital A";
    // An empty loose file does not hide a packed entry of the same name, and alone it counts as
    // not found.
    folder.Write("assets/empty_loose.txt", "");
    folder.Write("assets/empty_only.txt", "");

    struct Case {
        const char* path;
        vk_FileStatus status;
        const char* bytes;
    };
    // Loose files win over packed ones; archive lookup ignores case and accepts backslashes; among
    // names equal but for case, the first in archive order wins. Entries named .pck and paths
    // below a .pck folder are never served, while an empty packed entry reads as Ok with no bytes.
    const Case cases[] = {
        {"assets/both.txt", vk_FileStatus::Ok, "loose"},
        {"assets/only.txt", vk_FileStatus::Ok, "in archive"},
        {"Assets/x.png", vk_FileStatus::Ok, "png bytes"},
        {"ASSETS\\X.PNG", vk_FileStatus::Ok, "png bytes"},
        {"assets\\x.png", vk_FileStatus::Ok, lowerCaseX},
        {"assets/dup.txt", vk_FileStatus::Ok, "first"},  // the first in archive order, not the exact name
        {"assets/DUP.TXT", vk_FileStatus::Ok, "first"},
        {"assets/empty.txt", vk_FileStatus::Ok, ""},
        {"assets/plain.txt", vk_FileStatus::Ok, "stored without the password"},
        {"assets/empty_loose.txt", vk_FileStatus::Ok, "packed behind an empty loose file"},
        {"assets/empty_only.txt", vk_FileStatus::NotFound, ""},
        {"assets/inner.pck", vk_FileStatus::NotFound, ""},
        {"assets/sub.pck/file.txt", vk_FileStatus::NotFound, ""},
        {"assets/missing.txt", vk_FileStatus::NotFound, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        log.lines.clear();
        // Prefilled so the check proves ReadData replaces the buffer, and empties it on failure.
        std::string bytes = "stale";
        EXPECT_EQ(Files().ReadData(c.path, bytes, vk_FileEncoding::Plain), c.status);
        EXPECT_EQ(bytes, c.bytes);
        // Each failed read logs exactly this one line with the path as it was asked; a successful
        // read logs nothing.
        const std::string message = std::string("Error: file not found ") + c.path + ".";
        EXPECT_EQ(log.lines, c.status == vk_FileStatus::Ok ? std::vector<std::string>{}
                                                           : std::vector<std::string>{message});
    }
}

TEST_F(ArchiveTest, ArchiveExistsIsExactWhileManagerOpensOnlyRealFiles) {
    Pack({{"assets/x.png", "png bytes"}, {"assets/Dup.txt", "first"}, {"assets/dup.txt", "second"}});
    folder.Write("assets/loose.txt", "loose");
    const vk_DataProviderArchive* archive = Archive();
    ASSERT_NE(archive, nullptr);
    EXPECT_TRUE(archive->IsOpen());
    // Both case variants stay in the entry set, ordered bytewise, so the capital D sorts first.
    EXPECT_EQ(archive->GetEntries(), (std::set<std::string>{"assets/Dup.txt", "assets/dup.txt", "assets/x.png"}));

    struct Case {
        const char* path;
        bool inArchive;
    };
    // Unlike ReadData, Exists matches entry names exactly: any change of case or a backslash
    // misses, and the file manager's Exists agrees with the archive's.
    for (const Case& c : {Case{"assets/x.png", true}, Case{"Assets/x.png", false}, Case{"assets/X.png", false},
                          Case{"assets\\x.png", false}, Case{"assets/dup.txt", true}, Case{"assets/DUP.txt", false}}) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(archive->Exists(c.path), c.inArchive);
        EXPECT_EQ(Files().Exists(c.path), c.inArchive ? vk_FileStatus::Ok : vk_FileStatus::NotFound);
    }

    // Incremental access serves loose and saved files only.
    vk_FileHandle handle;
    std::shared_ptr<vk_InStreamInterface> stream;
    // A name present only in the archive gives NotFound and a null handle or stream.
    EXPECT_EQ(Files().OpenFile("assets/x.png", handle), vk_FileStatus::NotFound);
    EXPECT_EQ(handle, nullptr);
    EXPECT_EQ(Files().OpenStream("assets/x.png", stream), vk_FileStatus::NotFound);
    EXPECT_EQ(stream, nullptr);
    EXPECT_EQ(Files().OpenFile("assets/loose.txt", handle), vk_FileStatus::Ok);
    EXPECT_EQ(Files().OpenStream("assets/loose.txt", stream), vk_FileStatus::Ok);
    // None of the NotFound answers above logged anything, unlike a failed ReadData.
    EXPECT_TRUE(log.lines.empty());
}

TEST_F(ArchiveTest, TheArchiveIsFoundAsALooseFileOfTheCurrentFolder) {
    Pack({{"assets/a.txt", "a"}});
    vk_FileManager& manager = Files();
    ASSERT_NE(Archive(), nullptr);
    EXPECT_EQ(manager.Exists("assets/data.pck"), vk_FileStatus::Ok);  // by the loose folder, never the archive itself

    struct Case {
        const char* baseName;
        bool opens;
    };
    // The base name is resolved against the current folder, with backslashes accepted; another
    // name or folder finds no file, so IsOpen is false and reads fail with empty bytes.
    for (const Case& c : {Case{"assets/data", true}, Case{"assets\\data", true}, Case{"assets/other", false},
                          Case{"save/data", false}}) {
        SCOPED_TRACE(c.baseName);
        vk_DataProviderArchive archive(manager, c.baseName, password);
        EXPECT_EQ(archive.IsOpen(), c.opens);
        std::string bytes;
        EXPECT_EQ(archive.ReadAll("assets/a.txt", bytes), c.opens);
        EXPECT_EQ(bytes, c.opens ? "a" : "");
    }

    // Made in another folder, the file manager has no archive at all.
    files.reset();
    // From a subfolder, assets/data.pck does not exist relative to the working folder, so the new
    // manager gets only its two other readers.
    fs::create_directories("elsewhere");
    fs::current_path("elsewhere");
    EXPECT_EQ(Files().GetReaders().size(), 2u);
    std::string bytes;
    EXPECT_EQ(Files().ReadData("assets/a.txt", bytes, vk_FileEncoding::Plain), vk_FileStatus::NotFound);
}

// A damaged or foreign archive never stops the game: its entries are simply
// not there, and loose files still read.
TEST_F(ArchiveTest, BrokenArchivesFindNothing) {
    // 4000 noisy bytes keep the compressed data long, so the offsets used below, up to data + 12 +
    // 1000, fall inside it.
    const std::string content = Noise(4000, 1);
    std::vector<vk_PackEntry> entries = {{"assets/a.txt", content}};
    std::string good;
    {
        fs::create_directories("assets");
        ASSERT_EQ(vk_PackEntries("good.pck", entries, password), "");
        good = TempGameFolder::ReadFile("good.pck");
    }
    // Local header (30 bytes) and name come first, then the 12-byte encryption header.
    const size_t data = 30 + entries[0].name.size();
    // Copies the good archive with one byte's 0x20 bit toggled.
    auto flipped = [&](size_t at) {
        std::string bytes = good;
        bytes[at] = static_cast<char>(bytes[at] ^ 0x20);
        return bytes;
    };

    struct Case {
        const char* name;
        std::string archive;
        std::string line;  // what names the damage
        bool directory = false;
    };
    std::string wrongPassword;
    {
        // The same content packed under another password, which reads as damage rather than
        // failing to open.
        ASSERT_EQ(vk_PackEntries("wrong.pck", entries, "NotTheKey"), "");
        wrongPassword = TempGameFolder::ReadFile("wrong.pck");
    }
    const std::string unopened = "Error: the archive assets/data.pck could not be opened; its files are not found.";
    const std::string damagedEntry = "Error: the file assets/a.txt in the archive assets/data.pck cannot be read: it "
                                     "is damaged or packed with another password.";
    // Cuts, an empty file, plain text and a folder keep the archive from opening; a wrong password
    // or a toggled byte inside the entry's data only fails when that entry is read. The byte just
    // before the central directory signature is the last of the entry's data.
    const Case cases[] = {
        {"wrong password", wrongPassword, damagedEntry},
        {"cut in the central directory", good.substr(0, good.size() - 30), unopened},
        {"cut in the entry", good.substr(0, data + 100), unopened},
        {"damaged encryption header", flipped(data + 3), damagedEntry},
        {"damaged compressed byte", flipped(data + 12 + 1000), damagedEntry},
        {"damaged last compressed byte", flipped(good.find("PK\1\2") - 1), damagedEntry},
        {"empty file", "", unopened},
        {"not a ZIP", "This is not an archive, only a text file that happens to be here.\n", unopened},
        {"a folder", "", unopened, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        files.reset();  // it holds the archive open, and an open file cannot be removed everywhere
        // remove_all clears either a file or the folder case left by the previous iteration.
        fs::remove_all("assets/data.pck");
        if (c.directory)
            fs::create_directories("assets/data.pck");
        else
            folder.Write("assets/data.pck", c.archive);
        folder.Write("assets/loose.txt", "loose");
        log.lines.clear();
        // A fresh manager per case, so each case's damage is met and logged anew.
        files = std::make_unique<vk_FileManager>();

        std::string bytes;
        EXPECT_EQ(files->ReadData("assets/a.txt", bytes, vk_FileEncoding::Plain), vk_FileStatus::NotFound);
        // A second read must log only its own not-found line; the damage line is not repeated.
        EXPECT_EQ(files->ReadData("assets/a.txt", bytes, vk_FileEncoding::Plain), vk_FileStatus::NotFound);
        EXPECT_EQ(bytes, "");
        // The archive's damage is named once, each failed read as before.
        EXPECT_EQ(log.lines, (std::vector<std::string>{c.line, "Error: file not found assets/a.txt.",
                                                       "Error: file not found assets/a.txt."}));
        // Loose files keep reading through the same manager after the archive failed.
        EXPECT_EQ(files->ReadData("assets/loose.txt", bytes, vk_FileEncoding::Plain), vk_FileStatus::Ok);
        EXPECT_EQ(bytes, "loose");
    }

    // The same bytes undamaged do read: the cases above fail for their damage alone.
    fs::remove_all("assets/data.pck");
    // Control case: the unaltered bytes open and read back exactly.
    folder.Write("assets/data.pck", good);
    files = std::make_unique<vk_FileManager>();
    std::string bytes;
    EXPECT_EQ(files->ReadData("assets/a.txt", bytes, vk_FileEncoding::Plain), vk_FileStatus::Ok);
    EXPECT_EQ(bytes, content);
}

// The tool's folder packing, read back through the engine.
class PackGameFolderTest : public ArchiveTest {
protected:
    // Writes under game/ but records the path relative to it, which is the name the engine uses
    // once packed.
    void Source(const std::string& path, const std::string& bytes) {
        folder.Write("game/" + path, bytes);
        sources.emplace_back(path, bytes);
    }

    std::vector<std::pair<std::string, std::string>> sources;
};

TEST_F(PackGameFolderTest, AFolderTreeRoundTripsByteForByte) {
    std::string allBytes;
    // All 256 byte values, so no byte is altered on the way through.
    for (int c = 0; c < 256; ++c) allBytes += static_cast<char>(c);
    Source("assets/config.json", "{\"Varnok\":{}}");
    Source("assets/all_bytes.bin", allBytes);
    // (3 << 20) / 2 is 1572864 bytes.
    Source("assets/big/noise.bin", Noise((3 << 20) / 2, 7));  // beyond one write chunk
    Source("assets/empty.txt", "");
    Source("assets/levels/one/scene.xml", "<scene/>");
    Source("assets/levels/one/Scene Two.lua", "-- text with spaces in the name\n");
    // An old archive among the sources, which must be skipped rather than packed.
    folder.Write("game/assets/data.pck", "an old archive, never packed into the new one");
    folder.Write("game/readme.txt", "outside assets: not packed");

    // Into the default place first: a second run must not pack the first one's archive.
    ASSERT_EQ(vk_PackGameFolder("game", "game/assets/data.pck", password).error, "");
    fs::create_directories("assets");
    // The packed names come back sorted; they must equal exactly the recorded sources, so neither
    // the old archive nor readme.txt outside assets is packed.
    const vk_PackReport report = vk_PackGameFolder("game", "assets/data.pck", password);
    ASSERT_EQ(report.error, "");
    EXPECT_TRUE(report.warnings.empty());
    std::vector<std::string> names;
    for (const auto& [path, bytes] : sources) names.push_back(path);
    std::sort(names.begin(), names.end());
    EXPECT_EQ(report.entries, names);
    // The packer writes to a .vktmp file beside the output; after success none is left.
    EXPECT_FALSE(fs::exists("assets/data.pck.vktmp"));

    for (const auto& [path, expected] : sources) {
        SCOPED_TRACE(path);
        std::string bytes;
        // Read through a default manager, which opens assets/data.pck in the working folder.
        EXPECT_EQ(Files().ReadData(path, bytes, vk_FileEncoding::Plain), vk_FileStatus::Ok);
        EXPECT_TRUE(bytes == expected) << bytes.size() << " bytes read, " << expected.size() << " packed";
    }
    EXPECT_TRUE(log.lines.empty());
}

TEST_F(PackGameFolderTest, NamesTheEngineCannotReadAreReported) {
    // Two names differing only in case need a file system that keeps them apart.
    if (!FileNamesAreCaseSensitive(fs::current_path())) GTEST_SKIP() << "names differing in case are one file here";
    Source("assets/A.txt", "capital");
    Source("assets/a.txt", "small");
    Source("assets/music.pck", "zip");
    const vk_PackReport report = vk_PackGameFolder("game", "out.pck", password);
    ASSERT_EQ(report.error, "");
    // Both case variants and the .pck file are packed but warned about: the reader would always
    // serve assets/A.txt for either name, and never serves a .pck entry.
    EXPECT_EQ(report.entries, (std::vector<std::string>{"assets/A.txt", "assets/a.txt", "assets/music.pck"}));
    ASSERT_EQ(report.warnings.size(), 2u);
    EXPECT_NE(report.warnings[0].find("hidden by assets/A.txt"), std::string::npos) << report.warnings[0];
    EXPECT_NE(report.warnings[1].find("assets/music.pck"), std::string::npos) << report.warnings[1];
}

// Sounds and clips are opened on the disk only: packed, they would be lost
// with their loose copies. A clip is told from a sound by its Theora header.
TEST_F(PackGameFolderTest, FilesTheEngineOpensOnlyOnTheDiskStayLoose) {
    // A common Ogg page prefix; the packet after it tells them apart, "\x01vorbis" for a sound and
    // "\x80theora" for a clip.
    const std::string page = std::string("OggS\0\2", 6) + std::string(22, '\0');
    Source("assets/config.json", "{\"Varnok\":{}}");
    Source("assets/pictures/room.png", "png");
    Source("assets/sounds/bell.ogg", page + "\x01vorbis" + Noise(64, 1));
    Source("assets/sounds/Wind.OGG", page + "\x01vorbis" + Noise(64, 2));
    Source("assets/videos/intro.ogg", page + "\x80theora" + Noise(64, 3));
    Source("assets/videos/intro.zalpha", Noise(64, 4));
    Source("assets/videos/mask.oggalpha", page + "\x80theora" + Noise(64, 5));
    Source("assets/videos/intro.srt", "1\n00:00:01,000 --> 00:00:02,000\nintro_subtitle\n\n");

    fs::create_directories("assets");
    const vk_PackReport report = vk_PackGameFolder("game", "assets/data.pck", password);
    ASSERT_EQ(report.error, "");
    // Only the config, the picture and the subtitles are packed; the subtitle file goes in the
    // archive although its clip stays loose.
    EXPECT_EQ(report.entries, (std::vector<std::string>{"assets/config.json", "assets/pictures/room.png",
                                                        "assets/videos/intro.srt"}));
    ASSERT_EQ(report.leftLoose.size(), 2u);
    // The extension match ignores case, and the list is in byte order, so Wind.OGG precedes
    // bell.ogg.
    EXPECT_EQ(report.leftLoose[0].files,
              (std::vector<std::string>{"assets/sounds/Wind.OGG", "assets/sounds/bell.ogg"}));
    // rfind with position 0 returns 0 only when the text starts with the given words.
    EXPECT_EQ(vk_DescribeLoose(report.leftLoose[0]).rfind("2 sounds stay loose: the audio library", 0), 0u);
    EXPECT_EQ(report.leftLoose[1].files,
              (std::vector<std::string>{"assets/videos/intro.ogg", "assets/videos/intro.zalpha",
                                        "assets/videos/mask.oggalpha"}));
    EXPECT_EQ(vk_DescribeLoose(report.leftLoose[1]).rfind("3 video files stay loose: ", 0), 0u);
    // Loose-left files are neither in the archive nor in the working folder, whose sources live
    // under game/, so none can be found.
    for (const std::string& name : report.leftLoose[1].files) EXPECT_EQ(Files().Exists(name), vk_FileStatus::NotFound);

    // Only a sound: one line, for one file.
    fs::remove_all("game/assets/videos");
    // With the clips gone, only the sound group is reported.
    const vk_PackReport sounds = vk_PackGameFolder("game", "assets/data.pck", password);
    ASSERT_EQ(sounds.leftLoose.size(), 1u);
    EXPECT_EQ(vk_DescribeLoose(sounds.leftLoose[0]).rfind("2 sounds stay loose", 0), 0u);
    // With one sound left, the wording turns singular.
    fs::remove("game/assets/sounds/bell.ogg");
    EXPECT_EQ(vk_DescribeLoose(vk_PackGameFolder("game", "assets/data.pck", password).leftLoose.at(0))
                  .rfind("1 sound stays loose", 0),
              0u);
}

TEST_F(PackGameFolderTest, FailuresAreReportedAndLeaveNoFiles) {
    Source("assets/a.txt", "a");
    struct Case {
        const char* gameFolder;
        const char* output;
        const char* error;
    };
    // A missing assets folder fails first; a missing output folder fails on creating the temporary
    // file, which the error names.
    for (const Case& c : {Case{"nowhere", "out.pck", "no assets folder in nowhere"},
                          Case{"game", "missing/out.pck", "cannot create missing/out.pck.vktmp"}}) {
        SCOPED_TRACE(c.gameFolder);
        const vk_PackReport report = vk_PackGameFolder(c.gameFolder, c.output, password);
        EXPECT_EQ(report.error.rfind(c.error, 0), 0u) << report.error;
        // A failed run must leave no output file.
        EXPECT_FALSE(fs::exists(c.output));
    }

    // One name over vk_maxEntryName fails the whole pack, valid entry included, leaving neither
    // the archive nor its temporary file.
    const std::string longName = "assets/" + std::string(vk_maxEntryName, 'n');
    EXPECT_NE(vk_PackEntries("long.pck", {{"assets/ok.txt", "ok"}, {longName, "x"}}, password), "");
    EXPECT_FALSE(fs::exists("long.pck"));
    EXPECT_FALSE(fs::exists("long.pck.vktmp"));
}

}  // namespace
