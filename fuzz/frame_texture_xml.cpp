// Frame-texture documents over arbitrary bytes, with real pages behind them:
// loading always succeeds, every frame number answers consistently (a number
// with no frame gives a zero rectangle, no page and no device texture), and
// hit tests under plain, mirrored and turned matrices stay inside the pages.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "assets/FileManager.h"
#include "render/FrameTexture.h"
#include "render/ImageFile.h"
#include "render/RecordingDevice.h"
#include "render/ResourceCache.h"
#include "FuzzSupport.h"

namespace {

namespace fs = std::filesystem;

// The pages the documents can name ("page", "holes"), loaded once from a
// private game folder and held for the whole run, so that the cache hands them
// out without the working directory (which libFuzzer's paths need) changing.
std::vector<std::shared_ptr<vk_Texture>> g_pages;

void LoadPages(vk_ResourceCache& cache) {
    const fs::path folder = MakePrivateFolder();
    fs::create_directories(folder / "assets" / "fuzz");
    WriteTestPage(folder / "assets" / "fuzz" / "page.png", false);
    WriteTestPage(folder / "assets" / "fuzz" / "holes.png", true);

    const fs::path previous = fs::current_path();
    fs::current_path(folder);
    for (const char* name : {"assets/fuzz/page", "assets/fuzz/holes"}) {
        g_pages.push_back(cache.GetTexture(name));
        if (!g_pages.back()) std::abort();
    }
    fs::current_path(previous);
    fs::remove_all(folder);
}

vk_Matrix Turned() {
    vk_Matrix matrix;
    matrix.m[0][0] = 0.0f;
    matrix.m[0][1] = 1.0f;
    matrix.m[1][0] = -1.0f;
    matrix.m[1][1] = 0.0f;
    return matrix;
}

void CheckFrame(const vk_FrameTexture& texture, int32_t number) {
    vk_DrawState state;
    state.frame = number;
    const vk_FrameTexture::SFrame* frame = texture.FindFrame(number);
    const vk_Rect rect = texture.GetFrameRect(state);
    const vk_Texture* page = texture.GetPage(number);
    vk_DeviceTexture* device = texture.GetDeviceTexture(number);
    texture.GetUV(state);
    if (!frame && (rect.x != 0.0f || rect.y != 0.0f || rect.w != 0.0f || rect.h != 0.0f || page || device))
        std::abort();
    if (device && !page) std::abort();
    const vk_Matrix matrices[] = {vk_Matrix(), vk_Matrix::Scaling(-1.0f, 1.0f), vk_Matrix::Scaling(1.0f, -2.0f),
                                  Turned()};
    for (const vk_Matrix& matrix : matrices) {
        state.matrix = matrix;
        for (float x : {rect.x, rect.x + rect.w, rect.x + rect.w * 0.5f, -rect.x})
            for (float y : {rect.y, rect.y + rect.h, rect.y + rect.h * 0.5f, -rect.y}) {
                float sx = 0.0f, sy = 0.0f;
                matrix.TransformPoint(x, y, sx, sy);
                const bool hit = texture.HitTest(sx, sy, state);
                if (hit && !page) std::abort();
            }
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    QuietStandardOutput();
    // Alive for the whole run; the process ends without tearing them down.
    static vk_FileManager files;
    static vk_ResourceCache cache;
    static vk_RecordingDevice device;
    SetGraphicsDevice(&device);
    LoadPages(cache);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    vk_FrameTexture_Impl texture;
    if (!texture.LoadFromText("assets/fuzz/atlas", std::string(reinterpret_cast<const char*>(data), size)))
        std::abort();
    for (const auto& [number, index] : texture.aliases) {
        if (index < 0 || static_cast<size_t>(index) >= texture.frames.size()) std::abort();
        CheckFrame(texture, number);
    }
    const auto count = static_cast<int32_t>(texture.frames.size() < 64 ? texture.frames.size() : 64);
    for (int32_t number = -2; number < count + 2; ++number) CheckFrame(texture, number);
    return 0;
}
