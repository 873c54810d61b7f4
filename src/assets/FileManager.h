#pragma once
// Every byte the engine reads or writes goes through the file manager. Callers
// name files by engine paths ("assets/...", "save/...") and never see real paths.

#include <memory>
#include <string>
#include <vector>

#include "assets/DataProvider.h"
#include "assets/FileTypes.h"
#include "assets/InStream.h"
#include "foundation/Data.h"

class vk_BinaryReader;

// Whoever names the save folder: the engine facade, with its publisher and game
// names. Nothing can be written while there is none.
class vk_SaveFolderOwner {
public:
    virtual ~vk_SaveFolderOwner() = default;
    virtual std::string GetPublisherName() const = 0;
    virtual std::string GetGameName() const = 0;
};

// Told of every path the file manager is asked about and whether some reader
// had it: content tools learn what a game reads without taking part in reading.
class vk_FileLookupObserver {
public:
    virtual ~vk_FileLookupObserver() = default;
    virtual void OnLookup(const std::string& path, bool found) = 0;
};

class vk_FileManager {
public:
    // Readers: loose folder, save folder, then the archive "assets/data.pck"
    // when it exists as a loose file. Writer: the save folder.
    vk_FileManager();
    virtual ~vk_FileManager();
    vk_FileManager(const vk_FileManager&) = delete;
    vk_FileManager& operator=(const vk_FileManager&) = delete;

    vk_FileStatus ReadData(const std::string& path, std::string& bytes, vk_FileEncoding encoding);
    // `bytes` is encoded in place.
    bool WriteData(const std::string& path, std::string& bytes, vk_FileEncoding encoding, bool append);
    // Ok when some reader has the file, else NotFound; never logs.
    vk_FileStatus Exists(const std::string& path) const;
    vk_FileStatus OpenFile(const std::string& path, vk_FileHandle& out) const;
    vk_FileStatus OpenStream(const std::string& path, std::shared_ptr<vk_InStreamInterface>& out) const;
    void Remove(const std::string& path);
    void SetQuiet(bool flag) { quiet = flag; }
    bool IsQuiet() const { return quiet; }
    vk_FileStatus ReadIntoReader(const std::string& path, vk_BinaryReader& reader);

    // A JSON document, or null when it cannot be read or parsed.
    std::unique_ptr<vk_Data> LoadDocument(const std::string& path, vk_FileEncoding encoding);
    bool SaveDocument(const std::string& path, const vk_Data& table, vk_FileEncoding encoding, bool compact);

    void SetSaveFolderOwner(const vk_SaveFolderOwner* owner) { saveFolderOwner = owner; }
    const vk_SaveFolderOwner* GetSaveFolderOwner() const { return saveFolderOwner; }

    const std::vector<std::shared_ptr<vk_DataProviderBase>>& GetReaders() const { return readers; }

    // Reads, existence tests and opened files are reported to `observer` (null: none).
    void SetLookupObserver(vk_FileLookupObserver* observer) { lookupObserver = observer; }

private:
    bool quiet = false;
    std::vector<std::shared_ptr<vk_DataProviderBase>> readers;
    std::vector<std::shared_ptr<vk_DataProviderBase>> writers;
    const vk_SaveFolderOwner* saveFolderOwner = nullptr;
    vk_FileLookupObserver* lookupObserver = nullptr;

    // Tells the observer and gives `status` back.
    vk_FileStatus Report(const std::string& path, vk_FileStatus status) const;
};

// The one file manager, or null outside its lifetime.
vk_FileManager* GetFileManager();

// Sets the file manager quiet for a scope and restores it after.
class vk_QuietFiles {
public:
    explicit vk_QuietFiles(vk_FileManager& manager) : fileManager(manager), previous(manager.IsQuiet()) {
        manager.SetQuiet(true);
    }
    ~vk_QuietFiles() { fileManager.SetQuiet(previous); }
    vk_QuietFiles(const vk_QuietFiles&) = delete;
    vk_QuietFiles& operator=(const vk_QuietFiles&) = delete;

private:
    vk_FileManager& fileManager;
    bool previous;
};
