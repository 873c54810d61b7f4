#pragma once
// UTF-8 encoding of one code point, and strict decoding of one sequence.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// Appends the one- to four-byte form of `codePoint`; nothing above 0x10FFFF.
void vk_AppendUtf8(std::string& out, uint32_t codePoint);

// One sequence read from the start of a text.
struct vk_Utf8Sequence {
    bool valid = false;
    uint32_t codePoint = 0;  // when valid
    // Bytes the sequence takes, at least 1 (a text that is not empty): for a
    // malformed one, its lead byte and the continuation bytes that came before
    // the fault.
    size_t length = 0;
};

// Decodes the sequence `text` starts with. Cut sequences, stray continuation
// bytes, overlong forms, surrogates and values above 0x10FFFF are malformed.
vk_Utf8Sequence vk_DecodeUtf8(std::string_view text);
