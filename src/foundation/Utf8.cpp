#include "foundation/Utf8.h"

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
