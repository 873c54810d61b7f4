#pragma once
// Test helpers: picture files made at test time with libpng and libjpeg, and a
// game folder with a file manager, a resource cache and a recording device.

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "assets/FileManager.h"
#include "render/ImageFile.h"
#include "render/RecordingDevice.h"
#include "render/ResourceCache.h"
#include "support/LogCapture.h"
#include "support/TempGameFolder.h"

// `samples`: rows of `width` pixels with `channels` bytes each (1 grey, 3 RGB, 4 RGBA).
std::string MakePng(int32_t width, int32_t height, int channels, const std::vector<uint8_t>& samples,
                    bool interlaced = false);
std::string MakeJpeg(int32_t width, int32_t height, int channels, const std::vector<uint8_t>& samples);

// A picture of one RGBA (or RGB, grey) value everywhere.
std::vector<uint8_t> Fill(int32_t width, int32_t height, std::vector<uint8_t> pixel);

// Decodes the PNG file at `path` as the engine does; false when it cannot.
bool ReadPngFile(const std::filesystem::path& path, vk_Image& image);
// The PNG file at `path` decoded as the engine does; an empty image when it cannot be.
vk_Image LoadPicture(const std::filesystem::path& path);
// The pixel at (x, y) in memory order: blue, green, red, alpha.
std::array<int, 4> ImagePixel(const vk_Image& image, int32_t x, int32_t y);

// The BGRA pixel at (x, y) of a recording device texture.
std::vector<uint8_t> TexturePixel(const vk_DeviceTexture* texture, int32_t x, int32_t y);

class TextureFixture {
public:
    TextureFixture() { SetGraphicsDevice(&device); }
    ~TextureFixture() { SetGraphicsDevice(nullptr); }

    TempGameFolder folder;
    LogCapture log;
    vk_FileManager files;
    vk_RecordingDevice device;
    vk_ResourceCache cache;
};
