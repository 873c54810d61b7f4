// Font faces from arbitrary bytes, as a ".vkfnt" file gives them once it is
// descrambled: opening must refuse them cleanly or give a face whose glyphs,
// however odd their metrics, lay out and rasterise (fill, shadow and outline)
// inside the picture. The scrambler must give back any bytes it scrambled.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "render/Font.h"
#include "render/FontFile.h"
#include "render/FreeType.h"
#include "FuzzSupport.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    QuietStandardOutput();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static vk_FreeType freeType;
    const std::vector<uint8_t> bytes(data, data + size);
    const std::string_view view(reinterpret_cast<const char*>(data), size);
    if (vk_FontFile::Descramble(vk_FontFile::Scramble(view, "fuzz key"), "fuzz key") != bytes) std::abort();

    std::unique_ptr<vk_FontFace> face = vk_Font::OpenFace(bytes);
    if (!face) return 0;
    vk_Font font;
    font.SetFace(0, std::move(face));
    vk_TextStyle style;
    style.fontSize = 16;
    style.shadow = true;
    style.shadowX = style.shadowY = 2.0f;
    style.outline = true;
    style.outlineSize = 2;
    std::vector<uint8_t> pixels;
    int32_t width = 0, height = 0;
    if (font.RenderPixels("Hello, World! \xC3\xA9\xE4\xB7\x80 <b>x</b>", 60, style, pixels, width, height) &&
        pixels.size() != static_cast<size_t>(width) * static_cast<size_t>(height) * 4)
        std::abort();
    return 0;
}
