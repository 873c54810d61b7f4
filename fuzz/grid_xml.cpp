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

#include "render/ImageFile.h"
#include "render/ResourceCache.h"
#include "scene/Grid.h"
#include "FuzzSupport.h"
#include "SceneFuzz.h"

namespace {

namespace fs = std::filesystem;

constexpr const char* gridName = "assets/fuzz/mesh";

// A private game folder with the one picture grids may name ("page"), entered
// for the whole run: the textures load through the file manager.
void EnterFolder() {
    const fs::path folder = MakePrivateFolder();
    fs::create_directories(folder / "assets" / "fuzz");
    WriteTestPage(folder / "assets" / "fuzz" / "page.png", false);
    fs::current_path(folder);
}

void CheckFrame(const vk_Grid& grid) {
    const int32_t count = grid.GetFrameCount();
    if (count > 0 && (grid.GetFrameIndex() < 0 || grid.GetFrameIndex() >= count)) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    QuietStandardOutput();
    EnterFolder();
    SceneFuzzRig::Get();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    SceneFuzzRig& rig = SceneFuzzRig::Get();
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
    auto* grid = static_cast<vk_Grid*>(rig.GetScene().GetOrigin().AddChild(std::move(made)));

    for (float seconds : {0.0f, 0.016f, 0.3f, 2.0f, 0.016f}) {
        rig.Step(seconds);
        CheckFrame(*grid);
        rig.DrawAndCheck();
    }
    // Scripts edit vertices and jump between frames, in range or not.
    vk_DataTable vertex;
    vertex.SetValue("pos_x", 5.0f);
    vertex.SetValue("tv", -1.0f);
    for (int32_t index : {-1, 0, 1, 2, 1000}) {
        grid->SetVertex(index, index, vertex);
        grid->ShowFrame(index);
        CheckFrame(*grid);
        rig.DrawAndCheck();
    }
    grid->StopPlayback();
    rig.DrawAndCheck();
    rig.GetScene().GetOrigin().DeleteChildren();
    return 0;
}
