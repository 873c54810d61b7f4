/*
 * Encodes a code point as one to four UTF-8 bytes, and decodes the first sequence of a text.
 * Decoding checks each continuation byte, overlong forms, surrogates and the upper bound.
 */
#include "foundation/Utf8.h"

// Picks the shortest form for the value: 0xE9 is above 0x7F but at most 0x7FF, so it becomes C3
// A9. A value above 0x10FFFF appends nothing.
void vk_AppendUtf8(std::string& out, uint32_t cp) {
    if (cp <= 0x7F) {
        out += static_cast<char>(cp);
    } else if (cp <= 0x7FF) {
        out += static_cast<char>(0xC0 | (0x1F & (cp >> 6)));
        out += static_cast<char>(0x80 | (0x3F & cp));
    } else if (cp <= 0xFFFF) {
        out += static_cast<char>(0xE0 | (0xF & (cp >> 12)));
        out += static_cast<char>(0x80 | (0x3F & (cp >> 6)));
        out += static_cast<char>(0x80 | (0x3F & cp));
    } else if (cp <= 0x10FFFF) {
        out += static_cast<char>(0xF0 | (0x7 & (cp >> 18)));
        out += static_cast<char>(0x80 | (0x3F & (cp >> 12)));
        out += static_cast<char>(0x80 | (0x3F & (cp >> 6)));
        out += static_cast<char>(0x80 | (0x3F & cp));
    }
}

vk_Utf8Sequence vk_DecodeUtf8(std::string_view text) {
    vk_Utf8Sequence sequence;
    if (text.empty()) return sequence;
    const auto lead = static_cast<uint8_t>(text[0]);
    sequence.length = 1;
    uint32_t code = 0;
    size_t extra = 0;
    uint32_t minimum = 0;
    if (lead < 0x80) {
        sequence.valid = true;
        sequence.codePoint = lead;
        return sequence;
    }
    if ((lead & 0xE0) == 0xC0) {
        code = lead & 0x1F, extra = 1, minimum = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        code = lead & 0x0F, extra = 2, minimum = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        code = lead & 0x07, extra = 3, minimum = 0x10000;
    } else {
        return sequence;  // a stray continuation byte or no lead byte at all
    }
    for (size_t i = 1; i <= extra; ++i) {
        // A cut or broken sequence stops here, and length counts only the lead byte and the good
        // continuations. A caller that skips length bytes therefore resumes at the faulty byte.
        if (i >= text.size() || (static_cast<uint8_t>(text[i]) & 0xC0) != 0x80) {
            sequence.length = i;
            return sequence;
        }
        code = (code << 6) | (static_cast<uint8_t>(text[i]) & 0x3F);
    }
    sequence.length = extra + 1;
    // Overlong forms fail the minimum check: C0 80 decodes to 0, which is below 0x80, so it is
    // invalid.
    sequence.valid = code >= minimum && code <= 0x10FFFF && !(code >= 0xD800 && code <= 0xDFFF);
    if (sequence.valid) sequence.codePoint = code;
    return sequence;
}
