// 200 complex animations of 20 sub-objects each, all playing at once: the
// cost of the process pass (function clocks, sampling every line, composing
// the trees) and of the draw pass (depth order, quads into the renderer, up
// to the recording device) per frame, and the memory per animation. Every
// animation plays its own copy of one shared file: four limbs of five
// sub-objects hanging from each other, each with lines of angle, position,
// scale and alpha over a looping two-second function.
//
// Arguments go to Google Benchmark.

#include <benchmark/benchmark.h>

#include <malloc.h>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "anim/Animation.h"
#include "render/Render.h"
#include "scene/Scene.h"
#include "support/DeviceGame.h"
#include "support/GameRun.h"
#include "support/RatioReporter.h"

namespace fs = std::filesystem;

namespace {

constexpr int animationCount = 200;
constexpr int limbs = 4;
constexpr int limbLength = 5;  // limbs x limbLength = 20 sub-objects
constexpr float frameStep = 1.0f / 60.0f;

std::string Key(float t, float v) {
    char text[64];
    std::snprintf(text, sizeof text, "<fr t=\"%g\" v=\"%g\" i=\"1\"/>", static_cast<double>(t),
                  static_cast<double>(v));
    return text;
}

std::string Line(const char* property, float from, float to) {
    return std::string("<anim tp=\"") + property + "\">" + Key(0.0f, from) + Key(1.0f, to) + Key(2.0f, from) +
           "</anim>";
}

// The shared file: each limb a chain of sub-objects, each turning and
// stretching a little about its parent.
std::string ComplexXml() {
    std::string objects, lines;
    for (int limb = 0; limb < limbs; ++limb) {
        std::string chain;
        for (int link = limbLength - 1; link >= 0; --link) {
            const std::string name = "l" + std::to_string(limb) + "_" + std::to_string(link);
            chain = "<obj name=\"" + name + "\" res=\"part\" pos_x=\"" + (link == 0 ? "0" : "10") + "\" pos_z=\"" +
                    std::to_string(limb) + "\">" + chain + "</obj>";
            lines += "<obj name=\"" + name + "\">" + Line("angle", -0.3f, 0.3f) + Line("pos_y", 0.0f, 2.0f) +
                     Line("scale_x", 1.0f, 1.2f) + Line("alpha", 1.0f, 0.6f) + "</obj>";
        }
        objects += chain;
    }
    return "<animation type=\"complex\"><objs>" + objects + "</objs><funcs><func name=\"f\" loop=\"1\">" + lines +
           "</func></funcs></animation>";
}

// The animations over a game folder of their own, drawn on the recording device.
struct World : bench::DeviceGame {
    std::unique_ptr<vk_Render_Impl> render;
    double bytesPerAnimation = 0.0;
    int subObjects = 0;

    World()
        : DeviceGame("anim", [](const fs::path& folder) {
              bench::WritePicture(folder / "assets/anims/part.png", 8, 8, 230, 200, 160);
              bench::WriteText(folder / "assets/anims/limbs.xml", ComplexXml());
          }) {
        render = std::make_unique<vk_Render_Impl>(device, nullptr);
        render->Init(1024, 768);

        const size_t before = mallinfo2().uordblks;
        for (int i = 0; i < animationCount; ++i) {
            auto animation = std::make_unique<vk_Animation>("a" + std::to_string(i));
            animation->SetPosition(static_cast<float>(40 + (i % 20) * 48), static_cast<float>(60 + (i / 20) * 70),
                                   0.0f);
            animation->SetRes("assets/anims/limbs");
            auto* added = static_cast<vk_Animation*>(scene.AddToOrigin(std::move(animation)));
            added->Play("f", {});
        }
        // One step makes each animation's copies of what its function plays.
        scene.ProcessScene({frameStep, frameStep, 0.0f});
        bytesPerAnimation = static_cast<double>(mallinfo2().uordblks - before) / animationCount;
        subObjects = limbs * limbLength;
    }

    // Draws one frame; answers the vertices the device was given.
    size_t DrawFrame() {
        render->BeginFrame();
        render->BeginDraw();
        scene.Draw(*render);
        render->EndDraw();
        render->EndFrame();
        size_t vertices = 0;
        for (const auto& submission : device.submissions) vertices += submission.vertices.size();
        device.submissions.clear();
        device.operations.clear();
        return vertices;
    }
};

World& TheWorld() {
    static World world;
    return world;
}

void Process(benchmark::State& state) {
    World& world = TheWorld();
    for (auto _ : state) world.scene.ProcessScene({frameStep, frameStep, 0.0f});
    state.counters["animations"] = animationCount;
}
BENCHMARK(Process)->Name("anim200x20/Process")->Unit(benchmark::kMicrosecond);

void Draw(benchmark::State& state) {
    World& world = TheWorld();
    for (auto _ : state) world.DrawFrame();
    state.counters["animations"] = animationCount;
}
BENCHMARK(Draw)->Name("anim200x20/Draw")->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    RatioReporter reporter;
    const int result = RunBenchmarks(argc, argv, reporter);
    if (result != 0) return result;
    World& world = TheWorld();
    const size_t vertices = world.DrawFrame();
    const double process = reporter.Seconds("anim200x20", "Process");
    const double draw = reporter.Seconds("anim200x20", "Draw");
    std::printf("\n%d complex animations of %d sub-objects, one step of 1/60 s on the recording device:\n",
                animationCount, world.subObjects);
    std::printf("  process %.3f ms a frame (%.2f us an animation), draw %.3f ms a frame (%.2f us an animation)\n",
                process * 1e3, process * 1e6 / animationCount, draw * 1e3, draw * 1e6 / animationCount);
    std::printf("  drawn: %zu vertices a frame (%zu quads of six)\n", vertices, vertices / 6);
    std::printf("  memory: %.0f bytes an animation (its copies of the playing function and sub-objects)\n",
                world.bytesPerAnimation);
    return 0;
}
