/*
 * Drives vk_Render_Impl against vk_RecordingDevice, which records each submission's vertices,
 * indices and draw call plus a list of device operations, so tests can read exactly what a frame
 * sent. The fixture builds a 1024 x 768 renderer and two white 8 x 8 textures, then clears the
 * recordings so each test sees only its own draws. Tests cover when draws are accepted, how quads
 * batch and flush, the choice of point or linear filtering, colour packing, clipping and its
 * projection, blend factors, the gamma overlay, buffer growth and failure, render targets, blur
 * and lines.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "render/GeneratedTexture.h"
#include "render/RecordingDevice.h"
#include "render/Render.h"

namespace {

class RenderTest : public ::testing::Test {
protected:
    // Members are initialised in declaration order, so device and gamma exist before render takes
    // them; the lambda reads gamma at each call, letting a test change it between frames.
    RenderTest() : render(device, [this] { return gamma; }) {
        // Set globally so that textures made by MakeTexture are created on the recording device;
        // the destructor unsets it.
        SetGraphicsDevice(&device);
        render.Init(1024, 768);
        first = MakeTexture(8, 8);
        second = MakeTexture(8, 8);
        // Clears what Init and texture creation recorded.
        device.submissions.clear();
        device.operations.clear();
    }
    ~RenderTest() override { SetGraphicsDevice(nullptr); }

    std::shared_ptr<vk_GeneratedTexture> MakeTexture(int32_t w, int32_t h) {
        auto texture = std::make_shared<vk_GeneratedTexture>();
        const vk_Color colour{1, 1, 1};
        // White, so vertex colours alone decide what is drawn.
        EXPECT_TRUE(texture->CreateFilled(w, h, &colour));
        return texture;
    }
    // Places a draw by translation only, so a texture's corners stay at whole offsets from (x, y).
    static vk_DrawState At(float x, float y) {
        vk_DrawState state;
        state.matrix = vk_Matrix::Translation(x, y);
        return state;
    }

    vk_RecordingDevice device;
    float gamma = 1.0f;
    vk_Render_Impl render;
    vk_TextureRef first, second;
};

TEST_F(RenderTest, DrawsOnlyInsideAFrameOrARenderTarget) {
    render.DrawTexture(first, At(10, 10));
    // Outside BeginDraw and EndDraw a draw is dropped without a submission.
    EXPECT_TRUE(device.submissions.empty());
    render.BeginDraw();
    render.DrawTexture(first, At(10, 10));
    render.EndDraw();
    ASSERT_EQ(device.submissions.size(), 1u);
    const auto& quad = device.submissions[0];
    EXPECT_EQ(quad.call.vertexCount, 4u);
    // Two triangles sharing the edge between vertices 2 and 1.
    EXPECT_EQ(quad.indices, (std::vector<uint16_t>{0, 1, 2, 3, 2, 1}));
    // A plain texture is centred on the origin: 8 x 8 around (10, 10), put
    // into canvas space on the way; the device's matrix is the identity.
    EXPECT_FLOAT_EQ(quad.vertices[0].x, 6.0f);
    EXPECT_FLOAT_EQ(quad.vertices[1].x, 14.0f);
    EXPECT_FLOAT_EQ(quad.vertices[3].y, 14.0f);
    // Vertices are already transformed, so the device gets an identity world matrix.
    EXPECT_TRUE(quad.call.world.SameBits(vk_Matrix()));
    EXPECT_EQ(quad.call.texture, first->GetDeviceTexture(0));
}

// Linear filtering is what a quad is drawn with; where every pixel centre
// samples a texel centre it gives the texels themselves, and point sampling
// is asked for instead.
TEST_F(RenderTest, QuadsOnWholeTexelsArePointSampled) {
    // A quarter turn: the diagonal cleared and the off-diagonal set to 1 and -1.
    vk_Matrix turned;
    turned.m[0][0] = turned.m[1][1] = 0.0f;
    turned.m[0][1] = 1.0f;
    turned.m[1][0] = -1.0f;
    struct Case {
        const char* name;
        vk_TextureRef texture;
        vk_Matrix matrix;
        float offset;
        vk_TextureFilter filter;
    };
    const Case cases[] = {
        {"whole place", first, vk_Matrix::Translation(10, 10), 0, vk_TextureFilter::Point},
        {"mirrored at a whole place", first, vk_Matrix::Scaling(-1, 1) * vk_Matrix::Translation(10, 10), 0,
         vk_TextureFilter::Point},
        {"a hundredth of a pixel off", first, vk_Matrix::Translation(10.01f, 10), 0, vk_TextureFilter::Linear},
        {"half a pixel off", first, vk_Matrix::Translation(10, 10.5f), 0, vk_TextureFilter::Linear},
        {"offset by half a pixel", first, vk_Matrix::Translation(10, 10), 0.5f, vk_TextureFilter::Linear},
        {"offset by half a pixel at a half place", first, vk_Matrix::Translation(10.5f, 10.5f), 0.5f,
         vk_TextureFilter::Point},
        {"scaled", first, vk_Matrix::Scaling(2, 2) * vk_Matrix::Translation(10, 10), 0, vk_TextureFilter::Linear},
        {"turned a quarter", first, turned * vk_Matrix::Translation(10, 10), 0, vk_TextureFilter::Linear},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        device.submissions.clear();
        vk_DrawState state;
        state.matrix = c.matrix;
        // The offset moves the quad by half a pixel; with translation 10.5 the two halves together
        // put it back on whole texels, which is why that case is point sampled.
        state.offsetX = state.offsetY = c.offset;
        render.BeginDraw();
        render.DrawTexture(c.texture, state);
        render.EndDraw();
        ASSERT_EQ(device.submissions.size(), 1u);
        // Any scale or rotation chooses linear even at a whole place; mirroring does not.
        EXPECT_EQ(device.submissions[0].call.filter, c.filter);
    }
    // One quad off the texels makes its whole batch filtered.
    device.submissions.clear();
    render.BeginDraw();
    render.DrawTexture(first, At(10, 10));
    // 40.25 is off whole texels, so the batch holding all three quads is filtered.
    render.DrawTexture(first, At(40.25f, 10));
    render.DrawTexture(first, At(80, 10));
    render.EndDraw();
    ASSERT_EQ(device.submissions.size(), 1u);
    EXPECT_EQ(device.submissions[0].call.filter, vk_TextureFilter::Linear);
}

TEST_F(RenderTest, DrawsJoinOnSamePageAndBlendWhateverTheirMatrices) {
    render.BeginDraw();
    const vk_DrawState here = At(5, 5);
    vk_DrawState additive = here;
    additive.blendMode = vk_BlendMode::Additive;
    vk_DrawState rotated = here;
    rotated.matrix = vk_Matrix::Scaling(2, 2) * vk_Matrix::Translation(100, 50);
    rotated.red = 0.5f;

    // A batch flushes when the page or blend mode changes, so the six draws give four submissions:
    // the two firsts, one second, the additive second, then the last two seconds.
    render.DrawTexture(first, here);
    render.DrawTexture(first, At(300, 40));  // joins: another place
    render.DrawTexture(second, here);        // other page: flush
    render.DrawTexture(second, additive);    // other blend mode: flush
    render.DrawTexture(second, here);        // back to alpha: flush
    render.DrawTexture(second, rotated);     // joins: another matrix and colour
    EXPECT_EQ(device.submissions.size(), 3u);
    render.EndDraw();  // flushes
    ASSERT_EQ(device.submissions.size(), 4u);
    const auto& joined = device.submissions[0];
    EXPECT_EQ(joined.call.vertexCount, 8u);
    EXPECT_EQ(joined.indices, (std::vector<uint16_t>{0, 1, 2, 3, 2, 1, 4, 5, 6, 7, 6, 5}));
    // The joined second quad's first corner: 300 - 4, 40 - 4.
    EXPECT_FLOAT_EQ(joined.vertices[4].x, 296.0f);
    EXPECT_FLOAT_EQ(joined.vertices[4].y, 36.0f);
    const auto& scaled = device.submissions[3];
    EXPECT_EQ(scaled.call.vertexCount, 8u);
    EXPECT_FLOAT_EQ(scaled.vertices[4].x, 92.0f);  // (-4 x 2) + 100
    EXPECT_FLOAT_EQ(scaled.vertices[7].y, 58.0f);  // (4 x 2) + 50
    // Each vertex carries its own colour, so a different tint still joins the batch.
    EXPECT_EQ(scaled.vertices[4].color, vk_PackColor(0.5f, 1, 1, 1));
    // The third submission is the additive batch.
    EXPECT_EQ(device.submissions[2].call.destinationColor, vk_BlendFactor::One);
}

TEST_F(RenderTest, IndexedBatchesOffsetTheirIndices) {
    vk_VertexList vertices;
    for (int i = 0; i < 3; ++i) vertices.AddVertex(static_cast<float>(i), 0, 0, 0, 1, 1, 1, 1);
    vk_IndexList indices;
    for (uint16_t i : {0, 1, 2}) indices.AddIndex(i);
    render.BeginDraw();
    render.SetBatching(true);
    // With batching on and one texture, the two index lists join into one submission.
    render.DrawIndexed(first, vertices, indices, At(0, 0));
    render.DrawIndexed(first, vertices, indices, At(0, 0));
    render.EndDraw();
    ASSERT_EQ(device.submissions.size(), 1u);
    // The second list's indices are shifted by the 3 vertices already in the batch.
    EXPECT_EQ(device.submissions[0].indices, (std::vector<uint16_t>{0, 1, 2, 3, 4, 5}));
    EXPECT_EQ(device.submissions[0].call.vertexCount, 6u);
}

TEST_F(RenderTest, QuadsWithoutAlphaAreNotDrawnAtAll) {
    render.BeginDraw();
    render.SetBatching(true);
    vk_DrawState transparent = At(0, 0);
    transparent.alpha = 0.0f;
    // Alpha at or below zero and a null texture are skipped before anything is batched.
    render.DrawTexture(first, transparent);
    transparent.alpha = -0.5f;
    render.DrawTexture(first, transparent);
    render.DrawTexture(nullptr, At(0, 0));
    render.EndDraw();
    EXPECT_TRUE(device.submissions.empty());
}

TEST_F(RenderTest, ColoursAreConvertedByteWise) {
    // Packed as alpha, red, green, blue from high byte to low, each channel times 255 truncated:
    // 0.5 gives 0x7F.
    EXPECT_EQ(vk_PackColor(1.0f, 0.5f, 0.0f, 1.0f), 0xFFFF7F00u);
    // 0.25 gives 63.75, so 0x3F, and 0.75 gives 191.25, so 0xBF.
    EXPECT_EQ(vk_PackColor(0.25f, 0.75f, 1.0f, 0.5f), 0x7F3FBFFFu);
    // Out of range: clamped to a byte, never wrapped around.
    EXPECT_EQ(vk_PackColor(2.0f, -0.01f, 1e30f, 0.0f), 0x00FF00FFu);
    // NaN turns into 0, and an alpha of 1.2 clamps to 0xFF.
    EXPECT_EQ(vk_PackColor(255.0f, -1e30f, std::nanf(""), 1.2f), 0xFFFF0000u);

    vk_VertexList list;
    list.AddVertex(0, 0, 0, 0, 1, 1, 1, 3.0f);  // alpha clamps to 1
    EXPECT_FLOAT_EQ(list.vertices[0].alpha, 1.0f);
    // The list's wrap flag stays clear while texture coordinates stay within 1.
    EXPECT_FALSE(list.wrap);
    list.AddVertex(0, 0, 1.0f, 1.5f, 1, 1, 1, 1);
    // v = 1.5 goes above one and sets the list's wrap flag.
    EXPECT_TRUE(list.wrap);
    vk_VertexList other;
    other.Append(list);
    // Appending carries the flag over.
    EXPECT_TRUE(other.wrap);
}

TEST_F(RenderTest, CoordinatesAboveOneWrapTheWholeSubmission) {
    vk_VertexList tiled;
    tiled.AddVertex(0, 0, 0, 0, 1, 1, 1, 1);
    tiled.AddVertex(10, 0, 2.0f, 0, 1, 1, 1, 1);
    tiled.AddVertex(0, 10, 0, 2.0f, 1, 1, 1, 1);
    render.BeginDraw();
    // Wrap is decided per submission, so the tiled list and the plain quad give two submissions.
    render.DrawVertices(first, tiled, At(0, 0));
    render.DrawTexture(first, At(0, 0));
    render.EndDraw();
    ASSERT_EQ(device.submissions.size(), 2u);
    EXPECT_TRUE(device.submissions[0].call.wrap);
    // The plain quad after it is not wrapped.
    EXPECT_FALSE(device.submissions[1].call.wrap);
}

TEST_F(RenderTest, ClipsIntersectAndPoppingRestoresTheOuterClip) {
    EXPECT_FALSE(render.PushClip(10, 10, 0, 50));  // nothing pushed, nothing to pop
    ASSERT_TRUE(render.PushClip(100, 100, 400, 300));
    // Intersection: x 100..500 with 50..250 gives 100..250, and y 100..400 with 200..600 gives
    // 200..400, so 100, 200, 150, 200.
    ASSERT_TRUE(render.PushClip(50, 200, 200, 400));
    vk_Rect clip = render.GetClip();
    EXPECT_FLOAT_EQ(clip.x, 100);
    EXPECT_FLOAT_EQ(clip.y, 200);
    EXPECT_FLOAT_EQ(clip.w, 150);
    EXPECT_FLOAT_EQ(clip.h, 200);
    ASSERT_TRUE(render.PushClip(900, 900, 10, 10));  // disjoint: empty, never negative
    EXPECT_FLOAT_EQ(render.GetClip().w, 0);
    EXPECT_FLOAT_EQ(render.GetClip().h, 0);
    render.PopClip();
    // Pops the disjoint clip and then the second, leaving the first.
    render.PopClip();
    clip = render.GetClip();
    EXPECT_FLOAT_EQ(clip.x, 100);
    EXPECT_FLOAT_EQ(clip.w, 400);
    EXPECT_FLOAT_EQ(clip.h, 300);
    render.PopClip();
    render.PopClip();  // an empty stack stays empty
    // With the stack empty the clip is the whole 1024-wide screen.
    EXPECT_FLOAT_EQ(render.GetClip().w, 1024);
}

TEST_F(RenderTest, TheClipBecomesViewportAndProjection) {
    render.BeginDraw();
    ASSERT_TRUE(render.PushClip(10.7f, 20.2f, 100.9f, 50.5f));
    render.DrawTexture(first, At(0, 0));
    render.EndDraw();
    ASSERT_EQ(device.submissions.size(), 1u);
    const vk_DrawCall& call = device.submissions[0].call;
    // The viewport truncates the clip: 10.7 to 10, 20.2 to 20, 100.9 to 100, 50.5 to 50.
    EXPECT_EQ(call.viewportX, 10);
    EXPECT_EQ(call.viewportY, 20);
    EXPECT_EQ(call.viewportWidth, 100);
    EXPECT_EQ(call.viewportHeight, 50);
    // The clip's corners land on the corners of clip space, y downwards.
    float x = 0, y = 0;
    // The projection uses the truncated viewport, mapping x 10..110 and y 20..70 onto -1..1.
    call.projection.TransformPoint(10, 20, x, y);
    EXPECT_FLOAT_EQ(x, -1.0f);
    EXPECT_FLOAT_EQ(y, 1.0f);
    call.projection.TransformPoint(110, 70, x, y);
    EXPECT_FLOAT_EQ(x, 1.0f);
    EXPECT_FLOAT_EQ(y, -1.0f);
}

TEST_F(RenderTest, AClipChangeFlushesTheBatchUnderTheOldClip) {
    render.BeginDraw();
    render.SetBatching(true);
    render.DrawTexture(first, At(0, 0));
    // The first quad is flushed under the full-screen clip before the new clip applies.
    render.PushClip(0, 0, 100, 100);
    render.DrawTexture(first, At(0, 0));
    render.EndDraw();
    ASSERT_EQ(device.submissions.size(), 2u);
    EXPECT_EQ(device.submissions[0].call.viewportWidth, 1024);
    EXPECT_EQ(device.submissions[1].call.viewportWidth, 100);
}

TEST_F(RenderTest, BlendModesChooseTheirFactors) {
    struct Case {
        int32_t mode;
        vk_BlendFactor source, destination;
    };
    using F = vk_BlendFactor;
    // Modes 0 and 1 blend by alpha, 2 adds by alpha, 3 and 4 use a zero source factor, and the
    // unknown 99 falls back to alpha blending.
    for (const Case& c : {Case{0, F::SourceAlpha, F::OneMinusSourceAlpha}, Case{1, F::SourceAlpha, F::OneMinusSourceAlpha},
                          Case{2, F::SourceAlpha, F::One}, Case{3, F::Zero, F::OneMinusSourceColor},
                          Case{4, F::Zero, F::SourceColor}, Case{99, F::SourceAlpha, F::OneMinusSourceAlpha}}) {
        vk_BlendFactor source{}, destination{};
        vk_BlendFactors(static_cast<vk_BlendMode>(c.mode), source, destination);
        EXPECT_EQ(source, c.source) << c.mode;
        EXPECT_EQ(destination, c.destination) << c.mode;
    }
}

TEST_F(RenderTest, GammaOverlayCoversTheBackBuffer) {
    struct Case {
        float gamma;
        vk_BlendMode blend;
        float alpha;
        uint32_t colour;  // RGB of the overlay texture's pixels
    };
    // Gamma above one adds white at alpha 0.15; gamma below one lays black over the buffer at
    // alpha 0.5.
    for (const Case& c : {Case{1.5f, vk_BlendMode::Additive, 0.15f, 0xFFFFFF}, Case{0.5f, vk_BlendMode::Alpha, 0.5f, 0x000000}}) {
        SCOPED_TRACE(c.gamma);
        gamma = c.gamma;
        device.submissions.clear();
        render.BeginFrame();
        render.EndFrame();
        ASSERT_EQ(device.submissions.size(), 1u);
        const auto& overlay = device.submissions[0];
        vk_BlendFactor source{}, destination{};
        vk_BlendFactors(c.blend, source, destination);
        EXPECT_EQ(overlay.call.destinationColor, destination);
        // The overlay's alpha is in the top byte of the packed vertex colour.
        EXPECT_EQ(overlay.vertices[0].color >> 24, static_cast<uint32_t>(c.alpha * 255.0f));
        float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
        // The overlay's corners go through its world matrix to cover the whole 1024 x 768 back
        // buffer.
        overlay.call.world.TransformPoint(overlay.vertices[0].x, overlay.vertices[0].y, x0, y0);
        overlay.call.world.TransformPoint(overlay.vertices[3].x, overlay.vertices[3].y, x1, y1);
        EXPECT_FLOAT_EQ(x0, 0);
        EXPECT_FLOAT_EQ(y0, 0);
        EXPECT_FLOAT_EQ(x1, 1024);
        EXPECT_FLOAT_EQ(y1, 768);
        const auto* page = static_cast<const vk_RecordingDevice::Texture*>(overlay.call.texture);
        EXPECT_EQ(page->pixels[0] | page->pixels[1] << 8 | page->pixels[2] << 16, c.colour);
    }
    gamma = 1.0f;
    device.submissions.clear();
    render.BeginFrame();
    render.EndFrame();
    // A gamma of exactly 1 draws no overlay.
    EXPECT_TRUE(device.submissions.empty());
}

TEST_F(RenderTest, BuffersGrowAndNeverShrink) {
    // Starting sizes; the vertex buffer size is compared below against 300 vertices' worth of
    // sizeof, so it counts bytes.
    EXPECT_EQ(render.GetVertexBufferSize(), 96u);
    EXPECT_EQ(render.GetIndexBufferSize(), 8u);
    vk_VertexList many;
    for (int i = 0; i < 300; ++i) many.AddVertex(0, 0, 0, 0, 1, 1, 1, 1);
    render.BeginDraw();
    render.DrawVertices(first, many, At(0, 0));
    render.EndDraw();
    const size_t grown = render.GetVertexBufferSize();
    // 300 vertices force growth to at least 300 times the vertex size.
    EXPECT_GE(grown, 300u * sizeof(vk_DeviceVertex));
    render.BeginDraw();
    render.DrawTexture(first, At(0, 0));
    render.EndDraw();
    // A later, smaller draw keeps the grown buffer.
    EXPECT_EQ(render.GetVertexBufferSize(), grown);
    EXPECT_EQ(device.submissions.back().call.vertexCount, 4u);

    // The size survives a reset: the buffers come back at their grown size.
    render.Release();
    device.bufferSizesMade.clear();
    render.Init(1024, 768);
    // Release then Init recreates the first buffer at the grown size rather than the starting one.
    EXPECT_EQ(device.bufferSizesMade.front(), grown);
}

TEST_F(RenderTest, ABufferThatCannotBeMadeIsAskedForAgainAtItsSize) {
    render.Release();
    device.failBuffers = true;
    render.Init(1024, 768);
    auto frame = [&] {
        render.BeginDraw();
        render.DrawTexture(first, At(0, 0));
        render.EndDraw();
    };
    // Each frame asks for the buffer again and fails, submitting nothing and never growing the
    // size.
    for (int attempt = 0; attempt < 5; ++attempt) frame();
    EXPECT_TRUE(device.submissions.empty());
    EXPECT_EQ(render.GetVertexBufferSize(), 96u);

    device.failBuffers = false;
    // Once the device makes buffers again, the next frame gets one at the original size and
    // submits.
    frame();
    EXPECT_EQ(device.submissions.size(), 1u);
    EXPECT_EQ(render.GetVertexBufferSize(), 96u);  // one quad of four vertices fits the first size
}

TEST_F(RenderTest, RenderToTextureDrawsIntoANewTargetOfEvenSize) {
    // 33 rounds up to an even 34, as generated textures do.
    render.BeginRenderToTexture(33, 20);
    EXPECT_FLOAT_EQ(render.GetClip().w, 34);  // the full target is the texture
    render.DrawTexture(first, At(0, 0));
    const vk_TextureRef target = render.EndRenderToTexture();
    ASSERT_TRUE(target);
    EXPECT_FLOAT_EQ(target->width, 34);
    EXPECT_FLOAT_EQ(render.GetClip().w, 1024);
    ASSERT_EQ(device.submissions.size(), 1u);
    // The first operation switches to the target, the third clears it to transparent, and the last
    // switches back.
    EXPECT_EQ(device.operations.front(), "Target texture");
    EXPECT_EQ(device.operations[2], "Clear 0 0 0 0");
    EXPECT_EQ(device.operations.back(), "Target back");

    // A target that cannot be made leaves the current target and gives nothing.
    device.maxTextureSize = 16;
    // 64 exceeds the maximum of 16, so there is no target to draw into.
    render.BeginRenderToTexture(64, 64);
    EXPECT_FALSE(render.EndRenderToTexture());
    // Blurring needs a target too and fails the same way.
    EXPECT_FALSE(render.MakeBlurredTexture(first, 64, 64, 2));
}

TEST_F(RenderTest, BlurDrawsNineCopiesAroundTheCentre) {
    // A zero width and height take the source's own size, 8.
    const vk_TextureRef blurred = render.MakeBlurredTexture(first, 0, 0, 3.0f);
    ASSERT_TRUE(blurred);
    EXPECT_FLOAT_EQ(blurred->width, 8);
    ASSERT_EQ(device.submissions.size(), 2u);  // the fill, then the nine copies in one batch
    const auto& copies = device.submissions[1];
    ASSERT_EQ(copies.vertices.size(), 36u);
    // The centre copy is at full alpha, four copies at 0.2 and four at 0.1.
    const float expectedAlpha[] = {1, 0.2f, 0.2f, 0.2f, 0.2f, 0.1f, 0.1f, 0.1f, 0.1f};
    for (size_t i = 0; i < 9; ++i)
        EXPECT_EQ(copies.vertices[i * 4].color >> 24, static_cast<uint32_t>(expectedAlpha[i] * 255.0f)) << i;
    // The second copy sits up and left by the radius: its corner at (4 - 3) - 4 across the centred 8 x 8.
    EXPECT_FLOAT_EQ(copies.vertices[4].x, 4.0f - 3.0f - 4.0f);
    EXPECT_FLOAT_EQ(copies.vertices[4].y, 4.0f - 3.0f - 4.0f);
    // A null source gives nothing.
    EXPECT_FALSE(render.MakeBlurredTexture(nullptr, 8, 8, 1));
}

TEST_F(RenderTest, LinesAreUntexturedAndPointFiltered) {
    render.BeginDraw();
    render.SetBatching(true);
    render.DrawTexture(first, At(0, 0));
    vk_DrawState state = At(0, 0);
    state.alpha = 0.5f;
    render.DrawLine(0, 0, 0, 10, 10, 0, 1, 0, 0, state);  // flushes the batch first
    render.EndDraw();
    ASSERT_EQ(device.submissions.size(), 2u);
    const auto& line = device.submissions[1];
    // Lines are a separate primitive, drawn with no texture and with point filtering.
    EXPECT_EQ(line.call.primitive, vk_Primitive::Lines);
    EXPECT_EQ(line.call.texture, nullptr);
    EXPECT_EQ(line.call.filter, vk_TextureFilter::Point);
    // Red with alpha 0.5: 0x7F in the alpha byte, 0xFF in the red byte.
    EXPECT_EQ(line.vertices[0].color, 0x7FFF0000u);
}

}  // namespace
