#pragma once
// The start-up configuration: a JSON document answering dotted-path lookups
// with typed getters that fall back to the caller's default.

#include <memory>
#include <string>
#include <string_view>

#include "foundation/Data.h"

// Path lookups on any tree. A path is split at every "."; in a table a segment
// is a key, in an array an index read as atoi reads it. Null when not found.
vk_Data* FindPath(const vk_Data* root, std::string_view path);
// The value's text if it is an Int, Long, Float, Bool or String.
std::string GetString(const vk_Data* root, std::string_view path, const std::string& defaultValue);
// The value as an int if it is an Int or a Float (truncated toward zero).
int32_t GetInt(const vk_Data* root, std::string_view path, int32_t defaultValue);
// The value as a float if it is a Float or an Int.
float GetFloat(const vk_Data* root, std::string_view path, float defaultValue);
// The value only if it is a Bool.
bool GetBool(const vk_Data* root, std::string_view path, bool defaultValue);
// The text at `path`; logs and throws vk_Exception when there is none.
std::string GetRequiredString(const vk_Data* root, std::string_view path);

class vk_Config {
public:
    vk_Config();
    virtual ~vk_Config();
    vk_Config(const vk_Config&) = delete;
    vk_Config& operator=(const vk_Config&) = delete;

    // Parses a document, then resolves "@path" references and "{@path}"
    // placeholders. Anything but a JSON object leaves an empty configuration.
    // (LoadConfigFile reads the document through the file manager.)
    void LoadFromText(std::string_view text);

    vk_Data* FindPath(std::string_view path) const { return ::FindPath(root.get(), path); }
    std::string GetString(std::string_view path, const std::string& defaultValue) const {
        return ::GetString(root.get(), path, defaultValue);
    }
    int32_t GetInt(std::string_view path, int32_t defaultValue) const { return ::GetInt(root.get(), path, defaultValue); }
    float GetFloat(std::string_view path, float defaultValue) const {
        return ::GetFloat(root.get(), path, defaultValue);
    }
    bool GetBool(std::string_view path, bool defaultValue) const { return ::GetBool(root.get(), path, defaultValue); }
    std::string GetRequiredString(std::string_view path) const { return ::GetRequiredString(root.get(), path); }

    // Forgets the document: empty and not valid.
    void Clear();
    // True once a document that is a JSON object was loaded: a configuration
    // that could not be read or parsed cannot run a game.
    bool IsValid() const { return valid; }

    std::shared_ptr<vk_Data> root;

private:
    bool valid = false;
};

// The one configuration, or null outside its lifetime.
vk_Config* GetConfig();

// One pass of reference and placeholder substitution over `table`, depth first
// with keys ascending; lookups resolve against `root`.
void SubstituteConfigValues(vk_DataTable& table, const vk_Data& root);
