#pragma once
// Fonts turn a string into a picture. A font holds up to four faces of one
// family (regular, bold, italic, bold italic) opened from descrambled ".vkfnt"
// files, and renders a whole text at once, with mark-up, word wrapping,
// alignment, shadow and outline, into one generated texture. There is no glyph
// cache and no kerning: glyphs are placed by their advance widths.

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "render/TextWrap.h"
#include "render/Texture.h"

struct FT_FaceRec_;

// How a text is rendered: every field is a property of the text object.
struct vk_TextStyle {
    int32_t align = 1;  // 0 left, 1 centre, 2 right (each line inside the texture)
    int32_t alignV = 1;  // 0 top, 1 centre, 2 bottom (the text object's quad only)
    float lineSpacing = 1.0f;
    int32_t fontSize = 20;  // pixels
    int32_t fontType = 0;   // default style: 0 regular, 1 bold, 2 italic, 3 bold italic
    float red = 1.0f, green = 1.0f, blue = 1.0f;
    bool shadow = false;
    float shadowX = 0.0f, shadowY = 0.0f;  // pixels
    float shadowRed = 0.0f, shadowGreen = 0.0f, shadowBlue = 0.0f;
    float shadowAlpha = 1.0f;
    bool outline = false;
    float outlineRed = 0.0f, outlineGreen = 0.0f, outlineBlue = 0.0f;
    int32_t outlineSize = 1;  // stroke width in pixels: half of it lies outside the glyph
    float outlineAlpha = 1.0f;
};

// One character while a text is laid out.
struct vk_GlyphRecord {
    int32_t code = 0;    // a code point; 10 breaks the line, 0 ends the text
    int32_t style = -1;  // -1: the style's fontType
    float red = 1.0f, green = 1.0f, blue = 1.0f;
    bool hasColour = false;
    // Filled by Layout: the style of the face that measures and draws the
    // glyph, and its advance in whole pixels.
    int32_t face = 0;
    int32_t advance = 0;
};

// A face opened from memory, with the bytes it reads from: they live as long
// as the face.
class vk_FontFace {
public:
    vk_FontFace(FT_FaceRec_* openedFace, std::vector<uint8_t> fileBytes, uint64_t libraryGeneration,
                std::string fileName = {});
    ~vk_FontFace();
    vk_FontFace(const vk_FontFace&) = delete;
    vk_FontFace& operator=(const vk_FontFace&) = delete;

    FT_FaceRec_* GetFace() const { return face; }
    // Loads the glyph of `code` into the face's slot; false when the face has
    // none or it cannot be read. The first glyph a damaged file cannot give
    // is logged with FreeType's reason; later ones are not.
    bool LoadGlyph(int32_t code);

private:
    FT_FaceRec_* face;
    std::vector<uint8_t> bytes;
    uint64_t generation;
    std::string file;  // named in log lines
    bool glyphErrorLogged = false;
};

class vk_Font : public vk_Resource {
public:
    static constexpr int32_t styleCount = 4;

    vk_Font();
    ~vk_Font() override;

    // Opens name + "", "_b", "_i" and "_bi" (".vkfnt") as the four styles; true
    // when at least one opened. Missing styles are silent.
    bool Load(const std::string& fontName) override;
    // The face of path + ".vkfnt", descrambled; null when it is missing or is no font.
    static std::unique_ptr<vk_FontFace> LoadFace(const std::string& path);
    // A face of plain font bytes; null when FreeType rejects them, with a
    // line naming `file` and FreeType's reason when a file is named.
    static std::unique_ptr<vk_FontFace> OpenFace(std::vector<uint8_t> bytes, const std::string& file = {});
    // Sets (or with null, removes) the face of a style 0 to 3.
    void SetFace(int32_t style, std::unique_ptr<vk_FontFace> face);
    bool HasFace(int32_t style) const;

    // The text laid out and rasterised into a new texture; empty when the
    // style's fontType has no face or the text makes no picture.
    std::shared_ptr<vk_Texture> RenderText(const std::string& text, int32_t maxWidth, const vk_TextStyle& style);
    // What RenderText makes a texture of: `width` x `height` pixels, blue,
    // green, red, alpha. False when RenderText gives an empty reference.
    bool RenderPixels(const std::string& text, int32_t maxWidth, const vk_TextStyle& style,
                      std::vector<uint8_t>& pixels, int32_t& width, int32_t& height);
    // The advance of `code` in style 0 to 3 in whole pixels at the face's
    // current size; 0 without a face for the style or a glyph for the code.
    int32_t Advance(int32_t code, int32_t style) const;

    // The steps of RenderText, open to tests and tools.
    // UTF-8 into records (default style and colour) and a final record 0.
    static std::vector<vk_GlyphRecord> Decode(std::string_view text);
    // Applies and removes the <b>, <i>, <bi>, </...>, <color ...> and </color> tags.
    static void ApplyMarkup(std::vector<vk_GlyphRecord>& records);
    // Breaks lines at `maxWidth` (no limit when 0 or less) by inserting records
    // 10, and measures. False when the style's fontType has no usable face.
    bool Layout(std::vector<vk_GlyphRecord>& records, int32_t maxWidth, const vk_TextStyle& style,
                vk_TextLayout& layout);

private:
    vk_FontFace* Face(int32_t style) const;
    // The face of the record's style when it can be used, else the one in use.
    int32_t SelectFace(int32_t recordStyle, int32_t inUse, const vk_TextStyle& style, std::array<bool, 4>& sized);
    void Rasterise(const std::vector<vk_GlyphRecord>& records, const vk_TextStyle& style, std::vector<uint8_t>& pixels,
                   int32_t width, int32_t height) const;

    std::array<std::unique_ptr<vk_FontFace>, styleCount> faces;
};

// Blends a coverage (0 to 1) of a colour over one pixel (blue, green, red,
// alpha): the glyph is composed over what is already there.
void vk_BlendCoverage(uint8_t* bgra, float coverage, float red, float green, float blue);
