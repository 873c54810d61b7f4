#pragma once
// What the content checker found, one line each, in the form compilers use so
// that editors can jump to it: "path:line: error: text". The path is the
// engine path of the file, which is also its place below the game folder (a
// file packed in the archive is named by its path inside it); line 0 means
// the finding is about the file as a whole.

#include <set>
#include <string>
#include <tuple>
#include <vector>

enum class vk_Severity { Warning, Error };

struct vk_Finding {
    std::string path;
    int line = 0;
    vk_Severity severity = vk_Severity::Error;
    std::string text;

    bool operator<(const vk_Finding& other) const {
        return std::tie(path, line, severity, text) < std::tie(other.path, other.line, other.severity, other.text);
    }
};

// "path:line: error: text" or "path:line: warning: text".
std::string vk_FormatFinding(const vk_Finding& finding);

// Findings in the order they were made; an exact repeat is dropped, so that a
// fault seen on two ways through the game is reported once.
class vk_FindingList {
public:
    void Error(const std::string& path, int line, const std::string& text) {
        Add({path, line, vk_Severity::Error, text});
    }
    void Warning(const std::string& path, int line, const std::string& text) {
        Add({path, line, vk_Severity::Warning, text});
    }
    void Add(vk_Finding finding);

    const std::vector<vk_Finding>& All() const { return findings; }
    size_t CountErrors() const;

private:
    std::vector<vk_Finding> findings;
    std::set<vk_Finding> seen;
};
