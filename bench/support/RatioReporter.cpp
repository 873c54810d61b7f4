#include "support/RatioReporter.h"

#include <malloc.h>

#include <cstdio>
#include <string>
#include <vector>

#include "support/Environment.h"

void RatioReporter::ReportRuns(const std::vector<Run>& runs) {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
        if (run.error_occurred || run.iterations == 0) continue;
        // With repetitions only the median stands for a benchmark.
        const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
        if (run.run_type == Run::RT_Aggregate && !median) continue;
        const std::string name = run.run_name.str();
        const size_t slash = name.find('/');
        if (slash == std::string::npos) continue;
        const std::string operation = name.substr(0, slash);
        const std::string implementation = name.substr(slash + 1);
        seconds[operation][implementation] = run.real_accumulated_time / static_cast<double>(run.iterations);
        auto bytes = run.counters.find("doc_bytes");
        if (bytes != run.counters.end()) bytesPerIteration[operation] = bytes->second.value;
    }
}

void RatioReporter::Finalize() {
    ConsoleReporter::Finalize();
    std::printf("\n%-24s %-12s %12s %10s %14s\n", "operation", "peer", "ms/iter", "MB/s", "Varnok speed");
    for (const auto& [operation, byImplementation] : seconds) {
        auto ours = byImplementation.find("Varnok");
        const double bytes = bytesPerIteration.count(operation) ? bytesPerIteration[operation] : 0.0;
        for (const auto& [implementation, time] : byImplementation) {
            std::printf("%-24s %-12s %12.4f", operation.c_str(), implementation.c_str(), time * 1e3);
            if (bytes > 0)
                std::printf(" %10.1f", bytes / time / 1e6);
            else
                std::printf(" %10s", "-");
            if (ours != byImplementation.end() && implementation != "Varnok")
                std::printf(" %13.2fx", time / ours->second);  // > 1: we are faster
            std::printf("\n");
        }
    }
}

double RatioReporter::Seconds(const std::string& operation, const std::string& implementation) const {
    auto byOperation = seconds.find(operation);
    if (byOperation == seconds.end()) return 0.0;
    auto found = byOperation->second.find(implementation);
    return found == byOperation->second.end() ? 0.0 : found->second;
}

int RunBenchmarksWithRatios(int argc, char** argv) {
    RatioReporter reporter;
    return RunBenchmarks(argc, argv, reporter);
}

int RunBenchmarks(int argc, char** argv, benchmark::BenchmarkReporter& reporter) {
    // Keep freed memory in the process: otherwise every large buffer is a fresh
    // mapping whose page faults (very costly and erratic on virtual machines)
    // swamp the work being measured, for us and the peers alike.
    mallopt(M_MMAP_THRESHOLD, 1 << 30);
    mallopt(M_TRIM_THRESHOLD, 1 << 30);
    // The machines we measure on are noisy: unless told otherwise, repeat each
    // benchmark, interleave the repetitions of all of them, and compare medians.
    // The short form runs each once, briefly. Our arguments come first, so
    // that the caller's win.
    std::vector<char*> arguments(argv, argv + 1);
    bool repetitionsGiven = false;
    for (int i = 1; i < argc; ++i)
        repetitionsGiven = repetitionsGiven || std::string(argv[i]).rfind("--benchmark_repetitions", 0) == 0;
    static char repetitions[] = "--benchmark_repetitions=7";
    static char aggregatesOnly[] = "--benchmark_report_aggregates_only=true";
    static char interleaving[] = "--benchmark_enable_random_interleaving=true";
    static char once[] = "--benchmark_repetitions=1";
    static char briefly[] = "--benchmark_min_time=0.01";
    if (bench::Smoke()) {
        arguments.push_back(once);
        arguments.push_back(briefly);
    } else if (!repetitionsGiven) {
        arguments.push_back(repetitions);
        arguments.push_back(aggregatesOnly);
        arguments.push_back(interleaving);
    }
    arguments.insert(arguments.end(), argv + 1, argv + argc);
    argc = static_cast<int>(arguments.size());
    argv = arguments.data();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
