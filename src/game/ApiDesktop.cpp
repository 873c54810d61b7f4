// Desktop services: a copy of a game file in the player's documents folder
// and a web or mail address opened in the desktop's program for it. Wallpaper
// and screen saver have no portable form on the desktops we run on: those
// answer failure and say so in the log.

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

#include "assets/DataProvider.h"
#include "engine/Varnok_Impl.h"
#include "foundation/Log.h"
#include "game/GameScriptApi.h"

namespace {

namespace fs = std::filesystem;
using namespace vk_ScriptArgs;
using Results = vk_DataArray;

// File names are handled up to this length.
constexpr size_t maxPathLength = 511;

std::string Environment(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

// The documents folder the desktop's user directories name
// (XDG_DOCUMENTS_DIR in user-dirs.dirs), else ~/Documents; "" without a home.
fs::path DocumentsFolder() {
    const std::string home = Environment("HOME");
    std::string config = Environment("XDG_CONFIG_HOME");
    if (config.empty() || config[0] != '/') config = home + "/.config";
    std::ifstream dirs(config + "/user-dirs.dirs");
    const std::string key = "XDG_DOCUMENTS_DIR=";
    for (std::string line; std::getline(dirs, line);) {
        if (line.compare(0, key.size(), key) != 0) continue;
        std::string value;
        for (size_t i = key.size(); i < line.size(); ++i) {
            if (line[i] == '"') continue;
            if (line[i] == '\\' && i + 1 < line.size()) ++i;
            value += line[i];
        }
        // Only "$HOME/..." and absolute paths are valid entries.
        if (value.compare(0, 6, "$HOME/") == 0 && !home.empty()) return fs::path(home) / value.substr(6);
        if (!value.empty() && value[0] == '/') return value;
    }
    return home.empty() ? fs::path() : fs::path(home) / "Documents";
}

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

void CopyFileToMyDocs(Args& args, int32_t, Results& results) {
    const std::string text = vk_NormalizeSlashes(Text(args, 0));
    const fs::path path(text);
    if (text.size() > maxPathLength || !StaysInside(path) || !path.has_filename())
        return Refuse(results, "Error: CopyFileToMyDocs copies only files below the game folder; '" +
                                   text.substr(0, maxPathLength) + "' is refused.");
    // The copy goes into a folder named after the game's save folder.
    const Varnok* facade = GetVarnok();
    const fs::path gameFolder = facade ? fs::path(facade->GetGameName()) : fs::path();
    if (!StaysInside(gameFolder))
        return Refuse(results, "Error: CopyFileToMyDocs: the game name '" + gameFolder.string() +
                                   "' cannot name a folder.");
    std::error_code error;
    const fs::path source = fs::current_path(error) / path;
    if (error || !fs::is_regular_file(source, error))
        return Refuse(results, "Error: CopyFileToMyDocs: " + text + " is not a loose file; nothing is copied.");

    const fs::path documents = DocumentsFolder();
    if (documents.empty()) return Refuse(results, "Error: CopyFileToMyDocs: there is no documents folder.");
    const fs::path folder = documents / gameFolder;
    fs::create_directories(folder, error);
    if (!error) fs::copy_file(source, folder / path.filename(), fs::copy_options::overwrite_existing, error);
    if (error)
        return Refuse(results, "Error: CopyFileToMyDocs could not copy " + text + " into " + folder.string() +
                                   ": " + error.message() + ".");
    results.PushValue(true);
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
    auto* facade = dynamic_cast<Varnok_Impl*>(GetVarnok());
    results.PushValue(facade && facade->GetWindowSystem().OpenUrl(address));
}

void SetWallpaper(Args& args, int32_t, Results& results) {
    Refuse(results, "SetWallpaper: this desktop has no portable way to set the wallpaper; " +
                        Text(args, 0).substr(0, maxPathLength) + " is not used.");
}

void SetScreensaver(Args& args, int32_t, Results& results) {
    Refuse(results, "SetScreensaver: this desktop has no portable way to install a screen saver; " +
                        Text(args, 0).substr(0, maxPathLength) + " is not used.");
}

constexpr vk_ScriptApiEntry functions[] = {
    {"CopyFileToMyDocs", CopyFileToMyDocs},
    {"SetWallpaper", SetWallpaper},
    {"OpenBrowser", OpenBrowser},
    {"SetScreensaver", SetScreensaver},
};

}  // namespace

vk_ScriptApiFamily vg_DesktopFunctions() { return functions; }
