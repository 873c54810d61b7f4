#include "engine/GameFolder.h"

#include <filesystem>
#include <system_error>

int vk_EnterGameFolder() {
    std::error_code error;
    const std::filesystem::path executable = std::filesystem::read_symlink("/proc/self/exe", error);
    if (!error) std::filesystem::current_path(executable.parent_path(), error);
    return error.value();
}
