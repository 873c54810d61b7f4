/*
 * Answers dotted-path lookups on a tree of vk_Data values and reads the result through typed
 * getters that give the caller's default when the value is missing or of another kind. vk_Config
 * parses a JSON document into its root, then walks it once, replacing "@path" strings with a copy
 * of the value they name and expanding "{@path}" placeholders in other strings. The constructor
 * registers the object that GetConfig returns.
 */
#include "foundation/Config.h"

#include <utility>
#include <vector>

#include "foundation/Log.h"
#include "foundation/Exception.h"
#include "foundation/JsonParser.h"

namespace {
vk_Config* g_config = nullptr;

bool IsOneOf(const vk_Data* value, std::initializer_list<vk_DataType> kinds) {
    // A path that was not found counts as no match, so every getter falls back to its default.
    if (!value) return false;
    for (vk_DataType kind : kinds)
        if (value->GetType() == kind) return true;
    return false;
}
}  // namespace

vk_Data* FindPath(const vk_Data* root, std::string_view path) {
    if (!root) return nullptr;
    const vk_Data* node = root;
    if (path.empty()) return const_cast<vk_Data*>(node);
    size_t start = 0;
    for (;;) {
        // For "video.width" the first pass takes "video" (dot at 5); the second starts at 6, finds
        // no dot and takes the rest, "width".
        const size_t dot = path.find('.', start);
        const std::string_view segment = path.substr(start, dot == std::string_view::npos ? dot : dot - start);
        if (const vk_DataTable* table = node->AsTable())
            node = table->Find(segment);
        else if (const vk_DataArray* array = node->AsArray())
            node = array->At(static_cast<uint32_t>(vk_Atoi(std::string(segment))));
        else
            node = nullptr;
        if (!node || dot == std::string_view::npos) return const_cast<vk_Data*>(node);
        start = dot + 1;
    }
}

std::string GetString(const vk_Data* root, std::string_view path, const std::string& defaultValue) {
    const vk_Data* value = FindPath(root, path);
    using enum vk_DataType;
    return IsOneOf(value, {Int, Long, Float, Bool, String}) ? value->GetString() : defaultValue;
}

int32_t GetInt(const vk_Data* root, std::string_view path, int32_t defaultValue) {
    const vk_Data* value = FindPath(root, path);
    // Long is not among the accepted kinds, so a Long value yields the default.
    return IsOneOf(value, {vk_DataType::Int, vk_DataType::Float}) ? value->GetInt() : defaultValue;
}

float GetFloat(const vk_Data* root, std::string_view path, float defaultValue) {
    const vk_Data* value = FindPath(root, path);
    return IsOneOf(value, {vk_DataType::Int, vk_DataType::Float}) ? value->GetFloat() : defaultValue;
}

bool GetBool(const vk_Data* root, std::string_view path, bool defaultValue) {
    const vk_Data* value = FindPath(root, path);
    return IsOneOf(value, {vk_DataType::Bool}) ? value->GetBool() : defaultValue;
}

std::string GetRequiredString(const vk_Data* root, std::string_view path) {
    std::string text = GetString(root, path, "");
    if (!text.empty()) return text;
    // An empty text means either an absent or non-scalar value or a String that really is empty;
    // only the empty String is returned.
    if (IsOneOf(FindPath(root, path), {vk_DataType::String})) return text;
    std::string message = "Error: The option '";
    message.append(path);
    message += "' is not found.";
    LogLine(message);
    throw vk_Exception(message);
}

// ---- substitution -------------------------------------------------------------

namespace {

// "{@path}" placeholders replaced by the text of the scalar at path, or by the
// path itself when there is none. Unterminated placeholders stay as they are.
std::string ExpandPlaceholders(const std::string& text, const vk_Data& root) {
    std::string out;
    size_t index = 0;
    while (index < text.size()) {
        if (text[index] == '{' && index + 1 < text.size() && text[index + 1] == '@') {
            const size_t close = text.find('}', index + 2);
            if (close != std::string::npos) {
                const std::string name = text.substr(index + 2, close - index - 2);
                // "{@a.b}" gives the text at a.b, or "a.b" itself when there is none.
                out += GetString(&root, name, name);
                index = close + 1;
                continue;
            }
        }
        out += text[index++];
    }
    return out;
}

std::unique_ptr<vk_Data> Replacement(const std::string& text, const vk_Data& root) {
    if (!text.empty() && text[0] == '@') {
        const vk_Data* target = FindPath(&root, std::string_view(text).substr(1));
        // The target is copied whole, whatever its kind; a missing target gives null, and the
        // string stays as it is.
        return target ? target->Clone() : nullptr;
    }
    std::string expanded = ExpandPlaceholders(text, root);
    // Null means nothing to replace, so text without placeholders is not rewritten.
    if (expanded == text) return nullptr;
    return std::make_unique<vk_DataString>(std::move(expanded));
}

}  // namespace

void SubstituteConfigValues(vk_DataTable& table, const vk_Data& root) {
    // Replacements are set only after the walk, so the table is not changed while it is being
    // iterated.
    std::vector<std::pair<std::string, std::unique_ptr<vk_Data>>> replacements;
    for (const auto& [key, value] : table) {
        if (value->GetType() == vk_DataType::String) {
            if (auto replacement = Replacement(static_cast<const vk_DataString&>(*value).value, root))
                replacements.emplace_back(key, std::move(replacement));
        } else if (vk_DataTable* child = value->AsTable()) {
            // A value copied by a reference is not walked again, so any references inside it keep
            // the state they had when copied.
            SubstituteConfigValues(*child, root);
        }
    }
    for (auto& [key, replacement] : replacements) table.Set(key, std::move(replacement));
}

// ---- the store ----------------------------------------------------------------

vk_Config::vk_Config() : root(std::make_shared<vk_DataTable>()) { g_config = this; }

vk_Config::~vk_Config() {
    // Destroying an older configuration after a newer one was made leaves the newer one
    // registered.
    if (g_config == this) g_config = nullptr;
}

vk_Config* GetConfig() { return g_config; }

void vk_Config::Clear() {
    root = std::make_shared<vk_DataTable>();
    valid = false;
}

void vk_Config::LoadFromText(std::string_view text) {
    std::unique_ptr<vk_Data> parsed = vk_JsonParser().Parse(text);
    // A failed parse (null) also counts as not valid.
    valid = parsed && parsed->AsTable();
    // A document that is not an object has nothing to look up: treat it as empty.
    if (!valid) parsed = std::make_unique<vk_DataTable>();
    root = std::move(parsed);
    // Root is a table on both paths above, so AsTable is never null here.
    SubstituteConfigValues(*root->AsTable(), *root);
}
