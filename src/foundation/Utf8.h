#pragma once
// UTF-8 encoding of one code point.

#include <cstdint>
#include <string>

// Appends the one- to four-byte form of `codePoint`; nothing above 0x10FFFF.
void vk_AppendUtf8(std::string& out, uint32_t codePoint);
