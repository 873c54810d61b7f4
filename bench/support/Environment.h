#pragma once
// What a benchmark asks of its surroundings: whether it runs in its short
// form, and whether LOVE 11.4, the peer of the benchmarks that run the whole
// engine, is installed.

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <unistd.h>

namespace bench {

// VARNOK_BENCH_SMOKE (set by `make bench-smoke`): every benchmark runs in a
// short form, with tiny counts and single runs, so that CI runs them all and
// none can break unseen. The figures are printed but mean little.
inline bool Smoke() {
    const char* value = std::getenv("VARNOK_BENCH_SMOKE");
    return value && *value && std::string_view(value) != "0";
}

// `full`, or `smoke` in the short form.
inline int Scaled(int full, int smoke) { return Smoke() ? smoke : full; }

// Whether an executable "love" is on the PATH.
inline bool LoveInstalled() {
    const char* path = std::getenv("PATH");
    std::string_view rest = path ? path : "";
    while (!rest.empty()) {
        const size_t colon = rest.find(':');
        const std::filesystem::path folder(std::string(rest.substr(0, colon)));
        if (!folder.empty() && access((folder / "love").c_str(), X_OK) == 0) return true;
        rest = colon == std::string_view::npos ? std::string_view() : rest.substr(colon + 1);
    }
    return false;
}

// The line that says LOVE's runs are skipped, once, when it is missing.
inline void NoteMissingLove() {
    if (!LoveInstalled()) std::printf("LOVE 11.4 (`love`) is not installed: its runs are skipped\n");
}

}  // namespace bench
