#pragma once
// Bounds-checked little-endian reading of a whole file held in memory. Every
// read either copies all its bytes and advances, or fails and moves nothing.

#include <cstdint>
#include <string>
#include <vector>

class vk_BinaryReader {
public:
    // Takes `data` as the whole content; the cursor goes to its first byte. An
    // empty content is held as one zero byte that no read can reach.
    void Assign(std::string data);

    bool Read(void* out, int32_t count);
    bool ReadU8(uint8_t& out) { return Read(&out, 1); }
    bool ReadU16(uint16_t& out);
    bool ReadU32(uint32_t& out);
    // Width code 1: one byte, 2: two bytes, 3: four bytes; others fail.
    bool ReadCount(int32_t width, uint32_t& out);
    // A length byte n, then n bytes; a length of 0 fails after consuming it.
    bool ReadString(std::string& out);

    int32_t Remaining() const { return end - pos; }
    int32_t GetPosition() const { return pos; }
    int32_t GetLength() const { return end; }
    const std::vector<uint8_t>& GetBytes() const { return bytes; }

private:
    std::vector<uint8_t> bytes = std::vector<uint8_t>(1, 0);
    int32_t end = 0;
    int32_t start = 0;
    int32_t pos = 0;
};
