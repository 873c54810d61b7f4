#pragma once
// Test helper: binary files as the serialisation framework reads them,
// written field by field (little-endian numbers, each field led by its id,
// embedded objects and list elements closed by 0).

#include <bit>
#include <cstdint>
#include <string>
#include <vector>

namespace serial_bytes {

inline std::string U8(uint8_t value) { return std::string(1, static_cast<char>(value)); }
inline std::string U16(uint16_t value) { return U8(value & 0xFF) + U8(static_cast<uint8_t>(value >> 8)); }
inline std::string F32(float value) {
    const uint32_t bits = std::bit_cast<uint32_t>(value);
    return U16(bits & 0xFFFF) + U16(static_cast<uint16_t>(bits >> 16));
}
inline std::string Byte(uint8_t id, uint8_t value) { return U8(id) + U8(value); }
inline std::string Word(uint8_t id, uint16_t value) { return U8(id) + U16(value); }
inline std::string Float(uint8_t id, float value) { return U8(id) + F32(value); }
inline std::string Text(uint8_t id, const std::string& text) {
    return U8(id) + U8(static_cast<uint8_t>(text.size())) + text;
}
// An embedded object: its fields and the terminating 0.
inline std::string Object(uint8_t id, const std::string& fields) { return U8(id) + fields + U8(0); }
// A list of field streams, each closed by 0, with a count of `width` bytes (1 or 2).
inline std::string List(uint8_t id, const std::vector<std::string>& elements, int width = 1) {
    std::string bytes =
        U8(id) + (width == 1 ? U8(static_cast<uint8_t>(elements.size())) : U16(static_cast<uint16_t>(elements.size())));
    for (const std::string& element : elements) bytes += element + U8(0);
    return bytes;
}
// A whole file: the header, the type string, the top object's fields.
inline std::string File(const std::string& fields, const std::string& type) {
    return U8(1) + U8(1) + U8(static_cast<uint8_t>(type.size())) + type + fields + U8(0);
}

}  // namespace serial_bytes
