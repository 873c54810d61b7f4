/*
 * Reads baseName plus ".json" through the file manager into `config`, clears it when there is no
 * manager or the read fails, and logs when the loaded text is not usable.
 */
#include "assets/ConfigFile.h"

#include <memory>

#include "assets/FileManager.h"
#include "foundation/Config.h"
#include "foundation/Log.h"

void LoadConfigFile(vk_Config& config, const std::string& baseName) {
    std::string bytes;
    vk_FileManager* files = GetFileManager();
    if (!files || files->ReadData(baseName + ".json", bytes, vk_FileEncoding::Plain) != vk_FileStatus::Ok) {
        config.Clear();  // the file manager has said what went wrong
        return;
    }
    config.LoadFromText(bytes);
    if (!config.IsValid()) LogMessage("Error: %s.json is not a usable configuration.", baseName.c_str());
}
