#pragma once
// Plain textures: a picture file (".png" or ".jpg") in one device texture.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "render/GraphicsDevice.h"
#include "render/Texture.h"

struct vk_Image;

// Holder of one device texture: the picture's size, the size of the device
// texture made for it (which may be larger), and the one-bit alpha mask that
// hit tests read instead of the texture.
class vk_TexImpl_Impl {
public:
    // Makes a device texture of `width` x `height`; when the device refuses that
    // size, tries both sizes rounded up to powers of two. On failure `width` and
    // `height` are the sizes tried last and `error` is the device's text.
    static std::shared_ptr<vk_DeviceTexture> MakeDeviceTexture(int32_t& width, int32_t& height, vk_TextureUsage usage,
                                                               std::string& error);

    // Takes a decoded picture into a new managed device texture; on failure
    // `triedWidth` x `triedHeight` is the size tried last and `error` says why.
    bool Create(const vk_Image& image, int32_t& triedWidth, int32_t& triedHeight, std::string& error);
    // Mask bits: set where the pixel's alpha is not 0, or set everywhere
    // (pictures without an alpha channel). Also finds out whether the picture
    // is opaque throughout and fills its device texture exactly (so that
    // filtering never reaches transparent padding).
    void BuildAlphaMask(const vk_Image& image, bool opaque);

    vk_DeviceTexture* GetDeviceTexture() const { return deviceTexture.get(); }
    // True where the mask has a clear bit, and outside the picture; false
    // without a mask.
    bool IsTransparentAt(int32_t px, int32_t py) const;

    float width = 0.0f;
    float height = 0.0f;
    float texWidth = 0.0f;
    float texHeight = 0.0f;
    std::vector<bool> alphaMask;  // row by row, width bits a row; empty: no mask
    std::shared_ptr<vk_DeviceTexture> deviceTexture;
    bool opaque = false;
};

// A picture loaded from "<name>.png", or from "<name>.jpg" when there is no
// PNG or it cannot be decoded. Drawn centred on the object's origin; the frame
// number of a draw state is ignored.
class vk_Texture_Impl : public vk_Texture {
public:
    bool Load(const std::string& resourceName) override;
    // Decodes the picture's file again and takes its pixels, in a new device
    // texture, into this same object: every holder (sprites, atlas pages)
    // shows the new picture from the next draw on. On failure nothing changes
    // and `reason` says why, without a log line.
    bool Reload(std::string& reason);

    vk_Rect GetFrameRect(const vk_DrawState&) const override { return CentredRect(); }
    vk_Rect GetUV(const vk_DrawState&) const override { return PictureUV(); }
    bool HitTest(float x, float y, const vk_DrawState& state) const override;
    bool IsTransparentAt(int32_t px, int32_t py) const override { return holder.IsTransparentAt(px, py); }
    const vk_Texture* GetPage(int32_t) const override { return this; }
    vk_DeviceTexture* GetDeviceTexture(int32_t) const override { return holder.GetDeviceTexture(); }
    bool IsOpaque() const override { return holder.opaque; }

private:
    // Makes the decoded picture this texture's; on failure `reason` says why
    // (a log line without its "Error: ") and the texture is as it was.
    bool Adopt(const vk_Image& image, bool opaque, const std::string& resourceName, std::string& reason);

    vk_TexImpl_Impl holder;
};
