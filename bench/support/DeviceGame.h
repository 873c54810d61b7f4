#pragma once
// What a benchmark on the recording device needs, without a window: the
// mediator, the device, and a file manager, resource cache and scene over a
// game folder of its own in the temporary folder, entered while it lives.
// The benchmark's content is written before the file manager starts; what a
// benchmark adds on top (objects, renderers) goes in its own destructor,
// before these parts are torn down.

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "assets/FileManager.h"
#include "foundation/Mediator.h"
#include "render/RecordingDevice.h"
#include "render/ResourceCache.h"
#include "scene/Scene.h"

namespace bench {

class DeviceGame {
public:
    // `tag` names the folder; `writeContent` fills it.
    DeviceGame(const std::string& tag, const std::function<void(const std::filesystem::path&)>& writeContent);
    ~DeviceGame();

    std::filesystem::path folder;
    vk_Mediator mediator;
    vk_RecordingDevice device;
    std::unique_ptr<vk_FileManager> files;
    std::unique_ptr<vk_ResourceCache> cache;
    vk_Scene scene;
};

}  // namespace bench
