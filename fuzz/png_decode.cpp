// PNG decoding over arbitrary bytes, as the texture loader calls it: every
// input either fails with nothing decoded or gives a whole picture of 4 bytes
// per pixel within the allowed size.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "render/ImageFile.h"
#include "FuzzSupport.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    QuietStandardOutput();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    vk_Image image;
    CheckDecodedImage(vk_DecodePng(bytes, "assets/fuzz.png", image), image, vk_maxImageSide);
    return 0;
}
