// Reading small assets through the file manager: from an archive of 200
// entries, from one of 20,000, and as loose files. A read from the archive
// should not get slower as the archive grows (target: 20,000 entries within
// 1.5x of 200 per read).

#include <benchmark/benchmark.h>

#include <stdlib.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "Settings.h"
#include "assets/FileManager.h"
#include "pack/ArchivePacker.h"
#include "support/RatioReporter.h"

namespace fs = std::filesystem;

namespace {

constexpr size_t smallCount = 200;
constexpr size_t largeCount = 20000;

std::string EntryName(size_t i) {
    char name[64];
    std::snprintf(name, sizeof name, "assets/level_%02zu/item_%05zu.png", i % 40, i);
    return name;
}

// 64 to 512 bytes, somewhat compressible, the same on every run.
std::string EntryBytes(size_t i) {
    std::string bytes(64 + (i * 7919) % 449, '\0');
    uint32_t seed = static_cast<uint32_t>(i) * 2654435761u + 1;
    for (char& c : bytes) {
        seed = seed * 1103515245u + 12345u;
        c = static_cast<char>('a' + ((seed >> 16) & 15));
    }
    return bytes;
}

// Three game folders below one temporary folder, removed at exit.
class Folders {
public:
    Folders() {
        std::string pattern = (fs::temp_directory_path() / "varnok-bench-archive-XXXXXX").string();
        if (!mkdtemp(pattern.data())) std::abort();
        root = pattern;
        for (const char* name : {"archive200", "archive20000", "loose"}) fs::create_directories(root / name / "assets");

        std::vector<vk_PackEntry> entries;
        for (size_t i = 0; i < largeCount; ++i) {
            entries.push_back({EntryName(i), EntryBytes(i)});
            const fs::path loose = root / "loose" / entries.back().name;
            fs::create_directories(loose.parent_path());
            std::FILE* file = std::fopen(loose.c_str(), "wb");
            if (!file || std::fwrite(entries.back().bytes.data(), 1, entries.back().bytes.size(), file) !=
                             entries.back().bytes.size())
                std::abort();
            std::fclose(file);
        }
        Pack(root / "archive20000", entries);
        entries.resize(smallCount);
        Pack(root / "archive200", entries);
    }
    ~Folders() {
        std::error_code ignored;
        fs::current_path(previous, ignored);
        fs::remove_all(root, ignored);
    }

    fs::path root;

private:
    static void Pack(const fs::path& game, const std::vector<vk_PackEntry>& entries) {
        const std::string error =
            vk_PackEntries((game / "assets/data.pck").string(), entries, vk_settings::archivePassword);
        if (!error.empty()) {
            std::fprintf(stderr, "%s\n", error.c_str());
            std::abort();
        }
    }

    fs::path previous = fs::current_path();
};

const Folders& TheFolders() {
    static const Folders folders;
    return folders;
}

// One iteration is one read; the entries are visited in a fixed shuffled
// order so that no layout gets the advantage of sequential access.
void ReadEntries(benchmark::State& state, const char* folder, size_t count) {
    fs::current_path(TheFolders().root / folder);
    vk_FileManager files;  // opens the archive of this folder, if any
    std::vector<std::string> names;
    for (size_t i = 0; i < count; ++i) names.push_back(EntryName(i));
    std::shuffle(names.begin(), names.end(), std::mt19937(42));

    std::string bytes;
    size_t next = 0;
    for (auto _ : state) {
        if (files.ReadData(names[next], bytes, vk_FileEncoding::Plain) != vk_FileStatus::Ok) {
            state.SkipWithError(("cannot read " + names[next]).c_str());
            break;
        }
        benchmark::DoNotOptimize(bytes.data());
        next = next + 1 == names.size() ? 0 : next + 1;
    }
}

void ReadEntry_Archive200(benchmark::State& state) { ReadEntries(state, "archive200", smallCount); }
void ReadEntry_Archive20000(benchmark::State& state) { ReadEntries(state, "archive20000", largeCount); }
void ReadEntry_Loose(benchmark::State& state) { ReadEntries(state, "loose", largeCount); }

BENCHMARK(ReadEntry_Archive200)->Name("ReadEntry/Archive200");
BENCHMARK(ReadEntry_Archive20000)->Name("ReadEntry/Archive20000");
BENCHMARK(ReadEntry_Loose)->Name("ReadEntry/Loose20000");

// The usual report, then the two ratios that matter here.
class ArchiveReporter : public RatioReporter {
public:
    void Finalize() override {
        RatioReporter::Finalize();
        std::printf("\n");
        Ratio("20,000 vs 200 entries", "Archive20000", "Archive200", " (target <= 1.50)");
        Ratio("archive vs loose", "Archive20000", "Loose20000", "");
    }

private:
    void Ratio(const char* label, const char* a, const char* b, const char* note) const {
        const double x = Seconds("ReadEntry", a), y = Seconds("ReadEntry", b);
        if (x > 0 && y > 0) std::printf("%-24s %13.2fx%s\n", label, x / y, note);
    }
};

}  // namespace

int main(int argc, char** argv) {
    ArchiveReporter reporter;
    return RunBenchmarks(argc, argv, reporter);
}
