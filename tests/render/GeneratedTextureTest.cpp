/*
 * Checks vk_GeneratedTexture and vk_RenderTargetTexture_Impl against the fixture's device. Sizes
 * round up to even, and filled or copied pixels land in the device texture with transparent
 * padding. A device that refuses a size is retried at powers of two, and ReleaseAll drops only
 * render targets' device textures.
 */
#include <gtest/gtest.h>

#include "render/GeneratedTexture.h"
#include "support/ImageFixtures.h"

namespace {

using Pixel = std::vector<uint8_t>;

class GeneratedTextureTest : public ::testing::Test, public TextureFixture {};

TEST_F(GeneratedTextureTest, OddSizesAreMadeEvenAndFilledWithTheColour) {
    vk_GeneratedTexture texture;
    const vk_Color colour{1.0f, 0.5f, 0.0f};
    // 5 x 3 rounds up to 6 x 4.
    ASSERT_TRUE(texture.CreateFilled(5, 3, &colour));
    EXPECT_EQ(texture.width, 6.0f);
    EXPECT_EQ(texture.height, 4.0f);
    EXPECT_EQ(texture.texWidth, 6.0f);
    const vk_DeviceTexture* page = texture.GetDeviceTexture(0);
    ASSERT_TRUE(page);
    EXPECT_EQ(page->GetWidth(), 6);
    EXPECT_EQ(page->GetHeight(), 4);
    for (int32_t y = 0; y < 4; ++y)
        for (int32_t x = 0; x < 6; ++x) ASSERT_EQ(TexturePixel(page, x, y), (Pixel{0, 127, 255, 255}));

    vk_GeneratedTexture clear;
    // A null colour fills with transparent black.
    ASSERT_TRUE(clear.CreateFilled(2, 2, nullptr));
    EXPECT_EQ(TexturePixel(clear.GetDeviceTexture(0), 1, 1), (Pixel{0, 0, 0, 0}));
}

TEST_F(GeneratedTextureTest, NothingIsMadeForAnEmptySize) {
    vk_GeneratedTexture texture;
    // Zero or negative sides fail quietly and leave no device texture or page.
    EXPECT_FALSE(texture.CreateFilled(0, 3, nullptr));
    EXPECT_FALSE(texture.CreateFilled(4, -2, nullptr));
    EXPECT_FALSE(texture.GetDeviceTexture(0));
    EXPECT_FALSE(texture.GetPage(0));
    EXPECT_TRUE(log.lines.empty());
}

TEST_F(GeneratedTextureTest, PixelsAreCopiedInRowsAndThePaddingIsTransparent) {
    // The bytes are copied unchanged into the texture, four per pixel.
    const std::vector<uint8_t> bgra = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};  // 3 x 1
    vk_GeneratedTexture texture;
    ASSERT_TRUE(texture.CreateFromPixels(bgra.data(), 3, 1));
    const vk_DeviceTexture* page = texture.GetDeviceTexture(0);
    EXPECT_EQ(TexturePixel(page, 0, 0), (Pixel{1, 2, 3, 4}));
    EXPECT_EQ(TexturePixel(page, 2, 0), (Pixel{9, 10, 11, 12}));
    // Column 3 and row 1 are the padding from 3 x 1 up to 4 x 2, left transparent.
    EXPECT_EQ(TexturePixel(page, 3, 0), (Pixel{0, 0, 0, 0}));
    EXPECT_EQ(TexturePixel(page, 0, 1), (Pixel{0, 0, 0, 0}));
    EXPECT_FALSE(texture.CreateFromPixels(nullptr, 2, 2));
}

TEST_F(GeneratedTextureTest, DeviceRefusalRetriesWithPowersOfTwoThenLogs) {
    // The device now refuses sizes that are not powers of two, so 6 x 4 is retried as 8 x 4 while
    // width stays 6.
    device.powerOfTwoOnly = true;
    vk_GeneratedTexture texture;
    ASSERT_TRUE(texture.CreateFilled(5, 3, nullptr));
    EXPECT_EQ(texture.width, 6.0f);
    EXPECT_EQ(texture.texWidth, 8.0f);
    EXPECT_EQ(texture.texHeight, 4.0f);
    const vk_Rect uv = texture.GetUV(vk_DrawState());
    // The UV covers only the used part: 6 / 8 = 0.75 across, 4 / 4 = 1 down.
    EXPECT_EQ(uv.w, 0.75f);
    EXPECT_EQ(uv.h, 1.0f);
    EXPECT_TRUE(log.lines.empty());

    // Even 8 x 4 exceeds a maximum of 4, so the target fails and one line logs the last size
    // tried.
    device.maxTextureSize = 4;
    vk_RenderTargetTexture_Impl target;
    EXPECT_FALSE(target.CreateTarget(5, 3));
    EXPECT_EQ(log.lines, std::vector<std::string>{
                             "Error: could not create texture. Size: 8 x 4. Error: texture size not supported"});
}

TEST_F(GeneratedTextureTest, HitTestsSeeNoTransparency) {
    vk_GeneratedTexture texture;
    ASSERT_TRUE(texture.CreateFilled(4, 2, nullptr));  // transparent black, yet solid for hit tests
    // A generated texture is never transparent to hit tests, even when it is filled with alpha 0.
    EXPECT_FALSE(texture.IsTransparentAt(1, 1));
    // Centred, the 4 x 2 texture spans x -2..2, so 1.5 hits and 2.5 misses.
    EXPECT_TRUE(texture.HitTest(1.5f, 0.5f, vk_DrawState()));
    EXPECT_FALSE(texture.HitTest(2.5f, 0.5f, vk_DrawState()));
}

TEST_F(GeneratedTextureTest, RenderTargetsLetGoOfTheirDeviceTexturesTogether) {
    auto first = std::make_unique<vk_RenderTargetTexture_Impl>();
    auto second = std::make_unique<vk_RenderTargetTexture_Impl>();
    ASSERT_TRUE(first->CreateTarget(5, 3));
    ASSERT_TRUE(second->CreateTarget(64, 64));
    ASSERT_TRUE(first->GetDeviceTexture(0));
    EXPECT_TRUE(first->GetDeviceTexture(0)->IsRenderTarget());
    EXPECT_EQ(first->GetDeviceTexture(0)->GetWidth(), 6);
    {
        vk_RenderTargetTexture_Impl gone;  // a destroyed target leaves the list
        ASSERT_TRUE(gone.CreateTarget(2, 2));
    }

    // Drops the device textures of every live target, both of them created earlier.
    vk_RenderTargetTexture_Impl::ReleaseAll();
    EXPECT_FALSE(first->GetDeviceTexture(0));
    EXPECT_FALSE(second->GetDeviceTexture(0));
    EXPECT_EQ(first->width, 6.0f) << "the size stays for whoever draws into it again";

    // Managed textures keep theirs.
    vk_GeneratedTexture managed;
    ASSERT_TRUE(managed.CreateFilled(2, 2, nullptr));
    vk_RenderTargetTexture_Impl::ReleaseAll();
    EXPECT_TRUE(managed.GetDeviceTexture(0));
    // CreateTarget after a release makes a fresh device texture.
    ASSERT_TRUE(first->CreateTarget(5, 3));
    EXPECT_TRUE(first->GetDeviceTexture(0));
}

}  // namespace
