#pragma once
// Textures the program fills itself (one-colour textures, glyph pages) and
// render targets that the renderer draws into.

#include <cstdint>
#include <memory>

#include "render/Texture.h"

class vk_DeviceTexture;

struct vk_Color {
    float red = 1.0f;
    float green = 1.0f;
    float blue = 1.0f;
};

// A plain picture made from memory: drawn centred on the object's origin like
// a loaded picture, but without an alpha mask (hit tests never see through it).
class vk_GeneratedTexture : public vk_Texture {
public:
    ~vk_GeneratedTexture() override;

    // Sizes are made even (5 x 3 becomes 6 x 4); nothing is made when either is
    // 0. Every pixel is the colour with alpha 1, or transparent black without one.
    bool CreateFilled(int32_t width, int32_t height, const vk_Color* colour);
    // `pixels`: rows of `width` pixels, memory order blue, green, red, alpha.
    bool CreateFromPixels(const uint8_t* pixels, int32_t width, int32_t height);

    bool Load(const std::string&) override { return false; }
    vk_Rect GetFrameRect(const vk_DrawState& state) const override;
    vk_Rect GetUV(const vk_DrawState& state) const override;
    bool HitTest(float x, float y, const vk_DrawState& state) const override;
    bool IsTransparentAt(int32_t, int32_t) const override { return false; }
    const vk_Texture* GetPage(int32_t) const override { return deviceTexture ? this : nullptr; }
    vk_DeviceTexture* GetDeviceTexture(int32_t) const override { return deviceTexture.get(); }

protected:
    std::shared_ptr<vk_DeviceTexture> deviceTexture;
};

// A texture the renderer draws into. Its device texture does not survive a
// device reset: every render target lets go of it before one, and whoever drew
// into it draws again.
class vk_RenderTargetTexture_Impl : public vk_GeneratedTexture {
public:
    vk_RenderTargetTexture_Impl();
    ~vk_RenderTargetTexture_Impl() override;

    bool CreateTarget(int32_t width, int32_t height);

    // Drops the device textures of every render target (before a device reset).
    static void ReleaseAll();
};
