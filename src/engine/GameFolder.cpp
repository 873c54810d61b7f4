/*
 * Switches the working directory to the executable's folder and reports a failure as a system
 * error code.
 */
#include "engine/GameFolder.h"

#include <filesystem>
#include <system_error>

#include "foundation/FileSystem.h"

int vk_EnterGameFolder() {
    const std::string executable = vk_ExecutablePath();
    if (executable.empty()) return static_cast<int>(std::errc::no_such_file_or_directory);
    std::error_code error;
    std::filesystem::current_path(vk_Path(executable).parent_path(), error);
    return error.value();
}
