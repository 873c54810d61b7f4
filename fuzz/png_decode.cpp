// PNG decoding over arbitrary bytes, as the texture loader calls it: every
// input either fails with nothing decoded or gives a whole picture of 4 bytes
// per pixel within the allowed size.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "render/ImageFile.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // Error reports are echoed to standard output; keep the fuzzer's log readable.
    if (!std::freopen("/dev/null", "w", stdout)) std::abort();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    vk_Image image;
    if (!vk_DecodePng(bytes, "assets/fuzz.png", image)) {
        if (image.width != 0 || image.height != 0 || !image.pixels.empty()) std::abort();
        return 0;
    }
    if (image.width <= 0 || image.height <= 0 || image.width > vk_maxImageSide || image.height > vk_maxImageSide ||
        image.pixels.size() != static_cast<size_t>(image.width) * static_cast<size_t>(image.height) * 4)
        std::abort();
    return 0;
}
