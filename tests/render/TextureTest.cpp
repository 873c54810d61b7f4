/*
 * Tests loading pictures into textures through the cache, and hit-testing drawn sprites. A name
 * without an extension is tried as a PNG first and a JPEG second. Pixels reach the fake device as
 * BGRA, padded out to a power-of-two size when the device asks for it. Pictures that cannot be
 * used log why and give nothing. Hit tests map a rectangle centred on the origin through the draw
 * offset and matrix, and for PNGs they also reject transparent pixels. The last test checks
 * vk_PointInMappedRect on its own.
 */
#include <gtest/gtest.h>

#include "support/ImageFixtures.h"
#include "render/TextureImpl.h"

namespace {

using Pixel = std::vector<uint8_t>;

class TextureTest : public ::testing::Test, public TextureFixture {
protected:
    // rgba holds width * height * 4 bytes, row after row.
    void WritePng(const std::string& path, int32_t width, int32_t height, const std::vector<uint8_t>& rgba) {
        folder.Write(path, MakePng(width, height, 4, rgba));
    }
    // rgb holds width * height * 3 bytes, row after row.
    void WriteJpeg(const std::string& path, int32_t width, int32_t height, const std::vector<uint8_t>& rgb) {
        folder.Write(path, MakeJpeg(width, height, 3, rgb));
    }
};

TEST_F(TextureTest, PngIsPreferredAndItsPixelsLandAsBgra) {
    WritePng("assets/pic.png", 3, 2, {10, 20, 30, 40, 11, 21, 31, 0, 12, 22, 32, 255,  //
                                      13, 23, 33, 1, 14, 24, 34, 2, 15, 25, 35, 3});
    WriteJpeg("assets/pic.jpg", 3, 2, Fill(3, 2, {200, 200, 200}));
    device.powerOfTwoOnly = true;  // 3 x 2 is made 4 x 2: rows must keep the texture's pitch

    auto texture = cache.GetTexture("assets/pic");
    ASSERT_TRUE(texture);
    EXPECT_EQ(texture->name, "assets/pic");
    EXPECT_EQ(texture->width, 3.0f);
    EXPECT_EQ(texture->height, 2.0f);
    EXPECT_EQ(texture->texWidth, 4.0f);
    EXPECT_EQ(texture->texHeight, 2.0f);
    // A single-picture texture still returns a page for frame index 5.
    const vk_DeviceTexture* page = texture->GetDeviceTexture(5);
    ASSERT_TRUE(page);
    // Source (10, 20, 30, 40) arrives as (30, 20, 10, 40): red and blue swap, and alpha is kept as
    // it is.
    EXPECT_EQ(TexturePixel(page, 0, 0), (Pixel{30, 20, 10, 40}));
    EXPECT_EQ(TexturePixel(page, 2, 0), (Pixel{32, 22, 12, 255}));
    // Row 1 starts at the texture's pitch, so its first pixel is source pixel 3.
    EXPECT_EQ(TexturePixel(page, 0, 1), (Pixel{33, 23, 13, 1}));
    EXPECT_EQ(TexturePixel(page, 2, 1), (Pixel{35, 25, 15, 3}));
    // Column 3 is padding from widening 3 to 4, and it stays all zero.
    EXPECT_EQ(TexturePixel(page, 3, 1), (Pixel{0, 0, 0, 0}));

    // Centred on the origin, using the picture's part of the texture, whatever the frame.
    vk_DrawState state;
    state.frame = 3;
    const vk_Rect rect = texture->GetFrameRect(state);
    // Width 3 and height 2, centred, start at x -1.5 and y -1 even though state asks for frame 3.
    EXPECT_EQ((std::vector<float>{rect.x, rect.y, rect.w, rect.h}), (std::vector<float>{-1.5f, -1.0f, 3.0f, 2.0f}));
    const vk_Rect uv = texture->GetUV(state);
    // u spans 3 / 4 = 0.75 of the padded width, and v spans 2 / 2 = 1.
    EXPECT_EQ((std::vector<float>{uv.x, uv.y, uv.w, uv.h}), (std::vector<float>{0.0f, 0.0f, 0.75f, 1.0f}));
    // GetPage returns the texture itself for page 7.
    EXPECT_EQ(texture->GetPage(7), texture.get());
    EXPECT_TRUE(log.lines.empty());
}

TEST_F(TextureTest, CorruptPngFallsBackToTheJpeg) {
    // A valid PNG signature followed by junk fails inside the PNG reader, which logs one line, and
    // then the JPEG is used.
    folder.Write("assets/pic.png", "\x89PNG\r\n\x1a\n broken");
    WriteJpeg("assets/pic.jpg", 4, 4, Fill(4, 4, {0, 0, 250}));
    auto texture = cache.GetTexture("assets/pic");
    ASSERT_TRUE(texture);
    // The JPEG's blue of 250 lands in byte 0 of BGRA, within 3 because JPEG is lossy; alpha is 255
    // since JPEG has no alpha.
    EXPECT_NEAR(TexturePixel(texture->GetDeviceTexture(0), 1, 1)[0], 250, 3);
    EXPECT_EQ(TexturePixel(texture->GetDeviceTexture(0), 1, 1)[3], 255);
    EXPECT_EQ(log.lines, std::vector<std::string>{"Error: Error during init_io"});
}

TEST_F(TextureTest, PicturesThatCannotBeUsedLogWhyAndGiveNothing) {
    // A three-channel PNG and a one-channel JPEG are refused. Each refusal logs its format error,
    // then the general could-not-find line.
    folder.Write("assets/rgb.png", MakePng(2, 2, 3, Fill(2, 2, {1, 2, 3})));
    folder.Write("assets/grey.jpg", MakeJpeg(8, 8, 1, Fill(8, 8, {90})));
    struct Case {
        const char* name;
        std::vector<std::string> lines;
    } cases[] = {
        {"assets/rgb",
         {"Error: PNG image is not 32 bit format. File assets/rgb.png",
          "Error: texture could not find \"assets/rgb\" file!"}},
        {"assets/grey",
         {"Error: JPEG image is not 24 bit format. File assets/grey.jpg",
          "Error: texture could not find \"assets/grey\" file!"}},
        {"assets/none", {"Error: texture could not find \"assets/none\" file!"}},
    };
    for (const Case& c : cases) {
        log.lines.clear();
        EXPECT_FALSE(cache.GetTexture(c.name)) << c.name;
        EXPECT_EQ(log.lines, c.lines) << c.name;
    }
    // No failed name leaves an entry behind.
    EXPECT_EQ(cache.GetEntryCount(), 0u);
}

TEST_F(TextureTest, DeviceRefusalRetriesWithPowersOfTwoThenLogsTheSizeTried) {
    WritePng("assets/pic.png", 3, 3, Fill(3, 3, {1, 1, 1, 255}));
    // With a limit of 2, both 3 x 3 and the power-of-two retry are refused, and the log names the
    // last size tried, 4 x 4.
    device.maxTextureSize = 2;
    EXPECT_FALSE(cache.GetTexture("assets/pic"));
    EXPECT_EQ(log.lines, std::vector<std::string>{"Error: could not load \"assets/pic\" texture. Size: 4 x 4. "
                                                  "Error: texture size not supported"});

    log.lines.clear();
    // A limit of 4 with power-of-two-only accepts the 4 x 4 texture, and nothing is logged.
    device.maxTextureSize = 4;
    device.powerOfTwoOnly = true;
    auto texture = cache.GetTexture("assets/pic");
    ASSERT_TRUE(texture);
    EXPECT_EQ(texture->texWidth, 4.0f);
    EXPECT_TRUE(log.lines.empty());
}

TEST_F(TextureTest, NothingLoadsWithoutADevice) {
    WritePng("assets/pic.png", 2, 2, Fill(2, 2, {1, 1, 1, 255}));
    // Without a graphics device, even a valid picture gives nothing.
    SetGraphicsDevice(nullptr);
    EXPECT_FALSE(cache.GetTexture("assets/pic"));
}

// ---- hit tests ----------------------------------------------------------------

struct HitCase {
    const char* what;
    vk_Matrix matrix;
    float x, y;
    bool hit;
};

// A default draw state except for its matrix.
vk_DrawState StateWith(const vk_Matrix& matrix) {
    vk_DrawState state;
    state.matrix = matrix;
    return state;
}

TEST_F(TextureTest, TransparentPixelsOfAPngMissInsideTheRectangle) {
    // 4 x 2, drawn from (-2, -1) to (2, 1); only the pixel at column 1, row 0 is transparent.
    std::vector<uint8_t> rgba = Fill(4, 2, {9, 9, 9, 255});
    // Byte 7 is the alpha of pixel 1 in row 0.
    rgba[1 * 4 + 3] = 0;
    WritePng("assets/sprite.png", 4, 2, rgba);
    auto texture = cache.GetTexture("assets/sprite");
    ASSERT_TRUE(texture);
    // IsTransparentAt takes a pixel column and row.
    EXPECT_TRUE(texture->IsTransparentAt(1, 0));
    EXPECT_FALSE(texture->IsTransparentAt(0, 0));

    // Under this matrix the rectangle -2..2 x -1..1 becomes 96..104 x 48..52, so each pixel is 2
    // units wide; (99, 49) maps back to (-0.5, -0.5), which is column 1.
    const vk_Matrix moved = vk_Matrix::Scaling(2.0f, 2.0f) * vk_Matrix::Translation(100.0f, 50.0f);
    const HitCase cases[] = {
        {"opaque pixel", {}, -1.5f, -0.5f, true},
        {"transparent pixel", {}, -0.5f, -0.5f, false},
        {"same column, opaque row", {}, -0.5f, 0.5f, true},
        {"near corner is inside", {}, -2.0f, -1.0f, true},
        {"outside", {}, 2.5f, 0.0f, false},
        {"scaled and moved, transparent", moved, 99.0f, 49.0f, false},
        {"scaled and moved, opaque", moved, 97.0f, 49.0f, true},
        {"scaled and moved, outside", moved, 95.0f, 49.0f, false},
    };
    for (const HitCase& c : cases) EXPECT_EQ(texture->HitTest(c.x, c.y, StateWith(c.matrix)), c.hit) << c.what;

    // The draw offset moves the rectangle before the matrix.
    vk_DrawState offset;
    // offsetX 10 moves the rectangle to x 8..12. Then 9.5 falls on transparent column 1, 8.5 on
    // opaque column 0, and -1.5 lies outside.
    offset.offsetX = 10.0f;
    EXPECT_FALSE(texture->HitTest(9.5f, -0.5f, offset));
    EXPECT_TRUE(texture->HitTest(8.5f, -0.5f, offset));
    EXPECT_FALSE(texture->HitTest(-1.5f, -0.5f, offset));
}

TEST_F(TextureTest, JpegSpritesAreHitEverywhereInside) {
    WriteJpeg("assets/photo.jpg", 4, 2, Fill(4, 2, {0, 0, 0}));  // black: no alpha to read from colour
    auto texture = cache.GetTexture("assets/photo");
    ASSERT_TRUE(texture);
    // These points sample the whole 4 x 2 rectangle; black pixels still count as opaque because
    // the picture is a JPEG.
    for (float x = -1.9f; x < 2.0f; x += 0.5f)
        for (float y = -0.9f; y < 1.0f; y += 0.5f) EXPECT_TRUE(texture->HitTest(x, y, vk_DrawState())) << x << "," << y;
    EXPECT_FALSE(texture->HitTest(0.0f, 1.5f, vk_DrawState()));
}

TEST_F(TextureTest, APointOnTheFarEdgeAddressesTheLastPixel) {
    // Only the last column and the last row are opaque. A mirrored sprite has its
    // far edge where the point test counts the near edge of the screen quad.
    std::vector<uint8_t> rgba = Fill(4, 2, {0, 0, 0, 0});
    // Sets the alpha of row 1, pixels 4 to 7, to opaque.
    for (int x = 0; x < 4; ++x) rgba[(4 + x) * 4 + 3] = 255;
    // Pixel 3 is the last column of row 0.
    rgba[3 * 4 + 3] = 255;
    WritePng("assets/edge.png", 4, 2, rgba);
    auto texture = cache.GetTexture("assets/edge");
    ASSERT_TRUE(texture);
    // Mirrored in x, the point -2 lands on the picture's far edge and addresses column 3.
    // Unmirrored, x = 2 is outside, but 1.99 is in column 3.
    const HitCase cases[] = {
        {"mirrored in x: far column", vk_Matrix::Scaling(-1.0f, 1.0f), -2.0f, -0.5f, true},
        {"mirrored in y: far row", vk_Matrix::Scaling(1.0f, -1.0f), 0.0f, -1.0f, true},
        {"unmirrored far edge is outside", {}, 2.0f, 0.5f, false},
        {"last column inside", {}, 1.99f, -0.5f, true},
        {"column before it", {}, 0.99f, -0.5f, false},
    };
    for (const HitCase& c : cases) EXPECT_EQ(texture->HitTest(c.x, c.y, StateWith(c.matrix)), c.hit) << c.what;
}

TEST(PointInMappedRectTest, FollowsTheMappedQuadrilateral) {
    // A 10 x 4 rectangle at the origin. Its edges at 0 are inside, and its edges at 10 and 4 are
    // outside.
    const vk_Rect rect{0.0f, 0.0f, 10.0f, 4.0f};
    vk_Matrix quarterTurn;  // (x, y) -> (-y, x)
    quarterTurn.m[0][0] = 0.0f;
    quarterTurn.m[0][1] = 1.0f;
    quarterTurn.m[1][0] = -1.0f;
    quarterTurn.m[1][1] = 0.0f;
    const vk_Matrix moved = vk_Matrix::Translation(5.0f, 5.0f);
    struct Case {
        const vk_Matrix* matrix;
        float x, y;
        bool inside;
    } cases[] = {
        {nullptr, 0.0f, 0.0f, true},   {nullptr, 9.9f, 3.9f, true}, {nullptr, 10.0f, 2.0f, false},
        {nullptr, 5.0f, 4.0f, false},  {nullptr, -0.1f, 2.0f, false},
        {&moved, 5.0f, 5.0f, true},    {&moved, 4.0f, 6.0f, false},
        {&quarterTurn, -2.0f, 5.0f, true}, {&quarterTurn, 2.0f, 5.0f, false}, {&quarterTurn, -2.0f, 11.0f, false},
    };
    // A null matrix tests the rectangle as it is. moved shifts it to 5..15 x 5..9. The quarter
    // turn maps it to x -4..0, y 0..10, so (-2, 5) is inside and (2, 5) is not.
    for (const Case& c : cases)
        EXPECT_EQ(vk_PointInMappedRect(c.x, c.y, rect, c.matrix), c.inside) << c.x << "," << c.y;
}

}  // namespace
