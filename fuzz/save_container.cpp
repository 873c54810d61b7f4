// Save-container decoding over arbitrary bytes, as a read of each encoding
// would do it; whatever decodes must encode back to the same bytes.

#include <cstdint>
#include <cstdlib>
#include <string>

#include "assets/SaveContainer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string input(reinterpret_cast<const char*>(data), size);
    const std::string& key = vk_SaveContainer::SaveKey();
    for (bool scrambled : {false, true}) {
        std::string bytes = input;
        if (scrambled) vk_SaveContainer::Scramble(bytes, -1, key);
        if (!vk_SaveContainer::StripChecksumHeader(bytes)) continue;
        vk_SaveContainer::AddChecksumHeader(bytes);
        if (scrambled) vk_SaveContainer::Scramble(bytes, +1, key);
        // A header that reads as the right number may be spelt differently
        // (signs, leading blanks): compare the payloads only.
        if (bytes.substr(16) != input.substr(16)) std::abort();
    }
    return 0;
}
