#pragma once
// The password-protected ZIP archive of assets. A loose file of the same path
// always wins: the file manager asks the loose folder first.

#include <cstdint>
#include <map>
#include <set>
#include <string>

#include "assets/DataProvider.h"

struct unz_file_info64_s;

class vk_DataProviderArchive final : public vk_DataProviderBase {
public:
    // Opens `baseName` + ".pck" through the file manager's readers registered
    // so far. An archive that is missing or unreadable finds nothing.
    vk_DataProviderArchive(const vk_FileManager& manager, const std::string& baseName, std::string password);
    ~vk_DataProviderArchive() override;

    // True when an entry is stored under exactly this name.
    bool Exists(const std::string& path) const override;
    // The first entry, in archive order, whose name equals the path ignoring
    // case and slash direction. Paths containing ".pck" are never read here.
    bool ReadAll(const std::string& path, std::string& bytes) const override;

    bool IsOpen() const { return zip != nullptr; }
    const std::set<std::string>& GetEntries() const { return entries; }

private:
    bool ReadStored(const unz_file_info64_s& info, std::string& stored) const;
    bool Decode(const unz_file_info64_s& info, std::string& stored, std::string& bytes) const;

    struct EntryPosition {
        uint64_t directoryOffset;
        uint64_t fileNumber;
    };

    void* zip = nullptr;  // unzFile
    std::string archive;  // its engine path, named in log lines
    mutable std::set<std::string> reported;  // entries whose damage was logged
    std::string password;
    std::set<std::string> entries;
    // Lower-cased name -> where the first entry of that name is, so that a
    // read does not scan the central directory.
    std::map<std::string, EntryPosition, std::less<>> index;
};

// Lower case, per character in the C locale.
std::string vk_LowerCase(std::string text);
