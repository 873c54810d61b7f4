// The OpenGL device on a real window: blending, render targets, clipping,
// texture addressing and upload order, reset. Pixels are read back from the
// back buffer.

#include <algorithm>
#include <cmath>

#include "WindowTestSupport.h"

namespace {

using GlDeviceTest = WindowTest;

int Byte(double value) { return static_cast<int>(std::lround(std::clamp(value, 0.0, 1.0) * 255.0)); }

TEST_F(GlDeviceTest, EachBlendModeOverAKnownBackground) {
    // Background (51, 102, 153); source ARGB (128, 255, 128, 64).
    const double dst[3] = {51 / 255.0, 102 / 255.0, 153 / 255.0};
    // The vertex colour 0x80FF8040 is ARGB, so red is 0xFF = 1.0, green 0x80 = 128/255 and blue
    // 0x40 = 64/255.
    const double src[3] = {1.0, 128 / 255.0, 64 / 255.0};
    const double a = 128 / 255.0;
    // Each case pairs the device's blend factors with a reference formula, which is applied to
    // each colour channel on its own to predict the pixel.
    struct Mode {
        const char* name;
        vk_BlendFactor source, destination;
        double (*blend)(double s, double d, double a);
    };
    // Worked example for red in alpha mode: 1.0 x 0.502 + 0.2 x 0.498 = 0.602, so 153. In darken
    // mode red gives 0.2 x (1 - 1) = 0, so 0.
    const Mode modes[] = {
        {"alpha", vk_BlendFactor::SourceAlpha, vk_BlendFactor::OneMinusSourceAlpha,
         [](double s, double d, double a) { return s * a + d * (1 - a); }},
        {"additive light", vk_BlendFactor::SourceAlpha, vk_BlendFactor::One,
         [](double s, double d, double a) { return s * a + d; }},
        {"darken by source colour", vk_BlendFactor::Zero, vk_BlendFactor::OneMinusSourceColor,
         [](double s, double d, double) { return d * (1 - s); }},
        {"multiply by source colour", vk_BlendFactor::Zero, vk_BlendFactor::SourceColor,
         [](double s, double d, double) { return d * s; }},
    };
    const auto quad = Quad(0, 0, width, height, 0x80FF8040u);
    for (const Mode& mode : modes) {
        // Clearing on every pass keeps one mode's result from showing up under the next. The
        // values 0.2, 0.4 and 0.6 are the bytes 51, 102 and 153.
        device->Clear(0.2f, 0.4f, 0.6f, 1.0f);
        vk_DrawCall call = Call(quad.get());
        call.sourceColor = mode.source;
        call.destinationColor = mode.destination;
        device->Draw(call);
        const auto pixels = ReadBack();
        // Alpha is expected to be 255 in every mode. The target's alpha is blended as source alpha
        // + destination alpha x (1 - source alpha), which here is 0.5 + 1 x 0.5 = 1.
        const Rgba expected = {Byte(mode.blend(src[0], dst[0], a)), Byte(mode.blend(src[1], dst[1], a)),
                               Byte(mode.blend(src[2], dst[2], a)), 255};
        // A tolerance of 2 absorbs rounding on the device. Checking both an inner pixel and the
        // far corner shows that the quad covers the whole frame.
        EXPECT_TRUE(Near(Pixel(pixels, 5, 7), expected, 2)) << mode.name;
        EXPECT_TRUE(Near(Pixel(pixels, width - 1, height - 1), expected, 2)) << mode.name;
    }
}

TEST_F(GlDeviceTest, TextureTimesVertexColour) {
    // The texel is stored as B, G, R, A, so it means red 50, green 100, blue 200 and alpha 128.
    const auto texture = Texture(1, 1, {200, 100, 50, 128});  // B, G, R, A
    const auto quad = Quad(0, 0, width, height, 0x80FF8040u);  // A 128, R 255, G 128, B 64
    device->Clear(0, 0, 0, 0);
    vk_DrawCall call = Call(quad.get());
    call.texture = texture.get();
    // One and Zero replace the pixel, so the read-back holds the product of texture and vertex
    // colour unchanged, including its alpha.
    call.sourceColor = vk_BlendFactor::One;
    call.destinationColor = vk_BlendFactor::Zero;
    device->Draw(call);
    const auto pixels = ReadBack();
    // The alpha is texture alpha times vertex alpha: 0.502 x 0.502 = 0.252, which gives 64.
    const double a = (128 / 255.0) * (128 / 255.0);
    // All three channels come to 50: 50 x 1.0, then 100 x 128/255 = 50.2, then 200 x 64/255 =
    // 50.2.
    EXPECT_TRUE(Near(Pixel(pixels, 3, 3), {Byte(50 / 255.0), Byte(100 / 255.0 * 128 / 255.0),
                                           Byte(200 / 255.0 * 64 / 255.0), Byte(a)}, 2));
}

// The target's alpha is blended with one / one minus source alpha whatever the colour factors, so that a
// transparent render target collects coverage.
TEST_F(GlDeviceTest, SeparateAlphaCollectsCoverageInATransparentTarget) {
    std::string error;
    const auto target = device->CreateTexture(16, 16, vk_TextureUsage::RenderTarget, error);
    ASSERT_NE(target, nullptr) << error;
    EXPECT_TRUE(target->IsRenderTarget());
    ASSERT_TRUE(device->SetRenderTarget(target.get()));
    // The target starts fully transparent, so whatever alpha it ends up with comes only from the
    // draws.
    device->Clear(0, 0, 0, 0);
    const auto red = Quad(0, 0, 16, 16, 0x80FF0000u);
    device->Draw(Call(red.get(), 16, 16));
    // The second draw blends over the first. Without separate alpha blending the target's alpha
    // could not reach 0.75.
    device->Draw(Call(red.get(), 16, 16));

    // Copy the target as it is into the back buffer, whose alpha starts at 0.
    ASSERT_TRUE(device->SetRenderTarget(nullptr));
    device->Clear(0, 0, 0, 0);
    // An opaque white quad drawn with One and Zero and point filtering copies the texels exactly,
    // alpha included.
    const auto copy = Quad(0, 0, 16, 16, 0xFFFFFFFFu);
    vk_DrawCall call = Call(copy.get());
    call.texture = target.get();
    call.filter = vk_TextureFilter::Point;
    call.sourceColor = vk_BlendFactor::One;
    call.destinationColor = vk_BlendFactor::Zero;
    device->Draw(call);
    const auto pixels = ReadBack();
    // Colour 1 x 0.5 + 0.5 x 0.5 = 0.75, coverage 0.5 + 0.5 x 0.5 = 0.75.
    EXPECT_TRUE(Near(Pixel(pixels, 8, 8), {191, 0, 0, 191}, 2));
    // The point (20, 8) lies outside the 16 x 16 copy, so it keeps the cleared transparent black.
    EXPECT_TRUE(Near(Pixel(pixels, 20, 8), {0, 0, 0, 0}));
}

TEST_F(GlDeviceTest, RenderTargetIsDrawnBackUpright) {
    std::string error;
    const auto target = device->CreateTexture(8, 8, vk_TextureUsage::RenderTarget, error);
    ASSERT_NE(target, nullptr) << error;
    ASSERT_TRUE(device->SetRenderTarget(target.get()));
    device->Clear(0, 0, 0, 0);
    const auto topLeft = Quad(0, 0, 4, 4, 0xFFFF0000u);
    const auto bottomRight = Quad(4, 4, 8, 8, 0xFF00FF00u);
    device->Draw(Call(topLeft.get(), 8, 8));
    device->Draw(Call(bottomRight.get(), 8, 8));

    ASSERT_TRUE(device->SetRenderTarget(nullptr));
    device->Clear(0, 0, 1, 1);
    // The 8 x 8 target is drawn one texel per pixel at (10, 20) to (17, 27).
    const auto picture = Quad(10, 20, 18, 28, 0xFFFFFFFFu);
    vk_DrawCall call = Call(picture.get());
    call.texture = target.get();
    call.filter = vk_TextureFilter::Point;
    device->Draw(call);
    const auto pixels = ReadBack();
    // Red must appear at the top. If the target came back upside down, the red and green quadrants
    // would trade rows.
    EXPECT_TRUE(Near(Pixel(pixels, 10, 20), {255, 0, 0, 255}));
    EXPECT_TRUE(Near(Pixel(pixels, 13, 23), {255, 0, 0, 255}));
    EXPECT_TRUE(Near(Pixel(pixels, 14, 24), {0, 255, 0, 255}));
    EXPECT_TRUE(Near(Pixel(pixels, 17, 27), {0, 255, 0, 255}));
    EXPECT_TRUE(Near(Pixel(pixels, 17, 20), {0, 0, 255, 255}));  // transparent corner over the blue
    EXPECT_TRUE(Near(Pixel(pixels, 10, 27), {0, 0, 255, 255}));
    EXPECT_TRUE(Near(Pixel(pixels, 9, 20), {0, 0, 255, 255}));   // a quad at whole pixels covers exactly them
    // The point (18, 28) is one past the quad's far corner.
    EXPECT_TRUE(Near(Pixel(pixels, 18, 28), {0, 0, 255, 255}));
}

TEST_F(GlDeviceTest, ViewportAndProjectionClip) {
    device->Clear(0, 0, 0, 1);
    const auto quad = Quad(0, 0, width, height, 0xFFFF0000u);
    vk_DrawCall call = Call(quad.get());
    call.viewportX = 10;
    call.viewportY = 8;
    call.viewportWidth = 30;
    call.viewportHeight = 20;
    // The projection matches the viewport, so the full-frame quad fills only pixels x 10..39 and y
    // 8..27.
    call.projection = OrthoProjection(10, 8, 30, 20);
    device->Draw(call);
    auto pixels = ReadBack();
    const Rgba red = {255, 0, 0, 255}, black = {0, 0, 0, 255};
    // These are the first and last pixels inside the clip, since 10 + 30 - 1 = 39 and 8 + 20 - 1 =
    // 27. Each check that follows sits one pixel beyond an edge.
    EXPECT_TRUE(Near(Pixel(pixels, 10, 8), red));
    EXPECT_TRUE(Near(Pixel(pixels, 39, 27), red));
    EXPECT_TRUE(Near(Pixel(pixels, 9, 8), black));
    EXPECT_TRUE(Near(Pixel(pixels, 10, 7), black));
    EXPECT_TRUE(Near(Pixel(pixels, 40, 27), black));
    EXPECT_TRUE(Near(Pixel(pixels, 39, 28), black));

    // Lines stay inside too, and an empty clip shows nothing.
    device->Clear(0, 0, 0, 1);
    // Placing the line at y = 10.5 centres it on pixel row 10. It spans the whole width so that
    // the viewport alone decides where it stops.
    const vk_DeviceVertex line[2] = {{0, 10.5f, 0, 0xFFFF0000u, 0, 0}, {width, 10.5f, 0, 0xFFFF0000u, 0, 0}};
    auto lineBuffer = device->CreateBuffer(vk_BufferKind::Vertex, sizeof line);
    ASSERT_TRUE(lineBuffer->Write(line, sizeof line));
    call.vertices = lineBuffer.get();
    call.vertexCount = 2;
    call.primitive = vk_Primitive::Lines;
    device->Draw(call);
    // A zero-width viewport must draw nothing, so (20, 20), which the earlier viewport covered,
    // stays black after the clear.
    call.viewportWidth = 0;
    call.vertices = quad.get();
    call.vertexCount = 6;
    call.primitive = vk_Primitive::Triangles;
    device->Draw(call);
    pixels = ReadBack();
    EXPECT_TRUE(Near(Pixel(pixels, 10, 10), red));
    EXPECT_TRUE(Near(Pixel(pixels, 39, 10), red));
    EXPECT_TRUE(Near(Pixel(pixels, 9, 10), black));
    EXPECT_TRUE(Near(Pixel(pixels, 40, 10), black));
    EXPECT_TRUE(Near(Pixel(pixels, 20, 20), black));
}

TEST_F(GlDeviceTest, WrapRepeatsAndClampStretchesTheEdge) {
    const auto texture = Texture(2, 1, {0, 0, 255, 255, 0, 255, 0, 255});  // red, green
    // The texture coordinates run 0..2 across 8 pixels, so each pair of pixels covers half a unit,
    // which is one texel.
    const auto quad = Quad(0, 0, 8, 4, 0xFFFFFFFFu, 0, 0, 2, 1);
    const Rgba r = {255, 0, 0, 255}, g = {0, 255, 0, 255};
    for (const bool wrap : {true, false}) {
        device->Clear(0, 0, 0, 1);
        vk_DrawCall call = Call(quad.get());
        call.texture = texture.get();
        call.filter = vk_TextureFilter::Point;
        call.wrap = wrap;
        device->Draw(call);
        const auto pixels = ReadBack();
        // Pixels 4 and 5 sample u between 1 and 1.5. Wrapping maps that back onto the red texel,
        // while clamping repeats the green edge texel.
        const Rgba expected[8] = {r, r, g, g, wrap ? r : g, wrap ? r : g, g, g};
        for (int x = 0; x < 8; ++x)
            EXPECT_TRUE(Near(Pixel(pixels, x, 2), expected[x])) << "wrap " << wrap << ", x " << x;
    }
}

TEST_F(GlDeviceTest, TexturesAreWrittenBgraTopRowFirstIntoTheTopLeftCorner) {
    std::string error;
    // A pitch of 12 is 8 data bytes plus 4 of padding. A pitch of 10 checks that rows are not read
    // as if aligned to 4 bytes.
    for (const int32_t pitch : {12, 10}) {  // rows with padding, also a pitch that is no multiple of 4
        const auto texture = device->CreateTexture(4, 4, vk_TextureUsage::Managed, error);
        ASSERT_NE(texture, nullptr) << error;
        // The 0xEE fill would show up in the picture if padding bytes were ever read as pixels.
        std::vector<uint8_t> rows(static_cast<size_t>(pitch) * 2, 0xEE);
        const uint8_t row0[8] = {1, 2, 3, 255, 10, 20, 30, 255};
        const uint8_t row1[8] = {40, 50, 60, 255, 70, 80, 90, 128};
        std::copy(row0, row0 + 8, rows.begin());
        std::copy(row1, row1 + 8, rows.begin() + pitch);
        ASSERT_TRUE(texture->Write(rows.data(), 2, 2, pitch));
        // Width 5 exceeds the texture's 4. In the next call, a pitch of 4 is less than the 8 bytes
        // of a 2-pixel row.
        EXPECT_FALSE(texture->Write(rows.data(), 5, 1, 20));  // wider than the texture
        EXPECT_FALSE(texture->Write(rows.data(), 2, 2, 4));   // rows overlap

        device->Clear(0, 0, 0, 0);
        const auto quad = Quad(0, 0, 4, 4, 0xFFFFFFFFu);
        vk_DrawCall call = Call(quad.get());
        call.texture = texture.get();
        call.filter = vk_TextureFilter::Point;
        call.sourceColor = vk_BlendFactor::One;
        call.destinationColor = vk_BlendFactor::Zero;
        device->Draw(call);
        const auto pixels = ReadBack();
        // The stored bytes 1, 2, 3 in B, G, R order read back as red 3, green 2, blue 1.
        EXPECT_TRUE(Near(Pixel(pixels, 0, 0), {3, 2, 1, 255})) << pitch;
        EXPECT_TRUE(Near(Pixel(pixels, 1, 0), {30, 20, 10, 255})) << pitch;
        EXPECT_TRUE(Near(Pixel(pixels, 0, 1), {60, 50, 40, 255})) << pitch;
        EXPECT_TRUE(Near(Pixel(pixels, 1, 1), {90, 80, 70, 128})) << pitch;
        EXPECT_TRUE(Near(Pixel(pixels, 3, 3), {0, 0, 0, 0})) << pitch;  // the rest starts transparent
    }
}

TEST_F(GlDeviceTest, IndexedTrianglesDrawTheIndexedVertices) {
    const vk_DeviceVertex vertices[4] = {{0, 0, 0, 0xFF00FF00u, 0, 0},
                                         {8, 0, 0, 0xFF00FF00u, 0, 0},
                                         {0, 8, 0, 0xFF00FF00u, 0, 0},
                                         {8, 8, 0, 0xFF00FF00u, 0, 0}};
    // The indices form two triangles, (0, 1, 2) and (3, 2, 1), which between them cover the 8 x 8
    // square.
    const uint16_t indices[6] = {0, 1, 2, 3, 2, 1};
    auto vertexBuffer = device->CreateBuffer(vk_BufferKind::Vertex, sizeof vertices);
    auto indexBuffer = device->CreateBuffer(vk_BufferKind::Index, sizeof indices);
    ASSERT_TRUE(vertexBuffer->Write(vertices, sizeof vertices));
    ASSERT_TRUE(indexBuffer->Write(indices, sizeof indices));
    // A write larger than the 12-byte buffer is refused.
    EXPECT_FALSE(indexBuffer->Write(indices, sizeof indices + 2));
    device->Clear(0, 0, 0, 1);
    vk_DrawCall call = Call(vertexBuffer.get());
    call.vertexCount = 4;
    call.indices = indexBuffer.get();
    call.indexCount = 6;
    device->Draw(call);
    const auto pixels = ReadBack();
    EXPECT_TRUE(Near(Pixel(pixels, 0, 0), {0, 255, 0, 255}));
    EXPECT_TRUE(Near(Pixel(pixels, 7, 7), {0, 255, 0, 255}));
    // The point (8, 8) is just past the square.
    EXPECT_TRUE(Near(Pixel(pixels, 8, 8), {0, 0, 0, 255}));
}

TEST_F(GlDeviceTest, ResetMakesABackBufferOfTheNewSizeAndKeepsTextures) {
    const auto texture = Texture(1, 1, {0, 0, 255, 255});
    EXPECT_EQ(device->TestState(), vk_DeviceState::Usable);
    // The parameters are fullscreen, width, height and title, in the order the cursor test's
    // application fills them.
    ASSERT_TRUE(device->Reset({false, 40, 30, "Varnok window test"}));
    EXPECT_EQ(device->GetBackBufferWidth(), 40);
    EXPECT_EQ(device->GetBackBufferHeight(), 30);
    device->Clear(0, 1, 0, 1);
    const auto quad = Quad(0, 0, 2, 2, 0xFFFFFFFFu);
    vk_DrawCall call = Call(quad.get(), 40, 30);
    call.texture = texture.get();
    device->Draw(call);
    const auto pixels = ReadBack();
    ASSERT_EQ(pixels.size(), 40u * 30u * 4u);
    // The texture made before the reset still draws. Its bytes 0, 0, 255 in B, G, R order are red.
    EXPECT_TRUE(Near(Pixel(pixels, 1, 1), {255, 0, 0, 255}));
    EXPECT_TRUE(Near(Pixel(pixels, 39, 29), {0, 255, 0, 255}));
    device->Present();

    // A zero width is refused, and the back buffer keeps its earlier 40 x 30 size.
    EXPECT_FALSE(device->Reset({false, 0, 30, "Varnok window test"}));
    EXPECT_EQ(device->GetBackBufferWidth(), 40);
}

TEST_F(GlDeviceTest, ForeignOrOversizedResourcesAreRefused) {
    std::string error;
    EXPECT_EQ(device->CreateTexture(0, 4, vk_TextureUsage::Managed, error), nullptr);
    EXPECT_FALSE(error.empty());
    error.clear();
    // A width of 1 << 20 is expected to be refused with a message, just like a width of 0.
    EXPECT_EQ(device->CreateTexture(1 << 20, 4, vk_TextureUsage::Managed, error), nullptr);
    EXPECT_FALSE(error.empty());
    const auto managed = Texture(2, 2, std::vector<uint8_t>(16, 0));
    // A managed texture is not a render target, so it cannot be bound as one.
    EXPECT_FALSE(device->SetRenderTarget(managed.get()));

    // A render target that goes away while drawn into hands drawing back to the back buffer.
    auto target = device->CreateTexture(4, 4, vk_TextureUsage::RenderTarget, error);
    ASSERT_TRUE(device->SetRenderTarget(target.get()));
    // The bound target is freed here, so the clear that follows must land on the back buffer, as
    // the red read-back shows.
    target.reset();
    device->Clear(1, 0, 0, 1);
    const auto pixels = ReadBack();
    EXPECT_TRUE(Near(Pixel(pixels, 0, 0), {255, 0, 0, 255}));
}

// Textures and buffers may outlive the device; they must then die quietly.
TEST_F(GlDeviceTest, ResourcesOutliveTheDevice) {
    auto texture = Texture(2, 2, std::vector<uint8_t>(16, 0));
    auto buffer = device->CreateBuffer(vk_BufferKind::Vertex, 96);
    // The device goes first. After that, writes to its resources fail, and freeing them must not
    // touch the destroyed device.
    device.reset();
    const uint8_t pixel[4] = {};
    EXPECT_FALSE(texture->Write(pixel, 1, 1, 4));
    EXPECT_FALSE(buffer->Write(pixel, 4));
    texture.reset();
    buffer.reset();
}

}  // namespace
