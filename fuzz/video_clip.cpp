// The clip decoder over arbitrary bytes as a colour clip (and, for inputs of
// odd length, the same bytes once more as its alpha clip): every input either
// opens to nothing or decodes, converts and seeks a bounded number of frames
// within the frame size the reader allows.

#include <stdio.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

#include "FuzzSupport.h"
#include "assets/InStream.h"
#include "media/ClipDecoder.h"

namespace {

constexpr int32_t maxFrames = 300;

std::shared_ptr<vk_InStreamInterface> Stream(const uint8_t* data, size_t size) {
    FILE* file = fmemopen(const_cast<uint8_t*>(data), size, "rb");
    if (!file) std::abort();
    return std::make_shared<vk_InFileStream>(vk_FileHandle(file));
}

// Decodes up to `limit` frames, converting every `every`-th one.
int32_t Play(vk_ClipDecoder& decoder, int32_t limit, int32_t every, std::vector<uint8_t>& pixels) {
    int32_t frames = 0;
    for (; frames < limit; ++frames) {
        const bool convert = frames % every == 0;
        if (!(convert ? decoder.DecodeFrame() : decoder.SkipFrame())) break;
        if (convert) {
            std::fill(pixels.begin(), pixels.end(), 0);
            decoder.GetPixels(pixels.data());
        }
    }
    if (frames < limit && !decoder.HasEnded()) std::abort();
    return frames;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool quiet = (QuietStandardOutput(), true);
    (void)quiet;
    if (size == 0) return 0;
    vk_ClipStreams streams;
    streams.colour = Stream(data, size);
    streams.colourName = "fuzz.ogg";
    if (size % 2 == 1) {
        streams.alphaVideo = Stream(data, size);
        streams.alphaVideoName = "fuzz.oggalpha";
    }
    auto decoder = vk_ClipDecoder::Open(std::move(streams));
    if (!decoder) return 0;
    const int32_t width = decoder->GetWidth(), height = decoder->GetHeight();
    if (width <= 0 || height <= 0 || width > int32_t{vk_TheoraStream::maxSide} ||
        height > int32_t{vk_TheoraStream::maxSide} || !(decoder->GetFps() > 0.0f))
        std::abort();
    std::vector<uint8_t> pixels(static_cast<size_t>(width) * static_cast<size_t>(height) * 4);
    const int32_t frames = Play(*decoder, maxFrames, 1, pixels);
    // Back to the start and through again, then a seek into the middle.
    decoder->Seek(0);
    if (Play(*decoder, maxFrames, 3, pixels) > frames) std::abort();
    decoder->Seek(frames / 2);
    Play(*decoder, 2, 1, pixels);
    return 0;
}
