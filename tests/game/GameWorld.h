#pragma once
// The engine the game layer's stores and script functions reach, without a
// window: a temporary game folder with its own save folder, the log, the file
// manager, the configuration, a sound hub on the fake audio library, and a
// facade on the fake window system (which brings the cursor).

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>

#include "assets/FileManager.h"
#include "engine/Varnok_Impl.h"
#include "foundation/Config.h"
#include "media/SoundHub.h"
#include "support/FakeAudioLibrary.h"
#include "support/FakeWindowSystem.h"
#include "support/LogCapture.h"
#include "support/TempGameFolder.h"

// An application of the default window modes that does nothing each frame.
class IdleApplication : public vk_Application {
public:
    void Process(const vk_FrameTime&) override {}
};

class GameWorld {
public:
    // `configText`: the game's configuration, a JSON object; the facade's
    // publisher and game names are added to it.
    explicit GameWorld(const std::string& configText = "{}") {
        config.LoadFromText(MergedConfig(configText));
        auto library = std::make_unique<FakeAudioLibrary>();
        audio = library.get();
        sounds = std::make_unique<vk_SoundHub_Impl>(std::move(library));
        auto system = std::make_unique<FakeWindowSystem>();
        window = system.get();
        facade = std::make_unique<Varnok_Impl>(std::move(system), &config);
        facade->SetApplication(&application);
    }

    std::filesystem::path SaveFolder() const { return folder.userData / "Pub" / "Lamps"; }
    std::string ReadSave(const std::string& name) const { return TempGameFolder::ReadFile(SaveFolder() / name); }
    void WriteSave(const std::string& name, const std::string& bytes) const {
        folder.Write(std::filesystem::relative(SaveFolder() / name, folder.root).string(), bytes);
    }
    bool SaveExists(const std::string& name) const { return std::filesystem::exists(SaveFolder() / name); }
    // How many log lines contain `text`.
    long Lines(const std::string& text) const {
        return std::count_if(log.lines.begin(), log.lines.end(),
                             [&](const std::string& line) { return line.find(text) != std::string::npos; });
    }

    TempGameFolder folder;
    LogCapture log;
    vk_FileManager files;
    vk_Config config;
    FakeAudioLibrary* audio = nullptr;
    std::unique_ptr<vk_SoundHub_Impl> sounds;
    IdleApplication application;
    FakeWindowSystem* window = nullptr;
    std::unique_ptr<Varnok_Impl> facade;

private:
    // `configText` (a JSON object) with the facade's names added.
    static std::string MergedConfig(const std::string& configText) {
        const std::string names = R"("Varnok": {"publisherName": "Pub", "gameName": "Lamps"})";
        const size_t open = configText.find('{');
        const bool empty = configText.find_first_not_of(" \n{}") == std::string::npos;
        return "{" + names + (empty ? "" : ", ") + configText.substr(open + 1);
    }
};
