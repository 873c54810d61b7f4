/*
 * Sets up and tears down the benchmark fixture: a temporary folder named by tag and process id is
 * created, entered and filled before the file manager and cache are made, and the destructor
 * dismantles them in reverse order.
 */
#include "support/DeviceGame.h"

#include <unistd.h>

namespace fs = std::filesystem;

namespace bench {

DeviceGame::DeviceGame(const std::string& tag, const std::function<void(const fs::path&)>& writeContent) {
    folder = fs::temp_directory_path() / ("varnok-bench-" + tag + "-" + std::to_string(getpid()));
    fs::create_directories(folder);
    fs::current_path(folder);
    writeContent(folder);
    SetGraphicsDevice(&device);
    files = std::make_unique<vk_FileManager>();
    cache = std::make_unique<vk_ResourceCache>();
}

DeviceGame::~DeviceGame() {
    scene.GetOrigin().DeleteChildren();
    cache.reset();
    files.reset();
    SetGraphicsDevice(nullptr);
    std::error_code ignored;
    // The process leaves the folder before deleting it.
    fs::current_path(fs::temp_directory_path(), ignored);
    fs::remove_all(folder, ignored);
}

}  // namespace bench
