#pragma once
// The ".vkfnt" font file: a TrueType or OpenType file scrambled with the
// build's font key. The file is a sequence of blocks, each of L scrambled bytes
// (L = the key's length) followed by one filler byte that reading drops; the
// key bytes change from block to block.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vk_FontFile {

// The plain bytes of a scrambled file; a truncated file gives a truncated font.
std::vector<uint8_t> Descramble(std::string_view scrambled, std::string_view key);
// The scrambled file of plain font bytes: what the font tool writes.
std::string Scramble(std::string_view plain, std::string_view key);
// The key of this build (the VARNOK_FONT_KEY setting).
std::string_view Key();

}  // namespace vk_FontFile
