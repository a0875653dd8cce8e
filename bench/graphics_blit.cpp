// Speed of the window blit: a 640 x 480 8-bit surface through its colour
// table into a window's 32-bit framebuffer, beside a plain memcpy of the same
// framebuffer bytes in the same run; the ratio is printed at the end.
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
constexpr std::int64_t kFrameBytes = std::int64_t{kWidth} * kHeight * 4;

korva::HeadlessOptions BenchOptions() {
    return korva::bench::BenchHostOptions(fs::temp_directory_path() /
                                          ("korva-bench-blit-" + std::to_string(::getpid())));
}

void BM_Blit8To32(benchmark::State& state) {
    korva::HeadlessHost host(BenchOptions());
    korva::Engine e(host, korva::KorvaProfile());
    korva::WindowDesc desc;
    desc.clientWidth = kWidth;
    desc.clientHeight = kHeight;
    const korva::WindowId window = host.CreateWindow(desc);

    std::mt19937 rng(5);
    korva::ColorTable colors{};
    for (std::uint32_t& c : colors)
        c = rng() & 0xFFFFFF;
    korva::Surface& s = e.surfaces[1];
    s.width = kWidth;
    s.height = kHeight;
    s.type = 1;
    s.window = window;
    if (korva::CreateDIB(e, 1, colors, 8) != 1) {
        state.SkipWithError("CreateDIB failed");
        return;
    }
    for (std::uint8_t& p : s.dib.pixels)
        p = static_cast<std::uint8_t>(rng());

    for (auto _ : state) {
        korva::BlitSurfaceToWindow(e, 1, 0, 0, kWidth, kHeight, window, 0, 0);
        benchmark::DoNotOptimize(host.WindowPixels(window)->pixels.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * kFrameBytes);
}
BENCHMARK(BM_Blit8To32)->Unit(benchmark::kMicrosecond);

void BM_MemcpyFrame(benchmark::State& state) {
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
    const double blit = reporter.Seconds("BM_Blit8To32");
    const double copy = reporter.Seconds("BM_MemcpyFrame");
    if (blit > 0 && copy > 0)
        std::printf("blit / memcpy time ratio: %.2f (blit %.1f us, memcpy %.1f us per frame)\n",
                    blit / copy, blit * 1e6, copy * 1e6);
    return 0;
}
