// Speed of the rectangle primitives on a whole 640 x 480 24-bit surface: a
// fill, an opaque and a keyed copy, and one step of a timed copy (its paint
// and the refresh into the window), beside a memset and a memcpy of the same
// number of bytes in the same run; each is printed at the end as a fraction
// of the memset's (the fill) or the memcpy's bandwidth.
#include "bench_host.h"
#include "core/engine.h"
#include "core/program_profile.h"
#include "core/vm_state.h"
#include "graphics/copy.h"
#include "graphics/fill.h"
#include "graphics/surface.h"
#include "graphics/timed_rect.h"
#include "platform/headless/headless_host.h"
#include "ratio_reporter.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;

constexpr int kWidth = 640, kHeight = 480;
constexpr std::int64_t kSurfaceBytes = std::int64_t{kWidth} * kHeight * 3;
constexpr int kSource = 1, kDestination = 2;
constexpr int kKey = 0x00FF00FF; // 0x00BBGGRR

korva::HeadlessOptions BenchOptions() {
    return korva::bench::BenchHostOptions(fs::temp_directory_path() /
                                          ("korva-bench-fill-copy-" + std::to_string(::getpid())));
}

// An engine with a 24-bit source of noise (a quarter of it the key colour)
// and a 24-bit destination, shown in a window of its size when asked.
struct Bench {
    korva::HeadlessHost host{BenchOptions()};
    korva::Engine e{host, korva::KorvaProfile()};
    bool ok = true;

    explicit Bench(bool shown) {
        e.scriptVars.assign(2100, 0);
        korva::DetectMmx(e);
        ok = Make(kSource, 0, 0) && Make(kDestination, shown ? 1 : 0, shown ? Window() : 0);
        std::mt19937 rng(3);
        std::vector<std::uint8_t>& p = e.surfaces[kSource].dib.pixels;
        for (std::size_t i = 0; i + 2 < p.size(); i += 3) {
            const std::uint32_t v = rng() % 4 == 0 ? 0xFF00FFu : rng();
            p[i] = static_cast<std::uint8_t>(v >> 16);
            p[i + 1] = static_cast<std::uint8_t>(v >> 8);
            p[i + 2] = static_cast<std::uint8_t>(v);
        }
    }
    korva::WindowId Window() {
        korva::WindowDesc desc;
        desc.clientWidth = kWidth;
        desc.clientHeight = kHeight;
        return host.CreateWindow(desc);
    }
    bool Make(int slot, int type, korva::WindowId window) {
        korva::Surface& s = e.surfaces[static_cast<std::size_t>(slot)];
        s.width = kWidth;
        s.height = kHeight;
        s.type = type;
        s.window = window;
        return korva::CreateDIB(e, slot, e.palette.dibColorTable, 24) == 1;
    }
    const std::uint8_t* Destination() const { return e.surfaces[kDestination].dib.pixels.data(); }
};

void Finish(benchmark::State& state) {
    state.SetBytesProcessed(state.iterations() * kSurfaceBytes);
}

void BM_Fill24(benchmark::State& state) {
    Bench b(false);
    if (!b.ok)
        return state.SkipWithError("CreateDIB failed");
    int color = 0;
    for (auto _ : state) {
        korva::ClsRect(b.e, 0, ++color & 0xFFFFFF, 1, kDestination, 0, 0, kWidth, kHeight, 0);
        benchmark::DoNotOptimize(b.Destination());
        benchmark::ClobberMemory();
    }
    Finish(state);
}
BENCHMARK(BM_Fill24)->Unit(benchmark::kMicrosecond);

void BM_Copy24(benchmark::State& state) {
    Bench b(false);
    if (!b.ok)
        return state.SkipWithError("CreateDIB failed");
    for (auto _ : state) {
        korva::CopyRect(b.e, 0, -1, 1, kSource, 0, 0, kWidth, kHeight, kDestination, 0, 0, 0);
        benchmark::DoNotOptimize(b.Destination());
        benchmark::ClobberMemory();
    }
    Finish(state);
}
BENCHMARK(BM_Copy24)->Unit(benchmark::kMicrosecond);

void BM_KeyedCopy24(benchmark::State& state) {
    Bench b(false);
    if (!b.ok)
        return state.SkipWithError("CreateDIB failed");
    for (auto _ : state) {
        korva::CopyRect(b.e, 0, kKey, 1, kSource, 0, 0, kWidth, kHeight, kDestination, 0, 0, 0);
        benchmark::DoNotOptimize(b.Destination());
        benchmark::ClobberMemory();
    }
    Finish(state);
}
BENCHMARK(BM_KeyedCopy24)->Unit(benchmark::kMicrosecond);

// One step of a keyed dithered copy into a shown surface: the step paints
// an eighth of the pixels and refreshes the whole rectangle into the window.
// The step number cycles through the painting steps so the wait never ends.
void BM_DissolveStep(benchmark::State& state) {
    Bench b(true);
    if (!b.ok)
        return state.SkipWithError("CreateDIB failed");
    if (korva::CopyRect(b.e, 1, kKey, 1, kSource, 0, 0, kWidth, kHeight, kDestination, 0, 0, 1) !=
        1)
        return state.SkipWithError("no timed copy");
    korva::PushVmState(b.e, korva::kModeTimedCopy);
    int step = 0;
    for (auto _ : state) {
        b.e.fillCopy.copy.step = 1 + step++ % 8;
        korva::CopyRectTick(b.e);
        benchmark::DoNotOptimize(b.Destination());
        benchmark::ClobberMemory();
    }
    Finish(state);
}
BENCHMARK(BM_DissolveStep)->Unit(benchmark::kMicrosecond);

void BM_Memset(benchmark::State& state) {
    korva::bench::MemsetBaseline(state, kSurfaceBytes);
}
BENCHMARK(BM_Memset)->Unit(benchmark::kMicrosecond);

void BM_Memcpy(benchmark::State& state) {
    korva::bench::MemcpyBaseline(state, kSurfaceBytes);
}
BENCHMARK(BM_Memcpy)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv) {
    korva::bench::RatioReporter reporter;
    if (!korva::bench::RunBenchmarks(argc, argv, reporter))
        return 1;
    // Every benchmark moves the same number of bytes as the baselines: the
    // fill beside memset, the copies beside memcpy.
    korva::bench::PrintBandwidthRatios(reporter, "BM_Memset", {"BM_Fill24"}, "memset");
    korva::bench::PrintBandwidthRatios(reporter, "BM_Memcpy",
                                       {"BM_Copy24", "BM_KeyedCopy24", "BM_DissolveStep"});
    return 0;
}
