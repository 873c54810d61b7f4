/*
 * Runs engine and LOVE game folders as child processes and turns what they print into frame times.
 * Run spawns a program in its folder, sends its output streams to files there, and reports exit
 * status, wall and CPU time and the captured text. Figure pulls one number out of that output,
 * Median repeats a measurement, and EngineFrameMs and LoveFrameMs combine the three. Both
 * frame-time functions expect a folder already prepared by MakeEngineFolder or by the caller.
 * PrintRow then sets the two results side by side.
 */
#include "support/GameRun.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>

#include "render/ImageFile.h"
#include "support/Environment.h"

extern char** environ;

namespace fs = std::filesystem;

namespace bench {

Outcome Run(const std::vector<std::string>& command, const std::map<std::string, std::string>& environment,
            const fs::path& folder) {
    // The child gets the whole current environment with the extra variables appended as
    // name=value; envp points into texts, so texts must stay alive until the spawn returns.
    std::vector<std::string> texts;
    for (char** entry = environ; *entry; ++entry) texts.emplace_back(*entry);
    for (const auto& [name, value] : environment) texts.push_back(name + "=" + value);
    std::vector<char*> envp;
    for (std::string& text : texts) envp.push_back(text.data());
    envp.push_back(nullptr);
    // posix_spawnp takes mutable char pointers, so the command is copied into words, whose buffers
    // back argv.
    std::vector<std::string> words = command;
    std::vector<char*> argv;
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);

    const std::string outPath = (folder / "stdout.txt").string();
    const std::string errPath = (folder / "stderr.txt").string();
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The child's standard output and error go to files in the folder, truncated on open, so no
    // earlier run's text is read back.
    posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    // The child starts in the folder, so relative paths it uses resolve there.
    posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
    Outcome outcome;
    pid_t pid = -1;
    // The clock starts before the spawn, so process start-up counts towards wallSeconds.
    const auto start = std::chrono::steady_clock::now();
    const int spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    // If the spawn or the wait fails, the outcome keeps ran false and zero times and text.
    if (spawned != 0) return outcome;
    int status = 0;
    rusage usage{};
    if (wait4(pid, &status, 0, &usage) != pid) return outcome;
    outcome.wallSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // Seconds and microseconds are summed separately: user 1 s 600000 µs plus system 0 s 500000 µs
    // gives 1 + 1.1 = 2.1 s.
    outcome.cpuSeconds = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                         static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    // Only a normal exit with status 0 counts as ran; a child killed by a signal does not, though
    // its output is still read.
    outcome.ran = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    std::ifstream out(outPath), err(errPath);
    outcome.output.assign(std::istreambuf_iterator<char>(out), std::istreambuf_iterator<char>());
    outcome.errors.assign(std::istreambuf_iterator<char>(err), std::istreambuf_iterator<char>());
    return outcome;
}

void WriteText(const fs::path& path, const std::string& text) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

void WritePicture(const fs::path& path, int32_t w, int32_t h, uint8_t red, uint8_t green, uint8_t blue) {
    // Four bytes per pixel: w = 2, h = 3 gives 24 bytes, each pixel fully opaque.
    std::vector<uint8_t> rgba(static_cast<size_t>(w) * h * 4);
    for (size_t i = 0; i < rgba.size(); i += 4) {
        rgba[i] = red;
        rgba[i + 1] = green;
        rgba[i + 2] = blue;
        rgba[i + 3] = 255;
    }
    WritePicture(path, w, h, rgba);
}

void WritePicture(const fs::path& path, int32_t w, int32_t h, const std::vector<uint8_t>& rgba) {
    std::string error;
    fs::create_directories(path.parent_path());
    vk_WritePng(path.string(), rgba.data(), w, h, error);
}

double Figure(const Outcome& outcome, const char* key) {
    const size_t at = outcome.output.find(key);
    double value = -1.0;
    // The number right after the key is read; with key "VARNOK_FRAME_MS " and output
    // "VARNOK_FRAME_MS 3.2100", value becomes 3.21. If the run failed or the key is absent, value
    // stays -1.
    if (outcome.ran && at != std::string::npos) std::sscanf(outcome.output.c_str() + at + std::strlen(key), "%lf", &value);
    if (value < 0.0)
        std::fprintf(stderr, "no figure after \"%s\" (%s); its standard error:\n%s\n", key,
                     outcome.ran ? "it printed none" : "it failed", outcome.errors.c_str());
    return value;
}

double Median(const std::function<double()>& measure) {
    std::vector<double> values(Smoke() ? 1 : 3);
    for (double& value : values) {
        value = measure();
        // The first failure ends the series at once, without running the remaining measurements.
        if (value < 0.0) return -1.0;
    }
    std::sort(values.begin(), values.end());
    // The middle of the sorted values: {5.1, 4.8, 6.0} sorts to {4.8, 5.1, 6.0} and gives 5.1; a
    // single value is returned as it is.
    return values[values.size() / 2];
}

void MakeEngineFolder(const fs::path& folder, const std::string& gameName) {
    // Clearing the folder first lets copy_file below succeed, since it does not overwrite an
    // existing file.
    fs::remove_all(folder);
    fs::create_directories(folder);
    fs::copy_file(VARNOK_EXECUTABLE, folder / "varnok");
    // What the game application requires, as in the sample game's configuration.
    WriteText(folder / "assets/config.json", R"json({
        "Varnok": {"publisherName": "Varnok Bench", "gameName": ")json" + gameName + R"json("},
        "start_point": {"module": "assets/bench", "func": "bench.Start()"},
        "save_settings": {"folder": "{@Varnok.gameName}"},
        "default_settings": {"fullscreen": false}})json");
    WriteText(folder / "assets/bench.xml",
              R"(<module name="bench"><objs><obj><obj _name="bench_root" /></obj></objs></module>)");
}

// The figure is (uptime after warmup + frames frames minus uptime at frame warmup) × 1000 /
// frames: 0.5 s over 100 frames prints 5.0000.
const char* engineTimerLua = R"lua(
local function Uptime()
    local file = io.open("/proc/uptime")
    local seconds = file:read("*n")
    file:close()
    return seconds
end
local frameCount, clockStart = 0, 0
local function Tick()
    frameCount = frameCount + 1
    if frameCount == warmup then clockStart = Uptime() end
    if frameCount == warmup + frames then
        DbgTrace(string.format("VARNOK_FRAME_MS %.4f", (Uptime() - clockStart) * 1000 / frames))
    end
end
)lua";

double EngineFrameMs(const fs::path& folder, int totalFrames) {
    return Median([&] {
        // The engine runs totalFrames frames with a fixed 1/60 s step, keeps its data folder
        // inside the game folder, and OpenAL Soft is pointed at its null backend so no sound
        // device is needed.
        return Figure(Run({(folder / "varnok").string()},
                          {{"VARNOK_FRAMES", std::to_string(totalFrames)},
                           {"VARNOK_FIXED_STEP", "0.0166667"},
                           {"XDG_DATA_HOME", (folder / "data").string()},
                           {"ALSOFT_DRIVERS", "null"}},
                          folder),
                      "VARNOK_FRAME_MS ");
    });
}

std::string LoveConf(const std::string& title) {
    return R"lua(
function love.conf(t)
    t.window.title = ")lua" +
           title + R"lua("
    t.window.width = 1024
    t.window.height = 768
    t.window.vsync = 0
    t.modules.audio = false
    t.modules.sound = false
    t.modules.joystick = false
    t.modules.physics = false
end
)lua";
}

double LoveFrameMs(const fs::path& folder) {
    if (!LoveInstalled()) return -1.0;
    // LOVE gets the folder both as its game argument and as working directory, with no extra
    // variables.
    return Median([&] { return Figure(Run({"love", folder.string()}, {}, folder), "LOVE_FRAME_MS "); });
}

bool PrintRow(const char* label, double engine, double love) {
    // Tells LOVE missing, shown as n/a and not a failure, apart from LOVE installed but giving no
    // figure.
    const bool loveFailed = love < 0.0 && LoveInstalled();
    if (engine < 0.0) {
        std::printf("%-34s %12s\n", label, "engine did not run");
        return false;
    }
    if (love < 0.0) {
        std::printf("%-34s %9.2f ms  %12s\n", label, engine, loveFailed ? "LOVE failed" : "LOVE: n/a");
        return !loveFailed;
    }
    if (engine == 0.0) {
        // Below the engine's clock, which the script reads in steps of 10 ms.
        std::printf("%-34s %9.2f ms  %9.2f ms  %7s\n", label, engine, love, "-");
        return true;
    }
    // The ratio is LOVE's time over the engine's: engine 2.00 ms and LOVE 5.00 ms give 2.50x; when
    // the engine is slower the row is marked.
    std::printf("%-34s %9.2f ms  %9.2f ms  %6.2fx%s\n", label, engine, love, love / engine,
                engine <= love ? "" : "  (LOVE faster)");
    return true;
}

}  // namespace bench
