/*
 * Creates the device textures behind generated pictures and render targets. Each path makes the
 * requested size even and asks MakeTexture for a device texture, which refuses sides above
 * vk_maxImageSide before the device is asked. Managed textures are written with their pixels
 * first. Only then does Adopt hand the texture over, so a failure leaves the previous texture and
 * sizes in place. Render targets register in a global list so that ReleaseAll can drop all their
 * device textures at once.
 */
#include "render/GeneratedTexture.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "foundation/Log.h"
#include "render/ImageFile.h"
#include "render/TextureImpl.h"

namespace {

// Every render target alive, so that all of them can let go of their device
// textures before a device reset.
std::vector<vk_RenderTargetTexture_Impl*> g_renderTargets;

// Odd sizes grow by one pixel; nothing is made for an empty size.
bool EvenSize(int32_t width, int32_t height, int32_t& evenWidth, int32_t& evenHeight) {
    if (width <= 0 || height <= 0) return false;
    // width & 1 is 1 only for odd sizes: 5 x 3 becomes 6 x 4, while 4 x 4 stays as it is.
    evenWidth = width + (width & 1);
    evenHeight = height + (height & 1);
    return true;
}

// Sizes beyond what any device makes are refused here, before a pixel buffer
// of that size is reserved.
std::shared_ptr<vk_DeviceTexture> MakeTexture(int32_t width, int32_t height, vk_TextureUsage usage) {
    int32_t triedWidth = width, triedHeight = height;
    std::string error;
    std::shared_ptr<vk_DeviceTexture> texture;
    if (width > vk_maxImageSide || height > vk_maxImageSide)
        error = "texture size not supported";
    else
        texture = vk_TexImpl_Impl::MakeDeviceTexture(triedWidth, triedHeight, usage, error);
    // The log line names the size tried and the reason, whichever of the two paths failed.
    if (!texture)
        LogMessage("Error: could not create texture. Size: %d x %d. Error: %s", triedWidth, triedHeight, error.c_str());
    return texture;
}

// The texture's sizes are the even picture size and the size of the device texture made.
void Adopt(vk_Texture& owner, std::shared_ptr<vk_DeviceTexture>& slot, std::shared_ptr<vk_DeviceTexture> texture,
           int32_t evenWidth, int32_t evenHeight) {
    slot = std::move(texture);
    owner.width = static_cast<float>(evenWidth);
    owner.height = static_cast<float>(evenHeight);
    // Read through slot because texture has already been moved into it.
    owner.texWidth = static_cast<float>(slot->GetWidth());
    owner.texHeight = static_cast<float>(slot->GetHeight());
}

uint8_t Channel(float value) {
    if (!(value > 0.0f)) return 0;  // also NaN
    if (value >= 1.0f) return 255;
    // Values in between truncate: 0.5 gives 127, not 128.
    return static_cast<uint8_t>(value * 255.0f);
}

}  // namespace

// ---- generated texture --------------------------------------------------------

vk_GeneratedTexture::~vk_GeneratedTexture() = default;

bool vk_GeneratedTexture::CreateFilled(int32_t fillWidth, int32_t fillHeight, const vk_Color* colour) {
    int32_t evenWidth = 0, evenHeight = 0;
    if (!EvenSize(fillWidth, fillHeight, evenWidth, evenHeight)) return false;
    std::shared_ptr<vk_DeviceTexture> texture = MakeTexture(evenWidth, evenHeight, vk_TextureUsage::Managed);
    if (!texture) return false;
    // Zero-filled, so a null colour leaves every pixel transparent black.
    std::vector<uint8_t> pixels(static_cast<size_t>(evenWidth) * static_cast<size_t>(evenHeight) * 4, 0);
    if (colour) {
        // Bytes in the device's memory order, blue first, with alpha always 255.
        const uint8_t bgra[4] = {Channel(colour->blue), Channel(colour->green), Channel(colour->red), 255};
        for (size_t i = 0; i < pixels.size(); i += 4) std::memcpy(&pixels[i], bgra, 4);
    }
    // A failed write discards the new texture and keeps any earlier one.
    if (!texture->Write(pixels.data(), evenWidth, evenHeight, evenWidth * 4)) return false;
    Adopt(*this, deviceTexture, std::move(texture), evenWidth, evenHeight);
    return true;
}

bool vk_GeneratedTexture::CreateFromPixels(const uint8_t* pixels, int32_t pixelWidth, int32_t pixelHeight) {
    int32_t evenWidth = 0, evenHeight = 0;
    if (!pixels || !EvenSize(pixelWidth, pixelHeight, evenWidth, evenHeight)) return false;
    std::shared_ptr<vk_DeviceTexture> texture = MakeTexture(evenWidth, evenHeight, vk_TextureUsage::Managed);
    if (!texture) return false;
    bool written = false;
    // Already even: the caller's rows are written directly with their own pitch.
    if (evenWidth == pixelWidth && evenHeight == pixelHeight) {
        written = texture->Write(pixels, pixelWidth, pixelHeight, pixelWidth * 4);
    } else {
        // The added column and row are transparent black.
        const size_t evenPitch = static_cast<size_t>(evenWidth) * 4;
        std::vector<uint8_t> padded(evenPitch * static_cast<size_t>(evenHeight), 0);
        // Example: 5 x 3 pixels become 6 x 4; each row copies 20 bytes into a 24-byte row, leaving
        // its last pixel and the whole fourth row zero.
        for (int32_t row = 0; row < pixelHeight; ++row)
            std::memcpy(padded.data() + row * evenPitch, pixels + static_cast<size_t>(row) * pixelWidth * 4,
                        static_cast<size_t>(pixelWidth) * 4);
        written = texture->Write(padded.data(), evenWidth, evenHeight, static_cast<int32_t>(evenPitch));
    }
    if (!written) return false;
    Adopt(*this, deviceTexture, std::move(texture), evenWidth, evenHeight);
    return true;
}

vk_Rect vk_GeneratedTexture::GetFrameRect(const vk_DrawState&) const { return CentredRect(); }

vk_Rect vk_GeneratedTexture::GetUV(const vk_DrawState&) const { return PictureUV(); }

bool vk_GeneratedTexture::HitTest(float x, float y, const vk_DrawState& state) const {
    int32_t px = 0, py = 0;
    // The answer is LocatePixel's result for the centred frame rectangle; no mask is consulted
    // here.
    return LocatePixel(x, y, GetFrameRect(state), state, px, py);
}

// ---- render target ------------------------------------------------------------

vk_RenderTargetTexture_Impl::vk_RenderTargetTexture_Impl() { g_renderTargets.push_back(this); }

vk_RenderTargetTexture_Impl::~vk_RenderTargetTexture_Impl() {
    // Erase-remove drops this target from the registry, so ReleaseAll skips it once it is
    // destroyed.
    g_renderTargets.erase(std::remove(g_renderTargets.begin(), g_renderTargets.end(), this), g_renderTargets.end());
}

bool vk_RenderTargetTexture_Impl::CreateTarget(int32_t targetWidth, int32_t targetHeight) {
    int32_t evenWidth = 0, evenHeight = 0;
    if (!EvenSize(targetWidth, targetHeight, evenWidth, evenHeight)) return false;
    // No pixels are written: a render target's contents come from drawing into it.
    std::shared_ptr<vk_DeviceTexture> texture = MakeTexture(evenWidth, evenHeight, vk_TextureUsage::RenderTarget);
    if (!texture) return false;
    Adopt(*this, deviceTexture, std::move(texture), evenWidth, evenHeight);
    return true;
}

void vk_RenderTargetTexture_Impl::ReleaseAll() {
    // Resetting drops only this object's reference; afterwards GetDeviceTexture and GetPage answer
    // null until CreateTarget runs again.
    for (vk_RenderTargetTexture_Impl* target : g_renderTargets) target->deviceTexture.reset();
}
