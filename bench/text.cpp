// RenderText of a 200-character paragraph at size 20 (wrapped at 400 pixels),
// plain and with outline and shadow, beside the floor: the same glyphs loaded,
// stroked and rendered by FreeType alone and copied into a coverage buffer at
// the same places, with no layout, mark-up or colour blending.

#include <benchmark/benchmark.h>

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_GLYPH_H
#include FT_STROKER_H

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "render/Font.h"
#include "render/FreeType.h"
#include "render/GraphicsDevice.h"
#include "render/RecordingDevice.h"
#include "support/RatioReporter.h"

namespace {

// The text has no line breaks of its own; every line break comes from wrapping at maxWidth.
const std::string paragraph =
    "The lantern swung over the dusty shelves of the old curiosity shop. Find the brass key, "
    "the torn map and the silver thimble before the clock strikes twelve, or the door stays shut. Hurry, little ones!";
constexpr int32_t maxWidth = 400;

struct Setup {
    // Built once through Get, which main calls before the benchmarks run, so none of this is
    // timed.
    Setup() {
        SetGraphicsDevice(&device);
        // bytes is a member because FreeType reads a memory face in place, so the buffer has to
        // outlive floorFace.
        std::ifstream in(VARNOK_DEJAVU_SANS, std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        font.SetFace(0, vk_Font::OpenFace(bytes));
        // Either face failing to open ends the process with status 1.
        if (!font.HasFace(0) || FT_New_Memory_Face(freeType.GetLibrary(), bytes.data(),
                                                   static_cast<FT_Long>(bytes.size()), 0, &floorFace) != 0) {
            std::fprintf(stderr, "cannot open %s\n", VARNOK_DEJAVU_SANS);
            std::exit(1);
        }
        // The effects style offsets the shadow by 2 pixels each way, which the floor copies with
        // its (2, 2) shadow pass.
        outlined.shadow = true;
        outlined.shadowX = outlined.shadowY = 2.0f;
        outlined.outline = true;
        outlined.outlineSize = 2;

        // Where Varnok places the glyphs: the floor draws them at the same spots.
        std::vector<vk_GlyphRecord> records = vk_Font::Decode(paragraph);
        vk_Font::ApplyMarkup(records);
        vk_TextLayout layout;
        font.Layout(records, maxWidth, plain, layout);
        // Buffer size from the layout: a layout width of 390 gives 402, and 4 lines give a height
        // of 30 + 60 + 2 = 92.
        width = layout.width + 10 + 2;
        height = 30 + 20 * (layout.lines - 1) + 2;
        int32_t pen = 0, baseline = 20;
        for (const vk_GlyphRecord& record : records) {
            // A record with code 0 ends the text; one with code 10 starts a new line at pen 0.
            if (record.code == 0) break;
            if (record.code == 10) {
                pen = 0;
                baseline += 20;
                continue;
            }
            // Each glyph is looked up in the floor's own face and shifted 5 pixels right of the
            // pen.
            glyphs.push_back({FT_Get_Char_Index(floorFace, static_cast<FT_ULong>(record.code)), pen + 5, baseline});
            // The pen advances by Varnok's own advance, so the floor puts each glyph where Varnok
            // placed it.
            pen += record.advance;
        }
        lines = layout.lines;
    }

    struct Placed {
        FT_UInt index;
        int32_t x, baseline;
    };

    vk_FreeType freeType;
    vk_RecordingDevice device;
    std::vector<uint8_t> bytes;
    vk_Font font;
    FT_Face floorFace = nullptr;  // the same font, opened a second time for the floor
    vk_TextStyle plain;
    vk_TextStyle outlined;
    std::vector<Placed> glyphs;
    int32_t width = 0, height = 0, lines = 0;
};

Setup& Get() {
    static Setup setup;
    return setup;
}

template <bool withEffects>
void Render_Varnok(benchmark::State& state) {
    Setup& s = Get();
    const vk_TextStyle& style = withEffects ? s.outlined : s.plain;
    for (auto _ : state) {
        std::shared_ptr<vk_Texture> texture = s.font.RenderText(paragraph, maxWidth, style);
        // An errored run is left out by RatioReporter when it collects times.
        if (!texture) state.SkipWithError("no texture");
        // Keeps the compiler from discarding the rendered texture.
        benchmark::DoNotOptimize(texture.get());
    }
}

// Coverage copied into an 8-bit buffer (the brighter value wins), clipped.
void Copy(const FT_Bitmap& bitmap, int32_t left, int32_t top, std::vector<uint8_t>& buffer, int32_t width,
          int32_t height) {
    // Rows and columns are clipped separately: with top = -3 the bitmap's first three rows are
    // skipped.
    for (int32_t row = 0; row < static_cast<int32_t>(bitmap.rows); ++row) {
        const int32_t y = top + row;
        if (y < 0 || y >= height) continue;
        // Rows step by pitch rather than width, since a bitmap row may be padded.
        const uint8_t* source = bitmap.buffer + row * bitmap.pitch;
        for (int32_t column = 0; column < static_cast<int32_t>(bitmap.width); ++column) {
            const int32_t x = left + column;
            if (x < 0 || x >= width) continue;
            uint8_t& target = buffer[static_cast<size_t>(y) * width + x];
            // Taking the maximum means overlapping shadow, outline and glyph never add up beyond
            // full coverage.
            if (source[column] > target) target = source[column];
        }
    }
}

template <bool withEffects>
void Render_FreeTypeAlone(benchmark::State& state) {
    Setup& s = Get();
    FT_Face face = s.floorFace;
    // 20 × 64 in 26.6 units at 72 dpi is 20 pixels.
    FT_Set_Char_Size(face, 0, 20 * 64, 72, 72);
    FT_Stroker stroker = nullptr;
    FT_Stroker_New(GetFreeType()->GetLibrary(), &stroker);
    // A radius of 2 × 32 = 64 in 26.6 units is one pixel, with round caps and joins.
    FT_Stroker_Set(stroker, 2 * 32, FT_STROKER_LINECAP_ROUND, FT_STROKER_LINEJOIN_ROUND, 0);
    std::vector<uint8_t> buffer;

    auto plainGlyph = [&](const Setup::Placed& glyph, int32_t dx, int32_t dy) {
        // An unhinted glyph rendered straight into the slot's bitmap; one that fails to load is
        // skipped.
        if (FT_Load_Glyph(face, glyph.index, FT_LOAD_NO_HINTING | FT_LOAD_RENDER) != 0) return;
        const FT_GlyphSlot slot = face->glyph;
        // bitmap_top counts upward from the baseline, so it is subtracted to get the buffer row.
        Copy(slot->bitmap, glyph.x + slot->bitmap_left + dx, glyph.baseline - slot->bitmap_top + dy, buffer, s.width,
             s.height);
    };
    auto strokedGlyph = [&](const Setup::Placed& glyph, int32_t dx, int32_t dy) {
        if (FT_Load_Glyph(face, glyph.index, FT_LOAD_NO_HINTING) != 0) return;
        FT_Glyph image = nullptr;
        if (FT_Get_Glyph(face->glyph, &image) != 0) return;
        // Both calls replace image in place (destroy argument 1), so the single FT_Done_Glyph
        // below frees whatever image holds at the end.
        if (FT_Glyph_Stroke(&image, stroker, 1) == 0 &&
            FT_Glyph_To_Bitmap(&image, FT_RENDER_MODE_NORMAL, nullptr, 1) == 0) {
            const auto bitmap = reinterpret_cast<FT_BitmapGlyph>(image);
            Copy(bitmap->bitmap, glyph.x + bitmap->left + dx, glyph.baseline - bitmap->top + dy, buffer, s.width,
                 s.height);
        }
        FT_Done_Glyph(image);
    };

    for (auto _ : state) {
        // The buffer is cleared inside the timed loop, as a fresh texture would be.
        buffer.assign(static_cast<size_t>(s.width) * s.height, 0);
        // The shadow (outline and glyph shifted by 2, 2) goes first, then the outline, then the
        // plain glyphs on top.
        if (withEffects) {
            for (const Setup::Placed& glyph : s.glyphs) {
                strokedGlyph(glyph, 2, 2);
                plainGlyph(glyph, 2, 2);
            }
            for (const Setup::Placed& glyph : s.glyphs) strokedGlyph(glyph, 0, 0);
        }
        for (const Setup::Placed& glyph : s.glyphs) plainGlyph(glyph, 0, 0);
        benchmark::DoNotOptimize(buffer.data());
        benchmark::ClobberMemory();
    }
    FT_Stroker_Done(stroker);
}

}  // namespace

// The names "<operation>/<implementation>" let RatioReporter set the FreeType runs against
// Varnok's.
BENCHMARK(Render_Varnok<false>)->Name("Render/Varnok")->Unit(benchmark::kMillisecond);
BENCHMARK(Render_FreeTypeAlone<false>)->Name("Render/FreeTypeAlone")->Unit(benchmark::kMillisecond);
BENCHMARK(Render_Varnok<true>)->Name("RenderOutlineShadow/Varnok")->Unit(benchmark::kMillisecond);
BENCHMARK(Render_FreeTypeAlone<true>)->Name("RenderOutlineShadow/FreeTypeAlone")->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    // Calling Get here builds the setup before any benchmark starts and supplies the figures
    // printed below.
    Setup& s = Get();
    std::printf("paragraph: %zu characters, %d lines, %zu glyphs, texture %d x %d\n", paragraph.size(), s.lines,
                s.glyphs.size(), s.width, s.height);
    return RunBenchmarksWithRatios(argc, argv);
}
