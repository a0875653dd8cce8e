// Speed of the screen transitions on a 640 x 480 24-bit screen shown in a
// window: a whole run of one type of each family (the column wipe, the
// blinds, the dissolve by rule, the mask blend by rows, the wave, the soft
// wipe) on the headless clock, which jumps over the pacing, so each run
// costs only its drawing and blits. The time of one step is printed beside
// a memcpy of one frame in the same run. Also the whole gauge tick.
#include "bench_host.h"
#include "core/engine.h"
#include "core/program_profile.h"
#include "graphics/blend_tables.h"
#include "graphics/screen_effects.h"
#include "graphics/surface.h"
#include "platform/headless/headless_host.h"
#include "ratio_reporter.h"
#include "text/gauge.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <random>
#include <string>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

constexpr int kWidth = 640, kHeight = 480;
constexpr std::int64_t kFrameBytes = std::int64_t{kWidth} * kHeight * 3;
constexpr int kScreen = 0, kSource = 1;

korva::HeadlessOptions BenchOptions() {
    return korva::bench::BenchHostOptions(fs::temp_directory_path() /
                                          ("korva-bench-effects-" + std::to_string(::getpid())));
}

// A shown 24-bit screen, an off-screen source of four frames of noise (its
// mask frame a soft ramp) and the transition tables.
struct Bench {
    korva::HeadlessHost host{BenchOptions()};
    korva::Engine e{host, korva::KorvaProfile()};
    bool ok = true;

    Bench() {
        korva::InitBlendTables(e);
        korva::WindowDesc desc;
        desc.width = desc.clientWidth = kWidth;
        desc.height = desc.clientHeight = kHeight;
        e.app.mainWindow = host.CreateWindow(desc);
        ok = Make(kScreen, kHeight, 1) && Make(kSource, 4 * kHeight, 0);
        if (!ok)
            return;
        std::mt19937 rng(7);
        for (std::uint8_t& b : e.surfaces[kSource].dib.pixels)
            b = static_cast<std::uint8_t>(rng());
        korva::SetEffectScreenSize(e);
        korva::InitWaveTable(e);
        korva::InitRuleFadeTable(e);
    }
    bool Make(int slot, int height, int type) {
        korva::Surface& s = e.surfaces[static_cast<std::size_t>(slot)];
        s.width = kWidth;
        s.height = height;
        s.type = type;
        s.window = type == 1 ? e.app.mainWindow : 0;
        return korva::CreateDIB(e, slot, e.palette.dibColorTable, 24) == 1;
    }
};

// One whole transition per iteration; the counter gives one step's time.
void RunType(benchmark::State& state, int type, int steps) {
    Bench b;
    if (!b.ok)
        return state.SkipWithError("CreateDIB failed");
    for (auto _ : state) {
        korva::ScreenEffect(b.e, b.e.app.mainWindow, kScreen, kSource, type);
        benchmark::DoNotOptimize(b.e.surfaces[kScreen].dib.pixels.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * steps * kFrameBytes);
    state.counters["steps"] = steps;
}

void BM_Wipe(benchmark::State& s) {
    RunType(s, 2, 20);
}
void BM_Blinds(benchmark::State& s) {
    RunType(s, 8, 12);
}
void BM_RuleDissolve(benchmark::State& s) {
    RunType(s, 109, 18);
}
void BM_MaskBlendRows(benchmark::State& s) {
    RunType(s, 103, 16);
}
void BM_Wave(benchmark::State& s) {
    RunType(s, 106, 32);
}
void BM_SoftWipe(benchmark::State& s) {
    RunType(s, 101, 40);
}
BENCHMARK(BM_Wipe)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Blinds)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RuleDissolve)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MaskBlendRows)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Wave)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SoftWipe)->Unit(benchmark::kMicrosecond);

// The gauge tick with every part shown: bar, knob, pointer, marker, intro.
void BM_GaugeTick(benchmark::State& state) {
    Bench b;
    for (int slot : {32, 33, 34, 35})
        b.ok = b.ok && b.Make(slot, 340, 0);
    if (!b.ok)
        return state.SkipWithError("CreateDIB failed");
    korva::GaugeReset(b.e);
    korva::GaugeState& g = b.e.gauge;
    g.hidden = 0;
    g.animate = 1;
    g.target = kScreen;
    g.levelTarget = 300;
    g.split = 200;
    g.knobCurrent = g.knobTarget = 100;
    g.pointerTarget = 250;
    g.marker = 150;
    g.introStep = 1;
    for (auto _ : state) {
        korva::GaugeTick(b.e);
        g.introStep = 1; // keep the intro's blend in every tick
        benchmark::DoNotOptimize(b.e.surfaces[kScreen].dib.pixels.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_GaugeTick)->Unit(benchmark::kMicrosecond);

void BM_Memcpy(benchmark::State& state) {
    korva::bench::MemcpyBaseline(state, kFrameBytes);
}
BENCHMARK(BM_Memcpy)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv) {
    korva::bench::RatioReporter reporter;
    if (!korva::bench::RunBenchmarks(argc, argv, reporter))
        return 1;
    const double frame = reporter.Seconds("BM_Memcpy");
    const struct {
        const char* name;
        int steps;
    } runs[] = {{"BM_Wipe", 20},          {"BM_Blinds", 12}, {"BM_RuleDissolve", 18},
                {"BM_MaskBlendRows", 16}, {"BM_Wave", 32},   {"BM_SoftWipe", 40}};
    for (const auto& r : runs) {
        const double step = reporter.Seconds(r.name) / r.steps;
        if (step > 0 && frame > 0)
            std::printf("%-18s one step %8.1f us, %6.1f x a frame's memcpy\n", r.name, step * 1e6,
                        step / frame);
    }
    return 0;
}
