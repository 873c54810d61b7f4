// Entry point. For now the engine reads its configuration and reports it;
// the window, the scene and the game arrive with the engine core.

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <system_error>

#include "engine/Log.h"
#include "foundation/Config.h"
#include "foundation/JsonWriter.h"
#include "foundation/Mediator.h"

namespace {

// A game folder holds the executable and its assets side by side: run from
// there, wherever the player started us from.
void EnterGameFolder() {
    std::error_code error;
    const std::filesystem::path executable = std::filesystem::read_symlink("/proc/self/exe", error);
    if (!error) std::filesystem::current_path(executable.parent_path(), error);
}

}  // namespace

int main() {
    EnterGameFolder();
    vk_Mediator mediator;
    vk_Config config;

    // Read directly until the file manager and its providers exist.
    std::ifstream file("assets/config.json", std::ios::binary);
    if (!file) {
        LogMessage("Error: file not found %s.", "assets/config.json");
        return 0;
    }
    std::ostringstream bytes;
    bytes << file.rdbuf();
    config.LoadFromText(bytes.str());

    LogMessage("Varnok: %s by %s", config.GetString("Varnok.gameName", "Game").c_str(),
               config.GetString("Varnok.publisherName", "Hollowmere").c_str());
    std::puts(vk_JsonWriter().Write(*config.root, false).c_str());
    return 0;
}
