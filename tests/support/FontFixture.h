#pragma once
// Fonts for the text tests: the sample game's fonts as the build's font tool
// made them, copied into a temporary game folder under names the tests choose.

#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "foundation/Utf8.h"
#include "render/Font.h"
#include "render/FreeType.h"
#include "support/ImageFixtures.h"

class FontFixture : public TextureFixture {
public:
    // The bytes of a font file the build made ("dejavu", "dejavu_b", ...).
    static std::string BuiltFont(const std::string& file) {
        return TempGameFolder::ReadFile(std::string(VARNOK_DEMO_FONTS_DIR) + "/" + file + ".vkfnt");
    }

    // Installs the DejaVu styles with the given suffixes as assets/fonts/<family>.
    void Install(const std::string& family, std::initializer_list<const char*> suffixes) const {
        for (const char* suffix : suffixes)
            folder.Write("assets/fonts/" + family + suffix + ".vkfnt", BuiltFont(std::string("dejavu") + suffix));
    }

    std::shared_ptr<vk_Font> Font(const std::string& family) { return cache.GetFont("assets/fonts/" + family); }

    // The text after mark-up and layout, line breaks as "\n".
    static std::string Laid(vk_Font& font, const std::string& text, int32_t maxWidth, vk_TextLayout* layout = nullptr,
                            const vk_TextStyle& style = {}) {
        std::vector<vk_GlyphRecord> records = vk_Font::Decode(text);
        vk_Font::ApplyMarkup(records);
        vk_TextLayout result;
        if (!font.Layout(records, maxWidth, style, result)) return "<no face>";
        if (layout) *layout = result;
        std::string out;
        for (const vk_GlyphRecord& record : records) {
            if (record.code == 0) break;
            vk_AppendUtf8(out, static_cast<uint32_t>(record.code));
        }
        return out;
    }

    // The width of one line of text as layout measures it.
    static int32_t Width(vk_Font& font, const std::string& text, const vk_TextStyle& style = {}) {
        vk_TextLayout layout;
        Laid(font, text, 0, &layout, style);
        return layout.width;
    }

    vk_FreeType freeType;
};

// A rendered text's pixels with their size.
struct Picture {
    std::vector<uint8_t> pixels;
    int32_t width = 0;
    int32_t height = 0;

    const uint8_t* At(int32_t x, int32_t y) const { return &pixels[(static_cast<size_t>(y) * width + x) * 4]; }
    uint8_t Alpha(int32_t x, int32_t y) const { return At(x, y)[3]; }
    bool operator==(const Picture&) const = default;
};

// The pixels of a texture as the recording device holds them; empty without one.
inline Picture HeldPixels(const std::shared_ptr<vk_Texture>& texture) {
    Picture picture;
    if (!texture) return picture;
    auto* held = static_cast<vk_RecordingDevice::Texture*>(texture->GetDeviceTexture(0));
    picture.pixels = held->pixels;
    picture.width = held->width;
    picture.height = held->height;
    return picture;
}

inline Picture Render(vk_Font& font, const std::string& text, int32_t maxWidth = -1, const vk_TextStyle& style = {}) {
    Picture picture;
    font.RenderPixels(text, maxWidth, style, picture.pixels, picture.width, picture.height);
    return picture;
}
