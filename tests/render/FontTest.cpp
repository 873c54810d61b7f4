#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <set>

#include "render/FontFile.h"
#include "render/GeneratedTexture.h"
#include "support/FontFixture.h"

namespace {

// ---- the font file -----------------------------------------------------------

std::string Bytes(std::initializer_list<int> values) {
    std::string bytes;
    for (int v : values) bytes.push_back(static_cast<char>(v));
    return bytes;
}

TEST(FontFileTest, BlocksOfKeyLengthEachEndWithAFillerThatReadingDrops) {
    std::string plain;
    for (int i = 0; i < 100; ++i) plain.push_back(static_cast<char>(i * 7));
    const std::string scrambled = vk_FontFile::Scramble(plain, "abc");
    ASSERT_EQ(scrambled.size(), 100u + 33u);  // a filler after each of the 33 full blocks of 3
    const std::vector<uint8_t> expected(plain.begin(), plain.end());
    EXPECT_EQ(vk_FontFile::Descramble(scrambled, "abc"), expected);

    std::string otherFillers = scrambled;
    for (size_t i = 3; i < otherFillers.size(); i += 4) otherFillers[i] = static_cast<char>(otherFillers[i] ^ 0x5A);
    EXPECT_EQ(vk_FontFile::Descramble(otherFillers, "abc"), expected);

    // A truncated file reads as a truncated font, filler or not.
    for (size_t cut : {0u, 1u, 3u, 4u, 5u, 50u}) {
        const std::vector<uint8_t> prefix = vk_FontFile::Descramble(scrambled.substr(0, cut), "abc");
        const size_t kept = cut - cut / 4;
        EXPECT_EQ(prefix, std::vector<uint8_t>(expected.begin(), expected.begin() + kept)) << cut;
    }
    EXPECT_NE(vk_FontFile::Descramble(scrambled, "abd"), expected);
}

TEST(FontFileTest, KeyBytesChangeFromBlockToBlockAndTheFormatStaysFixed) {
    // With a one-character key every block is one byte and a filler: zeros
    // scramble to the key byte of each block.
    const std::string zeros(64, '\0');
    const std::string scrambled = vk_FontFile::Scramble(zeros, "k");
    std::set<char> keyBytes;
    for (size_t i = 0; i < scrambled.size(); i += 2) keyBytes.insert(scrambled[i]);
    EXPECT_GT(keyBytes.size(), 16u);

    // Shipped font files must stay readable: the mixing function is part of the format.
    EXPECT_EQ(vk_FontFile::Scramble("Varnok font", "key"), Bytes({0x64, 0xD1, 0x2C, 0xB4, 0x82, 0x6F, 0x26, 0xAF,
                                                                    0xD7, 0xBC, 0xD8, 0xDE, 0x84, 0x72}));
}

// ---- loading -----------------------------------------------------------------

class FontTest : public ::testing::Test, public FontFixture {};

TEST_F(FontTest, LoadsTheStylesThereAreAndSharesTheFont) {
    Install("family", {"", "_b"});
    std::shared_ptr<vk_Font> font = Font("family");
    ASSERT_TRUE(font);
    EXPECT_EQ(font->name, "assets/fonts/family");
    EXPECT_EQ((std::vector<bool>{font->HasFace(0), font->HasFace(1), font->HasFace(2), font->HasFace(3)}),
              (std::vector<bool>{true, true, false, false}));
    EXPECT_TRUE(log.lines.empty());  // missing styles are silent
    EXPECT_EQ(Font("family"), font);
    EXPECT_EQ(cache.GetResource("assets\\fonts\\family", vk_ResourceKind::Font), font);

    // Only the styles there are count: an italic-only family still loads.
    Install("slanted", {"_i"});
    std::shared_ptr<vk_Font> slanted = Font("slanted");
    ASSERT_TRUE(slanted);
    EXPECT_TRUE(slanted->HasFace(2));
    EXPECT_FALSE(slanted->HasFace(0));
    EXPECT_FALSE(slanted->RenderText("text", -1, vk_TextStyle{}));  // the default style has no face
    vk_TextStyle italic;
    italic.fontType = 2;
    EXPECT_TRUE(slanted->RenderText("text", -1, italic));
}

TEST_F(FontTest, FilesThatAreNoFontSayWhyAndFailLikeMissingOnes) {
    const std::string good = BuiltFont("dejavu");
    const std::string plainTtf = TempGameFolder::ReadFile("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf");
    const struct Case {
        const char* name;
        std::string bytes;
        const char* reason;  // FreeType's; null: the file counts as absent
    } cases[] = {
        {"truncated", good.substr(0, 2000), "unknown file format"},
        {"empty", "", nullptr},
        {"text", vk_FontFile::Scramble("just some words, not a font at all", vk_FontFile::Key()),
         "invalid stream operation"},
        {"otherkey", vk_FontFile::Scramble(plainTtf, "another key"), "unknown file format"},
        {"unscrambled", plainTtf, "unknown file format"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        log.lines.clear();
        folder.Write(std::string("assets/fonts/") + c.name + ".vkfnt", c.bytes);
        EXPECT_FALSE(Font(c.name));
        const std::string path = std::string("assets/fonts/") + c.name;
        std::vector<std::string> expected;
        if (c.reason)
            expected.push_back("Error: font file " + path + ".vkfnt could not be opened (" + c.reason + ")");
        expected.push_back("Error: font " + path + " could not find \"" + path + "\" file to load!");
        EXPECT_EQ(log.lines, expected);
    }
    // A bad style beside a good one only loses that style, and says so.
    log.lines.clear();
    folder.Write("assets/fonts/mixed.vkfnt", good.substr(0, 5000));
    folder.Write("assets/fonts/mixed_b.vkfnt", BuiltFont("dejavu_b"));
    std::shared_ptr<vk_Font> mixed = Font("mixed");
    ASSERT_TRUE(mixed);
    EXPECT_FALSE(mixed->HasFace(0));
    EXPECT_TRUE(mixed->HasFace(1));
    EXPECT_TRUE(log.Contains("Error: font file assets/fonts/mixed.vkfnt could not be opened"));
}

TEST_F(FontTest, QuietProbingOfStylesKeepsTheFileManagersSetting) {
    Install("family", {""});
    files.SetQuiet(true);
    ASSERT_TRUE(Font("family"));
    EXPECT_TRUE(files.IsQuiet());
    files.SetQuiet(false);
    ASSERT_FALSE(Font("nothing"));
    EXPECT_FALSE(files.IsQuiet());
    // The probes themselves logged nothing: only the font's own line.
    EXPECT_EQ(log.lines.size(), 1u);
}

// ---- decoding and mark-up ------------------------------------------------------

std::vector<int32_t> Codes(const std::vector<vk_GlyphRecord>& records) {
    std::vector<int32_t> codes;
    for (const vk_GlyphRecord& record : records) codes.push_back(record.code);
    return codes;
}

TEST(FontTextTest, Utf8DecodesByLeadByteWithoutValidatingTheRest) {
    const struct Case {
        std::string text;
        std::vector<int32_t> codes;
    } cases[] = {
        {"A\xC3\xA9", {'A', 0xE9, 0}},
        {"\xE2\x82\xAC", {0x20AC, 0}},
        {"\xF0\x9D\x84\x9E", {0x1D11E, 0}},
        {"\x80z", {0x80, 'z', 0}},          // a stray continuation byte is its own value
        {"\xFF", {0xFF, 0}},                // so is a byte that leads nothing
        {"\xC3" "A", {(0x03 << 6) | 0x01, 0}},  // continuation bytes are not checked
        {"a\xE2\x82", {'a', (0x02 << 6) | 0x02, 0}},  // cut short by the end of the text
        {std::string("ab\0cd", 5), {'a', 'b', 0}},  // a NUL ends the text
        {"", {0}},
    };
    for (const Case& c : cases) EXPECT_EQ(Codes(vk_Font::Decode(c.text)), c.codes) << c.text;
}

TEST(FontTextTest, MarkupSetsStyleAndColourOfTheCharactersAfterEachTag) {
    auto apply = [](const std::string& text) {
        std::vector<vk_GlyphRecord> records = vk_Font::Decode(text);
        vk_Font::ApplyMarkup(records);
        std::string summary;
        for (const vk_GlyphRecord& r : records) {
            if (r.code == 0) break;
            summary += static_cast<char>(r.code);
            summary += std::to_string(r.style);
            if (r.hasColour) summary += "(" + std::to_string(r.red) + "," + std::to_string(r.green) + "," +
                                        std::to_string(r.blue) + ")";
            summary += " ";
        }
        return summary;
    };
    EXPECT_EQ(apply("a<b>b</b>c"), "a-1 b1 c-1 ");
    EXPECT_EQ(apply("<i>x<bi>y</i>z"), "x2 y3 z-1 ");
    // The closing colour tag does not end a style, and an unknown tag does nothing.
    EXPECT_EQ(apply("<i>x</color>y<u>z"), "x2 y2 z2 ");
    EXPECT_EQ(apply("a<color r=\"1\" g=\"0.5\" b=\"0\">x</color>y"),
              "a-1 x-1(1.000000,0.500000,0.000000) y-1 ");
    // A missing attribute reads as 0; "/b" ends the style, not the colour.
    EXPECT_EQ(apply("<b><color g=\"1\">x</b>y"), "x1(0.000000,1.000000,0.000000) y-1(0.000000,1.000000,0.000000) ");
    // An unterminated tag takes the rest of the text.
    EXPECT_EQ(apply("abc <b def"), "a-1 b-1 c-1  -1 ");
    EXPECT_EQ(apply("<<>>"), ">-1 ");
    EXPECT_EQ(apply("</>x"), "x-1 ");
}

// ---- sizes and layout -----------------------------------------------------------

TEST_F(FontTest, TextureSizeFollowsTheWidestLineAndTheLineCount) {
    Install("dejavu", {""});
    std::shared_ptr<vk_Font> font = Font("dejavu");
    ASSERT_TRUE(font);
    const int32_t hello = Width(*font, "Hello");
    ASSERT_GT(hello, 30);
    auto even = [](int32_t n) { return n + (n & 1); };

    const struct Case {
        std::string text;
        int32_t fontSize;
        float lineSpacing;
        int32_t width, height;
    } cases[] = {
        {"Hello", 20, 1.0f, even(hello + 10), 30},
        {"Hello\nHello", 20, 1.0f, even(hello + 10), 50},
        {"Hello\nHello\nHello", 20, 1.5f, even(hello + 10), 90},
        {"", 20, 1.0f, 10, 30},
        {"", 21, 1.0f, 10, 32},  // 31.5 is truncated, then made even
    };
    for (const Case& c : cases) {
        vk_TextStyle style;
        style.fontSize = c.fontSize;
        style.lineSpacing = c.lineSpacing;
        std::shared_ptr<vk_Texture> texture = font->RenderText(c.text, -1, style);
        ASSERT_TRUE(texture) << c.text;
        EXPECT_EQ(texture->width, c.width) << c.text;
        EXPECT_EQ(texture->height, c.height) << c.text;
        auto generated = std::dynamic_pointer_cast<vk_GeneratedTexture>(texture);
        ASSERT_TRUE(generated);
    }
}

TEST_F(FontTest, WrapsAtBreakPointsAndRemovesTheSpaceAtEachBreak) {
    Install("dejavu", {""});
    std::shared_ptr<vk_Font> font = Font("dejavu");
    ASSERT_TRUE(font);
    vk_Font& f = *font;
    const std::string hexagrams = "\xE4\xB7\x80\xE4\xB7\x81\xE4\xB7\x82\xE4\xB7\x83";  // U+4DC0..U+4DC3
    const int32_t hexagram = Width(f, "\xE4\xB7\x80");
    ASSERT_GT(hexagram, 0);

    const struct Case {
        std::string text;
        int32_t maxWidth;
        std::string laid;
        int32_t lines;
        int32_t width;
    } cases[] = {
        {"aaa bbb", Width(f, "aaa bbb") + 1, "aaa bbb", 1, Width(f, "aaa bbb")},
        {"aaa bbb", Width(f, "aaa bbb"), "aaa\nbbb", 2, std::max(Width(f, "aaa"), Width(f, "bbb"))},
        {"aaa bbb ccc", Width(f, "aaa bbb ") + 1, "aaa bbb\nccc", 2, Width(f, "aaa bbb")},
        // A word wider than the line stays on a line of its own.
        {"a verylongword b", Width(f, "a b"), "a\nverylongword\nb", 3, Width(f, "verylongword")},
        {"verylongword b", Width(f, "a"), "verylongword\nb", 2, Width(f, "verylongword")},
        {"verylongword", Width(f, "a"), "verylongword", 1, Width(f, "verylongword")},
        // Punctuation breaks too, but stays on its line.
        {"aaa,bbb", Width(f, "aaa,b"), "aaa,\nbbb", 2, std::max(Width(f, "aaa,"), Width(f, "bbb"))},
        // Ideographs break after every character.
        {hexagrams, hexagram * 2 + hexagram / 2, hexagrams.substr(0, 6) + "\n" + hexagrams.substr(6), 2,
         hexagram * 2},
        // Explicit line breaks count and start an empty line.
        {"ab\nabcd", 0, "ab\nabcd", 2, Width(f, "abcd")},
        // No width limit: nothing wraps.
        {"aaa bbb ccc", 0, "aaa bbb ccc", 1, Width(f, "aaa bbb ccc")},
        {"aaa bbb ccc", -1, "aaa bbb ccc", 1, Width(f, "aaa bbb ccc")},
    };
    for (const Case& c : cases) {
        vk_TextLayout layout;
        EXPECT_EQ(Laid(f, c.text, c.maxWidth, &layout), c.laid) << c.text << " / " << c.maxWidth;
        EXPECT_EQ(layout.lines, c.lines) << c.text << " / " << c.maxWidth;
        EXPECT_EQ(layout.width, c.width) << c.text << " / " << c.maxWidth;
    }
}

// The rightmost and leftmost columns with any coverage in rows [top, bottom).
std::pair<int32_t, int32_t> InkColumns(const Picture& picture, int32_t top, int32_t bottom) {
    int32_t left = picture.width, right = -1;
    for (int32_t y = top; y < bottom; ++y)
        for (int32_t x = 0; x < picture.width; ++x)
            if (picture.Alpha(x, y) != 0) {
                left = std::min(left, x);
                right = std::max(right, x);
            }
    return {left, right};
}

TEST_F(FontTest, AlignedLinesEndFlushBecauseTheBreakingSpaceIsGone) {
    Install("dejavu", {""});
    std::shared_ptr<vk_Font> font = Font("dejavu");
    ASSERT_TRUE(font);
    for (int32_t align : {0, 1, 2}) {
        vk_TextStyle style;
        style.align = align;
        // "ab ab" broken into two lines of "ab": both lines must be placed alike.
        const Picture picture = Render(*font, "ab ab", Width(*font, "ab a"), style);
        ASSERT_EQ(picture.height, 50);
        const auto first = InkColumns(picture, 0, 25);
        const auto second = InkColumns(picture, 25, 50);
        ASSERT_GE(first.second, 0);
        EXPECT_EQ(first, second) << align;
        // The texture is only as wide as its widest line (without the space) plus half the size.
        EXPECT_EQ(picture.width, Width(*font, "ab") + 10 + ((Width(*font, "ab") + 10) & 1));
    }
}

// ---- styles and colours -----------------------------------------------------------

TEST_F(FontTest, BoldTagUsesTheBoldFaceOnlyWhenTheFamilyHasOne) {
    Install("full", {"", "_b"});
    Install("plain", {""});
    std::shared_ptr<vk_Font> full = Font("full");
    std::shared_ptr<vk_Font> plain = Font("plain");
    ASSERT_TRUE(full && plain);
    vk_TextStyle bold;
    bold.fontType = 1;

    EXPECT_EQ(Render(*full, "<b>Wide</b>"), Render(*full, "Wide", -1, bold));
    EXPECT_NE(Render(*full, "<b>Wide</b>"), Render(*full, "Wide"));
    // Without a bold face the run is measured and drawn with the face in use.
    EXPECT_EQ(Render(*plain, "<b>Wide</b>"), Render(*plain, "Wide"));
    EXPECT_EQ(Render(*full, "<b>Wide</b>"), Render(*full, "<b>Wide"));
}

TEST_F(FontTest, AWordBetweenColourTagsIsDrawnInThatColour) {
    Install("dejavu", {""});
    std::shared_ptr<vk_Font> font = Font("dejavu");
    ASSERT_TRUE(font);
    vk_TextStyle blue;
    blue.red = blue.green = 0.0f;
    blue.align = 0;
    const Picture picture = Render(*font, "HH <color r=\"1\" g=\"0\" b=\"0\">HH</color> HH", -1, blue);
    ASSERT_GT(picture.width, 0);
    // The red word starts after "HH " and ends before " HH", counted from the
    // left margin of a quarter of the size.
    const int32_t redStart = 5 + Width(*font, "HH "), redEnd = 5 + Width(*font, "HH HH");
    int32_t redPixels = 0, bluePixels = 0;
    for (int32_t y = 0; y < picture.height; ++y)
        for (int32_t x = 0; x < picture.width; ++x) {
            const uint8_t* p = picture.At(x, y);
            if (p[3] != 255) continue;
            const bool red = p[2] == 255 && p[1] == 0 && p[0] == 0;
            const bool isBlue = p[2] == 0 && p[1] == 0 && p[0] == 255;
            ASSERT_TRUE(red || isBlue) << x << "," << y;
            if (red) {
                ++redPixels;
                EXPECT_TRUE(x >= redStart && x < redEnd) << x;
            } else {
                ++bluePixels;
                EXPECT_TRUE(x < redStart || x >= redEnd) << x;
            }
        }
    EXPECT_GT(redPixels, 50);
    EXPECT_EQ(bluePixels, 2 * redPixels);  // every H is drawn alike
}

TEST_F(FontTest, BrokenInputRendersWithoutCrashing) {
    Install("dejavu", {"", "_b"});
    std::shared_ptr<vk_Font> font = Font("dejavu");
    ASSERT_TRUE(font);
    for (const std::string& text : {std::string("\xC3"), std::string("\xF7\xBF\xBF\xBF\xFF\xFE\x80"),
                                   std::string("<b><i><color r= g=\"\" b>x"), std::string("</b></color></i>>>"),
                                   std::string("<color"), std::string("<"), std::string("<colorrrrrrr>x"),
                                   std::string("\n\n\n"), std::string(" ,.;:!? "), std::string(500, 'x')}) {
        for (int32_t maxWidth : {-1, 0, 1, 30}) {
            const Picture picture = Render(*font, text, maxWidth);
            EXPECT_GT(picture.width, 0) << text;
            EXPECT_EQ(picture.pixels.size(), static_cast<size_t>(picture.width) * picture.height * 4) << text;
        }
    }
}

TEST_F(FontTest, SizesThatMakeNoPictureGiveNoTexture) {
    Install("dejavu", {""});
    std::shared_ptr<vk_Font> font = Font("dejavu");
    ASSERT_TRUE(font);
    vk_TextStyle style;
    for (int32_t size : {0, -20, std::numeric_limits<int32_t>::min()}) {
        style.fontSize = size;
        EXPECT_FALSE(font->RenderText("Hello", -1, style)) << size;
    }
    EXPECT_TRUE(log.lines.empty());

    // Beyond what a texture can be: one line, no crash, no texture.
    for (int32_t size : {20000, std::numeric_limits<int32_t>::max()}) {
        log.lines.clear();
        style.fontSize = size;
        EXPECT_FALSE(font->RenderText("Hello", -1, style)) << size;
        EXPECT_LE(log.lines.size(), 1u) << size;
    }
    style.fontSize = 20;
    style.lineSpacing = std::numeric_limits<float>::quiet_NaN();
    EXPECT_TRUE(font->RenderText("one line", -1, style));
    EXPECT_FALSE(font->RenderText("two\nlines", -1, style));
}

TEST_F(FontTest, ATextLargerThanATextureMayBeIsCutWithOneLine) {
    Install("dejavu", {""});
    std::shared_ptr<vk_Font> font = Font("dejavu");
    ASSERT_TRUE(font);
    device.maxTextureSize = 256;
    vk_TextStyle style;
    style.fontSize = 100;
    std::shared_ptr<vk_Texture> texture = font->RenderText("Hello Hello", -1, style);
    ASSERT_TRUE(texture);
    EXPECT_EQ(texture->width, 256);
    EXPECT_EQ(texture->height, 150);
    ASSERT_EQ(log.lines.size(), 1u);
    EXPECT_TRUE(log.Contains("is cut to 256 x 150."));

    log.lines.clear();
    style.fontSize = 300;  // one glyph is taller than any texture: nothing to show
    EXPECT_FALSE(font->RenderText("Hello", -1, style));
    EXPECT_EQ(log.lines.size(), 1u);
}

// ---- shadow, outline and blending ---------------------------------------------------

TEST_F(FontTest, ShadowAndOutlineAreDrawnBelowTheFill) {
    Install("dejavu", {""});
    std::shared_ptr<vk_Font> font = Font("dejavu");
    ASSERT_TRUE(font);
    vk_TextStyle style;
    style.fontSize = 80;
    const Picture plain = Render(*font, "I", -1, style);
    // The stem of the I: the opaque columns of a row halfway up the letter.
    const int32_t row = 50;
    int32_t stemLeft = -1, stemRight = -1;
    for (int32_t x = 0; x < plain.width; ++x)
        if (plain.Alpha(x, row) == 255) {
            if (stemLeft < 0) stemLeft = x;
            stemRight = x;
        }
    ASSERT_GE(stemLeft, 0);
    ASSERT_GT(stemRight - stemLeft, 2);
    ASSERT_EQ(plain.Alpha(stemRight + 2, row), 0);
    const uint8_t white[4] = {255, 255, 255, 255};

    vk_TextStyle shadowed = style;
    shadowed.shadow = true;
    shadowed.shadowX = 6.0f;
    shadowed.shadowRed = 1.0f;
    const Picture withShadow = Render(*font, "I", -1, shadowed);
    EXPECT_TRUE(std::equal(white, white + 4, withShadow.At(stemLeft + 1, row)));
    EXPECT_EQ(std::vector<uint8_t>(withShadow.At(stemRight + 4, row), withShadow.At(stemRight + 4, row) + 4),
              (std::vector<uint8_t>{0, 0, 255, 255}));

    vk_TextStyle half = shadowed;
    half.shadowAlpha = 0.5f;
    const Picture halfShadow = Render(*font, "I", -1, half);
    EXPECT_EQ(halfShadow.Alpha(stemRight + 4, row), 127);

    vk_TextStyle outlined = style;
    outlined.outline = true;
    outlined.outlineSize = 6;  // three pixels outside the glyph
    outlined.outlineGreen = 1.0f;
    const Picture withOutline = Render(*font, "I", -1, outlined);
    EXPECT_TRUE(std::equal(white, white + 4, withOutline.At(stemLeft + 1, row)));
    EXPECT_EQ(std::vector<uint8_t>(withOutline.At(stemRight + 2, row), withOutline.At(stemRight + 2, row) + 4),
              (std::vector<uint8_t>{0, 255, 0, 255}));
    EXPECT_EQ(withOutline.Alpha(stemRight + 6, row), 0);

    // Both: the shadow is the outlined glyph too, in the shadow colour, under the outline.
    vk_TextStyle both = outlined;
    both.shadow = true;
    both.shadowX = 6.0f;
    both.shadowBlue = 1.0f;
    const Picture withBoth = Render(*font, "I", -1, both);
    EXPECT_EQ(std::vector<uint8_t>(withBoth.At(stemRight + 2, row), withBoth.At(stemRight + 2, row) + 4),
              (std::vector<uint8_t>{0, 255, 0, 255}));
    EXPECT_EQ(std::vector<uint8_t>(withBoth.At(stemRight + 8, row), withBoth.At(stemRight + 8, row) + 4),
              (std::vector<uint8_t>{255, 0, 0, 255}));
    EXPECT_TRUE(std::equal(white, white + 4, withBoth.At(stemLeft + 1, row)));
}

TEST(FontBlendTest, CoverageIsComposedOverWhatIsThere) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const struct Case {
        std::vector<uint8_t> below;  // blue, green, red, alpha
        float coverage, red, green, blue;
        std::vector<uint8_t> after;
    } cases[] = {
        {{0, 0, 0, 0}, 1.0f, 1.0f, 0.0f, 0.0f, {0, 0, 255, 255}},
        {{0, 0, 0, 0}, 0.5f, 1.0f, 1.0f, 1.0f, {255, 255, 255, 127}},    // colour stays whole, alpha halves
        {{255, 0, 0, 255}, 0.5f, 1.0f, 0.0f, 0.0f, {127, 0, 127, 255}},  // half over opaque blue
        {{255, 0, 0, 128}, 0.5f, 1.0f, 0.0f, 0.0f, {85, 0, 169, 191}},   // half over half blue
        {{10, 20, 30, 40}, 0.0f, 1.0f, 1.0f, 1.0f, {10, 20, 30, 40}},    // no coverage, no change
        {{10, 20, 30, 40}, nan, 1.0f, 1.0f, 1.0f, {10, 20, 30, 40}},
        {{0, 0, 0, 0}, 3.0f, 2.0f, -1.0f, nan, {0, 0, 255, 255}},       // everything clamped
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> pixel = c.below;
        vk_BlendCoverage(pixel.data(), c.coverage, c.red, c.green, c.blue);
        EXPECT_EQ(pixel, c.after) << c.coverage;
    }
}

}  // namespace
