#pragma once
// Picture files: decoding ".png" (32-bit) and ".jpg" (24-bit) bytes into the
// pixel layout of device textures, and writing screenshots as PNG files.

#include <cstdint>
#include <string>
#include <vector>

// A decoded picture: rows top to bottom, each exactly 4 x width bytes, in the
// memory order blue, green, red, alpha.
struct vk_Image {
    int32_t width = 0;
    int32_t height = 0;
    std::vector<uint8_t> pixels;
};

// Pictures longer than this on either side are refused: a hostile header must
// not make the engine reserve more than a gigabyte.
constexpr int32_t vk_maxImageSide = 16384;
// Pictures of more pixels than this are refused too, however small their
// file: 4096 x 4096 (64 MiB decoded) is the largest atlas page a scene of this
// canvas needs, and a megabyte of PNG can decode to gigabytes.
constexpr int64_t vk_maxImagePixels = 4096 * 4096;

// Decode the bytes of a file; `path` only names the file in log lines. Every
// failure logs one line and leaves `out` empty; with `reason` the line's text
// (without its "Error: ") goes there instead, for a caller that reports the
// failure in a line of its own. `maxSide` may be lowered by callers that must
// stay quick on hostile input (the fuzz targets).
bool vk_DecodePng(const std::string& bytes, const std::string& path, vk_Image& out, int32_t maxSide = vk_maxImageSide,
                  std::string* reason = nullptr);
bool vk_DecodeJpeg(const std::string& bytes, const std::string& path, vk_Image& out, int32_t maxSide = vk_maxImageSide,
                   std::string* reason = nullptr);

// Writes an 8-bit RGBA PNG (rows top to bottom, 4 x width bytes each, red
// first) to a real file path. On failure `error` says why.
bool vk_WritePng(const std::string& path, const uint8_t* rgba, int32_t width, int32_t height, std::string& error);
