#include "check/ContentChecker.h"

#include <tinyxml2.h>

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "assets/DataProvider.h"
#include "assets/DataProviderArchive.h"
#include "assets/StringStore.h"
#include "foundation/Config.h"
#include "foundation/JsonParser.h"
#include "game/Level.h"

namespace {

constexpr const char* kConfigFile = "assets/config.json";
constexpr const char* kArchiveFile = "assets/data.pck";

// The 1-based line of byte `offset` in `text`.
int LineAt(const std::string& text, size_t offset) {
    offset = std::min(offset, text.size());
    return 1 + static_cast<int>(std::count(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(offset), '\n'));
}

// Texts for people that ship beside the content: licences, read-me files,
// notes. The engine loads no ".txt" or ".md" file (string tables are XML),
// and no file without an extension, since it names every file it reads by a
// resource name and its kind's extension; of those, only the usual names of
// such texts ("LICENSE", "README", ...) count, so that a picture that lost
// its extension is still reported.
bool IsDocument(const std::string& path) {
    const std::string name = vk_LowerCase(std::filesystem::path(path).filename().string());
    const size_t dot = name.rfind('.');
    if (dot == std::string::npos) {
        for (const char* usual : {"license", "licence", "copying", "readme", "notice", "authors", "credits"})
            if (name.rfind(usual, 0) == 0) return true;
        return false;
    }
    const std::string extension = name.substr(dot);
    return extension == ".txt" || extension == ".md";
}

}  // namespace

std::string vk_WithoutExtension(const std::string& path) {
    const size_t dot = path.rfind('.');
    const size_t slash = path.rfind('/');
    return dot == std::string::npos || (slash != std::string::npos && dot < slash) ? path : path.substr(0, dot);
}

std::vector<vk_Finding> vk_CheckGame(const std::string& gameFolder) {
    vk_ContentChecker checker(gameFolder);
    return checker.Run().All();
}

std::string vk_XmlErrorText(const tinyxml2::XMLDocument& document) {
    // The library's own text leads with the error's name and line; what
    // follows "Line number=N: " says which element or attribute.
    std::string text = document.ErrorName();
    const std::string full = document.ErrorStr() ? document.ErrorStr() : "";
    const size_t detail = full.find(": ", full.find("Line number="));
    if (full.find("Line number=") != std::string::npos && detail != std::string::npos)
        text += " (" + full.substr(detail + 2) + ")";
    return text;
}

vk_ContentChecker::vk_ContentChecker(const std::string& gameFolder) : folder(gameFolder) {}

vk_ContentChecker::~vk_ContentChecker() = default;

const vk_FindingList& vk_ContentChecker::Run() {
    std::error_code error;
    if (!std::filesystem::is_directory(folder, error)) {
        findings.Error(folder, 0, "no such game folder");
        return findings;
    }
    engine = std::make_unique<vk_CheckEngine>(folder);
    if (!engine->Entered()) {
        findings.Error(folder, 0, "the game folder cannot be entered");
        engine.reset();
        return findings;
    }
    ListGameFiles();
    if (CheckConfig()) {
        CheckStringTables();
        CheckStartPoint();
        // Every level loads the shared loading screen; without it, each logs that it is missing.
        const std::string loading = vg_Level::loadingModule;
        if (engine->Files().Exists(loading + ".xml") == vk_FileStatus::Ok)
            QueueModule(loading, {kConfigFile, 0});
        else
            findings.Warning(loading + ".xml", 0,
                             "not found: levels come up without a loading screen, and each logs that it is missing");
        while (!modules.empty()) {
            const auto [path, namedAt] = modules.front();
            modules.pop_front();
            CheckModule(path, namedAt);
        }
        if (!walkIncomplete) CheckUnreferenced();
    }
    engine.reset();
    return findings;
}

// ---- the configuration ------------------------------------------------------------

bool vk_ContentChecker::CheckConfig() {
    vk_FileManager& files = engine->Files();
    if (files.ReadData(kConfigFile, configText, vk_FileEncoding::Plain) != vk_FileStatus::Ok) {
        findings.Error(kConfigFile, 0, "not found: the game refuses to start without it");
        return false;
    }
    vk_JsonParser parser;
    std::unique_ptr<vk_Data> document = parser.Parse(configText);
    if (!document) {
        std::string message = parser.GetErrorMessage();
        const size_t colon = message.find(" : ");
        if (colon != std::string::npos) message.erase(0, colon + 3);
        findings.Error(kConfigFile, LineAt(configText, parser.GetErrorOffset()), "not valid JSON: " + message);
        return false;
    }
    if (!document->AsTable()) {
        findings.Error(kConfigFile, 1, "not a JSON object: the game refuses to start with it");
        return false;
    }
    vk_Config& config = engine->Config();
    config.LoadFromText(configText);
    engine->TakeTrace();

    // The game application refuses to start without a save folder, and
    // cannot save with an empty one.
    const char* folderKey = "save_settings.folder";
    const vk_Data* saveFolder = config.FindPath(folderKey);
    if (!saveFolder || saveFolder->AsTable() || saveFolder->AsArray() || saveFolder->GetType() == vk_DataType::Null)
        findings.Error(kConfigFile, ConfigLine(folderKey),
                       std::string("the option \"") + folderKey + "\" is missing: the game refuses to start");
    else if (config.GetString(folderKey, "").empty())
        findings.Error(kConfigFile, ConfigLine(folderKey),
                       std::string("the option \"") + folderKey + "\" is empty: the game cannot save");
    return true;
}

// The line of the key at the end of a dotted path, found by looking for each
// key in turn after the one before; 0 when some key is not in the text.
int vk_ContentChecker::ConfigLine(const std::string& path) const {
    size_t at = 0;
    size_t start = 0;
    while (start <= path.size()) {
        const size_t dot = std::min(path.find('.', start), path.size());
        at = configText.find("\"" + path.substr(start, dot - start) + "\"", at);
        if (at == std::string::npos) return 0;
        start = dot + 1;
    }
    return LineAt(configText, at);
}

void vk_ContentChecker::CheckStringTables() {
    const char* listKey = "Varnok.strings";
    const vk_Data* list = engine->Config().FindPath(listKey);
    if (!list) {
        findings.Warning(kConfigFile, 0,
                         std::string("no string tables are listed (\"") + listKey + "\"): texts show their keys");
        return;
    }
    const int listLine = ConfigLine(listKey);
    if (!list->AsArray()) {
        findings.Error(kConfigFile, listLine, std::string("\"") + listKey + "\" must be a list of string tables");
        return;
    }
    vk_FileManager& files = engine->Files();
    for (const auto& item : list->AsArray()->items) {
        const std::string table = item->GetString();
        const std::string file = table + ".xml";
        std::string bytes;
        if (files.ReadData(file, bytes, vk_FileEncoding::Plain) != vk_FileStatus::Ok) {
            findings.Error(kConfigFile, listLine, "string table \"" + table + "\" not found (no " + file + ")");
            continue;
        }
        tinyxml2::XMLDocument document;
        if (document.Parse(bytes.data(), bytes.size()) != tinyxml2::XML_SUCCESS) {
            findings.Error(file, document.ErrorLineNum(),
                           "not valid XML: " + vk_XmlErrorText(document) + ", so no string of it loads");
            continue;
        }
        if (!document.FirstChildElement("strings")) {
            const tinyxml2::XMLElement* root = document.FirstChildElement();
            findings.Error(file, root ? root->GetLineNum() : 1,
                           "no \"strings\" element: this is no string table, so no string of it loads");
            continue;
        }
        engine->Strings().LoadTableFromText(table, bytes);
        CheckMarkup(document, file);
    }
    engine->TakeTrace();
    // The window's title is this string.
    if (engine->Strings().GetTexts().count("window_title") == 0)
        findings.Warning(kConfigFile, listLine,
                         "no string \"window_title\" in the string tables: the window has no title");
}

// The text renderer takes everything from a "<" to the next ">" for a mark-up
// tag and leaves it out; with no ">" after it, the rest of the text goes.
void vk_ContentChecker::CheckMarkup(const tinyxml2::XMLDocument& table, const std::string& file) {
    const tinyxml2::XMLElement* strings = table.FirstChildElement("strings");
    for (auto* part = strings->FirstChildElement("table"); part; part = part->NextSiblingElement("table"))
        for (auto* row = part->FirstChildElement("row"); row; row = row->NextSiblingElement("row")) {
            const tinyxml2::XMLElement* id = row->FirstChildElement("id");
            const tinyxml2::XMLElement* text = row->FirstChildElement("text");
            if (!id || !id->GetText() || !text || !text->GetText()) continue;
            const std::string value = text->GetText();
            size_t open = value.find('<');
            for (size_t close; open != std::string::npos && (close = value.find('>', open)) != std::string::npos;)
                open = value.find('<', close);
            if (open == std::string::npos) continue;
            findings.Warning(file, text->GetLineNum(),
                             std::string("string \"") + id->GetText() +
                                 "\" has a \"<\" that is never closed: it starts a mark-up tag that hides the rest "
                                 "of the text (\"" + value.substr(open) +
                                 "\"); write a tag in full, <b>...</b>, or no \"<\"");
        }
}

void vk_ContentChecker::CheckStartPoint() {
    const std::string module = engine->Config().GetString("start_point.module", "");
    const std::string func = engine->Config().GetString("start_point.func", "");
    if (module.empty())
        findings.Error(kConfigFile, ConfigLine("start_point.module"),
                       "the option \"start_point.module\" is missing: the game has no first level");
    else
        QueueModule(module, {kConfigFile, ConfigLine("start_point.module")});
    if (func.empty())
        findings.Error(kConfigFile, ConfigLine("start_point.func"),
                       "the option \"start_point.func\" is missing: nothing starts the first level");
    else
        CompileHandler(func, {kConfigFile, ConfigLine("start_point.func")}, "the start code of the first level");
}

// ---- files nothing uses -------------------------------------------------------------

void vk_ContentChecker::ListGameFiles() {
    std::error_code error;
    const std::filesystem::path assets = "assets";  // the game folder is the working directory
    for (auto entry = std::filesystem::recursive_directory_iterator(assets, error);
         !error && entry != std::filesystem::recursive_directory_iterator(); entry.increment(error))
        if (entry->is_regular_file(error))
            gameFiles.insert("assets/" + std::filesystem::relative(entry->path(), assets, error).generic_string());
    for (const auto& reader : engine->Files().GetReaders())
        if (const auto* archive = dynamic_cast<const vk_DataProviderArchive*>(reader.get()))
            for (const std::string& entry : archive->GetEntries()) {
                const std::string name = vk_NormalizeSlashes(entry);
                if (name.empty() || name.back() == '/') continue;  // a folder entry
                gameFiles.insert(name);
                archiveEntries.insert(vk_LowerCase(name));
            }
    gameFiles.erase(kArchiveFile);
}

// True when `name` names a file of the game, with or without its extension;
// archive entries are read ignoring case.
bool vk_ContentChecker::IsGameFile(const std::string& name) const {
    const std::string wanted = vk_NormalizeSlashes(name);
    const std::string lower = vk_LowerCase(wanted);
    for (const std::string& file : gameFiles) {
        if (file == wanted || vk_WithoutExtension(file) == wanted) return true;
        const std::string lowerFile = vk_LowerCase(file);
        if (archiveEntries.count(lowerFile) && (lowerFile == lower || vk_WithoutExtension(lowerFile) == lower))
            return true;
    }
    return false;
}

void vk_ContentChecker::CheckUnreferenced() {
    const std::set<std::string>& used = engine->FoundPaths();
    std::set<std::string> usedIgnoringCase;  // how the archive matches a path
    for (const std::string& path : used) usedIgnoringCase.insert(vk_LowerCase(path));
    for (const std::string& file : gameFiles) {
        if (IsDocument(file)) continue;
        const std::string lower = vk_LowerCase(file);
        bool isUsed = used.count(file) || (archiveEntries.count(lower) && usedIgnoringCase.count(lower));
        // A script may name a file by its path, without its extension, or by
        // its folder and build the rest.
        for (const std::string& named : scriptPaths) {
            if (isUsed) break;
            isUsed = file == named || vk_WithoutExtension(file) == named ||
                     (named.back() == '/' && file.rfind(named, 0) == 0);
        }
        if (!isUsed) findings.Warning(file, 0, "nothing in the game uses this file");
    }
}
