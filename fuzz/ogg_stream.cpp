// Opening and decoding a sound stream over arbitrary bytes, as the audio
// library does with a file: every input either opens to nothing or decodes a
// bounded number of frames of one or two channels, with and without the loop,
// and a stream that has ended stays ended.

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

#include "platform/OggDecoder.h"

// A failed open inside the system's libvorbisfile loses a few bytes; that is
// not ours to mend. The system library has no frame pointers: only the slow
// unwinder finds our frame above its allocations.
extern "C" const char* __lsan_default_suppressions() { return "leak:OpenVorbisFile\n"; }
extern "C" const char* __asan_default_options() { return "fast_unwind_on_malloc=0"; }

namespace {

constexpr size_t chunkFrames = 4096;
// A looping stream is read three times the file's length, or this far.
constexpr size_t loopFrames = 1 << 16;
// Tiny packets may stand for many silent frames; reading stops here.
constexpr size_t maxFrames = 1 << 22;

std::unique_ptr<vk_OggDecoder> Open(const uint8_t* data, size_t size, bool loop) {
    std::FILE* file = fmemopen(const_cast<uint8_t*>(data), size, "rb");
    return file ? vk_OggDecoder::Open(file, loop) : nullptr;
}

// Reads up to `limit` frames; the count read.
size_t Drain(vk_OggDecoder& decoder, size_t limit) {
    std::vector<int16_t> samples(chunkFrames * 2);
    size_t total = 0;
    while (total < limit) {
        const size_t got = decoder.Read(samples.data(), chunkFrames);
        if (got > chunkFrames) std::abort();
        total += got;
        if (got < chunkFrames) {
            if (!decoder.AtEnd() || decoder.Read(samples.data(), chunkFrames) != 0) std::abort();
            break;
        }
    }
    return total;
}

void Check(const vk_OggDecoder& decoder) {
    if (decoder.GetChannels() < 1 || decoder.GetChannels() > 2) std::abort();
    if (decoder.GetRate() < vk_OggDecoder::minRate || decoder.GetRate() > vk_OggDecoder::maxRate) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;  // no memory stream over nothing; the unit tests open an empty file
    auto once = Open(data, size, false);
    if (!once) return 0;
    Check(*once);
    // Decoding ends by itself without the loop.
    const size_t frames = Drain(*once, maxFrames);

    auto looping = Open(data, size, true);
    if (!looping) std::abort();  // the same bytes opened a moment ago
    Check(*looping);
    Drain(*looping, std::min(3 * frames + chunkFrames, loopFrames));
    if (looping->Rewind()) Drain(*looping, chunkFrames);
    return 0;
}
