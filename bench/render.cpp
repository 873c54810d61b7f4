// Textured quads through the renderer: batched (one matrix for all) and
// unbatched (a matrix each). First the CPU cost per quad on the recording
// device, then whole frames on the OpenGL device in a window, beside LOVE
// drawing the same quads at the same positions in the same run.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "platform/Platform.h"
#include "render/GeneratedTexture.h"
#include "render/RecordingDevice.h"
#include "render/Render.h"
#include "support/Environment.h"
#include "support/RatioReporter.h"

namespace {

constexpr int quadCount = 10000;
constexpr int quadSize = 8;

// The moduli keep each quad inside the 1024 x 768 target: x runs 0 to 1015 and y 0 to 759, so with
// the 8-pixel size the far edges reach at most 1023 and 767; for i = 30, x = 1110 % 1016 = 94 and
// y = 1590 % 760 = 70.
float QuadX(int i) { return static_cast<float>((i * 37) % 1016); }
float QuadY(int i) { return static_cast<float>((i * 53) % 760); }

// One quad's vertices at its place on screen, for the batched path.
vk_VertexList PlacedQuad(int i) {
    vk_VertexList quad;
    const float x0 = QuadX(i), y0 = QuadY(i), x1 = x0 + quadSize, y1 = y0 + quadSize;
    // The six vertices are two triangles sharing the (x0, y1) and (x1, y0) corners, which together
    // cover the square.
    quad.AddVertex(x0, y0, 0, 0, 1, 1, 1, 1);
    quad.AddVertex(x1, y0, 1, 0, 1, 1, 1, 1);
    quad.AddVertex(x0, y1, 0, 1, 1, 1, 1, 1);
    quad.AddVertex(x1, y1, 1, 1, 1, 1, 1, 1);
    quad.AddVertex(x0, y1, 0, 1, 1, 1, 1, 1);
    quad.AddVertex(x1, y0, 1, 0, 1, 1, 1, 1);
    return quad;
}

struct Scene {
    std::vector<vk_VertexList> placed;
    std::vector<vk_DrawState> states;  // a centred 8 x 8 texture moved to the same place
    vk_TextureRef texture;

    Scene() {
        auto white = std::make_shared<vk_GeneratedTexture>();
        const vk_Color colour{1, 1, 1};
        white->CreateFilled(quadSize, quadSize, &colour);
        texture = white;
        for (int i = 0; i < quadCount; ++i) {
            placed.push_back(PlacedQuad(i));
            vk_DrawState state;
            // quadSize / 2 is integer division, 4, so the translation lands on the middle of the
            // square PlacedQuad builds for the same i, and both paths aim at the same spots.
            state.matrix = vk_Matrix::Translation(QuadX(i) + quadSize / 2, QuadY(i) + quadSize / 2);
            states.push_back(state);
        }
    }
};

// Both paths issue quadCount draws of the one shared texture inside the same Begin/End nesting;
// they differ only in whether each position sits in the vertices or in the call's matrix.
void DrawFrame(vk_Render& render, const Scene& scene, bool batched) {
    render.BeginFrame();
    render.BeginDraw();
    if (batched) {
        render.SetBatching(true);
        // Positions are already baked into the vertices, so one default-constructed state serves
        // every quad.
        const vk_DrawState identity;
        for (const vk_VertexList& quad : scene.placed) render.DrawVertices(scene.texture, quad, identity);
    } else {
        for (const vk_DrawState& state : scene.states) render.DrawTexture(scene.texture, state);
    }
    render.EndDraw();
    render.EndFrame();
}

// ---- CPU cost on the recording device -----------------------------------------

void QuadsOnNullDevice(benchmark::State& state, bool batched) {
    vk_RecordingDevice device;
    SetGraphicsDevice(&device);
    {
        // The inner block ends render and scene while the recording device is still the one set,
        // before it is unset below.
        vk_Render_Impl render(device, [] { return 1.0f; });
        render.Init(1024, 768);
        const Scene scene;
        for (auto _ : state) {
            DrawFrame(render, scene, batched);
            // Clearing what the device recorded keeps its lists from growing across iterations, so
            // every iteration records one frame into empty lists.
            device.submissions.clear();
            device.operations.clear();
        }
    }
    SetGraphicsDevice(nullptr);
}

void NullBatched(benchmark::State& state) { QuadsOnNullDevice(state, true); }
void NullUnbatched(benchmark::State& state) { QuadsOnNullDevice(state, false); }

BENCHMARK(NullBatched)->Name("NullDevice/Batched")->Unit(benchmark::kMillisecond);
BENCHMARK(NullUnbatched)->Name("NullDevice/Unbatched")->Unit(benchmark::kMillisecond);

// ---- whole frames on OpenGL ---------------------------------------------------

const int warmUpFrames = bench::Scaled(20, 5);
// The same count reaches LOVE as VARNOK_BENCH_FRAMES, so both sides average over equal runs.
const int measuredFrames = bench::Scaled(200, 10);

// Mean milliseconds per frame (draw and present), or a negative value when no
// window or device could be made.
struct GlFrameTimes {
    // These stay -1 when MeasureGl returns early; main counts any value not above zero as not
    // measured.
    double batched = -1.0;
    double unbatched = -1.0;
};

GlFrameTimes MeasureGl() {
    GlFrameTimes times;
    std::unique_ptr<vk_WindowSystem> windows = vk_CreateWindowSystem();
    vk_WindowParams params;
    params.width = 1024;
    params.height = 768;
    params.title = "bench_render";
    if (!windows->CreateMainWindow(params)) return times;
    std::string error;
    std::unique_ptr<vk_GraphicsDevice> device = windows->CreateDevice(params, error);
    if (!device) {
        std::printf("OpenGL device: not available (%s)\n", error.c_str());
        return times;
    }
    SetGraphicsDevice(device.get());
    {
        vk_Render_Impl render(*device, [] { return 1.0f; });
        render.Init(1024, 768);
        const Scene scene;
        // Before every frame, pending window events are drained and dropped; warm-up frames are
        // untimed, and the timed span covers drawing and Present together.
        auto measure = [&](bool batched) {
            vk_WindowEvent event;
            for (int i = 0; i < warmUpFrames; ++i) {
                while (windows->PollEvent(event)) {}
                DrawFrame(render, scene, batched);
                device->Present();
            }
            const auto start = std::chrono::steady_clock::now();
            for (int i = 0; i < measuredFrames; ++i) {
                while (windows->PollEvent(event)) {}
                DrawFrame(render, scene, batched);
                device->Present();
            }
            const std::chrono::duration<double, std::milli> elapsed = std::chrono::steady_clock::now() - start;
            // 200 frames in 500 ms give 2.5 ms per frame.
            return elapsed.count() / measuredFrames;
        };
        times.batched = measure(true);
        times.unbatched = measure(false);
    }
    // Teardown reverses setup: the device is unset, then destroyed, then the window closed.
    SetGraphicsDevice(nullptr);
    device.reset();
    windows->DestroyMainWindow();
    return times;
}

// LOVE drawing the same quads (bench/love_quads); negative when it cannot run.
double MeasureLove() {
    if (!bench::LoveInstalled()) return -1.0;
    // The counts reach the LOVE program as environment variables on the shell command, and its
    // stderr is discarded so only stdout comes through the pipe.
    const std::string command = "VARNOK_BENCH_QUADS=" + std::to_string(quadCount) +
                                " VARNOK_BENCH_FRAMES=" + std::to_string(measuredFrames) + " love " +
                                VARNOK_LOVE_BENCH_DIR + " 2>/dev/null";
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return -1.0;
    double frameMs = -1.0;
    char line[256];
    // Reading stops at the first line that starts with the marker; if none comes, frameMs stays
    // -1, which main reports as a failed run; pclose waits for the process to end.
    while (std::fgets(line, sizeof line, pipe))
        if (std::sscanf(line, "LOVE_FRAME_MS %lf", &frameMs) == 1) break;
    pclose(pipe);
    return frameMs;
}

}  // namespace

int main(int argc, char** argv) {
    RatioReporter reporter;
    const int result = RunBenchmarks(argc, argv, reporter);
    if (result != 0) return result;

    // A figure of 2e-3 seconds per frame becomes 2e-3 * 1e9 / 10000 = 200 ns per quad.
    std::printf("\nCPU cost per quad on the recording device: batched %.1f ns, unbatched %.1f ns\n",
                reporter.Seconds("NullDevice", "Batched") * 1e9 / quadCount,
                reporter.Seconds("NullDevice", "Unbatched") * 1e9 / quadCount);
    std::printf("%d quads of %d x %d pixels per frame, %d frames, 1024 x 768 window\n", quadCount, quadSize,
                quadSize, measuredFrames);
    // Without an X display only the recording-device figures are printed, and the run still exits
    // 0.
    if (!std::getenv("DISPLAY")) {
        std::printf("No display: the window part and LOVE need one (run under xvfb-run).\n");
        return 0;
    }
    const GlFrameTimes gl = MeasureGl();
    const double love = MeasureLove();
    bool allRan = true;
    if (gl.batched > 0) {
        std::printf("%-28s %10.3f ms/frame  %8.2f M quads/s\n", "OpenGL batched (one matrix)", gl.batched,
                    quadCount / gl.batched / 1e3);
        std::printf("%-28s %10.3f ms/frame  %8.2f M quads/s\n", "OpenGL unbatched", gl.unbatched,
                    quadCount / gl.unbatched / 1e3);
    } else {
        std::printf("OpenGL: no window or device could be made\n");
        allRan = false;
    }
    if (love > 0) {
        std::printf("%-28s %10.3f ms/frame  %8.2f M quads/s\n", "LOVE 11.4 (same quads)", love,
                    quadCount / love / 1e3);
        if (gl.batched > 0)
            std::printf("%-28s %10.2fx (>= 1: the batched path is at least as fast as LOVE)\n",
                        "LOVE time / batched time", love / gl.batched);
    } else if (bench::LoveInstalled()) {
        std::printf("LOVE 11.4: its run failed\n");
        allRan = false;
    } else {
        bench::NoteMissingLove();
    }
    return allRan ? 0 : 1;
}
