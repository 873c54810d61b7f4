#include "render/Font.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_GLYPH_H
#include FT_STROKER_H

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>

#include "assets/FileManager.h"
#include "foundation/Log.h"
#include "foundation/Data.h"
#include "foundation/Utf8.h"
#include "render/FontFile.h"
#include "render/FreeType.h"
#include "render/GeneratedTexture.h"
#include "render/GraphicsDevice.h"
#include "render/ImageFile.h"

namespace {

constexpr const char* styleSuffixes[vk_Font::styleCount] = {"", "_b", "_i", "_bi"};

// The longest side of a text texture: what the device can make, and never
// more than four screens wide, which no scene needs (a side of 16384 would
// be a gigabyte of pixels).
int64_t MaxTextSide() {
    constexpr int64_t largestUseful = 4096;
    const vk_GraphicsDevice* device = GetGraphicsDevice();
    return device ? std::min<int64_t>(device->GetMaxTextureSize(), largestUseful) : largestUseful;
}

int32_t ClampToInt32(int64_t value) {
    return static_cast<int32_t>(
        std::clamp<int64_t>(value, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

// 0 to 1; NaN counts as 0.
float Unit(float value) {
    if (!(value > 0.0f)) return 0.0f;
    return value < 1.0f ? value : 1.0f;
}

uint8_t Byte(float value) { return static_cast<uint8_t>(Unit(value) * 255.0f); }

// A shadow offset in whole pixels (nearest); NaN counts as 0.
int64_t PixelOffset(float value) {
    if (std::isnan(value)) return 0;
    return std::lround(std::clamp(value, -1e6f, 1e6f));
}

bool SetPixelSize(FT_Face face, int32_t pixels) {
    return FT_Set_Char_Size(face, 0, static_cast<FT_F26Dot6>(pixels) * 64, 72, 72) == 0;
}

// The advance in whole pixels of the glyph as it is drawn (loaded unhinted);
// 0 for a character the face does not have. The font's metrics alone
// (FT_Get_Advance) would be quicker, but round differently for some glyphs.
int32_t GlyphAdvance(vk_FontFace& face, int32_t code) {
    if (code <= 0 || !face.LoadGlyph(code)) return 0;
    return ClampToInt32(face.GetFace()->glyph->advance.x >> 6);
}

// A coverage of a colour, ready to be composed over many pixels: the alpha
// becomes (1 - a) x da + a (a alone over a transparent pixel) and each channel
// (d x da x (1 - a) + c x a) / alpha, clamped to 0 to 1 and truncated to a byte.
class Ink {
public:
    Ink(float coverage, float red, float green, float blue)
        : a(Unit(coverage)), keep(1.0f - a), blueA(blue * a), greenA(green * a), redA(red * a) {}

    bool Visible() const { return a > 0.0f; }  // no coverage leaves pixels as they are

    void Over(uint8_t* bgra) const {
        const float da = bgra[3] / 255.0f;
        const float alpha = da > 0.0f ? keep * da + a : a;
        const float share = 1.0f / alpha;
        const float below = da * keep * share / 255.0f;
        bgra[0] = Byte(bgra[0] * below + blueA * share);
        bgra[1] = Byte(bgra[1] * below + greenA * share);
        bgra[2] = Byte(bgra[2] * below + redA * share);
        bgra[3] = Byte(alpha);
    }

private:
    float a, keep;
    float blueA, greenA, redA;
};

vk_GlyphRecord LineBreakAfter(const vk_GlyphRecord& current) {
    vk_GlyphRecord lineBreak = current;
    lineBreak.code = 10;
    lineBreak.advance = 0;
    return lineBreak;
}

// One colour attribute of a colour tag: the text from three characters after
// the letter (past `="`) up to the next space, less its last character (the
// closing quote). A missing letter or value reads as 0.
float ColourComponent(const std::string& tag, char letter) {
    const size_t at = tag.find(letter);
    if (at == std::string::npos || at + 3 >= tag.size()) return 0.0f;
    const size_t start = at + 3;
    const size_t end = std::min(tag.find(' ', start), tag.size());
    std::string value = tag.substr(start, end - start);
    if (!value.empty()) value.pop_back();
    return vk_NarrowToFloat(std::strtod(value.c_str(), nullptr));
}

// A stroker for the outline pass, released with the pass.
class Stroker {
public:
    Stroker(FT_Library library, int64_t radius) {
        if (!library || FT_Stroker_New(library, &stroker) != 0) {
            stroker = nullptr;
            return;
        }
        FT_Stroker_Set(stroker, static_cast<FT_Fixed>(radius), FT_STROKER_LINECAP_ROUND, FT_STROKER_LINEJOIN_ROUND, 0);
    }
    ~Stroker() {
        if (stroker) FT_Stroker_Done(stroker);
    }
    Stroker(const Stroker&) = delete;
    Stroker& operator=(const Stroker&) = delete;

    FT_Stroker Get() const { return stroker; }

private:
    FT_Stroker stroker = nullptr;
};

struct Paint {
    float red, green, blue;
    float alpha;  // multiplies the coverage
    int64_t dx, dy;
};

class Canvas {
public:
    Canvas(std::vector<uint8_t>& buffer, int32_t canvasWidth, int32_t canvasHeight)
        : pixels(buffer), width(canvasWidth), height(canvasHeight) {}

    // Rasterises an outline (26.6, y up, origin on the baseline) with its origin
    // at (x, baseline) straight into the canvas: FreeType hands over the 8-bit
    // coverage of each run of pixels, clipped to the canvas, so no glyph ever
    // needs a bitmap of its own, however large it is. The outline is moved.
    void DrawOutline(FT_Library library, FT_Outline& outline, int64_t x, int64_t baseline, const Paint& paint) {
        // In the raster's y-up space the canvas row r is the scanline height - 1 - r.
        FT_Outline_Translate(&outline, static_cast<FT_Pos>(x * 64), static_cast<FT_Pos>((height - baseline) * 64));
        SpanTarget target{this, &paint};
        FT_Raster_Params params{};
        params.source = &outline;
        params.flags = FT_RASTER_FLAG_AA | FT_RASTER_FLAG_DIRECT | FT_RASTER_FLAG_CLIP;
        params.gray_spans = &Canvas::BlendSpans;
        params.user = &target;
        params.clip_box = {0, 0, static_cast<FT_Pos>(width), static_cast<FT_Pos>(height)};
        FT_Outline_Render(library, &outline, &params);
    }

    // Blends an 8-bit (or 1-bit) coverage bitmap (a glyph the face holds as a
    // picture) with its top-left pixel at (x, y), clipped to the canvas.
    void Blit(const FT_Bitmap& bitmap, int64_t x, int64_t y, const Paint& paint) {
        if (!bitmap.buffer) return;
        if (bitmap.pixel_mode != FT_PIXEL_MODE_GRAY && bitmap.pixel_mode != FT_PIXEL_MODE_MONO) return;
        const int64_t rows = bitmap.rows, columns = bitmap.width;
        const int64_t pitch = std::abs(bitmap.pitch);
        const int64_t firstRow = std::max<int64_t>(0, -y), lastRow = std::min<int64_t>(rows, height - y);
        const int64_t firstColumn = std::max<int64_t>(0, -x), lastColumn = std::min<int64_t>(columns, width - x);
        if (firstRow >= lastRow || firstColumn >= lastColumn) return;
        for (int64_t row = firstRow; row < lastRow; ++row) {
            // A negative pitch stores the rows bottom-up.
            const uint8_t* source = bitmap.buffer + (bitmap.pitch >= 0 ? row : rows - 1 - row) * pitch;
            for (int64_t column = firstColumn; column < lastColumn; ++column) {
                const int coverage = bitmap.pixel_mode == FT_PIXEL_MODE_GRAY
                                         ? source[column]
                                         : ((source[column >> 3] >> (7 - (column & 7))) & 1) * 255;
                Blend(y + row, x + column, 1, coverage, paint);
            }
        }
    }

private:
    struct SpanTarget {
        Canvas* canvas;
        const Paint* paint;
    };

    static void BlendSpans(int y, int count, const FT_Span* spans, void* user) {
        const auto& target = *static_cast<const SpanTarget*>(user);
        const int64_t row = target.canvas->height - 1 - y;
        for (int i = 0; i < count; ++i)
            target.canvas->Blend(row, spans[i].x, spans[i].len, spans[i].coverage, *target.paint);
    }

    // `count` pixels from (column, row) on, all of one coverage (0 to 255).
    void Blend(int64_t row, int64_t column, int64_t count, int coverage, const Paint& paint) {
        if (row < 0 || row >= height) return;
        const Ink ink(coverage * (paint.alpha / 255.0f), paint.red, paint.green, paint.blue);
        if (!ink.Visible()) return;
        const int64_t first = std::max<int64_t>(column, 0), last = std::min<int64_t>(column + count, width);
        for (int64_t x = first; x < last; ++x) ink.Over(&pixels[static_cast<size_t>((row * width + x) * 4)]);
    }

    std::vector<uint8_t>& pixels;
    int64_t width, height;
};

}  // namespace

// ---- faces ------------------------------------------------------------------

vk_FontFace::vk_FontFace(FT_FaceRec_* openedFace, std::vector<uint8_t> fileBytes, uint64_t libraryGeneration,
                         std::string fileName)
    : face(openedFace), bytes(std::move(fileBytes)), generation(libraryGeneration), file(std::move(fileName)) {}

bool vk_FontFace::LoadGlyph(int32_t code) {
    const FT_UInt index = FT_Get_Char_Index(face, static_cast<FT_ULong>(code));
    if (index == 0) return false;
    const FT_Error error = FT_Load_Glyph(face, index, FT_LOAD_NO_HINTING);
    if (error == 0) return true;
    if (!glyphErrorLogged && !file.empty())
        LogMessage("Error: font file %s is damaged: a glyph could not be read (%s)", file.c_str(),
                   vk_FreeTypeErrorText(error));
    glyphErrorLogged = true;
    return false;
}

vk_FontFace::~vk_FontFace() {
    // Releasing the library has closed every face opened with it already.
    const vk_FreeType* freeType = GetFreeType();
    if (face && freeType && freeType->GetGeneration() == generation) FT_Done_Face(face);
}

vk_Font::vk_Font() { name = "dummyfont"; }

vk_Font::~vk_Font() = default;

bool vk_Font::Load(const std::string& fontName) {
    name = fontName;
    bool any = false;
    for (int32_t style = 0; style < styleCount; ++style) {
        faces[static_cast<size_t>(style)] = LoadFace(fontName + styleSuffixes[style]);
        any = any || faces[static_cast<size_t>(style)] != nullptr;
    }
    if (!any) LogMessage("Error: font %s could not find \"%s\" file to load!", name.c_str(), fontName.c_str());
    return any;
}

std::unique_ptr<vk_FontFace> vk_Font::LoadFace(const std::string& path) {
    vk_FileManager* files = GetFileManager();
    if (!files) return nullptr;
    std::string scrambled;
    vk_FileStatus status;
    {
        // A missing style is normal: reading it logs nothing. The caller's own
        // quiet setting comes back afterwards.
        vk_QuietFiles quiet(*files);
        status = files->ReadData(path + ".vkfnt", scrambled, vk_FileEncoding::Plain);
    }
    if (status != vk_FileStatus::Ok) return nullptr;
    return OpenFace(vk_FontFile::Descramble(scrambled, vk_FontFile::Key()), path + ".vkfnt");
}

std::unique_ptr<vk_FontFace> vk_Font::OpenFace(std::vector<uint8_t> bytes, const std::string& file) {
    const vk_FreeType* freeType = GetFreeType();
    if (!freeType || !freeType->GetLibrary() || bytes.empty()) return nullptr;
    FT_Face face = nullptr;
    const FT_Error error =
        FT_New_Memory_Face(freeType->GetLibrary(), bytes.data(), static_cast<FT_Long>(bytes.size()), 0, &face);
    if (error != 0) {
        if (!file.empty())
            LogMessage("Error: font file %s could not be opened (%s)", file.c_str(), vk_FreeTypeErrorText(error));
        return nullptr;
    }
    // Moving the vector keeps its buffer where FreeType reads it.
    return std::make_unique<vk_FontFace>(face, std::move(bytes), freeType->GetGeneration(), file);
}

void vk_Font::SetFace(int32_t style, std::unique_ptr<vk_FontFace> face) {
    if (style >= 0 && style < styleCount) faces[static_cast<size_t>(style)] = std::move(face);
}

bool vk_Font::HasFace(int32_t style) const { return Face(style) != nullptr; }

vk_FontFace* vk_Font::Face(int32_t style) const {
    return style >= 0 && style < styleCount ? faces[static_cast<size_t>(style)].get() : nullptr;
}

int32_t vk_Font::Advance(int32_t code, int32_t style) const {
    vk_FontFace* face = Face(style);
    return face ? GlyphAdvance(*face, code) : 0;
}

// ---- rendering ----------------------------------------------------------------

std::shared_ptr<vk_Texture> vk_Font::RenderText(const std::string& text, int32_t maxWidth, const vk_TextStyle& style) {
    std::vector<uint8_t> pixels;
    int32_t width = 0, height = 0;
    if (!RenderPixels(text, maxWidth, style, pixels, width, height)) return nullptr;
    auto texture = std::make_shared<vk_GeneratedTexture>();
    if (!texture->CreateFromPixels(pixels.data(), width, height)) return nullptr;
    return texture;
}

bool vk_Font::RenderPixels(const std::string& text, int32_t maxWidth, const vk_TextStyle& style,
                           std::vector<uint8_t>& pixels, int32_t& width, int32_t& height) {
    if (!Face(style.fontType)) return false;
    std::vector<vk_GlyphRecord> records = Decode(text);
    ApplyMarkup(records);
    vk_TextLayout layout;
    if (!Layout(records, maxWidth, style, layout)) return false;

    const double fontSize = style.fontSize;
    const double lines = layout.lines;
    const double exactHeight = fontSize * 1.5 + (layout.lines > 1 ? fontSize * style.lineSpacing * (lines - 1) : 0.0);
    int64_t w = static_cast<int64_t>(layout.width) + style.fontSize / 2;
    int64_t h = std::isfinite(exactHeight) && std::abs(exactHeight) < 1e15 ? static_cast<int64_t>(exactHeight) : -1;
    if (w <= 0 || h <= 0) return false;  // nothing to show
    w += w & 1;
    h += h & 1;
    // A glyph taller than the largest text texture cannot be shown at all;
    // a text that is only wider or taller than it is cut.
    const int64_t limit = MaxTextSide();
    if (style.fontSize > limit) {
        LogMessage("Error: could not create texture. Size: %d x %d. Error: %s", ClampToInt32(w), ClampToInt32(h),
                   "texture size not supported");
        return false;
    }
    if (w > limit || h > limit) {
        LogMessage("Error: a text of %d x %d pixels is cut to %d x %d.", ClampToInt32(w), ClampToInt32(h),
                   ClampToInt32(std::min(w, limit)), ClampToInt32(std::min(h, limit)));
        w = std::min(w, limit);
        h = std::min(h, limit);
    }
    width = static_cast<int32_t>(w);
    height = static_cast<int32_t>(h);
    pixels.assign(static_cast<size_t>(width) * static_cast<size_t>(height) * 4, 0);
    Rasterise(records, style, pixels, width, height);
    return true;
}

std::vector<vk_GlyphRecord> vk_Font::Decode(std::string_view text) {
    std::vector<vk_GlyphRecord> records;
    records.reserve(text.size() + 1);
    size_t i = 0;
    while (i < text.size()) {
        const auto lead = static_cast<uint8_t>(text[i++]);
        int32_t code = lead;
        int continuation = 0;
        if ((lead & 0xF8) == 0xF0) {
            code = lead & 0x07;
            continuation = 3;
        } else if ((lead & 0xF0) == 0xE0) {
            code = lead & 0x0F;
            continuation = 2;
        } else if ((lead & 0xE0) == 0xC0) {
            code = lead & 0x1F;
            continuation = 1;
        }
        // Continuation bytes are taken as they come; a sequence cut short by
        // the end of the text keeps the bits it has.
        for (; continuation > 0 && i < text.size(); --continuation)
            code = (code << 6) | (static_cast<uint8_t>(text[i++]) & 0x3F);
        if (code == 0) break;  // the text ends at a NUL, as at its final record
        vk_GlyphRecord record;
        record.code = code;
        records.push_back(record);
    }
    records.push_back(vk_GlyphRecord{});
    return records;
}

void vk_Font::ApplyMarkup(std::vector<vk_GlyphRecord>& records) {
    int32_t style = -1;
    float red = 1.0f, green = 1.0f, blue = 1.0f;
    bool hasColour = false;
    size_t kept = 0;
    const size_t count = records.size();
    for (size_t i = 0; i < count;) {
        vk_GlyphRecord record = records[i];
        record.style = style;
        record.red = red;
        record.green = green;
        record.blue = blue;
        record.hasColour = hasColour;
        if (record.code != '<') {
            records[kept++] = record;
            ++i;
            continue;
        }
        // The tag runs to the next '>'; an unterminated one takes the rest of
        // the text but never the final record.
        std::string tag;
        size_t j = i + 1;
        for (; j < count && records[j].code != '>' && records[j].code != 0; ++j) vk_AppendUtf8(tag, static_cast<uint32_t>(records[j].code));
        i = j < count && records[j].code == '>' ? j + 1 : j;

        if (tag == "b") {
            style = 1;
        } else if (tag == "i") {
            style = 2;
        } else if (tag == "bi") {
            style = 3;
        } else if (tag == "/color") {
            red = green = blue = 1.0f;
            hasColour = false;
        } else if (!tag.empty() && tag[0] == '/') {
            style = -1;
        } else if (const size_t word = tag.find("color"); word != std::string::npos) {
            // Without the word itself, its "r" cannot be taken for the attribute.
            tag.erase(word, 5);
            hasColour = true;
            red = ColourComponent(tag, 'r');
            green = ColourComponent(tag, 'g');
            blue = ColourComponent(tag, 'b');
        }
    }
    records.resize(kept);
}

int32_t vk_Font::SelectFace(int32_t recordStyle, int32_t inUse, const vk_TextStyle& style,
                            std::array<bool, 4>& sized) {
    const int32_t wanted = recordStyle < 0 ? style.fontType : recordStyle;
    if (wanted == inUse) return inUse;
    vk_FontFace* face = Face(wanted);
    if (!face) return inUse;
    const auto slot = static_cast<size_t>(wanted);
    if (!sized[slot]) {
        if (!SetPixelSize(face->GetFace(), style.fontSize)) return inUse;
        sized[slot] = true;
    }
    return wanted;
}

bool vk_Font::Layout(std::vector<vk_GlyphRecord>& records, int32_t maxWidth, const vk_TextStyle& style,
                     vk_TextLayout& layout) {
    vk_FontFace* defaultFace = Face(style.fontType);
    if (!defaultFace || !SetPixelSize(defaultFace->GetFace(), style.fontSize)) return false;
    std::array<bool, 4> sized{};
    sized[static_cast<size_t>(style.fontType)] = true;
    int32_t inUse = style.fontType;

    for (vk_GlyphRecord& record : records) {
        inUse = SelectFace(record.style, inUse, style, sized);
        record.face = inUse;
        record.advance = GlyphAdvance(*Face(inUse), record.code);
    }
    layout = vk_WrapRecords(
        records, maxWidth, [](const vk_GlyphRecord& at, const vk_GlyphRecord*) { return LineBreakAfter(at); },
        [](const vk_GlyphRecord&, std::vector<vk_GlyphRecord>&, size_t) {});
    return true;
}

void vk_Font::Rasterise(const std::vector<vk_GlyphRecord>& records, const vk_TextStyle& style,
                        std::vector<uint8_t>& pixels, int32_t width, int32_t height) const {
    Canvas canvas(pixels, width, height);
    const int64_t quarter = style.fontSize / 4;
    const double lineStepExact = static_cast<double>(style.fontSize) * style.lineSpacing;
    const int64_t lineStep =
        std::isfinite(lineStepExact) ? static_cast<int64_t>(std::clamp(lineStepExact, -1e12, 1e12)) : 0;

    // Calls draw(record, pen x, baseline) for every drawable glyph, pen and
    // baseline following the lines and the alignment.
    auto walk = [&](auto&& draw) {
        int64_t baseline = style.fontSize;
        bool lineStart = true;
        int64_t pen = 0;
        for (size_t i = 0; i < records.size() && records[i].code != 0; ++i) {
            const vk_GlyphRecord& record = records[i];
            if (lineStart) {
                int64_t lineWidth = 0;
                for (size_t k = i; k < records.size() && records[k].code != 0 && records[k].code != 10; ++k)
                    lineWidth += records[k].advance;
                pen = style.align == 0 ? quarter
                      : style.align == 2 ? width - quarter - lineWidth
                                         : (width - lineWidth) / 2;
                pen = std::max<int64_t>(pen, 0);
                lineStart = false;
            }
            if (record.code == 10) {
                baseline += lineStep;
                lineStart = true;
                continue;
            }
            draw(record, pen, baseline);
            pen += record.advance;
        }
    };

    // The face with the glyph loaded into its slot; null for a character the face does not have.
    auto load = [&](const vk_GlyphRecord& record) -> FT_Face {
        vk_FontFace* face = Face(record.face);
        return face->LoadGlyph(record.code) ? face->GetFace() : nullptr;
    };
    FT_Library library = GetFreeType() ? GetFreeType()->GetLibrary() : nullptr;
    auto drawPlain = [&](const vk_GlyphRecord& record, int64_t pen, int64_t baseline, const Paint& paint) {
        FT_Face face = load(record);
        if (!face) return;
        const FT_GlyphSlot slot = face->glyph;
        if (slot->format == FT_GLYPH_FORMAT_OUTLINE) {
            if (library) canvas.DrawOutline(library, slot->outline, pen + paint.dx, baseline + paint.dy, paint);
        } else if (FT_Render_Glyph(slot, FT_RENDER_MODE_NORMAL) == 0) {
            canvas.Blit(slot->bitmap, pen + slot->bitmap_left + paint.dx, baseline - slot->bitmap_top + paint.dy,
                        paint);
        }
    };

    // A stroke has no negative width.
    std::unique_ptr<Stroker> stroker;
    if (style.outline && library)
        stroker = std::make_unique<Stroker>(library, std::max<int64_t>(style.outlineSize, 0) * 32);
    auto drawStroked = [&](const vk_GlyphRecord& record, int64_t pen, int64_t baseline, const Paint& paint) {
        FT_Face face = load(record);
        if (!face || !stroker || !stroker->Get() || face->glyph->format != FT_GLYPH_FORMAT_OUTLINE) return;
        FT_Glyph glyph = nullptr;
        if (FT_Get_Glyph(face->glyph, &glyph) != 0) return;
        if (FT_Glyph_Stroke(&glyph, stroker->Get(), 1) == 0 && glyph->format == FT_GLYPH_FORMAT_OUTLINE)
            canvas.DrawOutline(library, reinterpret_cast<FT_OutlineGlyph>(glyph)->outline, pen + paint.dx,
                               baseline + paint.dy, paint);
        FT_Done_Glyph(glyph);
    };

    if (style.shadow) {
        const Paint shadow{style.shadowRed, style.shadowGreen, style.shadowBlue, style.shadowAlpha,
                           PixelOffset(style.shadowX), PixelOffset(style.shadowY)};
        walk([&](const vk_GlyphRecord& record, int64_t pen, int64_t baseline) {
            if (style.outline) drawStroked(record, pen, baseline, shadow);
            drawPlain(record, pen, baseline, shadow);
        });
    }
    if (style.outline) {
        const Paint outline{style.outlineRed, style.outlineGreen, style.outlineBlue, style.outlineAlpha, 0, 0};
        walk([&](const vk_GlyphRecord& record, int64_t pen, int64_t baseline) {
            drawStroked(record, pen, baseline, outline);
        });
    }
    walk([&](const vk_GlyphRecord& record, int64_t pen, int64_t baseline) {
        const Paint fill = record.hasColour ? Paint{record.red, record.green, record.blue, 1.0f, 0, 0}
                                            : Paint{style.red, style.green, style.blue, 1.0f, 0, 0};
        drawPlain(record, pen, baseline, fill);
    });
}

// ---- blending -----------------------------------------------------------------

void vk_BlendCoverage(uint8_t* bgra, float coverage, float red, float green, float blue) {
    const Ink ink(coverage, red, green, blue);
    if (ink.Visible()) ink.Over(bgra);
}
