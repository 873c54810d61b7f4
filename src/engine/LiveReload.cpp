#include "engine/LiveReload.h"

#include <algorithm>
#include <functional>
#include <set>
#include <vector>

#include <tinyxml2.h>

#include "assets/FileManager.h"
#include "assets/StringStore.h"
#include "foundation/Config.h"
#include "foundation/Log.h"
#include "render/ResourceCache.h"
#include "render/TextureImpl.h"
#include "scene/Scene.h"
#include "scene/Sprite.h"
#include "scene/Text.h"
#include "script/ScriptHost.h"

namespace {

// Every object below the scene's origin, parents before their children:
// objects there are started and hold their resources.
void ForEachShown(const std::function<void(vk_Object&)>& visit) {
    vk_Scene* scene = GetScene();
    if (!scene) return;
    std::function<void(vk_Object&)> walk = [&](vk_Object& object) {
        visit(object);
        for (const auto& child : object.GetChildren()) walk(*child);
    };
    walk(scene->GetOrigin());
}

vk_ScriptHost* Host() { return dynamic_cast<vk_ScriptHost*>(GetScriptHost()); }

}  // namespace

vk_LiveReload::vk_LiveReload(std::unique_ptr<vk_FileWatcher> fileWatcher) : watcher(std::move(fileWatcher)) {}

void vk_LiveReload::Update() {
    if (!watcher) return;
    std::vector<std::string> changed;
    watcher->Poll(changed);
    // An editor saves in steps (a write, then a rename over the file): every
    // file that changed during the frame is reloaded once, in name order.
    const std::set<std::string> files(changed.begin(), changed.end());
    for (const std::string& path : files) Reload(path);
}

void vk_LiveReload::Reload(const std::string& path) {
    const size_t dot = path.rfind('.');
    if (dot == std::string::npos || path.find('/', dot) != std::string::npos) return;
    const std::string extension = path.substr(dot);
    const std::string name = path.substr(0, dot);
    // Other files (editors' backups and swap files among them) are read, if at all, when next needed.
    if (extension == ".png" || extension == ".jpg") {
        ReloadPicture(path, name);
    } else if (extension == ".lua") {
        ReloadModuleBody(path, name);
    } else if (extension == ".xml") {
        const vk_Config* config = GetConfig();
        const std::vector<std::string> tables =
            config ? vk_StringStore::ConfiguredTables(*config) : std::vector<std::string>();
        if (std::find(tables.begin(), tables.end(), name) != tables.end())
            ReloadStringTable(path, name);
        else
            ReloadModuleDescription(path, name);
    }
}

void vk_LiveReload::ReloadPicture(const std::string& path, const std::string& name) {
    vk_ResourceCache* cache = GetResourceCache();
    const std::shared_ptr<vk_Resource> held = cache ? cache->FindCached(name) : nullptr;
    auto* texture = dynamic_cast<vk_Texture_Impl*>(held.get());
    if (!texture) return;  // nobody shows it: the next load reads the new file
    std::string reason;
    if (!texture->Reload(reason)) {
        LogMessage("Error: could not reload picture %s, the old one stays: %s", path.c_str(), reason.c_str());
        return;
    }
    // Sprites without an input rectangle of their own take the new picture's size as their hit area.
    ForEachShown([&](vk_Object& object) {
        auto* sprite = dynamic_cast<vk_Sprite*>(&object);
        if (sprite && sprite->GetMainResource() == held) sprite->SetFrame(sprite->GetFrame());
    });
    LogMessage("Reloaded picture %s", path.c_str());
}

void vk_LiveReload::ReloadStringTable(const std::string& path, const std::string& name) {
    vk_StringStore* strings = GetStringStore();
    const vk_Config* config = GetConfig();
    if (!strings || !config) return;
    std::string reason;
    if (!strings->ReloadTables(*config, name, reason)) {
        LogMessage("Error: could not reload string table %s, the old texts stay: %s", path.c_str(), reason.c_str());
        return;
    }
    ForEachShown([](vk_Object& object) {
        if (auto* text = dynamic_cast<vk_Text*>(&object)) text->Refresh();
    });
    LogMessage("Reloaded string table %s", path.c_str());
}

void vk_LiveReload::ReloadModuleBody(const std::string& path, const std::string& name) {
    vk_ScriptHost* host = Host();
    if (!host || !host->IsModuleLoaded(name)) return;  // read when it is first loaded
    std::string error;
    if (!host->RerunModule(name, error)) {
        LogMessage("Error: could not reload module %s, the old one stays: %s", path.c_str(), error.c_str());
        return;
    }
    LogMessage("Reloaded module %s", path.c_str());
}

void vk_LiveReload::ReloadModuleDescription(const std::string& path, const std::string& name) {
    const bool level = levelReloader && levelReloader->GetLevelModule() == name;
    const vk_ScriptHost* host = Host();
    std::string bytes;
    vk_FileManager* files = GetFileManager();
    if (!files || files->Exists(path) != vk_FileStatus::Ok ||
        files->ReadData(path, bytes, vk_FileEncoding::Plain) != vk_FileStatus::Ok)
        return;
    tinyxml2::XMLDocument document;
    const bool parsed = !bytes.empty() && document.Parse(bytes.data(), bytes.size()) == tinyxml2::XML_SUCCESS;
    const bool module = parsed && document.FirstChildElement("module");
    if (level) {
        if (!module) {
            std::string reason = "no root element 'module'";
            if (bytes.empty())
                reason = "the file is empty";
            else if (!parsed)
                reason = "line " + std::to_string(document.ErrorLineNum()) + ": " + document.ErrorName();
            LogMessage("Error: could not reload level %s, the level stays: %s", path.c_str(), reason.c_str());
            return;
        }
        LogMessage("Reloading level %s", path.c_str());
        levelReloader->ReloadLevel();
        return;
    }
    // A module's objects were handed to the scene when it loaded and its
    // scripts have changed them since: only a level is built again as a whole.
    if (module || (host && host->IsModuleLoaded(name)))
        LogMessage("Module %s changed: the change takes effect when the module is next loaded", path.c_str());
}
