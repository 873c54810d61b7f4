// Sound streaming: 16 looping Ogg Vorbis streams playing for 10 seconds on
// OpenAL's null output (which consumes audio in real time), while the game's
// thread asks each stream about its activity once per 60 Hz frame as the sound
// hub does. The figure is the process's CPU time over those 10 seconds, as a
// percentage of one core: decoding, queueing and mixing together. The floor is
// decoding the same audio with libvorbisfile alone.

#include <benchmark/benchmark.h>

#include <stdlib.h>
#include <time.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <vorbis/vorbisfile.h>

#include "platform/OpenAlAudio.h"
#include "support/Environment.h"
#include "support/OggWriter.h"
#include "support/RatioReporter.h"

namespace fs = std::filesystem;

namespace {

constexpr int streamCount = 16;
const double playSeconds = bench::Scaled(10, 1);  // the short form plays a second
constexpr long rate = 44100;

double ProcessCpuSeconds() {
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// CPU seconds of every thread of the process by thread name, from /proc (in
// clock ticks: 10 ms steps).
std::map<std::string, double> ThreadCpuSeconds() {
    std::map<std::string, double> seconds;
    const double tick = static_cast<double>(sysconf(_SC_CLK_TCK));
    for (const auto& task : fs::directory_iterator("/proc/self/task")) {
        std::ifstream file(task.path() / "stat");
        std::string line;
        std::getline(file, line);
        const size_t open = line.find('('), close = line.rfind(')');
        if (open == std::string::npos || close == std::string::npos) continue;
        std::istringstream fields(line.substr(close + 2));
        std::string field;
        double user = 0, system = 0;
        for (int i = 3; i <= 15 && fields >> field; ++i) {  // fields 14 and 15: user and system time
            if (i == 14) user = std::stod(field);
            if (i == 15) system = std::stod(field);
        }
        seconds[line.substr(open + 1, close - open - 1)] += (user + system) / tick;
    }
    return seconds;
}

double Share(const std::map<std::string, double>& before, const std::map<std::string, double>& after,
             const std::string& thread) {
    auto a = after.find(thread);
    auto b = before.find(thread);
    if (a == after.end()) return 0.0;
    return (a->second - (b == before.end() ? 0.0 : b->second)) / playSeconds * 100.0;
}

// Sixteen stereo files of 3 to 6.75 seconds at about 128 kbit/s, so that the
// loops wrap at different moments; removed at exit.
class Files {
public:
    Files() {
        std::string pattern = (fs::temp_directory_path() / "varnok-bench-audio-XXXXXX").string();
        if (!mkdtemp(pattern.data())) std::abort();
        root = pattern;
        for (int i = 0; i < streamCount; ++i) {
            const double seconds = 3.0 + 0.25 * i;
            const std::string bytes =
                EncodeOggVorbis(MakeSignal(2, rate, seconds, static_cast<unsigned>(i + 1)), 2, rate, 0.4f, i + 1);
            paths.push_back((root / ("music_" + std::to_string(i) + ".ogg")).string());
            std::FILE* file = std::fopen(paths.back().c_str(), "wb");
            if (!file || std::fwrite(bytes.data(), 1, bytes.size(), file) != bytes.size()) std::abort();
            std::fclose(file);
        }
    }
    ~Files() {
        std::error_code ignored;
        fs::remove_all(root, ignored);
    }

    fs::path root;
    std::vector<std::string> paths;
};

const Files& TheFiles() {
    static const Files files;
    return files;
}

void Stream16_Varnok(benchmark::State& state) {
    setenv("ALSOFT_DRIVERS", "null", 1);  // read once, at OpenAL's first use
    const Files& files = TheFiles();
    for (auto _ : state) {
        vk_OpenAlAudio audio;
        if (!audio.Init()) {
            state.SkipWithError("OpenAL cannot open its null output device");
            break;
        }
        std::vector<vk_StreamHandle> streams;
        for (const std::string& path : files.paths) streams.push_back(audio.StreamCreateFile(path, true));

        const auto threadsStart = ThreadCpuSeconds();
        const double cpuStart = ProcessCpuSeconds();
        const auto start = std::chrono::steady_clock::now();
        for (vk_StreamHandle stream : streams) audio.ChannelPlay(stream, true);
        const auto frame = std::chrono::microseconds(16667);
        auto next = start;
        size_t inactive = 0;
        while (std::chrono::steady_clock::now() - start < std::chrono::duration<double>(playSeconds)) {
            for (vk_StreamHandle stream : streams)
                if (audio.ChannelIsActive(stream) == vk_ChannelActivity::Stopped) ++inactive;
            next += frame;
            std::this_thread::sleep_until(next);
        }
        const double cpu = ProcessCpuSeconds() - cpuStart;
        const auto threadsEnd = ThreadCpuSeconds();
        state.SetIterationTime(cpu);
        state.counters["core_percent"] = cpu / playSeconds * 100.0;
        state.counters["feeder_percent"] = Share(threadsStart, threadsEnd, vk_OpenAlAudio::feederName);
        state.counters["underruns"] = static_cast<double>(audio.GetUnderrunCount());
        if (inactive != 0 || audio.GetUnderrunCount() != 0) state.SkipWithError("a stream stopped or ran dry");
    }
}

// The same audio decoded as fast as it goes: each file read round and round
// until it has given 10 seconds, in the same 16-bit samples.
void Stream16_Vorbisfile(benchmark::State& state) {
    const Files& files = TheFiles();
    const size_t framesPerStream = static_cast<size_t>(playSeconds * rate);
    std::vector<char> buffer(8192 * 4);
    for (auto _ : state) {
        const double cpuStart = ProcessCpuSeconds();
        for (const std::string& path : files.paths) {
            OggVorbis_File vorbis;
            if (ov_fopen(path.c_str(), &vorbis) != 0) {
                state.SkipWithError("cannot open a file");
                return;
            }
            size_t frames = 0;
            int section = 0;
            while (frames < framesPerStream) {
                const long got = ov_read(&vorbis, buffer.data(), static_cast<int>(buffer.size()), 0, 2, 1, &section);
                if (got > 0)
                    frames += static_cast<size_t>(got) / 4;
                else if (got == 0)
                    ov_pcm_seek(&vorbis, 0);
            }
            benchmark::DoNotOptimize(buffer.data());
            ov_clear(&vorbis);
        }
        const double cpu = ProcessCpuSeconds() - cpuStart;
        state.SetIterationTime(cpu);
        state.counters["core_percent"] = cpu / playSeconds * 100.0;
    }
}

BENCHMARK(Stream16_Varnok)->Name("Stream16x10s/Varnok")->UseManualTime()->Iterations(1)
    ->Repetitions(bench::Scaled(3, 1))->Unit(benchmark::kMillisecond);
BENCHMARK(Stream16_Vorbisfile)->Name("Stream16x10s/vorbisfile")->UseManualTime()->Iterations(1)
    ->Repetitions(bench::Scaled(3, 1))->Unit(benchmark::kMillisecond);

// The usual report, then both figures as shares of one core and their ratio.
class AudioReporter : public RatioReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        // Without the iteration, repetition and timing parts of the names the
        // ratio table pairs ours with the floor.
        std::vector<Run> named = runs;
        for (Run& run : named) {
            run.run_name.iterations.clear();
            run.run_name.repetitions.clear();
            run.run_name.time_type.clear();
            // The median, or the one run of the short form.
            if (run.run_type != Run::RT_Aggregate || run.aggregate_name == "median") {
                auto feeder = run.counters.find("feeder_percent");
                if (feeder != run.counters.end()) feederPercent = feeder->second.value;
            }
        }
        RatioReporter::ReportRuns(named);
    }

    void Finalize() override {
        RatioReporter::Finalize();
        const double ours = Seconds("Stream16x10s", "Varnok");
        const double floor = Seconds("Stream16x10s", "vorbisfile");
        if (ours <= 0 || floor <= 0) return;
        std::printf("\n%d looping streams for %.0f s, CPU time as %% of one core (medians)\n", streamCount,
                    playSeconds);
        std::printf("  Varnok, whole process          %6.2f %%\n", ours / playSeconds * 100.0);
        std::printf("    feeder thread (decode, queue) %5.2f %%\n", feederPercent);
        std::printf("    the rest (OpenAL's mixer; the game's thread asking at 60 Hz) %5.2f %%\n",
                    ours / playSeconds * 100.0 - feederPercent);
        std::printf("  libvorbisfile decoding alone   %6.2f %%\n", floor / playSeconds * 100.0);
        std::printf("  ratio Varnok / floor           %6.2fx\n", ours / floor);
        std::printf("  ratio feeder / floor           %6.2fx\n", feederPercent / (floor / playSeconds * 100.0));
    }

private:
    double feederPercent = 0.0;
};

}  // namespace

int main(int argc, char** argv) {
    AudioReporter reporter;
    return RunBenchmarks(argc, argv, reporter);
}
