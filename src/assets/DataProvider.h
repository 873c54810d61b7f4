#pragma once
// Where files live: the loose asset folder, the per-user save folder and (in
// DataProviderArchive.h) the assets archive. The file manager asks them in turn.

#include <memory>
#include <string>

#include "assets/FileTypes.h"
#include "assets/InStream.h"

class vk_FileManager;

// The loose asset folder: serves paths beginning "assets", relative to the
// current directory (the game folder).
class vk_DataProviderBase {
public:
    virtual ~vk_DataProviderBase() = default;

    // The real file-system path, or "" when this provider does not serve `path`.
    virtual std::string ResolvePath(const std::string& path) const;
    virtual bool Exists(const std::string& path) const;
    // The whole file; false for a missing or empty file.
    virtual bool ReadAll(const std::string& path, std::string& bytes) const;
    virtual vk_FileHandle OpenFile(const std::string& path) const;
    virtual std::shared_ptr<vk_InStreamInterface> OpenStream(const std::string& path) const;
    virtual bool WriteAll(const std::string& path, const std::string& bytes, bool append);
    virtual bool Remove(const std::string& path);
    virtual vk_FileHandle OpenForRead(const std::string& path) const;
    virtual vk_FileHandle OpenForWrite(const std::string& path, bool append) const;
};

// The per-user save folder: serves paths beginning "save", under
// $XDG_DATA_HOME (or ~/.local/share) / publisher / game.
class vk_DataProviderSave : public vk_DataProviderBase {
public:
    explicit vk_DataProviderSave(const vk_FileManager& manager) : fileManager(manager) {}

    std::string ResolvePath(const std::string& path) const override;
    // Writing a whole file goes through a temporary file in the same folder
    // that replaces the old one only once it is complete; appending appends.
    bool WriteAll(const std::string& path, const std::string& bytes, bool append) override;
    bool Remove(const std::string& path) override;
    vk_FileHandle OpenForWrite(const std::string& path, bool append) const override;

private:
    const vk_FileManager& fileManager;
};

// Real paths longer than this are not served.
inline constexpr size_t vk_maxRealPath = 2047;

// Backslashes to slashes: content written on other systems names folders so.
std::string vk_NormalizeSlashes(std::string path);
