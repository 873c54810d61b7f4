// A 1024 x 768 clip at 30 frames a second, written at start by the clip
// writer into a temporary game folder: the time per frame of decoding alone
// (the Theora decoder's floor: frames decoded without pixels), of our
// conversion alone, and of a playing video object's whole step (decoding,
// converting and uploading a new texture to the recording device), and what
// share of one core playing the clip in real time takes.
//
// Arguments go to Google Benchmark.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "clip/ClipWriter.h"
#include "media/ClipDecoder.h"
#include "media/Video.h"
#include "support/DeviceGame.h"
#include "support/Environment.h"
#include "support/RatioReporter.h"

namespace fs = std::filesystem;

namespace {

constexpr int32_t width = 1024, height = 768, fps = 30;
const int32_t frames = bench::Scaled(60, 10);  // a third of a second in the short form
constexpr float frameStep = 1.0f / fps;

// A moving picture with texture everywhere, so that the decoder has work
// like a real clip's: diagonal colour waves drifting across, and grain.
void Paint(int32_t index, std::vector<uint8_t>& rgba) {
    uint32_t grain = 12345u + static_cast<uint32_t>(index);
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x) {
            grain = grain * 1103515245u + 12345u;
            const int noise = static_cast<int>((grain >> 16) & 15) - 8;
            const double t = index * 0.15;
            uint8_t* p = &rgba[(static_cast<size_t>(y) * width + x) * 4];
            p[0] = static_cast<uint8_t>(std::clamp(128 + static_cast<int>(100 * std::sin(x * 0.02 + t)) + noise, 0, 255));
            p[1] = static_cast<uint8_t>(std::clamp(128 + static_cast<int>(100 * std::sin(y * 0.03 - t)) + noise, 0, 255));
            p[2] = static_cast<uint8_t>(std::clamp(128 + static_cast<int>(100 * std::sin((x + y) * 0.01 + 2 * t)), 0, 255));
            p[3] = 255;
        }
}

struct World : bench::DeviceGame {
    std::unique_ptr<vk_ClipDecoder> decoder;
    vk_Video* video = nullptr;
    size_t clipBytes = 0;

    World()
        : DeviceGame("video", [](const fs::path& folder) {
              vk_ClipFormat format;
              format.width = width;
              format.height = height;
              format.fpsNumerator = fps;
              format.quality = 48;
              std::string bytes, error;
              if (!vk_EncodeTheoraClip(format, frames, Paint, bytes, error) ||
                  !vk_WriteClipFile((folder / "assets/v/bench.ogg").string(), bytes, error)) {
                  std::fprintf(stderr, "clip writer: %s\n", error.c_str());
                  std::exit(1);
              }
          }) {
        clipBytes = static_cast<size_t>(fs::file_size(folder / "assets/v/bench.ogg"));
        vk_ClipStreams streams;
        streams.colourName = "assets/v/bench.ogg";
        files->OpenStream(streams.colourName, streams.colour);
        decoder = vk_ClipDecoder::Open(std::move(streams));
        auto made = std::make_unique<vk_Video>("bench_video");
        made->SetRes("assets/v/bench");
        video = static_cast<vk_Video*>(scene.AddToOrigin(std::move(made)));
        video->SetLooped(true);
        video->Play({});
        if (!decoder || !video->GetImpl()) {
            std::fprintf(stderr, "the clip does not open\n");
            std::exit(1);
        }
    }
};

World& TheWorld() {
    static World world;
    return world;
}

// The next frame of the decoder, from the start again after the last.
bool NextFrame(vk_ClipDecoder& decoder, bool keep) {
    if (keep ? decoder.DecodeFrame() : decoder.SkipFrame()) return true;
    decoder.Seek(0);
    return keep ? decoder.DecodeFrame() : decoder.SkipFrame();
}

void Decode(benchmark::State& state) {
    vk_ClipDecoder& decoder = *TheWorld().decoder;
    for (auto _ : state) benchmark::DoNotOptimize(NextFrame(decoder, false));
}
BENCHMARK(Decode)->Name("video1024x768/Decode")->Unit(benchmark::kMillisecond);

void Convert(benchmark::State& state) {
    vk_ClipDecoder& decoder = *TheWorld().decoder;
    NextFrame(decoder, true);
    std::vector<uint8_t> pixels(static_cast<size_t>(width) * height * 4);
    for (auto _ : state) {
        std::fill(pixels.begin(), pixels.end(), 0);
        decoder.GetPixels(pixels.data());
        benchmark::DoNotOptimize(pixels.data());
    }
}
BENCHMARK(Convert)->Name("video1024x768/Convert")->Unit(benchmark::kMillisecond);

// One process step of a playing video at the clip's rate: one frame decoded,
// converted and uploaded as a new texture.
void Play(benchmark::State& state) {
    World& world = TheWorld();
    for (auto _ : state) world.scene.ProcessScene({frameStep, frameStep, 0.0f});
}
BENCHMARK(Play)->Name("video1024x768/DecodeConvertUpload")->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    RatioReporter reporter;
    const int result = RunBenchmarks(argc, argv, reporter);
    if (result != 0) return result;
    const World& world = TheWorld();
    const double decode = reporter.Seconds("video1024x768", "Decode");
    const double convert = reporter.Seconds("video1024x768", "Convert");
    const double play = reporter.Seconds("video1024x768", "DecodeConvertUpload");
    std::printf("\n%d x %d clip at %d frames a second, %d frames, %zu bytes:\n", width, height, fps, frames,
                world.clipBytes);
    std::printf("  decoding alone      %.3f ms a frame\n", decode * 1e3);
    std::printf("  our conversion      %.3f ms a frame\n", convert * 1e3);
    std::printf("  decode+convert+upload (a playing video's step) %.3f ms a frame, %.2f x decoding alone\n",
                play * 1e3, decode > 0 ? play / decode : 0.0);
    std::printf("  playing in real time takes %.1f %% of one core\n", play * fps * 100.0);
    return 0;
}
