// Speed of the window blit: a 640 x 480 surface into a window's 32-bit
// framebuffer, 8-bit pixels through the colour table and 24-bit ones from
// their bytes, beside a plain memcpy of the same framebuffer bytes in the
// same run; the ratios are printed at the end.
#include "bench_host.h"
#include "core/engine.h"
#include "core/program_profile.h"
#include "graphics/palette.h"
#include "graphics/surface.h"
#include "graphics/window_blit.h"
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
// Four bytes per framebuffer pixel: 640 * 480 * 4 = 1,228,800.
constexpr std::int64_t kFrameBytes = std::int64_t{kWidth} * kHeight * 4;

korva::HeadlessOptions BenchOptions() {
    return korva::bench::BenchHostOptions(fs::temp_directory_path() /
                                          ("korva-bench-blit-" + std::to_string(::getpid())));
}

// A shown 640 x 480 surface of `bits` (8 with a random colour table, or
// 24) filled with noise, and its window.
struct BlitBench {
    // The host has to come before the engine, which is constructed from it; the members are built
    // in this order and destroyed in reverse.
    korva::HeadlessHost host{BenchOptions()};
    korva::Engine e{host, korva::KorvaProfile()};
    korva::WindowId window = 0;
    bool ok = false;

    // The order matters: the window comes first because the surface stores its id, and the
    // surface's size is set before CreateDIB, which isn't passed one. The caller must check ok
    // before blitting.
    explicit BlitBench(int bits) {
        korva::WindowDesc desc;
        desc.clientWidth = kWidth;
        desc.clientHeight = kHeight;
        window = host.CreateWindow(desc);
        // One generator with a fixed seed supplies first the colours and then the pixels, so each
        // run blits the same picture.
        std::mt19937 rng(5);
        korva::ColorTable colors{};
        for (std::uint32_t& c : colors)
            c = rng() & 0xFFFFFF;
        korva::Surface& s = e.surfaces[1];
        s.width = kWidth;
        s.height = kHeight;
        s.type = 1;
        s.window = window;
        ok = korva::CreateDIB(e, 1, colors, bits) == 1;
        // Filled after CreateDIB so that the noise lands in the buffer the surface now holds. At 8
        // bits each byte is an index into the 256 colours; at 24 bits three bytes make a pixel.
        for (std::uint8_t& p : s.dib.pixels)
            p = static_cast<std::uint8_t>(rng());
    }
};

// The setup stays outside the timed loop, so an iteration is one full-surface blit to the window's
// top left corner.
void RunBlit(benchmark::State& state, int bits) {
    BlitBench b(bits);
    if (!b.ok)
        return state.SkipWithError("CreateDIB failed");
    for (auto _ : state) {
        korva::BlitSurfaceToWindow(b.e, 1, 0, 0, kWidth, kHeight, b.window, 0, 0);
        // Marks the framebuffer as used, and ClobberMemory makes the compiler assume it is read,
        // so the stores can't be optimised away.
        benchmark::DoNotOptimize(b.host.WindowPixels(b.window)->pixels.data());
        benchmark::ClobberMemory();
    }
    // Counts bytes written, not read. An 8-bit source has 307,200 bytes and a 24-bit one 921,600,
    // but both fill the same 1,228,800-byte frame, which keeps the rates comparable with the
    // memcpy.
    state.SetBytesProcessed(state.iterations() * kFrameBytes);
}

void BM_Blit8To32(benchmark::State& state) {
    RunBlit(state, 8);
}
BENCHMARK(BM_Blit8To32)->Unit(benchmark::kMicrosecond);

void BM_Blit24To32(benchmark::State& state) {
    RunBlit(state, 24);
}
BENCHMARK(BM_Blit24To32)->Unit(benchmark::kMicrosecond);

void BM_MemcpyFrame(benchmark::State& state) {
    // One 32-bit element per pixel makes both vectors exactly kFrameBytes long, which the memcpy
    // below depends on.
    std::vector<std::uint32_t> from(static_cast<std::size_t>(kWidth) * kHeight, 0x123456);
    std::vector<std::uint32_t> to(from.size());
    for (auto _ : state) {
        std::memcpy(to.data(), from.data(), static_cast<std::size_t>(kFrameBytes));
        benchmark::DoNotOptimize(to.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * kFrameBytes);
}
BENCHMARK(BM_MemcpyFrame)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv) {
    korva::bench::RatioReporter reporter;
    if (!korva::bench::RunBenchmarks(argc, argv, reporter))
        return 1;
    const double copy = reporter.Seconds("BM_MemcpyFrame");
    for (const char* name : {"BM_Blit8To32", "BM_Blit24To32"}) {
        const double blit = reporter.Seconds(name);
        // Skips a blit without a positive time and avoids dividing by zero when the memcpy has
        // none. A 150 us blit beside a 100 us memcpy gives 1.50.
        if (blit > 0 && copy > 0)
            std::printf(
                "%-14s / memcpy time ratio: %.2f (blit %.1f us, memcpy %.1f us per frame)\n", name,
                blit / copy, blit * 1e6, copy * 1e6);
    }
    return 0;
}
