/*
 * Loads a picture file into a device texture and keeps a one-bit alpha mask for hit tests. Load
 * and Reload read "<name>.png", falling back to "<name>.jpg", and hand the decoded image to Adopt.
 * Adopt builds a fresh vk_TexImpl_Impl (device texture first, then mask) and swaps it in only once
 * it is complete. The texture's own size fields are then copied from that holder, so drawing and
 * hit testing read the sizes of the picture actually adopted.
 */
#include "render/TextureImpl.h"

#include <limits>

#include "assets/FileManager.h"
#include "foundation/Log.h"
#include "render/ImageFile.h"

namespace {

// Smallest power of two not below the value: 300 gives 512, 512 stays 512, and zero or a negative
// value gives 1. The loop runs in 64 bits, and a power beyond the int32 range returns the value
// unchanged.
int32_t NextPowerOfTwo(int32_t value) {
    int64_t power = 1;
    while (power < value) power <<= 1;
    return power > std::numeric_limits<int32_t>::max() ? value : static_cast<int32_t>(power);
}

using Decoder = bool (*)(const std::string& bytes, const std::string& path, vk_Image& out, int32_t maxSide,
                         std::string* reason);

// Reads and decodes one picture file when it exists; false when it does not or
// cannot be decoded (the reader and the decoder log why, or the decoder puts
// it into `reason` when that is given).
bool ReadPicture(vk_FileManager& files, const std::string& path, Decoder decode, vk_Image& image,
                 std::string* reason = nullptr) {
    // A missing file returns false without touching `reason`, so the caller's preset text
    // survives.
    if (files.Exists(path) != vk_FileStatus::Ok) return false;
    std::string bytes;
    if (files.ReadData(path, bytes, vk_FileEncoding::Plain) != vk_FileStatus::Ok) {
        if (reason) *reason = path + " could not be read";
        return false;
    }
    return decode(bytes, path, image, vk_maxImageSide, reason);
}

}  // namespace

// ---- holder -------------------------------------------------------------------

std::shared_ptr<vk_DeviceTexture> vk_TexImpl_Impl::MakeDeviceTexture(int32_t& width, int32_t& height,
                                                                     vk_TextureUsage usage, std::string& error) {
    vk_GraphicsDevice* device = GetGraphicsDevice();
    if (!device) {
        error = "no 3D device";
        return nullptr;
    }
    if (auto texture = device->CreateTexture(width, height, usage, error)) return texture;
    // Some devices only make power-of-two textures; the picture then uses the top-left part.
    width = NextPowerOfTwo(width);
    height = NextPowerOfTwo(height);
    return device->CreateTexture(width, height, usage, error);
}

bool vk_TexImpl_Impl::Create(const vk_Image& image, int32_t& triedWidth, int32_t& triedHeight, std::string& error) {
    // Set before the attempt so the caller can report the size tried even when no device exists.
    triedWidth = image.width;
    triedHeight = image.height;
    std::shared_ptr<vk_DeviceTexture> texture =
        MakeDeviceTexture(triedWidth, triedHeight, vk_TextureUsage::Managed, error);
    if (!texture) return false;
    // Rows are tightly packed RGBA, four bytes a pixel, so the pitch is width * 4.
    if (!texture->Write(image.pixels.data(), image.width, image.height, image.width * 4)) {
        error = "the pixels could not be written";
        return false;
    }
    // The holder takes the texture only once its pixels are written; a failed write leaves it
    // without one.
    deviceTexture = std::move(texture);
    width = static_cast<float>(image.width);
    height = static_cast<float>(image.height);
    // Read back from the device texture, which is larger than the picture after a power-of-two
    // retry.
    texWidth = static_cast<float>(deviceTexture->GetWidth());
    texHeight = static_cast<float>(deviceTexture->GetHeight());
    return true;
}

void vk_TexImpl_Impl::BuildAlphaMask(const vk_Image& image, bool withoutAlpha) {
    // Multiplied in size_t so large sides do not overflow int.
    const size_t count = static_cast<size_t>(image.width) * static_cast<size_t>(image.height);
    alphaMask.assign(count, true);
    bool everyPixelOpaque = true;
    if (!withoutAlpha) {
        for (size_t i = 0; i < count; ++i) {
            const uint8_t alpha = image.pixels[i * 4 + 3];
            alphaMask[i] = alpha != 0;
            everyPixelOpaque = everyPixelOpaque && alpha == 255;
        }
    }
    // A 300 x 300 picture in a 512 x 512 device texture never counts as opaque, whatever its
    // alpha; an empty picture never does either.
    opaque = everyPixelOpaque && count > 0 && texWidth == width && texHeight == height;
}

bool vk_TexImpl_Impl::IsTransparentAt(int32_t px, int32_t py) const {
    // A holder that never built a mask reports every pixel as solid.
    if (alphaMask.empty()) return false;
    const auto columns = static_cast<int32_t>(width);
    const auto rows = static_cast<int32_t>(height);
    if (px < 0 || py < 0 || px >= columns || py >= rows) return true;  // nothing there
    return !alphaMask[static_cast<size_t>(py) * static_cast<size_t>(columns) + static_cast<size_t>(px)];
}

// ---- picture file -------------------------------------------------------------

bool vk_Texture_Impl::Load(const std::string& resourceName) {
    vk_FileManager* files = GetFileManager();
    if (!GetGraphicsDevice() || !files) return false;

    vk_Image image;
    bool opaque = false;  // JPEG pictures have no alpha: every pixel counts for hit tests
    bool decoded = ReadPicture(*files, resourceName + ".png", vk_DecodePng, image);
    // The chained assignment stores the JPEG result in both, so `opaque` is true only when the
    // JPEG decoded.
    if (!decoded) decoded = opaque = ReadPicture(*files, resourceName + ".jpg", vk_DecodeJpeg, image);
    if (!decoded) {
        LogMessage("Error: texture could not find \"%s\" file!", resourceName.c_str());
        return false;
    }

    std::string reason;
    if (!Adopt(image, opaque, resourceName, reason)) {
        LogMessage("Error: %s", reason.c_str());
        return false;
    }
    // Reload reads the files again under this name, so it is set only after a load succeeds.
    name = resourceName;
    return true;
}

bool vk_Texture_Impl::Reload(std::string& reason) {
    vk_FileManager* files = GetFileManager();
    if (!GetGraphicsDevice() || !files) {
        reason = "no 3D device";
        return false;
    }
    vk_Image image;
    // Remains the answer when neither file exists, because ReadPicture leaves it alone for a
    // missing file.
    reason = "neither " + name + ".png nor " + name + ".jpg is there";
    bool opaque = false;
    bool decoded = ReadPicture(*files, name + ".png", vk_DecodePng, image, &reason);
    if (!decoded) {
        // The PNG's reason stays unless there is a JPEG to blame instead.
        std::string jpegReason;
        decoded = opaque = ReadPicture(*files, name + ".jpg", vk_DecodeJpeg, image, &jpegReason);
        if (!jpegReason.empty()) reason = jpegReason;
    }
    // Adopt runs only when a file decoded; its failure text then replaces the reason.
    return decoded && Adopt(image, opaque, name, reason);
}

bool vk_Texture_Impl::Adopt(const vk_Image& image, bool opaque, const std::string& resourceName, std::string& reason) {
    // A new holder: until it is complete, the old picture (if any) stays as it was.
    vk_TexImpl_Impl made;
    int32_t triedWidth = 0, triedHeight = 0;
    std::string deviceError;
    if (!made.Create(image, triedWidth, triedHeight, deviceError)) {
        reason = "could not load \"" + resourceName + "\" texture. Size: " + std::to_string(triedWidth) + " x " +
                 std::to_string(triedHeight) + ". Error: " + deviceError;
        return false;
    }
    made.BuildAlphaMask(image, opaque);
    // Replacing the holder drops this texture's share of the previous device texture.
    holder = std::move(made);
    width = holder.width;
    height = holder.height;
    texWidth = holder.texWidth;
    texHeight = holder.texHeight;
    return true;
}

bool vk_Texture_Impl::HitTest(float x, float y, const vk_DrawState& state) const {
    int32_t px = 0, py = 0;
    // LocatePixel counts from the frame rectangle's top-left corner, the same origin as the mask's
    // rows.
    return LocatePixel(x, y, GetFrameRect(state), state, px, py) && !IsTransparentAt(px, py);
}
