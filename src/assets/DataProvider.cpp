#include "assets/DataProvider.h"

#include <filesystem>
#include <set>
#include <system_error>

#include "assets/FileManager.h"
#include "foundation/FileSystem.h"

namespace fs = std::filesystem;

std::string vk_NormalizeSlashes(std::string path) {
    for (char& c : path)
        if (c == '\\') c = '/';
    return path;
}

namespace {

bool StartsWith(const std::string& text, const char* prefix) { return text.rfind(prefix, 0) == 0; }

// Joins and normalises; "" when the result is longer than real paths may be.
std::string RealPath(const std::string& folder, const std::string& rest) {
    std::string joined = vk_NormalizeSlashes(folder + "/" + rest);
    return joined.size() > vk_maxRealPath ? std::string() : joined;
}

}  // namespace

// ---- loose asset folder -------------------------------------------------------

std::string vk_DataProviderBase::ResolvePath(const std::string& path) const {
    if (!StartsWith(path, "assets")) return {};
    std::error_code error;
    const fs::path current = fs::current_path(error);
    if (error) return {};
    return RealPath(vk_PathText(current), path);
}

bool vk_DataProviderBase::Exists(const std::string& path) const {
    const std::string real = ResolvePath(path);
    std::error_code error;
    return !real.empty() && fs::exists(vk_Path(real), error);
}

bool vk_DataProviderBase::ReadAll(const std::string& path, std::string& bytes) const {
    bytes.clear();
    if (!Exists(path)) return false;
    // Only regular files: a folder opens on some systems and reports nonsense sizes.
    if (!vk_IsRegularFile(ResolvePath(path))) return false;
    vk_FileHandle file = OpenForRead(path);
    if (!file) return false;
    if (!vk_SeekFile(file.get(), 0, SEEK_END)) return false;
    const int64_t size = vk_TellFile(file.get());
    if (size <= 0) return false;  // an empty file counts as absent
    bytes.resize(static_cast<size_t>(size));
    std::rewind(file.get());
    if (std::fread(bytes.data(), 1, bytes.size(), file.get()) != bytes.size()) {
        bytes.clear();
        return false;
    }
    return true;
}

vk_FileHandle vk_DataProviderBase::OpenFile(const std::string& path) const {
    return Exists(path) ? OpenForRead(path) : nullptr;
}

std::shared_ptr<vk_InStreamInterface> vk_DataProviderBase::OpenStream(const std::string& path) const {
    if (!Exists(path)) return {};
    vk_FileHandle file = OpenForRead(path);
    if (!file) return {};
    return std::make_shared<vk_InFileStream>(std::move(file));
}

bool vk_DataProviderBase::WriteAll(const std::string&, const std::string&, bool) { return false; }

bool vk_DataProviderBase::Remove(const std::string&) { return false; }

vk_FileHandle vk_DataProviderBase::OpenForRead(const std::string& path) const {
    const std::string real = ResolvePath(path);
    if (real.empty()) return nullptr;
    return vk_FileHandle(vk_OpenFile(real, "rb"));
}

vk_FileHandle vk_DataProviderBase::OpenForWrite(const std::string&, bool) const { return nullptr; }

// ---- per-user save folder -----------------------------------------------------

std::string vk_DataProviderSave::ResolvePath(const std::string& path) const {
    if (!StartsWith(path, "save")) return {};
    const vk_SaveFolderOwner* owner = fileManager.GetSaveFolderOwner();
    const std::string base = vk_UserDataFolder();
    if (!owner || base.empty()) return {};
    const std::string gameFolder = RealPath(base, owner->GetPublisherName() + "/" + owner->GetGameName());
    if (gameFolder.empty()) return {};

    // The folders are made on first use, once per folder and process. Any
    // missing parent is made too: on a fresh account ~/.local/share may not exist.
    static std::set<std::string> created;
    if (created.insert(gameFolder).second) {
        std::error_code ignored;
        fs::create_directories(vk_Path(gameFolder), ignored);
    }
    return RealPath(gameFolder, path.size() > 5 ? path.substr(5) : std::string());
}

vk_FileHandle vk_DataProviderSave::OpenForWrite(const std::string& path, bool append) const {
    const std::string real = ResolvePath(path);
    if (real.empty()) return nullptr;
    return vk_FileHandle(vk_OpenFile(real, append ? "ab" : "wb"));
}

namespace {

bool WriteWhole(FILE* file, const std::string& bytes) {
    return std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size() && std::fflush(file) == 0;
}

}  // namespace

bool vk_DataProviderSave::WriteAll(const std::string& path, const std::string& bytes, bool append) {
    if (append) {
        vk_FileHandle file = OpenForWrite(path, true);
        return file && WriteWhole(file.get(), bytes) && std::fclose(file.release()) == 0;
    }

    // A crash or power loss while writing must never leave a truncated save:
    // the new bytes go to a temporary file beside the old one, reach the disk,
    // and only then take the old file's name.
    const std::string real = ResolvePath(path);
    if (real.empty()) return false;
    const std::string temporary = real + ".vktmp";
    vk_FileHandle file(vk_OpenFile(temporary, "wb"));
    if (!file) return false;
    const bool written = WriteWhole(file.get(), bytes) && vk_SyncFile(file.get());
    const bool closed = std::fclose(file.release()) == 0;
    if (!written || !closed || !vk_ReplaceFile(temporary, real)) {
        vk_RemoveFile(temporary);
        return false;
    }
    return true;
}

bool vk_DataProviderSave::Remove(const std::string& path) {
    const std::string real = ResolvePath(path);
    if (!real.empty()) vk_RemoveFile(real);
    return true;
}
