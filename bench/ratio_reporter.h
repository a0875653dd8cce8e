// The console report of a benchmark program that compares itself with a
// plain memcpy: it keeps the time per iteration of each benchmark so that the
// program's main can print the ratios once every benchmark has run. The time
// kept is CPU time, the smallest over repetitions (--benchmark_repetitions):
// on a shared machine that is what is least disturbed by other work.
#pragma once

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <map>
#include <string>
#include <vector>

namespace korva::bench {

class RatioReporter : public benchmark::ConsoleReporter {
  public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            if (run.run_type != Run::RT_Iteration || run.iterations <= 0)
                continue;
            const double t = run.cpu_accumulated_time / static_cast<double>(run.iterations);
            // Named with its arguments, as the console shows it ("BM_X/4").
            std::string name = run.run_name.function_name;
            if (!run.run_name.args.empty())
                name += "/" + run.run_name.args;
            auto [it, added] = seconds_.try_emplace(name, t);
            if (!added && t < it->second)
                it->second = t;
        }
        ConsoleReporter::ReportRuns(runs);
    }
    // CPU seconds per iteration of the named benchmark, 0 when it did not run.
    double Seconds(const std::string& name) const {
        auto it = seconds_.find(name);
        return it == seconds_.end() ? 0 : it->second;
    }

  private:
    std::map<std::string, double> seconds_;
};

// Runs the benchmarks the command line selects through `reporter`; false
// when the command line has arguments the library does not know.
inline bool RunBenchmarks(int argc, char** argv, RatioReporter& reporter) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return false;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return true;
}

// The baseline: a memcpy of `bytes` per iteration.
inline void MemcpyBaseline(benchmark::State& state, std::int64_t bytes) {
    std::vector<std::uint8_t> from(static_cast<std::size_t>(bytes), 0x5A);
    std::vector<std::uint8_t> to(from.size());
    for (auto _ : state) {
        std::memcpy(to.data(), from.data(), from.size());
        benchmark::DoNotOptimize(to.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * bytes);
}

// The baseline of fills: a memset of `bytes` per iteration.
inline void MemsetBaseline(benchmark::State& state, std::int64_t bytes) {
    std::vector<std::uint8_t> to(static_cast<std::size_t>(bytes));
    int value = 0;
    for (auto _ : state) {
        std::memset(to.data(), ++value & 0xFF, to.size());
        benchmark::DoNotOptimize(to.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * bytes);
}

// Prints each named benchmark's time as a fraction of the baseline's
// bandwidth (`label` names the baseline); every one must move as many bytes
// as the baseline.
inline void PrintBandwidthRatios(const RatioReporter& reporter, const char* baseline,
                                 std::initializer_list<const char*> names,
                                 const char* label = "memcpy") {
    const double base = reporter.Seconds(baseline);
    if (base <= 0)
        return;
    for (const char* name : names) {
        const double t = reporter.Seconds(name);
        if (t > 0)
            std::printf("%-18s %.2f of %s bandwidth (%.1f us; %s %.1f us)\n", name, base / t, label,
                        t * 1e6, label, base * 1e6);
    }
}

} // namespace korva::bench
