// The ".zalpha" reader over arbitrary bytes: the first two bytes choose the
// plane size (1 to 64 on each side), the rest is the file. Planes are read
// and skipped until the file ends, within a bound, and once more after a
// rewind; every plane read inflates to exactly its size or is refused.

#include <stdio.h>

#include <cstdint>
#include <cstdlib>
#include <memory>

#include "FuzzSupport.h"
#include "assets/InStream.h"
#include "media/ZAlphaReader.h"

namespace {

constexpr int32_t maxPlanes = 4096;

int32_t Walk(vk_ZAlphaReader& reader, const uint8_t* pattern, size_t patternSize) {
    int32_t planes = 0;
    for (; planes < maxPlanes; ++planes) {
        const bool read = patternSize == 0 || (pattern[static_cast<size_t>(planes) % patternSize] & 1) == 0;
        if (!(read ? reader.Read() : reader.Skip())) break;
    }
    return planes;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool quiet = (QuietStandardOutput(), true);
    (void)quiet;
    if (size < 3) return 0;
    const int32_t width = data[0] % 64 + 1, height = data[1] % 64 + 1;
    FILE* file = fmemopen(const_cast<uint8_t*>(data + 2), size - 2, "rb");
    if (!file) std::abort();
    vk_ZAlphaReader reader(std::make_shared<vk_InFileStream>(vk_FileHandle(file)), "fuzz.zalpha", width, height);
    const int32_t first = Walk(reader, nullptr, 0);
    if (!reader.Rewind()) std::abort();
    // Skipping never finds fewer planes than reading did.
    if (Walk(reader, data, size) < first && first < maxPlanes) std::abort();
    reader.Rewind();
    if (Walk(reader, nullptr, 0) != first) std::abort();
    return 0;
}
