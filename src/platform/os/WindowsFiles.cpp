// Files and folders on Windows. The C runtime's narrow calls read names in
// the system's code page, so every name crosses into the system as UTF-16;
// saves go under the roaming application-data folder and copies into the
// documents folder, both asked of the shell by their known-folder ids.

#include <windows.h>
#include <io.h>
#include <knownfolders.h>
#include <shlobj.h>

#include <cwchar>
#include <filesystem>

#include "foundation/FileSystem.h"
#include "platform/os/WideText.h"

std::wstring vk_WideText(const std::string& text) {
    if (text.empty()) return {};
    const int size = MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring wide(static_cast<size_t>(size), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), wide.data(), size);
    return wide;
}

std::string vk_Utf8Text(const wchar_t* wide) {
    if (!wide || !*wide) return {};
    const int size = WideCharToMultiByte(CP_UTF8, 0, wide, -1, nullptr, 0, nullptr, nullptr);
    std::string text(static_cast<size_t>(size > 0 ? size - 1 : 0), '\0');
    WideCharToMultiByte(CP_UTF8, 0, wide, -1, text.data(), size, nullptr, nullptr);
    return text;
}

namespace {

std::string KnownFolder(REFKNOWNFOLDERID id) {
    PWSTR path = nullptr;
    std::string folder;
    if (SUCCEEDED(SHGetKnownFolderPath(id, KF_FLAG_CREATE, nullptr, &path))) folder = vk_Utf8Text(path);
    CoTaskMemFree(path);
    return folder;
}

}  // namespace

std::FILE* vk_OpenFile(const std::string& path, const char* mode) {
    return _wfopen(vk_WideText(path).c_str(), vk_WideText(mode).c_str());
}

bool vk_SeekFile(std::FILE* file, int64_t offset, int whence) { return _fseeki64(file, offset, whence) == 0; }

int64_t vk_TellFile(std::FILE* file) { return _ftelli64(file); }

bool vk_SyncFile(std::FILE* file) { return std::fflush(file) == 0 && _commit(_fileno(file)) == 0; }

bool vk_ReplaceFile(const std::string& from, const std::string& to) {
    // Write-through: the call returns once the new name is on the disk.
    return MoveFileExW(vk_WideText(from).c_str(), vk_WideText(to).c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
}

bool vk_RemoveFile(const std::string& path) { return DeleteFileW(vk_WideText(path).c_str()) != 0; }

bool vk_IsRegularFile(const std::string& path) {
    const DWORD attributes = GetFileAttributesW(vk_WideText(path).c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

std::string vk_ExecutablePath() {
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (length == 0) return {};
        if (length < path.size()) {
            path.resize(length);
            return vk_Utf8Text(path.c_str());
        }
        path.resize(path.size() * 2);  // cut short: ask again with room for it
    }
}

std::string vk_UserDataFolder() {
    // Automated runs point the saves elsewhere with the same variable as on other systems.
    if (const wchar_t* data = _wgetenv(L"XDG_DATA_HOME"); data && std::filesystem::path(data).is_absolute())
        return vk_Utf8Text(data);
    return KnownFolder(FOLDERID_RoamingAppData);
}

std::string vk_DocumentsFolder() { return KnownFolder(FOLDERID_Documents); }
