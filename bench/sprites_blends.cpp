// Speed of the sprite, chip and blend primitives on a whole 640 x 480 24-bit
// surface: a keyed sprite draw, an opaque and a keyed chip draw, a tinted
// copy, an alpha blend, a mask blend and one animation tick whose 32 running
// slots each blend a band of the surface, beside a memcpy of the same bytes
// in the same run; each is printed at the end as a fraction of the memcpy's
// bandwidth.
#include "bench_host.h"
#include "core/engine.h"
#include "core/program_profile.h"
#include "graphics/animation.h"
#include "graphics/blend_tables.h"
#include "graphics/chips.h"
#include "graphics/copy.h"
#include "graphics/gradation.h"
#include "graphics/sprites.h"
#include "graphics/surface.h"
#include "platform/headless/headless_host.h"
#include "ratio_reporter.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;

constexpr int kWidth = 640, kHeight = 480;
constexpr std::int64_t kSurfaceBytes = std::int64_t{kWidth} * kHeight * 3;
constexpr int kA = 1, kB = 2, kMask = 3, kOut = 4;
constexpr int kKey = 0; // a quarter of the source pixels are black

korva::HeadlessOptions BenchOptions() {
    return korva::bench::BenchHostOptions(fs::temp_directory_path() /
                                          ("korva-bench-sprites-" + std::to_string(::getpid())));
}

// An engine with three 24-bit surfaces of noise (a quarter of A black) and an
// off-screen 24-bit output, the blend tables built.
struct Bench {
    korva::HeadlessHost host{BenchOptions()};
    korva::Engine e{host, korva::KorvaProfile()};
    bool ok = true;

    Bench() {
        e.scriptVars.assign(2100, 0);
        korva::DetectMmx(e);
        korva::InitBlendTables(e);
        std::mt19937 rng(5);
        for (int slot : {kA, kB, kMask, kOut}) {
            ok = ok && Make(slot);
            std::vector<std::uint8_t>& p = e.surfaces[static_cast<std::size_t>(slot)].dib.pixels;
            for (std::size_t i = 0; i + 2 < p.size(); i += 3) {
                const std::uint32_t v = slot == kA && rng() % 4 == 0 ? 0u : rng();
                p[i] = static_cast<std::uint8_t>(v >> 16);
                p[i + 1] = static_cast<std::uint8_t>(v >> 8);
                p[i + 2] = static_cast<std::uint8_t>(v);
            }
        }
    }
    bool Make(int slot) {
        korva::Surface& s = e.surfaces[static_cast<std::size_t>(slot)];
        s.width = kWidth;
        s.height = kHeight;
        s.type = 0;
        return korva::CreateDIB(e, slot, e.palette.dibColorTable, 24) == 1;
    }
    const std::uint8_t* Out() const { return e.surfaces[kOut].dib.pixels.data(); }
};

void Finish(benchmark::State& state) {
    state.SetBytesProcessed(state.iterations() * kSurfaceBytes);
}

// Runs `draw` once per iteration on a fresh bench.
template <class Draw> void Measure(benchmark::State& state, Bench& b, Draw draw) {
    if (!b.ok)
        return state.SkipWithError("CreateDIB failed");
    for (auto _ : state) {
        draw();
        benchmark::DoNotOptimize(b.Out());
        benchmark::ClobberMemory();
    }
    Finish(state);
}

void BM_KeyedSprite24(benchmark::State& state) {
    Bench b;
    if (korva::SpriteAlloc(b.e, 8 * kSurfaceBytes) != 1 ||
        korva::GetSprite24(b.e, kA, 0, kKey, 0, 0, kWidth, kHeight) != 1)
        return state.SkipWithError("no sprite");
    Measure(state, b, [&] { korva::PutSprite24(b.e, 0, kOut, 0, 0, 0); });
}
BENCHMARK(BM_KeyedSprite24)->Unit(benchmark::kMicrosecond);

template <int Key> void BM_Chip24(benchmark::State& state) {
    Bench b;
    if (korva::ChipAlloc(b.e, 2 * kSurfaceBytes) != 1 ||
        korva::GetChip(b.e, kA, 0, Key, 0, 0, kWidth, kHeight) != 1)
        return state.SkipWithError("no chip");
    Measure(state, b, [&] { korva::PutChip(b.e, 0, kOut, 0, 0, -1, 0, 0, -1, -1, 0); });
}
BENCHMARK(BM_Chip24<-1>)->Name("BM_OpaqueChip24")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Chip24<kKey>)->Name("BM_KeyedChip24")->Unit(benchmark::kMicrosecond);

void BM_TintCopy(benchmark::State& state) {
    Bench b;
    Measure(state, b,
            [&] { korva::GradTintCopy(b.e, 0x6090C0, kA, 0, 0, kWidth, kHeight, kOut, 0, 0, 0); });
}
BENCHMARK(BM_TintCopy)->Unit(benchmark::kMicrosecond);

void BM_AlphaBlend(benchmark::State& state) {
    Bench b;
    Measure(state, b, [&] {
        korva::GradBlend(b.e, 0x4080C0, kA, 0, 0, kB, 0, 0, kWidth, kHeight, kOut, 0, 0, 0);
    });
}
BENCHMARK(BM_AlphaBlend)->Unit(benchmark::kMicrosecond);

void BM_MaskBlend(benchmark::State& state) {
    Bench b;
    Measure(state, b, [&] {
        korva::GradMaskBlend(b.e, kA, 0, 0, kB, 0, 0, kMask, 0, 0, kWidth, kHeight, kOut, 0, 0, 0);
    });
}
BENCHMARK(BM_MaskBlend)->Unit(benchmark::kMicrosecond);

// 32 slots, each blending its own 15-row band of the surface and pausing:
// one tick covers the whole surface once.
void BM_AnimeTick32(benchmark::State& state) {
    Bench b;
    constexpr int kBand = kHeight / korva::kAnimeSlots;
    for (int slot = 0; slot < korva::kAnimeSlots; ++slot) {
        const int y = slot * kBand;
        const std::vector<std::int32_t> program = {-32,   0x808080, kA, 0, y,  kB, 0,  y, kWidth,
                                                   kBand, kOut,     0,  y, -2, 0,  -3, 0};
        korva::SetAnimeData(b.e, slot, 0, program);
        b.e.anime.slots[static_cast<std::size_t>(slot)].mask = 0xFFF;
        korva::SetAnimeState(b.e, slot, 1, 0, 0);
    }
    korva::SetAnimeOn(b.e, true);
    Measure(state, b, [&] { korva::AnimeTick(b.e); });
}
BENCHMARK(BM_AnimeTick32)->Unit(benchmark::kMicrosecond);

void BM_Memcpy(benchmark::State& state) {
    korva::bench::MemcpyBaseline(state, kSurfaceBytes);
}
BENCHMARK(BM_Memcpy)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv) {
    korva::bench::RatioReporter reporter;
    if (!korva::bench::RunBenchmarks(argc, argv, reporter))
        return 1;
    // Every benchmark moves the same number of bytes as the memcpy.
    korva::bench::PrintBandwidthRatios(reporter, "BM_Memcpy",
                                       {"BM_KeyedSprite24", "BM_OpaqueChip24", "BM_KeyedChip24",
                                        "BM_TintCopy", "BM_AlphaBlend", "BM_MaskBlend",
                                        "BM_AnimeTick32"});
    return 0;
}
