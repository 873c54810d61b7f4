#pragma once
// Console output of Google Benchmark plus, at the end, each of our benchmarks
// set against its peers measured in the same run.
//
// Benchmarks are named "<operation>/<implementation>"; the implementation
// "Varnok" is ours, every other one is a peer for the same operation. A
// benchmark that sets the counter "doc_bytes" (bytes handled per iteration)
// also gets its throughput in MB/s.

#include <benchmark/benchmark.h>

#include <map>
#include <string>

class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override;
    void Finalize() override;

    // Median seconds per iteration of "<operation>/<implementation>"; 0 when not run.
    double Seconds(const std::string& operation, const std::string& implementation) const;

private:
    // operation -> implementation -> seconds per iteration
    std::map<std::string, std::map<std::string, double>> seconds;
    std::map<std::string, double> bytesPerIteration;
};

// Runs the registered benchmarks, reporting through `reporter`: freed memory
// stays in the process, and unless told otherwise each benchmark is repeated
// with the repetitions of all of them interleaved (in the short form, each
// runs once for a moment). Returns main's result.
int RunBenchmarks(int argc, char** argv, benchmark::BenchmarkReporter& reporter);

// RunBenchmarks with a RatioReporter.
int RunBenchmarksWithRatios(int argc, char** argv);
