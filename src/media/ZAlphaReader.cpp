#include "media/ZAlphaReader.h"

#include <zlib.h>

#include <algorithm>
#include <cstdio>

#include "assets/InStream.h"
#include "foundation/Log.h"

namespace {

// Compressed bytes read at a time, so that a length larger than the rest of
// the file costs no more memory than the file holds.
constexpr size_t readChunk = 65536;

}  // namespace

vk_ZAlphaReader::vk_ZAlphaReader(std::shared_ptr<vk_InStreamInterface> input, std::string name, int32_t planeWidth,
                                 int32_t planeHeight)
    : stream(std::move(input)), label(std::move(name)), width(planeWidth), height(planeHeight) {
    const size_t size = static_cast<size_t>(width > 0 ? width : 0) * static_cast<size_t>(height > 0 ? height : 0);
    plane.assign(size, 0);
    // zlib never needs more than this for `size` bytes, at any level.
    maxLength = compressBound(static_cast<uLong>(size));
}

bool vk_ZAlphaReader::Refuse(const char* why) {
    if (!refusalLogged)
        LogMessage("Error: alpha plane %d of %s %s; the clip ends there.", index, label.c_str(), why);
    refusalLogged = true;
    return false;
}

bool vk_ZAlphaReader::ReadLength(uint32_t& length) {
    uint8_t bytes[4];
    if (!stream || !stream->Seek(static_cast<int64_t>(offset)) || stream->Read(4, bytes) != 4) return false;
    length = static_cast<uint32_t>(bytes[0]) | static_cast<uint32_t>(bytes[1]) << 8 |
             static_cast<uint32_t>(bytes[2]) << 16 | static_cast<uint32_t>(bytes[3]) << 24;
    if (length > maxLength) return Refuse("is longer than any plane of its size");
    return true;
}

bool vk_ZAlphaReader::Skip() {
    uint32_t length = 0;
    if (!ReadLength(length)) return false;
    offset += 4 + static_cast<uint64_t>(length);
    ++index;
    return true;
}

bool vk_ZAlphaReader::Read() {
    uint32_t length = 0;
    if (!ReadLength(length)) return false;
    packed.clear();
    std::string chunk;
    while (packed.size() < length) {
        const size_t want = std::min(readChunk, static_cast<size_t>(length) - packed.size());
        if (!stream->Read(want, chunk)) break;
        packed += chunk;
    }
    if (packed.size() < length) return Refuse("is cut short");
    // Exactly width x height bytes, with the data's own end: anything else is not this plane.
    uLongf size = static_cast<uLongf>(plane.size());
    if (uncompress(plane.data(), &size, reinterpret_cast<const Bytef*>(packed.data()), static_cast<uLong>(length)) !=
            Z_OK ||
        size != plane.size()) {
        char why[96];
        std::snprintf(why, sizeof why, "does not inflate to %d x %d", width, height);
        return Refuse(why);
    }
    offset += 4 + static_cast<uint64_t>(length);
    ++index;
    return true;
}

bool vk_ZAlphaReader::Rewind() {
    offset = 0;
    index = 0;
    return stream && stream->Seek(0);
}
