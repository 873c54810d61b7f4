// Grid files over arbitrary bytes, played and drawn the way a scene shows
// them: loading never fails hard, playback with any frame rate, frame count
// and vertex counts keeps its frame in range, and no draw hands the device an
// index past the vertices it was given.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "assets/FileManager.h"
#include "render/ImageFile.h"
#include "render/RecordingDevice.h"
#include "render/Render.h"
#include "render/ResourceCache.h"
#include "scene/Grid.h"
#include "scene/Scene.h"
#include "FuzzSupport.h"

namespace {

namespace fs = std::filesystem;

constexpr const char* gridName = "assets/fuzz/mesh";

vk_Scene* g_scene = nullptr;
vk_RecordingDevice* g_device = nullptr;
vk_Render_Impl* g_render = nullptr;

// A private game folder with the one picture grids may name ("page"), entered
// for the whole run: the textures load through the file manager.
void EnterFolder() {
    const fs::path folder = MakePrivateFolder();
    fs::create_directories(folder / "assets" / "fuzz");
    WriteTestPage(folder / "assets" / "fuzz" / "page.png", false);
    fs::current_path(folder);
}

void Step(float seconds) {
    vk_FrameTime time;
    time.delta = seconds;
    time.rawDelta = seconds;
    g_scene->ProcessScene(time);
}

void DrawAndCheck() {
    g_device->submissions.clear();
    g_render->BeginDraw();
    g_scene->Draw(*g_render);
    g_render->EndDraw();
    for (const vk_RecordingDevice::Submission& submission : g_device->submissions)
        for (uint16_t index : submission.indices)
            if (index >= submission.vertices.size()) std::abort();
}

void CheckFrame(const vk_Grid& grid) {
    const int32_t count = grid.GetFrameCount();
    if (count > 0 && (grid.GetFrameIndex() < 0 || grid.GetFrameIndex() >= count)) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    QuietStandardOutput();
    EnterFolder();
    // Alive for the whole run; the process ends without tearing them down.
    static vk_FileManager files;
    static vk_ResourceCache cache;
    static vk_RecordingDevice device;
    SetGraphicsDevice(&device);
    static vk_Render_Impl render{device, nullptr};
    render.Init(1024, 768);
    static vk_Scene scene;
    g_scene = &scene;
    g_device = &device;
    g_render = &render;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The resource the grid finds in the cache instead of reading a file.
    auto loaded = std::make_unique<vk_Grid::vk_GridRes>();
    loaded->LoadFromText(gridName, std::string(reinterpret_cast<const char*>(data), size));
    const std::shared_ptr<vk_Grid::vk_GridRes> resource =
        GetResourceCache()->Register(std::string(gridName) + vk_Grid::cacheSuffix, std::move(loaded));

    auto made = std::make_unique<vk_Grid>("fuzzgrid");
    vk_DataTable properties;
    properties.SetValue("res", gridName);
    properties.SetValue("playing", true);
    made->SetProperties(properties);
    auto* grid = static_cast<vk_Grid*>(g_scene->GetOrigin().AddChild(std::move(made)));

    for (float seconds : {0.0f, 0.016f, 0.3f, 2.0f, 0.016f}) {
        Step(seconds);
        CheckFrame(*grid);
        DrawAndCheck();
    }
    // Scripts edit vertices and jump between frames, in range or not.
    vk_DataTable vertex;
    vertex.SetValue("pos_x", 5.0f);
    vertex.SetValue("tv", -1.0f);
    for (int32_t index : {-1, 0, 1, 2, 1000}) {
        grid->SetVertex(index, index, vertex);
        grid->ShowFrame(index);
        CheckFrame(*grid);
        DrawAndCheck();
    }
    grid->StopPlayback();
    DrawAndCheck();
    g_scene->GetOrigin().DeleteChildren();
    return 0;
}
