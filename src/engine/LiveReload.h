#pragma once
// Live reload for game makers: while the game runs, a changed picture,
// string table or module under the loose "assets/" folder takes effect
// without a restart. Changes are collected from a file watcher once a frame,
// on the main thread, and each changed file is reloaded once, with one log
// line; a change that does not load leaves the old version in place and says
// why on one line.

#include <memory>
#include <string>

#include "engine/FileWatcher.h"

// What live reload asks of the game layer: which level runs, and bringing it
// up again.
class vk_LevelReloader {
public:
    virtual ~vk_LevelReloader() = default;
    // The module path ("assets/levels/attic") of the level running or about to
    // run, or "" when there is none.
    virtual std::string GetLevelModule() const = 0;
    // Brings that level up again, as a switch to it would.
    virtual void ReloadLevel() = 0;
};

class vk_LiveReload {
public:
    explicit vk_LiveReload(std::unique_ptr<vk_FileWatcher> fileWatcher);

    // Once a frame: reloads what changed since the last frame.
    void Update();
    // The game's level, or null (a change of a level's description then
    // counts as a change of any module's).
    void SetLevelReloader(vk_LevelReloader* reloader) { levelReloader = reloader; }
    vk_LevelReloader* GetLevelReloader() const { return levelReloader; }

private:
    void Reload(const std::string& path);
    // `path` is the changed file, `name` the same without its extension.
    void ReloadPicture(const std::string& path, const std::string& name);
    void ReloadStringTable(const std::string& path, const std::string& name);
    void ReloadModuleBody(const std::string& path, const std::string& name);
    void ReloadModuleDescription(const std::string& path, const std::string& name);

    std::unique_ptr<vk_FileWatcher> watcher;
    vk_LevelReloader* levelReloader = nullptr;
};
