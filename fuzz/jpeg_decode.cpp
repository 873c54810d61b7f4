// JPEG decoding over arbitrary bytes, as the texture loader calls it: every
// input either fails with nothing decoded or gives a whole, opaque picture.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "render/ImageFile.h"
#include "FuzzSupport.h"

namespace {
// A truncated JPEG still decodes (the missing part grey), so a few header bytes
// can ask for a picture of any allowed size. A smaller bound keeps each run
// quick; the paths through the decoder are the same.
constexpr int32_t kMaxSide = 1024;
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    QuietStandardOutput();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    vk_Image image;
    CheckDecodedImage(vk_DecodeJpeg(bytes, "assets/fuzz.jpg", image, kMaxSide), image, kMaxSide);
    // A JPEG has no transparency.
    for (size_t alpha = 3; alpha < image.pixels.size(); alpha += 4)
        if (image.pixels[alpha] != 255) std::abort();
    return 0;
}
