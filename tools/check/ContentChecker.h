#pragma once
// The offline content checker: reads a game folder the way the engine does
// (loose files under "assets/" and the archive "assets/data.pck") and reports
// every problem it finds with the file and line it is in. It follows the game
// from its configuration: the string tables it lists, the first level, and
// every module reached from there through script calls whose arguments are
// literal; each module's object tree is built, loaded and started through the
// engine's own kinds, on a device that only records.

#include <deque>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "check/CheckEngine.h"
#include "check/Findings.h"
#include "check/LuaSource.h"
#include "foundation/Data.h"

namespace tinyxml2 {
class XMLDocument;
class XMLElement;
}  // namespace tinyxml2
class vk_Object;

// Checks the game folder; the findings in the order they were made.
std::vector<vk_Finding> vk_CheckGame(const std::string& gameFolder);

// The path without the extension of its last part.
std::string vk_WithoutExtension(const std::string& path);

// What tinyxml2 says about a document that did not parse, shortly.
std::string vk_XmlErrorText(const tinyxml2::XMLDocument& document);

class vk_ContentChecker {
public:
    explicit vk_ContentChecker(const std::string& gameFolder);
    ~vk_ContentChecker();
    vk_ContentChecker(const vk_ContentChecker&) = delete;
    vk_ContentChecker& operator=(const vk_ContentChecker&) = delete;

    // Runs every check once.
    const vk_FindingList& Run();

private:
    // Where something is named: a file and a line in it (0: the file as a whole).
    struct Place {
        std::string path;
        int line;
    };

    // ---- the configuration and the string tables (ContentChecker.cpp)
    bool CheckConfig();
    int ConfigLine(const std::string& path) const;
    void CheckStringTables();
    void CheckMarkup(const tinyxml2::XMLDocument& table, const std::string& file);
    void CheckStartPoint();

    // ---- modules and scripts (ScriptChecks.cpp)
    void QueueModule(const std::string& path, const Place& namedAt);
    void QueueModulesIn(const vk_LuaCall& call, const Place& at);
    void CheckModule(const std::string& path, const Place& namedAt);
    void CheckModuleBody(const std::string& path, const std::string& name, int moduleLine);
    void CompileHandler(const std::string& text, const Place& at, const std::string& what);
    // Follows what a script names with literals: modules, sounds, cursors, resources.
    void FollowScript(const std::string& text, const Place& start);
    void CheckSound(const std::string& name, const Place& at);
    void CheckCursor(const std::string& name, const Place& at);
    void CheckNamedResource(const std::string& name, const std::string& kind, const Place& at);

    // ---- objects (ObjectChecks.cpp)
    // `kept`: the object lives on once its module is loaded (the holder of a
    // module's objects does not).
    void CheckElement(const tinyxml2::XMLElement& element, const std::string& file, bool kept = true);
    // Builds an object of `kind` from `properties` as a module file does,
    // starts it, and reports at `at` what loading it said.
    std::unique_ptr<vk_Object> LoadObject(const std::string& kind, const std::string& name,
                                          const vk_DataTable& properties, const Place& at);
    // Reports what the engine logged and looked up while `object` loaded.
    void ReportLoad(const vk_Object& object, const vk_CheckEngine::Trace& trace, const Place& at);
    // Reports the engine's error and warning lines at `at`, each line once in
    // a run, but for those holding one of the `explained` texts; true when
    // there was an error line, reported now or before.
    bool ReportEngineLines(const vk_CheckEngine::Trace& trace, const Place& at,
                           const std::vector<std::string>& explained = {});
    // The reason the engine refuses the picture file `path` (reported at that
    // file the first time), or null when it reads it or `path` is no picture.
    const std::string* RefusedPicture(const std::string& path);
    void CheckProperties(const tinyxml2::XMLElement& element, const vk_Object& object, const std::string& file);
    void CheckText(const vk_Object& object, const char* writtenKey, const Place& at);
    // The key must be in the string tables; with `params` (empty: not given),
    // its text must complete and use no parameter that is not given.
    void CheckStringKey(const std::string& key, const std::vector<std::string>* params, const Place& at);

    // ---- files (ContentChecker.cpp)
    void ListGameFiles();
    bool IsGameFile(const std::string& name) const;
    void CheckUnreferenced();

    std::string folder;
    std::unique_ptr<vk_CheckEngine> engine;
    vk_LuaCompiler lua;
    vk_FindingList findings;
    std::string configText;
    std::deque<std::pair<std::string, Place>> modules;  // to check, with where each was named
    std::set<std::string> modulesQueued;
    // A module that could not be read hides what it uses: then no file is
    // said to be unused.
    bool walkIncomplete = false;
    std::set<std::string> engineLinesReported;       // a shared file's fault is reported at its first user
    std::map<std::string, std::string> picturesJudged;  // picture file -> why the engine refuses it, or ""
    std::map<std::string, std::string> objectKinds;  // object name -> kind, from the module files
    std::set<std::string> gameFiles;                 // engine paths of every loose file and archive entry
    std::set<std::string> archiveEntries;            // lower case
    std::vector<std::string> scriptPaths;            // literals beginning "assets" in scripts
};
