#pragma once
// What the fuzz targets share: a quiet standard output, private folders, and
// the checks every picture decoder must pass.

#include <stdlib.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "render/ImageFile.h"

// Error reports are echoed to standard output; keep the fuzzer's log readable.
inline void QuietStandardOutput() {
    if (!std::freopen("/dev/null", "w", stdout)) std::abort();
}

// A new empty folder of this run under the temporary folder.
inline std::filesystem::path MakePrivateFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "varnok-fuzz-XXXXXX").string();
    if (!mkdtemp(pattern.data())) std::abort();
    return pattern;
}

// An 8 x 8 picture of one grey at `path`; every third pixel transparent with `holes`.
inline void WriteTestPage(const std::filesystem::path& path, bool holes) {
    std::vector<uint8_t> rgba(8 * 8 * 4, 200);
    if (holes)
        for (size_t pixel = 0; pixel < 64; pixel += 3) rgba[pixel * 4 + 3] = 0;
    std::string error;
    if (!vk_WritePng(path.string(), rgba.data(), 8, 8, error)) std::abort();
}

// A failed decode leaves no picture; a good one is within the size bound and
// holds exactly its pixels.
inline void CheckDecodedImage(bool decoded, const vk_Image& image, int32_t maxSide) {
    if (!decoded) {
        if (image.width != 0 || image.height != 0 || !image.pixels.empty()) std::abort();
        return;
    }
    if (image.width <= 0 || image.height <= 0 || image.width > maxSide || image.height > maxSide ||
        image.pixels.size() != static_cast<size_t>(image.width) * static_cast<size_t>(image.height) * 4)
        std::abort();
}
