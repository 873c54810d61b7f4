#include "assets/StringStore.h"

#include <tinyxml2.h>

#include "assets/FileManager.h"
#include "foundation/Log.h"
#include "foundation/Config.h"

namespace {
vk_StringStore* g_stringStore = nullptr;

// The content of an element: its first child, and only when that is text.
const char* FirstText(const tinyxml2::XMLElement* element) {
    if (!element || !element->FirstChild()) return "";
    const tinyxml2::XMLText* text = element->FirstChild()->ToText();
    return text && text->Value() ? text->Value() : "";
}

enum class TableRead { Merged, NotParsed, NoRoot };

// Merges the rows of a table's XML text into `texts`, later rows replacing
// earlier ones; nothing is merged from text that is not a table. `where` gets
// the parser's line and error name when the text does not parse.
TableRead MergeRows(std::string_view xml, vk_StringStore::TextMap& texts, std::string* where = nullptr) {
    // PRESERVE_WHITESPACE (also tinyxml2's default) keeps the spaces and line breaks of a text as written.
    tinyxml2::XMLDocument document(true, tinyxml2::PRESERVE_WHITESPACE);
    if (xml.empty()) {
        if (where) *where = "the file is empty";
        return TableRead::NotParsed;
    }
    if (document.Parse(xml.data(), xml.size()) != tinyxml2::XML_SUCCESS) {
        if (where) *where = "line " + std::to_string(document.ErrorLineNum()) + ": " + document.ErrorName();
        return TableRead::NotParsed;
    }
    const tinyxml2::XMLElement* root = document.FirstChildElement("strings");
    if (!root) return TableRead::NoRoot;
    for (auto* table = root->FirstChildElement("table"); table; table = table->NextSiblingElement("table")) {
        for (auto* row = table->FirstChildElement("row"); row; row = row->NextSiblingElement("row")) {
            std::string key = FirstText(row->FirstChildElement("id"));
            if (key.empty()) continue;
            texts.insert_or_assign(std::move(key), std::string(FirstText(row->FirstChildElement("text"))));
        }
    }
    return TableRead::Merged;
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The decimal value of a digit token, saturated so that long tokens stay out of range.
int DigitValue(std::string_view token) {
    int value = 0;
    for (char c : token) {
        value = value * 10 + (c - '0');
        if (value > 1000) return 1000;
    }
    return value;
}
}  // namespace

vk_StringStore* GetStringStore() { return g_stringStore; }

vk_StringStore::vk_StringStore() { g_stringStore = this; }

vk_StringStore::~vk_StringStore() {
    if (g_stringStore == this) g_stringStore = nullptr;
}

bool vk_StringStore::LoadTable(const std::string& path) {
    std::string bytes;
    vk_FileManager* files = GetFileManager();
    if (!files || files->ReadData(path + ".xml", bytes, vk_FileEncoding::Plain) != vk_FileStatus::Ok) {
        LogMessage("Error: can't load %s.xml", path.c_str());
        return false;
    }
    return LoadTableFromText(path, bytes);
}

bool vk_StringStore::LoadTableFromText(const std::string& path, std::string_view xml) {
    switch (MergeRows(xml, texts)) {
        case TableRead::Merged:
            return true;
        case TableRead::NotParsed:
            LogMessage("Error: can't parse %s.xml", path.c_str());
            return false;
        case TableRead::NoRoot:
            LogMessage("Error: root element 'strings' not found %s.xml", path.c_str());
            return false;
    }
    return false;
}

std::vector<std::string> vk_StringStore::ConfiguredTables(const vk_Config& config) {
    std::vector<std::string> tables;
    const vk_Data* list = config.FindPath("Varnok.strings");
    if (const vk_DataArray* paths = list ? list->AsArray() : nullptr)
        for (const auto& path : paths->items) tables.push_back(path->GetString());
    return tables;
}

void vk_StringStore::LoadTables(const vk_Config& config) {
    for (const std::string& path : ConfiguredTables(config)) LoadTable(path);
}

bool vk_StringStore::ReloadTables(const vk_Config& config, const std::string& path, std::string& reason) {
    vk_FileManager* files = GetFileManager();
    std::string bytes;
    if (!files || files->Exists(path + ".xml") != vk_FileStatus::Ok ||
        files->ReadData(path + ".xml", bytes, vk_FileEncoding::Plain) != vk_FileStatus::Ok) {
        reason = "it cannot be read";
        return false;
    }
    TextMap trial;
    switch (MergeRows(bytes, trial, &reason)) {
        case TableRead::Merged:
            break;
        case TableRead::NotParsed:
            reason = "it does not parse (" + reason + ")";
            return false;
        case TableRead::NoRoot:
            reason = "root element 'strings' not found";
            return false;
    }
    // All tables again, in their order, so that a key defined twice keeps the
    // later table's text and keys gone from the file go.
    texts.clear();
    for (const std::string& table : ConfiguredTables(config)) {
        if (table == path)
            MergeRows(bytes, texts);
        else
            LoadTable(table);
    }
    return true;
}

std::string vk_StringStore::GetText(const std::string& key, const std::string& p1, const std::string& p2,
                                    const std::string& p3, const std::string& p4, const std::string& p5) const {
    if (key.empty()) return {};
    const auto found = texts.find(key);
    if (found == texts.end()) return key;
    const std::string& text = found->second;
    const std::string* params[] = {&p1, &p2, &p3, &p4, &p5};

    // Appends the text of a referenced key as it stands; false when there is none.
    auto appendKey = [this](std::string& out, std::string_view name) {
        const auto ref = texts.find(name);
        if (ref == texts.end()) return false;
        out += ref->second;
        return true;
    };

    std::string out;
    out.reserve(text.size());
    bool ok = true;
    size_t i = 0;
    while (i < text.size()) {
        if (text[i] != '%') {
            out += text[i++];
            continue;
        }
        const size_t close = text.find('%', i + 1);
        const bool matched = close != std::string::npos;
        const std::string_view token =
            std::string_view(text).substr(i + 1, matched ? close - i - 1 : std::string::npos);
        if (!matched)
            LogMessage("Error: non-matched percent escape found in string %s, '%s'", key.c_str(), text.c_str());

        bool digits = !token.empty();
        for (char c : token) digits = digits && IsDigit(c);
        if (token.empty()) {
            out += '%';
        } else if (digits) {
            const int n = DigitValue(token);
            if (n < 1 || n > 5) {
                ok = false;
            } else {
                const std::string& param = *params[n - 1];
                if (param.empty() || param[0] != '%')
                    out += param;
                else if (param == "%%")
                    out += '%';
                else if (param.size() > 2 && param.back() == '%')
                    ok = appendKey(out, std::string_view(param).substr(1, param.size() - 2)) && ok;
                else
                    ok = false;
            }
        } else {
            ok = appendKey(out, token) && ok;
        }
        // After an unmatched "%" the rest is copied as plain characters.
        i = matched ? close + 1 : i + 1;
    }
    return ok ? out : key;
}
