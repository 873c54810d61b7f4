/*
 * Converts between UTF-8 std::string text and filesystem paths by copying bytes through
 * std::u8string, so no code page applies.
 */
#include "foundation/FileSystem.h"

std::filesystem::path vk_Path(const std::string& utf8) {
    return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}

std::string vk_PathText(const std::filesystem::path& path) {
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
}
