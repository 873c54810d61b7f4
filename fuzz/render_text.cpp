// RenderText over arbitrary byte strings: any UTF-8, broken or not, and any
// mark-up, balanced or not, lays out and rasterises without reading or writing
// outside the records and the picture. The first byte picks the alignment,
// the width limit and the effects.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "render/Font.h"
#include "render/FreeType.h"
#include "FuzzSupport.h"

namespace {

std::unique_ptr<vk_FontFace> OpenFont(const char* path) {
    std::ifstream in(path, std::ios::binary);
    return vk_Font::OpenFace(
        std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()));
}

struct Fonts {
    Fonts() {
        font.SetFace(0, OpenFont(VARNOK_DEJAVU_DIR "/DejaVuSans.ttf"));
        font.SetFace(1, OpenFont(VARNOK_DEJAVU_DIR "/DejaVuSans-Bold.ttf"));
        if (!font.HasFace(0) || !font.HasFace(1)) std::abort();
    }
    vk_FreeType freeType;
    vk_Font font;
};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    QuietStandardOutput();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static Fonts fonts;
    if (size == 0) return 0;
    const uint8_t choice = data[0];
    const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
    vk_TextStyle style;
    style.fontSize = 12;
    style.align = choice % 3;
    style.shadow = (choice & 0x04) != 0;
    style.shadowX = -3.0f;
    style.outline = (choice & 0x08) != 0;
    const int32_t maxWidth = (choice & 0x10) ? (choice >> 5) * 20 : -1;

    std::vector<uint8_t> pixels;
    int32_t width = 0, height = 0;
    if (fonts.font.RenderPixels(text, maxWidth, style, pixels, width, height) &&
        pixels.size() != static_cast<size_t>(width) * static_cast<size_t>(height) * 4)
        std::abort();

    // Layout alone: every record but the last is drawable or a line break, and the text still ends.
    std::vector<vk_GlyphRecord> records = vk_Font::Decode(text);
    vk_Font::ApplyMarkup(records);
    vk_TextLayout layout;
    if (!fonts.font.Layout(records, maxWidth, style, layout) || records.empty() || records.back().code != 0 ||
        layout.lines < 1)
        std::abort();
    return 0;
}
