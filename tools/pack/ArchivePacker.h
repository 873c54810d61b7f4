#pragma once
// Writes the assets archive the engine reads: a ZIP file whose entries are
// deflated and, given a password, encrypted with traditional ZIP encryption.
// Errors come back as text; nothing is thrown through this interface.

#include <cstdint>
#include <random>
#include <string>
#include <vector>

// Names the engine can look up are cut at this many bytes when it opens an
// archive, so longer ones could never be read.
inline constexpr size_t vk_maxEntryName = 511;

// One archive being written. The archive appears under its final name only
// when `Finish` succeeds; otherwise nothing is left behind.
class vk_ArchivePacker {
public:
    // An empty password stores every entry without encryption.
    vk_ArchivePacker(std::string archivePath, std::string password);
    ~vk_ArchivePacker();
    vk_ArchivePacker(const vk_ArchivePacker&) = delete;
    vk_ArchivePacker& operator=(const vk_ArchivePacker&) = delete;

    // Appends one entry in the order of the calls; "" on success, else why not.
    std::string Add(const std::string& name, const std::string& bytes, bool encrypted = true);
    // Writes the central directory and moves the archive into place.
    std::string Finish();

private:
    std::string Fail(std::string error);

    std::string archivePath;
    std::string temporaryPath;
    std::string password;
    void* zip = nullptr;  // zipFile
    std::mt19937 random{std::random_device{}()};  // the encryption headers
    std::string error;    // the first failure; once set, nothing more is written
};

struct vk_PackEntry {
    std::string name;
    std::string bytes;
    bool encrypted = true;  // false stores the entry without the password
};

// Packs `entries` in the given order; "" on success, else the error.
std::string vk_PackEntries(const std::string& archivePath, const std::vector<vk_PackEntry>& entries,
                           const std::string& password);

// Files of one kind that the engine opens only on the disk, never from the
// archive: packed, they would be lost once their loose copies are removed.
struct vk_LooseGroup {
    const char* kind;                // plural, "sounds"
    const char* why;                 // why they must stay loose
    std::vector<std::string> files;  // names as their entries would have had, sorted
};

// "2 sounds stay loose: ..." (one line, no newline).
std::string vk_DescribeLoose(const vk_LooseGroup& group);

struct vk_PackReport {
    std::string error;                     // "" on success
    std::vector<std::string> entries;      // names packed, in archive order
    std::vector<std::string> warnings;     // entries packed that the engine can never read
    std::vector<vk_LooseGroup> leftLoose;  // kinds with at least one file left out, in a fixed order
    uint64_t bytes = 0;                    // uncompressed bytes packed
};

// Packs every regular file under <gameFolder>/assets as "assets/" + its
// relative path with forward slashes, sorted by name, leaving out
// "assets/data.pck", the archive being written and the files the engine
// reads only from the disk: sounds (".ogg" files that are no video clip) and
// video clips with their alpha (".ogg" files holding a Theora stream,
// ".zalpha", ".oggalpha"). Subtitles (".srt") and everything else are packed.
vk_PackReport vk_PackGameFolder(const std::string& gameFolder, const std::string& archivePath,
                                const std::string& password);
