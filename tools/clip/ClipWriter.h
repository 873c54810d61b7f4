#pragma once
// Writes the video files the engine plays, from frames the caller generates:
// Ogg Theora clips (through libtheora's encoder), ".zalpha" planes, ".oggalpha"
// alpha clips and ".srt" subtitle files. The tests, fuzz seeds, benchmarks and
// the art tool make every clip with it; nothing is downloaded.
//
// Frames are RGBA, rows of `width` pixels, 4 bytes each, top row first. The
// coded frame of a clip is the picture rounded up to a multiple of 16 on each
// side; the picture sits in its top-left corner. Errors come back as text;
// nothing is thrown through this interface.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// How the chroma planes are sampled.
enum class vk_ClipPixels : int32_t {
    Yuv420 = 0,  // both halved
    Yuv422 = 1,  // halved across
    Yuv444 = 2,  // full size
};

struct vk_ClipFormat {
    int32_t width = 0;  // picture size in pixels
    int32_t height = 0;
    int32_t fpsNumerator = 25;
    int32_t fpsDenominator = 1;
    vk_ClipPixels pixels = vk_ClipPixels::Yuv420;
    int32_t quality = 63;  // libtheora's 0 (smallest) to 63 (best)
};

// Fills `rgba` (already width x height x 4 bytes) with frame `index`.
using vk_ClipFrameSource = std::function<void(int32_t index, std::vector<uint8_t>& rgba)>;

// The side of the coded frame for a picture side: the next multiple of 16.
int32_t vk_CodedSide(int32_t side);

// The colour clip of `frameCount` frames into `bytes`; false with `error` set
// when the format cannot be encoded.
bool vk_EncodeTheoraClip(const vk_ClipFormat& format, int32_t frameCount, const vk_ClipFrameSource& source,
                         std::string& bytes, std::string& error);
// The frames' alpha as an alpha clip (".oggalpha"): each alpha value becomes
// the grey whose red the player computes back to it.
bool vk_EncodeAlphaClip(const vk_ClipFormat& format, int32_t frameCount, const vk_ClipFrameSource& source,
                        std::string& bytes, std::string& error);
// The frames' alpha as ".zalpha" planes of the coded frame size; the padding
// outside the picture is transparent.
bool vk_EncodeZAlpha(const vk_ClipFormat& format, int32_t frameCount, const vk_ClipFrameSource& source,
                     std::string& bytes, std::string& error);

struct vk_SubtitleEntry {
    double start = 0.0;  // seconds
    double end = 0.0;
    std::string textId;  // a string-table id
};

// An ".srt" file: number, "HH:MM:SS,mmm --> HH:MM:SS,mmm", text id, empty line.
std::string vk_EncodeSrt(const std::vector<vk_SubtitleEntry>& entries);

// Writes `bytes` to `path`, making its folder; false with `error` set when it cannot.
bool vk_WriteClipFile(const std::string& path, const std::string& bytes, std::string& error);

// A colour clip of the given frames written to `path`.
bool vk_WriteTheoraClip(const std::string& path, int32_t width, int32_t height, int32_t fps,
                        const std::vector<std::vector<uint8_t>>& frames, vk_ClipPixels pixels, std::string& error);
