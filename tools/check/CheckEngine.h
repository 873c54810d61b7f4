#pragma once
// The engine as the content checker runs it: the singletons a game's content
// is read and loaded through (file manager, configuration, string store,
// resource cache, fonts, object factory) on a 3D device that only records,
// with no window, sound or script host. The game folder is the working
// directory while it lives, as it is for the game. Every engine log line and
// every file lookup is recorded, so that a check can see what loading one
// thing asked for and said.

#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "assets/FileManager.h"
#include "foundation/Mediator.h"

class vk_Config;
class vk_FreeType;
class vk_ObjectFactory;
class vk_RecordingDevice;
class vk_ResourceCache;
class vk_StringStore;

class vk_CheckEngine : public vk_Listener, public vk_FileLookupObserver {
public:
    struct Lookup {
        std::string path;
        bool found;
    };
    // What was logged and looked up since the last TakeTrace.
    struct Trace {
        std::vector<std::string> lines;
        std::vector<Lookup> lookups;
    };

    // False in `entered` when the folder could not be made the working directory.
    explicit vk_CheckEngine(const std::filesystem::path& gameFolder);
    ~vk_CheckEngine() override;
    vk_CheckEngine(const vk_CheckEngine&) = delete;
    vk_CheckEngine& operator=(const vk_CheckEngine&) = delete;

    bool Entered() const { return entered; }
    vk_FileManager& Files() { return *files; }
    vk_Config& Config() { return *config; }
    vk_StringStore& Strings() { return *strings; }
    const vk_ObjectFactory& Factory() const { return *factory; }

    Trace TakeTrace();
    // Every path (slashes normalised) some reader had when it was asked.
    const std::set<std::string>& FoundPaths() const { return found; }

    void OnMessage(const vk_MessageId& id, vk_DataTable* payload) override;
    void OnLookup(const std::string& path, bool wasFound) override;

private:
    std::filesystem::path previousFolder;
    bool entered = false;
    Trace trace;
    std::set<std::string> found;

    // In the order engine start-up makes them; destroyed backwards.
    std::unique_ptr<vk_FreeType> freeType;
    std::unique_ptr<vk_Mediator> mediator;
    std::unique_ptr<vk_StringStore> strings;
    std::unique_ptr<vk_FileManager> files;
    std::unique_ptr<vk_ResourceCache> resources;
    std::unique_ptr<vk_Config> config;
    std::unique_ptr<vk_RecordingDevice> device;
    std::unique_ptr<vk_ObjectFactory> factory;
};
