// Sprites through the whole engine, as a game uses it, beside LOVE 11.4 in the
// same run. One description (sprite count, how they move, frames) makes a game
// folder for the engine and its LOVE twin: N sprites of one 32 x 32 picture
// bounce around the 1024 x 768 canvas, moved from Lua every frame (one
// "ObjMultiSet"; in LOVE, love.update) or, in the engine, by looped position
// tracks. Both run without a frame limiter and time themselves after 60
// warm-up frames (the engine's script reads the system's uptime, Lua 5.1 having
// no wall clock); each figure is the median of three runs. Last, the sample
// game's CPU use at 60 frames per second against LOVE drawing one full-canvas
// picture at 60.
//
// Environment: VARNOK_BENCH_COUNTS ("5000") runs only that count,
// VARNOK_BENCH_FRAMES the frames measured per run (240), VARNOK_BENCH_KEEP
// keeps the game folders, VARNOK_BENCH_SMOKE the short form (0 and 100
// sprites, 30 frames, one run each, a second of CPU use).

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "support/Environment.h"
#include "support/GameRun.h"

namespace fs = std::filesystem;
using namespace bench;

namespace {

// The sprites' start and speed, the same on both sides.
const char* motionLua = R"lua(
local function Start(i)
    local x = (i * 37) % 992 + 16
    local y = (i * 53) % 736 + 16
    local vx = ((i * 13) % 200) - 100
    local vy = ((i * 29) % 200) - 100
    return x, y, vx, vy
end
local function Bounce(x, v, low, high, dt)
    x = x + v * dt
    if x < low then x = low; v = -v elseif x > high then x = high; v = -v end
    return x, v
end
)lua";

// ---- the engine's game ------------------------------------------------------

enum class Mode { Lua, Tracks };

void MakeEngineGame(const fs::path& folder, int count, Mode mode, int frames) {
    MakeEngineFolder(folder, "Sprites");
    WritePicture(folder / "assets/dot.png", 32, 32, 240, 200, 80);
    std::string lua = "local N = " + std::to_string(count) + "\nlocal tracks = " +
                      (mode == Mode::Tracks ? "true" : "false") + "\nlocal warmup, frames = 60, " +
                      std::to_string(frames) + "\n" + motionLua + engineTimerLua + R"lua(
local xs, ys, vxs, vys, names, moves = {}, {}, {}, {}, {}, {}
function public.Start()
    ObjAttach("bench_root", "vk_origin")
    for i = 1, N do
        local name = "s" .. i
        local x, y, vx, vy = Start(i)
        xs[i], ys[i], vxs[i], vys[i], names[i] = x, y, vx, vy, name
        ObjCreate(name, "spr")
        ObjSet(name, {res = "assets/dot", pos_x = x, pos_y = y})
        ObjAttach(name, "bench_root")
        if tracks then
            -- Out to a corner and back, looped: every frame the track moves it.
            local tx, ty = (x + 500) % 992 + 16, (y + 400) % 736 + 16
            ObjAnimate(name, "pos_xy", 1, 0, nil, {0, 0, x, y, 2, 0, tx, ty, 4, 0, x, y})
        else
            moves[i] = {name, {pos_x = x, pos_y = y}}
        end
    end
    -- A looped track that ends every frame runs the step once a frame.
    ObjAnimate("bench_root", "bench_tick", 1, 0, "bench.Step()", {0, 0, 0, 0.001, 0, 0})
end
function public.Step()
    Tick()
    if tracks then return end
    local dt = 1 / 60
    for i = 1, N do
        xs[i], vxs[i] = Bounce(xs[i], vxs[i], 16, 1008, dt)
        ys[i], vys[i] = Bounce(ys[i], vys[i], 16, 752, dt)
        local properties = moves[i][2]
        properties.pos_x, properties.pos_y = xs[i], ys[i]
    end
    if N > 0 then ObjMultiSet(moves) end
end
)lua";
    WriteText(folder / "assets/bench.lua", lua);
}

// ---- LOVE's twin ----------------------------------------------------------------

void MakeLoveGame(const fs::path& folder, int count, int frames) {
    fs::remove_all(folder);
    fs::create_directories(folder);
    WritePicture(folder / "dot.png", 32, 32, 240, 200, 80);
    WriteText(folder / "conf.lua", LoveConf("sprites"));
    WriteText(folder / "main.lua", "local N = " + std::to_string(count) + "\nlocal frames = " +
                                       std::to_string(frames) + "\n" + motionLua + R"lua(
function love.run()
    local image = love.graphics.newImage("dot.png")
    local xs, ys, vxs, vys = {}, {}, {}, {}
    for i = 1, N do xs[i], ys[i], vxs[i], vys[i] = Start(i) end
    local function frame()
        love.event.pump()
        local dt = 1 / 60
        for i = 1, N do
            xs[i], vxs[i] = Bounce(xs[i], vxs[i], 16, 1008, dt)
            ys[i], vys[i] = Bounce(ys[i], vys[i], 16, 752, dt)
        end
        love.graphics.origin()
        love.graphics.clear(0, 0, 0, 1)
        -- Centred on its place, as the engine draws a sprite.
        for i = 1, N do love.graphics.draw(image, xs[i], ys[i], 0, 1, 1, 16, 16) end
        love.graphics.present()
    end
    for _ = 1, 60 do frame() end
    local start = love.timer.getTime()
    for _ = 1, frames do frame() end
    io.write(string.format("LOVE_FRAME_MS %.4f\n", (love.timer.getTime() - start) * 1000 / frames))
    io.flush()
    return function() return 0 end
end
)lua");
}

// ---- CPU at 60 frames per second -------------------------------------------------

// CPU seconds per second of the sample game running `seconds` with its limiter.
double SampleGameCpu(const fs::path& work, double seconds) {
    const fs::path folder = work / "sample";
    fs::remove_all(folder);
    fs::copy(VARNOK_DEMO_GAME_DIR, folder, fs::copy_options::recursive);
    const Outcome outcome = Run({(folder / "varnok").string()},
                                {{"VARNOK_FRAMES", std::to_string(static_cast<int>(seconds * 60))},
                                 {"XDG_DATA_HOME", (folder / "data").string()},
                                 {"ALSOFT_DRIVERS", "null"}},
                                folder);
    return outcome.ran ? outcome.cpuSeconds / outcome.wallSeconds : -1.0;
}

// LOVE showing one full-canvas picture, at most 60 frames per second.
double LovePictureCpu(const fs::path& work, double seconds) {
    const fs::path folder = work / "love-picture";
    fs::remove_all(folder);
    fs::create_directories(folder);
    WritePicture(folder / "room.png", 1024, 768, 60, 50, 40);
    WriteText(folder / "conf.lua", LoveConf("sprites"));
    WriteText(folder / "main.lua", "local frames = " + std::to_string(static_cast<int>(seconds * 60)) + R"lua(
function love.run()
    local image = love.graphics.newImage("room.png")
    local frame = 0
    local next = love.timer.getTime()
    return function()
        love.event.pump()
        frame = frame + 1
        if frame > frames then return 0 end
        love.graphics.origin()
        love.graphics.clear(0, 0, 0, 1)
        love.graphics.draw(image, 0, 0)
        love.graphics.present()
        next = next + 1 / 60
        local wait = next - love.timer.getTime()
        if wait > 0 then love.timer.sleep(wait) end
    end
end
)lua");
    const Outcome outcome = Run({"love", folder.string()}, {}, folder);
    return outcome.ran ? outcome.cpuSeconds / outcome.wallSeconds : -1.0;
}

}  // namespace

int main() {
    const fs::path work = fs::temp_directory_path() / ("varnok-bench-sprites-" + std::to_string(getpid()));
    fs::create_directories(work);
    const int frames = std::getenv("VARNOK_BENCH_FRAMES") ? std::atoi(std::getenv("VARNOK_BENCH_FRAMES"))
                                                          : Scaled(240, 30);
    std::printf("Sprites of 32 x 32 pixels bouncing around a 1024 x 768 canvas, %d frames measured per run\n",
                frames);
    NoteMissingLove();
    std::printf("%-34s %12s  %12s  %7s\n", "case", "Varnok", "LOVE 11.4", "LOVE/Varnok");
    // VARNOK_BENCH_COUNTS (say "5000") runs only those counts, for profiling.
    std::vector<int> counts = Smoke() ? std::vector<int>{0, 100} : std::vector<int>{0, 1000, 5000};
    if (const char* only = std::getenv("VARNOK_BENCH_COUNTS")) counts = {std::atoi(only)};
    bool allRan = true;
    for (const int count : counts) {
        MakeLoveGame(work / "love", count, frames);
        const double love = LoveFrameMs(work / "love");
        for (const Mode mode : {Mode::Lua, Mode::Tracks}) {
            if (count == 0 && mode == Mode::Tracks) continue;
            const fs::path game = work / ("game-" + std::to_string(count) + (mode == Mode::Lua ? "-lua" : "-tracks"));
            MakeEngineGame(game, count, mode, frames);
            const double engine = EngineFrameMs(game, 60 + frames + 2);
            const std::string label = count == 0 ? std::string("empty canvas")
                                                 : std::to_string(count) + " sprites, " +
                                                       (mode == Mode::Lua ? "moved from Lua" : "looped tracks");
            allRan = PrintRow(label.c_str(), engine, love) && allRan;
        }
    }
    if (std::getenv("VARNOK_BENCH_COUNTS")) return allRan ? 0 : 1;
    const double seconds = Scaled(10, 1);
    const double sample = SampleGameCpu(work, seconds);
    const double picture = LoveInstalled() ? LovePictureCpu(work, seconds) : -1.0;
    allRan = allRan && sample >= 0 && (picture >= 0 || !LoveInstalled());
    std::printf("\nCPU at 60 frames per second over %.0f s (CPU seconds per second, all threads):\n", seconds);
    const auto figure = [](double value) {
        char text[32] = "n/a";
        if (value >= 0) std::snprintf(text, sizeof text, "%.3f", value);
        return std::string(text);
    };
    std::printf("  the sample game %s, LOVE drawing one full-canvas picture %s%s\n", figure(sample).c_str(),
                figure(picture).c_str(),
                sample >= 0 && picture >= 0 ? (sample <= picture ? "" : "  (LOVE uses less)") : "");
    // VARNOK_BENCH_KEEP keeps the game folders, to profile one of them by hand.
    if (std::getenv("VARNOK_BENCH_KEEP"))
        std::printf("game folders kept in %s\n", work.c_str());
    else
        fs::remove_all(work);
    return allRan ? 0 : 1;
}
