// Particle systems of the four kinds kept at 1,000, 10,000 and 50,000 live
// particles, each particle living L, drawn with one 8 x 8 picture with soft
// edges and alpha blending. Random emitters, scripted and emitter-table
// systems emit from one point at N / L a second, the particles flying out in
// every direction at 50 to 150 pixels a second; the weather is snow hanging
// still in the camera's view of the whole canvas, N flakes in view.
//
// First, on the recording device: the cost per particle of one step of the
// simulation (Process) and of drawing it into the renderer (Draw, up to the
// device), and the memory per particle. Then whole frames of the engine in a
// window (game folder, Lua, scene, renderer, OpenGL) beside LOVE 11.4's
// ParticleSystem at the same counts in the same run: both without a frame
// limiter, both timing themselves after warm-up frames, each figure the
// median of three runs. LOVE has one kind of particles: every kind is set
// beside the same ParticleSystem.
//
// Environment: VARNOK_BENCH_COUNTS ("10000" or "1000,50000") runs only those
// counts, VARNOK_BENCH_FRAMES the frames measured per run (120),
// VARNOK_BENCH_PARTS "device" or "window" only that part, VARNOK_BENCH_KINDS
// "rnd", "scripted", "jan" or "atm" only that kind, VARNOK_BENCH_KEEP keeps
// the game folders (to profile one by hand), VARNOK_BENCH_SMOKE the short
// form (200 particles, 30 frames, one run each). Arguments go to Google
// Benchmark.

#include <benchmark/benchmark.h>

#include <malloc.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "anim/ParticleSystem.h"
#include "render/RecordingDevice.h"
#include "render/Render.h"
#include "scene/ObjectFactory.h"
#include "scene/Scene.h"
#include "support/DeviceGame.h"
#include "support/Environment.h"
#include "support/GameRun.h"
#include "support/RatioReporter.h"

namespace fs = std::filesystem;

namespace {

// ---- what is measured --------------------------------------------------------------

constexpr float lifetime = 1.0f;  // L, seconds
constexpr float frameStep = 1.0f / 60.0f;
constexpr float canvasX = 512.0f, canvasY = 384.0f;  // where the system stands
constexpr int pictureSize = 8;
// The warm-up runs a lifetime and half a second more: every particle alive
// then was born in the steady state.
constexpr int warmupFrames = static_cast<int>((lifetime + 0.5f) * 60.0f);

enum class Kind { Random, Scripted, Table, Weather };
constexpr Kind allKinds[] = {Kind::Random, Kind::Scripted, Kind::Table, Kind::Weather};
const char* KindName(Kind kind) {
    switch (kind) {
        case Kind::Random: return "random emitter";
        case Kind::Scripted: return "scripted";
        case Kind::Table: return "emitter table";
        case Kind::Weather: return "weather (snow)";
    }
    return "?";
}
const char* KindTag(Kind kind) {
    switch (kind) {
        case Kind::Random: return "rnd";
        case Kind::Scripted: return "scripted";
        case Kind::Table: return "jan";
        case Kind::Weather: return "atm";
    }
    return "?";
}

std::string Number(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.9g", value);
    return text;
}

// A white dot, opaque in the middle and fading out to its edge.
std::vector<uint8_t> DotPixels() {
    std::vector<uint8_t> rgba;
    const float centre = (pictureSize - 1) / 2.0f;
    for (int y = 0; y < pictureSize; ++y)
        for (int x = 0; x < pictureSize; ++x) {
            const float distance = std::hypot(x - centre, y - centre) / (pictureSize / 2.0f);
            const float alpha = std::clamp(1.0f - distance * distance, 0.0f, 1.0f);
            rgba.insert(rgba.end(), {255, 255, 255, static_cast<uint8_t>(alpha * 255.0f)});
        }
    return rgba;
}

// The random-emitter file: one looping emitter of a second whose count curve
// gives N / L a second ((count - 1) per emitter lifetime), particles of
// lifetime L in every direction (spread of a full turn) at 100 plus or minus
// 50 pixels a second (the emitter's speed variation is shared by x and y).
std::string RandomEmitterXml(int count) {
    auto curve = [](const char* name, double value) {
        return std::string("<") + name + "><p t=\"0\" v=\"" + Number(value) + "\"/></" + name + ">";
    };
    return R"(<ps type="rnd" ver="1.3" name="bench">)"
           R"(<emit name="e" playing="1" loop="1" lifetime="1" res="assets/dot" blendmode="0">)"
           R"(<delta speed="50"/>)" +
           curve("part_count", count / lifetime + 1.0) + curve("part_lifetime", lifetime) + curve("direction", 0) +
           curve("spread", 2.0 * M_PI) + "<particles>" + curve("speed_x", 100) + curve("speed_y", 100) +
           curve("scale_x", 1) + curve("scale_y", 1) + curve("alpha", 1) + curve("color_r", 1) +
           curve("color_g", 1) + curve("color_b", 1) + "</particles></emit></ps>";
}

// The scripted file: the system script makes one emitter, which makes N / L
// particles a second; each particle's birth script gives it its lifetime and
// two straight tracks out in a random direction at 50 to 150 pixels a
// second. The engine plays the tracks: no script runs per particle and step.
std::string ScriptedXml(int count) {
    const std::string L = Number(lifetime);
    return "<!-- Blend: 0 -->\n<ps type=\"complex\"><emit><e res=\"assets/dot\">"
           "<process>CreateParticles(" +
           Number(count / lifetime) +
           " * ps_dt)</process>"
           "<bornpart>DieAfter(" +
           L +
           ")\nlocal a = Random(0, 6.2831853)\nlocal s = Random(50, 150) * " + L +
           "\nAnimate(vk_pos_x, {0, 0, 100, math.cos(a) * s})\n"
           "Animate(vk_pos_y, {0, 0, 100, -math.sin(a) * s})</bornpart>"
           "</e></emit>"
           "<process>if ps_state == 0 then CreateEmitter('e', 0, 0); ps_state = 1 end</process></ps>";
}

// The emitter-table file: a burst every step of 1/60 s of N / (60 L)
// particles whose life is L (in frames of 0.017 s), flying out at up to 2.5
// pixels a frame each way (150 a second).
std::string EmitterTableXml(int count) {
    std::string xml = "<ps type=\"jan\"><emit res=\"assets/dot\"";
    const std::pair<const char*, double> numbers[] = {
        {"lifetime", lifetime / 0.017},
        {"born_count", count / (60.0 * lifetime)},
        {"speed_x_delta", 2.5},
        {"speed_y_delta", 2.5},
        {"speed_xf", 1},
        {"speed_yf", 1},
        {"gravf", 1},
        {"scale_x", 1},
        {"scale_y", 1},
        {"scale_xf", 1},
        {"scale_yf", 1},
        {"grotatef", 1},
        {"rotatef", 1},
        {"alpha", 1},
        {"color_r", 255},
        {"color_g", 255},
        {"color_b", 255},
    };
    for (const auto& [name, value] : numbers) xml += std::string(" ") + name + "=\"" + Number(value) + "\"";
    // Every other parameter of the table is 0.
    for (const char* name :
         {"lifetime_delta", "delay", "delay_delta", "delay_init", "born_count_delta", "gflag", "course", "pos_x",
          "pos_y", "pos_x_delta", "pos_y_delta", "speed_x", "speed_y", "grav", "grotate", "grotate_delta",
          "grotate_speed", "grotate_speed_delta", "scale_mode", "scale_x_delta", "scale_y_delta", "scale_x_speed",
          "scale_y_speed", "scale_x_speed_delta", "scale_y_speed_delta", "rotate", "rotate_delta", "rotate_speed",
          "rotate_speed_delta", "alpha_delta", "alpha_speed", "alpha_speed_delta", "alpha_peak", "alpha_mode",
          "color_r_delta", "color_r_speed", "color_r_speed_delta", "color_g_delta", "color_g_speed",
          "color_g_speed_delta", "color_b_delta", "color_b_speed", "color_b_speed_delta", "blend"})
        xml += std::string(" ") + name + "=\"0\"";
    return xml + "/></ps>";
}

// The weather file: snow that hangs still (no gravity, wind or scatter) in a
// camera view of the whole canvas, each flake living L. The density is set
// so that N flakes are in view: the volume in which a flake shows is worked
// out over the depth, with the bounds the projection keeps (the view widened
// by 0.1 at either side, 0.2 above and 0.1 below).
std::string WeatherXml(int count) {
    constexpr double nearZ = 1.0, farZ = 10.0, w = 1024.0, h = 768.0;
    const double boxX = farZ * w / 768.0 * 0.5, boxY = farZ * h / 768.0 * 0.5;
    double shown = 0.0;
    constexpr int slices = 1000;
    for (int i = 0; i < slices; ++i) {
        const double z = nearZ + (farZ - nearZ) * (i + 0.5) / slices;
        const double halfX = std::min(boxX, z * (w / 768.0 * 0.5 + 0.1) / 0.75);
        const double rows = std::min(boxY, z * (h / 768.0 * 0.5 + 0.2)) + std::min(boxY, z * (h / 768.0 * 0.5 + 0.1));
        shown += 2.0 * halfX * rows * (farZ - nearZ) / slices;
    }
    const double density = count / (shown * lifetime);
    return "<ps type=\"atm\"><emit res=\"assets/dot\" type=\"0\" near_z=\"1\" far_z=\"10\" scr_clip_size_x=\"1024\" "
           "scr_clip_size_y=\"768\" gravity_force_y=\"0\" rand_wind_max_force=\"0\" deviation=\"0\" "
           "particle_scale=\"4\" fast_start=\"0\" particle_life_time=\"" +
           Number(lifetime) + "\" dencity=\"" + Number(density) + "\"/></ps>";
}

std::string ParticleXml(Kind kind, int count) {
    switch (kind) {
        case Kind::Random: return RandomEmitterXml(count);
        case Kind::Scripted: return ScriptedXml(count);
        case Kind::Table: return EmitterTableXml(count);
        case Kind::Weather: return WeatherXml(count);
    }
    return "";
}

std::string ResName(Kind kind, int count) { return std::string("assets/") + KindTag(kind) + std::to_string(count); }

std::vector<int> Counts() {
    std::vector<int> counts;
    if (const char* only = std::getenv("VARNOK_BENCH_COUNTS")) {
        for (const char* at = only; *at;) {
            char* end = nullptr;
            const long value = std::strtol(at, &end, 10);
            if (end == at) break;
            if (value > 0) counts.push_back(static_cast<int>(value));
            at = *end == ',' ? end + 1 : end;
        }
    }
    if (counts.empty()) counts = bench::Smoke() ? std::vector<int>{200} : std::vector<int>{1000, 10000, 50000};
    return counts;
}

std::vector<Kind> Kinds() {
    const char* only = std::getenv("VARNOK_BENCH_KINDS");
    std::vector<Kind> kinds;
    for (const Kind kind : allKinds)
        if (!only || std::strcmp(only, KindTag(kind)) == 0) kinds.push_back(kind);
    return kinds;
}

bool PartWanted(const char* part) {
    const char* only = std::getenv("VARNOK_BENCH_PARTS");
    return !only || std::strcmp(only, part) == 0;
}

// ---- the recording device --------------------------------------------------------

// Bytes taken from the heap, small blocks and mapped ones alike.
size_t HeapInUse() {
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
}

struct Case {
    Kind kind;
    int count;
    std::unique_ptr<vk_ParticleSystem> system;
    std::unique_ptr<vk_Render_Impl> render;  // one each: its buffers count as the system's
    uint32_t live = 0;              // live particles in the steady state
    double simulationBytes = 0.0;   // heap per particle after the warm-up
    double drawingBytes = 0.0;      // more per particle once drawn (vertex lists, batch, device buffer)
};

// The particle systems over a game folder of their own, drawn on the
// recording device.
struct World : bench::DeviceGame {
    vk_DrawState state;
    std::vector<Case> cases;

    World()
        : DeviceGame("particles-device", [](const fs::path& folder) {
              bench::WritePicture(folder / "assets/dot.png", pictureSize, pictureSize, DotPixels());
          }) {
        state.matrix = vk_Matrix::Translation(canvasX, canvasY);
        const vk_FrameTime frame{frameStep, frameStep, 0.0f};
        for (const Kind kind : Kinds())
            for (const int count : Counts()) {
                bench::WriteText(folder / (ResName(kind, count) + ".xml"), ParticleXml(kind, count));
                Case& made = cases.emplace_back(Case{kind, count, nullptr, nullptr});
                const size_t before = HeapInUse();
                made.render = std::make_unique<vk_Render_Impl>(device, nullptr);
                made.render->Init(1024, 768);
                made.system = std::make_unique<vk_ParticleSystem>(std::string(KindTag(kind)) + std::to_string(count));
                made.system->SetRes(ResName(kind, count));
                made.system->LoadResources();
                made.system->Start();
                for (int i = 0; i < warmupFrames; ++i) made.system->OnProcess(frame);
                made.live = made.system->GetImpl() ? made.system->GetImpl()->GetParticleCount() : 0;
                const size_t simulated = HeapInUse();
                DrawFrame(made);
                const size_t drawn = HeapInUse();
                if (made.live > 0) {
                    made.simulationBytes = static_cast<double>(simulated - before) / made.live;
                    made.drawingBytes = static_cast<double>(drawn - simulated) / made.live;
                }
            }
    }

    void DrawFrame(Case& drawn) {
        vk_Render_Impl& render = *drawn.render;
        render.BeginFrame();
        render.BeginDraw();
        drawn.system->OnDraw(render, state);
        render.EndDraw();
        render.EndFrame();
        device.submissions.clear();
        device.operations.clear();
    }
};

World& TheWorld() {
    static World world;
    return world;
}

// Benchmarks are named "<operation>/<pass>", the operation being the case.
std::string Operation(const Case& c) { return std::string(KindTag(c.kind)) + std::to_string(c.count); }

void RegisterDeviceBenchmarks() {
    World& world = TheWorld();
    for (Case& c : world.cases) {
        benchmark::RegisterBenchmark((Operation(c) + "/Process").c_str(), [&c](benchmark::State& state) {
            const vk_FrameTime frame{frameStep, frameStep, 0.0f};
            for (auto _ : state) c.system->OnProcess(frame);
            state.counters["particles"] = c.live;
        })->Unit(benchmark::kMicrosecond);
        benchmark::RegisterBenchmark((Operation(c) + "/Draw").c_str(), [&c, &world](benchmark::State& state) {
            for (auto _ : state) world.DrawFrame(c);
            state.counters["particles"] = c.live;
        })->Unit(benchmark::kMicrosecond);
    }
}

void PrintDeviceSummary(const RatioReporter& reporter) {
    std::printf("\nRecording device, one step of 1/60 s in the steady state (lifetime %g s):\n",
                static_cast<double>(lifetime));
    std::printf("%-16s %8s %8s %14s %14s %16s %16s\n", "kind", "asked", "live", "Process ns/p", "Draw ns/p",
                "heap bytes/p", "+ drawing bytes/p");
    for (const Case& c : TheWorld().cases) {
        const double live = c.live > 0 ? c.live : 1.0;
        const double process = reporter.Seconds(Operation(c), "Process");
        const double draw = reporter.Seconds(Operation(c), "Draw");
        std::printf("%-16s %8d %8u %14.1f %14.1f %16.0f %16.0f\n", KindName(c.kind), c.count, c.live,
                    process * 1e9 / live, draw * 1e9 / live, c.simulationBytes, c.drawingBytes);
    }
    std::printf("Memory: the growth of the heap in use (mallinfo2) from before loading to the steady state,\n"
                "then what the first frame drawn adds (vertex list, batch, device buffer), per live particle;\n"
                "a scripted system's Lua state is part of its heap.\n");
}

// ---- whole frames in a window, beside LOVE -----------------------------------------------------

// Without particles (`count` 0) the game shows an empty canvas: the cost of a frame itself.
void MakeEngineGame(const fs::path& folder, Kind kind, int count, int frames) {
    bench::MakeEngineFolder(folder, "Particles");
    bench::WritePicture(folder / "assets/dot.png", pictureSize, pictureSize, DotPixels());
    bench::WriteText(folder / "assets/fx.xml", ParticleXml(kind, count));
    const std::string lua = "local N = " + std::to_string(count) + "\nlocal warmup, frames = " +
                            std::to_string(warmupFrames) + ", " + std::to_string(frames) + "\n" +
                            bench::engineTimerLua + R"lua(
function public.Start()
    ObjAttach("bench_root", "vk_origin")
    if N > 0 then
        ObjCreate("fx", "partsys")
        ObjSet("fx", {res = "assets/fx", pos_x = )lua" +
                            Number(canvasX) + ", pos_y = " + Number(canvasY) + R"lua(, input = false})
        ObjAttach("fx", "bench_root")
    end
    -- A looped track that ends every frame runs the step once a frame.
    ObjAnimate("bench_root", "bench_tick", 1, 0, "bench.Step()", {0, 0, 0, 0.001, 0, 0})
end
function public.Step() Tick() end
)lua";
    bench::WriteText(folder / "assets/bench.lua", lua);
}

void MakeLoveGame(const fs::path& folder, int count, int frames) {
    fs::remove_all(folder);
    fs::create_directories(folder);
    bench::WritePicture(folder / "dot.png", pictureSize, pictureSize, DotPixels());
    bench::WriteText(folder / "conf.lua", bench::LoveConf("particles"));
    bench::WriteText(folder / "main.lua", "local N, L = " + std::to_string(count) + ", " + Number(lifetime) +
                                              "\nlocal warmup, frames = " + std::to_string(warmupFrames) + ", " +
                                              std::to_string(frames) + R"lua(
function love.run()
    local image = love.graphics.newImage("dot.png")
    local system = N > 0 and love.graphics.newParticleSystem(image, N)
    if system then
        system:setEmissionRate(N / L)
        system:setParticleLifetime(L)
        system:setDirection(0)
        system:setSpread(2 * math.pi)
        system:setSpeed(50, 150)
        system:start()
    end
    local function frame()
        love.event.pump()
        if system then system:update(1 / 60) end
        love.graphics.origin()
        love.graphics.clear(0, 0, 0, 1)
        if system then love.graphics.draw(system, )lua" + Number(canvasX) +
                                              ", " + Number(canvasY) + R"lua() end
        love.graphics.present()
    end
    for _ = 1, warmup do frame() end
    local live = system and system:getCount() or 0
    local start = love.timer.getTime()
    for _ = 1, frames do frame() end
    local ms = (love.timer.getTime() - start) * 1000 / frames
    io.write(string.format("LOVE_FRAME_MS %.4f\nLOVE_PARTICLES %d\n", ms, live))
    io.flush()
    return function() return 0 end
end
)lua");
}

// False when a run that should have given a figure failed.
bool RunWindowPart(const fs::path& work, int frames) {
    std::printf("\nWhole frames in a 1024 x 768 window, %d measured after %d warm-up frames, %s\n", frames,
                warmupFrames, bench::Smoke() ? "one run each" : "median of three runs");
    bench::NoteMissingLove();
    std::printf("%-34s %12s  %12s  %7s\n", "case", "Varnok", "LOVE 11.4", "LOVE/Varnok");
    auto love = [&](int count) {
        MakeLoveGame(work / "love", count, frames);
        return bench::LoveFrameMs(work / "love");
    };
    auto engine = [&](Kind kind, int count) {
        const fs::path game = work / (std::string("game-") + KindTag(kind) + std::to_string(count));
        MakeEngineGame(game, kind, count, frames);
        return bench::EngineFrameMs(game, warmupFrames + frames + 2);
    };
    // A frame's own cost, taken off below so that what is left is the particles'.
    const double loveEmpty = love(0);
    const double engineEmpty = engine(Kind::Random, 0);
    bool allRan = bench::PrintRow("empty canvas", engineEmpty, loveEmpty);
    for (const int count : Counts()) {
        const double loveMs = love(count);
        for (const Kind kind : Kinds()) {
            const double engineMs = engine(kind, count);
            const std::string label = std::to_string(count) + " particles, " + KindName(kind);
            allRan = bench::PrintRow(label.c_str(), engineMs, loveMs) && allRan;
            if (engineMs > 0.0 && loveMs > 0.0 && engineEmpty > 0.0 && loveEmpty > 0.0)
                std::printf("%-34s %9.1f ns  %9.1f ns  %6.2fx  per particle, beyond the empty canvas\n", "",
                            (engineMs - engineEmpty) * 1e6 / count, (loveMs - loveEmpty) * 1e6 / count,
                            (loveMs - loveEmpty) / (engineMs - engineEmpty));
        }
    }
    std::printf("LOVE has one kind of particles: every kind is set beside the same ParticleSystem.\n");
    return allRan;
}

}  // namespace

int main(int argc, char** argv) {
    // Freed memory stays in the process (as RunBenchmarks arranges too), from
    // the first allocation on: the heap figures count mapped blocks alike.
    mallopt(M_MMAP_THRESHOLD, 1 << 30);
    mallopt(M_TRIM_THRESHOLD, 1 << 30);
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    std::printf("Particles: lifetime %g s, born at N / %g a second from one point, %d x %d picture, alpha blending\n",
                static_cast<double>(lifetime), static_cast<double>(lifetime), pictureSize, pictureSize);
    if (PartWanted("device")) {
        RegisterDeviceBenchmarks();
        RatioReporter reporter;
        const int result = RunBenchmarks(argc, argv, reporter);
        if (result != 0) return result;
        PrintDeviceSummary(reporter);
    }
    if (PartWanted("window")) {
        if (!std::getenv("DISPLAY")) {
            std::printf("\nNo display: the window part needs one (run under xvfb-run).\n");
            return 0;
        }
        const int fullFrames = bench::Scaled(120, 30);
        const int frames = std::getenv("VARNOK_BENCH_FRAMES") ? std::atoi(std::getenv("VARNOK_BENCH_FRAMES"))
                                                              : fullFrames;
        const fs::path work = fs::temp_directory_path() / ("varnok-bench-particles-" + std::to_string(getpid()));
        fs::create_directories(work);
        const bool allRan = RunWindowPart(work, frames > 0 ? frames : fullFrames);
        if (std::getenv("VARNOK_BENCH_KEEP"))
            std::printf("game folders kept in %s\n", work.c_str());
        else
            fs::remove_all(work);
        if (!allRan) return 1;
    }
    return 0;
}
