/*
 * Reads little-endian integers and length-prefixed strings from an in-memory byte buffer. Assign
 * copies the data and rewinds. Read checks each count against the bytes left and advances pos only
 * on success.
 */
#include "assets/BinaryReader.h"

#include <cstring>
#include <limits>

void vk_BinaryReader::Assign(std::string data) {
    // Files are addressed with 32-bit positions; anything beyond is not read.
    const size_t usable = data.size() < static_cast<size_t>(std::numeric_limits<int32_t>::max())
                              ? data.size()
                              : static_cast<size_t>(std::numeric_limits<int32_t>::max());
    // Empty input keeps one zero byte so the buffer has storage, while end 0 makes every read of
    // positive length fail.
    if (usable == 0) {
        bytes.assign(1, 0);
        end = 0;
    } else {
        bytes.assign(data.begin(), data.begin() + static_cast<std::ptrdiff_t>(usable));
        end = static_cast<int32_t>(usable);
    }
    start = 0;
    pos = 0;
}

bool vk_BinaryReader::Read(void* out, int32_t count) {
    // Comparing with end - pos avoids overflowing pos + count.
    if (count < 0 || pos < start || count > end - pos) return false;
    if (count > 0) std::memcpy(out, bytes.data() + pos, static_cast<size_t>(count));
    pos += count;
    return true;
}

bool vk_BinaryReader::ReadU16(uint16_t& out) {
    uint8_t raw[2];
    if (!Read(raw, 2)) return false;
    // Bytes 0x34 0x12 give 0x1234.
    out = static_cast<uint16_t>(raw[0] | (raw[1] << 8));
    return true;
}

bool vk_BinaryReader::ReadU32(uint32_t& out) {
    uint8_t raw[4];
    if (!Read(raw, 4)) return false;
    out = static_cast<uint32_t>(raw[0]) | (static_cast<uint32_t>(raw[1]) << 8) | (static_cast<uint32_t>(raw[2]) << 16) |
          (static_cast<uint32_t>(raw[3]) << 24);
    return true;
}

bool vk_BinaryReader::ReadCount(int32_t width, uint32_t& out) {
    switch (width) {
        case 1: {
            uint8_t value = 0;
            if (!ReadU8(value)) return false;
            out = value;
            return true;
        }
        case 2: {
            uint16_t value = 0;
            if (!ReadU16(value)) return false;
            out = value;
            return true;
        }
        // Width 3 reads four bytes.
        case 3: return ReadU32(out);
        default: return false;
    }
}

bool vk_BinaryReader::ReadString(std::string& out) {
    uint8_t length = 0;
    // The length byte allows 1..255; when a length check fails, that byte stays consumed.
    if (!ReadU8(length) || length == 0) return false;
    if (length > Remaining()) return false;
    out.assign(reinterpret_cast<const char*>(bytes.data() + pos), length);
    pos += length;
    return true;
}
