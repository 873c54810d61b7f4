#pragma once
// Files and folders at the operating system's edge. Inside the engine every
// name is UTF-8 text; what the system takes (narrow names here, wide ones on
// a system whose narrow calls use a code page) is the platform's business.
// The calls below are declared here for every layer and defined once per
// target in src/platform/os.

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>

// A C stream on the file named by UTF-8 `path`; null when it cannot be opened.
std::FILE* vk_OpenFile(const std::string& path, const char* mode);
// 64-bit positions on every target.
bool vk_SeekFile(std::FILE* file, int64_t offset, int whence);
int64_t vk_TellFile(std::FILE* file);
// Pushes what was written past the system's caches onto the disk.
bool vk_SyncFile(std::FILE* file);
// Gives the file `from` the name `to` in one step, replacing a file of that
// name, and makes the new name itself durable: a crash leaves either file
// whole, never a mix.
bool vk_ReplaceFile(const std::string& from, const std::string& to);
bool vk_RemoveFile(const std::string& path);
bool vk_IsRegularFile(const std::string& path);

// The running executable's full path; "" when the system cannot say.
std::string vk_ExecutablePath();
// The per-user folder a game keeps its saves under (its publisher's folder
// goes below it); "" when none can be named. XDG_DATA_HOME, when it holds an
// absolute path, names it on every target: automated runs keep their saves apart so.
std::string vk_UserDataFolder();
// The player's documents folder; "" when none can be named.
std::string vk_DocumentsFolder();

// Paths from and to UTF-8 text, the same on every target (a plain
// std::string would be read in the system's code page on some).
std::filesystem::path vk_Path(const std::string& utf8);
std::string vk_PathText(const std::filesystem::path& path);
