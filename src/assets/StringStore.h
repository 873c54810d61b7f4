#pragma once
// The localised string map: every text the player reads is looked up here by
// key. The tables named by the configuration are merged into one map at start;
// a lookup substitutes parameters and other keys, and gives back the key itself
// when a substitution fails, so missing translations show on screen.

#include <map>
#include <string>
#include <string_view>
#include <vector>

class vk_Config;

class vk_StringStore {
public:
    vk_StringStore();
    virtual ~vk_StringStore();
    vk_StringStore(const vk_StringStore&) = delete;
    vk_StringStore& operator=(const vk_StringStore&) = delete;

    // Reads `path` + ".xml" through the file manager and merges its rows; false
    // (with a log line) when the file cannot be read, parsed or has no "strings"
    // root. Later definitions of a key replace earlier ones.
    bool LoadTable(const std::string& path);
    // Merges a table already in memory; `path` only names it in log lines.
    bool LoadTableFromText(const std::string& path, std::string_view xml);
    // Loads every table listed by the array "Varnok.strings", in order.
    void LoadTables(const vk_Config& config);
    // The table paths (without ".xml") that array lists, in order.
    static std::vector<std::string> ConfiguredTables(const vk_Config& config);
    // While the game runs: once the table `path` (one of the configured ones)
    // parses, every configured table is read again in order, so a later table
    // still wins over an earlier one and keys gone from the file go. When it
    // cannot be read or parsed, every text stays and `reason` says why,
    // without a log line.
    bool ReloadTables(const vk_Config& config, const std::string& path, std::string& reason);

    // The text of `key` with "%1%".."%5%" replaced by the parameters, "%%" by a
    // percent sign and "%other_key%" by that key's text. "" for an empty key,
    // the key itself when it is unknown or a substitution fails.
    std::string GetText(const std::string& key, const std::string& p1 = {}, const std::string& p2 = {},
                        const std::string& p3 = {}, const std::string& p4 = {}, const std::string& p5 = {}) const;

    void Clear() { texts.clear(); }
    size_t Count() const { return texts.size(); }
    using TextMap = std::map<std::string, std::string, std::less<>>;
    const TextMap& GetTexts() const { return texts; }

private:
    TextMap texts;
};

// The one string store, or null outside its lifetime.
vk_StringStore* GetStringStore();
