#pragma once
// What the benchmarks that run the whole engine beside LOVE 11.4 share: game
// folders for both, the programs run on them without a frame limiter, and the
// figures they print about themselves.
//
// Both sides time themselves after warm-up frames: the engine's game script
// prints "VARNOK_FRAME_MS <ms>" through DbgTrace (reading the system's uptime,
// Lua 5.1 having no wall clock), LOVE's main.lua prints "LOVE_FRAME_MS <ms>".

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace bench {

struct Outcome {
    bool ran = false;
    double wallSeconds = 0.0;
    double cpuSeconds = 0.0;  // user and system time of the process and its threads
    std::string output;       // what it wrote to its standard output
    std::string errors;       // and to its standard error
};

// Runs a program to its end in `folder`, with extra environment variables.
Outcome Run(const std::vector<std::string>& command, const std::map<std::string, std::string>& environment,
            const std::filesystem::path& folder);

void WriteText(const std::filesystem::path& path, const std::string& text);
// A picture of w x h pixels of one opaque colour, as PNG.
void WritePicture(const std::filesystem::path& path, int32_t w, int32_t h, uint8_t red, uint8_t green, uint8_t blue);
// A picture from RGBA bytes, row by row, as PNG.
void WritePicture(const std::filesystem::path& path, int32_t w, int32_t h, const std::vector<uint8_t>& rgba);

// The figure a program printed after `key`; negative when it failed or printed
// none, and then what it said on standard error is passed on to ours.
double Figure(const Outcome& outcome, const char* key);

// The median of three measurements (one in the short form); negative when any failed.
double Median(const std::function<double()>& measure);

// A fresh engine game folder: a copy of the engine (VARNOK_EXECUTABLE),
// "assets/config.json" (complete: names, save folder, start point) starting
// "bench.Start()" of the module "assets/bench", whose XML has one empty
// object "bench_root". The caller writes "assets/bench.lua" and the rest of
// its assets.
void MakeEngineFolder(const std::filesystem::path& folder, const std::string& gameName);

// Lua for the engine's game script: `Uptime()` in seconds and `Tick()`, to be
// called once a frame, which starts the clock after `warmup` frames and prints
// "VARNOK_FRAME_MS" after `frames` more (both locals the script defines first).
extern const char* engineTimerLua;

// Milliseconds per frame of the engine game in `folder`, running `totalFrames`
// frames of 1/60 s without a limiter, median of three runs.
double EngineFrameMs(const std::filesystem::path& folder, int totalFrames);

// LOVE's conf.lua: a 1024 x 768 window without vsync, no sound.
std::string LoveConf(const std::string& title);

// Milliseconds per frame of LOVE on the game folder, median of three runs;
// negative at once when LOVE is not installed.
double LoveFrameMs(const std::filesystem::path& folder);

// One row: the engine's figure, LOVE's and LOVE's over the engine's (above 1:
// the engine is faster). False when a run that should have given a figure
// failed: the engine's, or LOVE's where it is installed.
bool PrintRow(const char* label, double engine, double love);

}  // namespace bench
