// Desktop services: a copy of a game file in the player's documents folder,
// a web or mail address opened in the desktop's program for it, and, where
// the desktop has a settled place for them, the wallpaper and the screen
// saver set from such a copy. Elsewhere those two answer failure and say so
// in the log, copying nothing.

#include <filesystem>
#include <optional>
#include <string>
#include <system_error>

#include "assets/DataProvider.h"
#include "engine/Varnok_Impl.h"
#include "foundation/FileSystem.h"
#include "foundation/Log.h"
#include "game/GameScriptApi.h"

namespace {

namespace fs = std::filesystem;
using namespace vk_ScriptArgs;
using Results = vk_DataArray;

// File names are handled up to this length.
constexpr size_t maxPathLength = 511;

// A relative path that stays where it is put: no root, no "..".
bool StaysInside(const fs::path& path) {
    if (path.empty() || path.is_absolute()) return false;
    for (const fs::path& part : path)
        if (part == "..") return false;
    return true;
}

// Refuses with one log line and a false answer.
void Refuse(Results& results, const std::string& line) {
    LogLine(line);
    results.PushValue(false);
}

// Copies the loose file `text` names, or with `wholeFolder` the folder that
// holds it (an earlier copy of that folder removed first), into the folder
// named after the game inside the documents folder. The copied file's path;
// nothing, after one log line, when it cannot.
std::optional<fs::path> CopyIntoDocuments(const std::string& function, const std::string& rawText,
                                          bool wholeFolder) {
    const std::string text = vk_NormalizeSlashes(rawText);
    const fs::path path = vk_Path(text);
    if (text.size() > maxPathLength || !StaysInside(path) || !path.has_filename()) {
        LogLine("Error: " + function + " copies only files below the game folder; '" +
                text.substr(0, maxPathLength) + "' is refused.");
        return std::nullopt;
    }
    // The copy goes into a folder named after the game's save folder.
    const Varnok* facade = GetVarnok();
    const fs::path gameFolder = facade ? vk_Path(facade->GetGameName()) : fs::path();
    if (!StaysInside(gameFolder)) {
        LogLine("Error: " + function + ": the game name '" + vk_PathText(gameFolder) + "' cannot name a folder.");
        return std::nullopt;
    }
    std::error_code error;
    const fs::path source = fs::current_path(error) / path;
    if (error || !fs::is_regular_file(source, error)) {
        LogLine("Error: " + function + ": " + text + " is not a loose file; nothing is copied.");
        return std::nullopt;
    }
    const std::string documents = vk_DocumentsFolder();
    if (documents.empty()) {
        LogLine("Error: " + function + ": there is no documents folder.");
        return std::nullopt;
    }
    const fs::path folder = vk_Path(documents) / gameFolder;
    fs::path copy = folder / path.filename();
    fs::create_directories(folder, error);
    if (!error && wholeFolder) {
        const fs::path copiedFolder = folder / path.parent_path().filename();
        copy = copiedFolder / path.filename();
        fs::remove_all(copiedFolder, error);
        if (!error) fs::copy(source.parent_path(), copiedFolder, fs::copy_options::recursive, error);
    } else if (!error) {
        // An earlier copy goes first: replacing in the copy itself fails on some systems' libraries.
        fs::remove(copy, error);
        if (!error) fs::copy_file(source, copy, error);
    }
    if (error) {
        LogLine("Error: " + function + " could not copy " + text + " into " + vk_PathText(folder) + ": " +
                error.message() + ".");
        return std::nullopt;
    }
    return copy;
}

void CopyFileToMyDocs(Args& args, int32_t, Results& results) {
    results.PushValue(CopyIntoDocuments("CopyFileToMyDocs", Text(args, 0), false).has_value());
}

vk_WindowSystem* WindowSystem() {
    auto* facade = dynamic_cast<Varnok_Impl*>(GetVarnok());
    return facade ? &facade->GetWindowSystem() : nullptr;
}

// Web and mail addresses only: anything else could start a program.
bool IsOpenableAddress(const std::string& address) {
    std::string scheme = address.substr(0, address.find(':') + 1);
    for (char& c : scheme) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    return scheme == "mailto:" || ((scheme == "http:" || scheme == "https:") &&
                                   address.compare(scheme.size(), 2, "//") == 0);
}

void OpenBrowser(Args& args, int32_t, Results& results) {
    const std::string address = Text(args, 0);
    if (!IsOpenableAddress(address))
        return Refuse(results, "Error: OpenBrowser opens only http, https and mailto addresses; '" +
                                   address.substr(0, maxPathLength) + "' is refused.");
    vk_WindowSystem* windows = WindowSystem();
    results.PushValue(windows && windows->OpenUrl(address));
}

// One of the desktop's settings, set from a copy of a game file in the
// documents folder where the desktop has them; refused with one line elsewhere.
struct DesktopSetting {
    const char* function;  // the script function's name
    const char* what;      // "the wallpaper"
    const char* absent;    // the refusal where the desktop has no such setting
    bool wholeFolder;      // the copy takes the file's folder with it
    bool (vk_WindowSystem::*set)(const std::string&, std::string&);
};

void SetDesktopSetting(const DesktopSetting& setting, Args& args, Results& results) {
    vk_WindowSystem* windows = WindowSystem();
    if (!windows || !windows->HasDesktopSettings())
        return Refuse(results, std::string(setting.function) + ": " + setting.absent + "; " +
                                   Text(args, 0).substr(0, maxPathLength) + " is not used.");
    const std::optional<fs::path> copy = CopyIntoDocuments(setting.function, Text(args, 0), setting.wholeFolder);
    if (!copy) {
        results.PushValue(false);
        return;
    }
    std::string error;
    if (!(windows->*setting.set)(vk_PathText(*copy), error))
        return Refuse(results, std::string("Error: ") + setting.function + " could not make " + vk_PathText(*copy) +
                                   " " + setting.what + ": " + error + ".");
    results.PushValue(true);
}

void SetWallpaper(Args& args, int32_t, Results& results) {
    SetDesktopSetting({"SetWallpaper", "the wallpaper", "this desktop has no portable way to set the wallpaper",
                       false, &vk_WindowSystem::SetWallpaper},
                      args, results);
}

void SetScreensaver(Args& args, int32_t, Results& results) {
    SetDesktopSetting({"SetScreensaver", "the screen saver",
                       "this desktop has no portable way to install a screen saver", true,
                       &vk_WindowSystem::SetScreensaver},
                      args, results);
}

constexpr vk_ScriptApiEntry functions[] = {
    {"CopyFileToMyDocs", CopyFileToMyDocs},
    {"SetWallpaper", SetWallpaper},
    {"OpenBrowser", OpenBrowser},
    {"SetScreensaver", SetScreensaver},
};

}  // namespace

vk_ScriptApiFamily vg_DesktopFunctions() { return functions; }
