// Speed of loading a 640 x 480 24-bit BMP into a 24-bit surface: the whole
// load through the file layer, and the drawing of the same file from memory,
// beside a plain memcpy of the file's bytes in the same run; the ratios are
// printed at the end.
#include "bench_host.h"
#include "core/engine.h"
#include "core/program_profile.h"
#include "fixtures/bmp_writer.h"
#include "graphics/dib_draw.h"
#include "graphics/image_load.h"
#include "graphics/palette.h"
#include "graphics/surface.h"
#include "platform/headless/headless_host.h"
#include "ratio_reporter.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;

constexpr int kWidth = 640, kHeight = 480;

// The process id in the name gives each running process its own folder. Within one process every
// call returns the same path, so the code that writes BG.BMP, the host's drive C: and the removal
// at the end of main all agree on it.
fs::path Root() {
    return fs::temp_directory_path() / ("korva-bench-bmp-" + std::to_string(::getpid()));
}

// The picture is built on the first call and kept until the program ends, so both benchmarks and
// the memcpy work on the same bytes. The fixed seed makes the noise the same in every run.
const std::vector<std::uint8_t>& BmpFile() {
    static const std::vector<std::uint8_t> file = [] {
        korva::fixtures::BmpPicture bmp;
        bmp.width = kWidth;
        bmp.height = kHeight;
        bmp.bitCount = 24;
        std::mt19937 rng(3);
        bmp.pixels.resize(static_cast<std::size_t>(kWidth) * kHeight);
        for (std::uint32_t& p : bmp.pixels)
            p = rng() & 0xFFFFFF;
        return korva::fixtures::BuildBmp(bmp);
    }();
    return file;
}

// An engine on a headless host whose C:\GAME holds BG.BMP, with surface 1 a
// 640 x 480 24-bit off-screen surface.
struct Bench {
    // The host must stay declared before the engine: members are constructed in this order and
    // destroyed in reverse, and the engine is constructed from the host.
    korva::HeadlessHost host;
    korva::Engine e;

    // Runs while the host's constructor argument is evaluated, so the folder and BG.BMP are on
    // disk before the host exists. The stream is a temporary, closed at the end of its statement,
    // so the file is complete by the return.
    static korva::HeadlessOptions Options() {
        fs::create_directories(Root() / "GAME");
        std::ofstream(Root() / "GAME" / "BG.BMP", std::ios::binary)
            .write(reinterpret_cast<const char*>(BmpFile().data()),
                   static_cast<std::streamsize>(BmpFile().size()));
        return korva::bench::BenchHostOptions(Root());
    }

    Bench() : host(Options()), e(host, korva::KorvaProfile()) {
        e.paths.modulePath = "C:\\GAME\\KORVA.EXE";
        e.paths.exeDir = "C:\\GAME\\";
        korva::Surface& s = e.surfaces[1];
        s.width = kWidth;
        s.height = kHeight;
        s.type = 0;
    }
    // CreateDIB is passed no size, so the constructor has to set the surface's width and height
    // first. Both benchmarks call this once, before their timed loops.
    bool Ready() { return korva::CreateDIB(e, 1, e.palette.dibColorTable, 24) == 1; }
};

void BM_LoadGrph24Bmp(benchmark::State& state) {
    Bench b;
    if (!b.Ready()) {
        state.SkipWithError("CreateDIB failed");
        return;
    }
    for (auto _ : state) {
        // SkipWithError only marks the run as failed and doesn't leave the loop, hence the return
        // after it.
        if (korva::LoadGrph24(b.e, "BG.BMP", 1, -1, 0) != 1) {
            state.SkipWithError("load failed");
            return;
        }
        // Together these two calls make the compiler treat the pixels as read, so it can't drop
        // the stores being measured.
        benchmark::DoNotOptimize(b.e.surfaces[1].dib.pixels.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(BmpFile().size()));
}
BENCHMARK(BM_LoadGrph24Bmp)->Unit(benchmark::kMicrosecond);

void BM_DrawDib24FromMemory(benchmark::State& state) {
    Bench b;
    if (!b.Ready()) {
        state.SkipWithError("CreateDIB failed");
        return;
    }
    const std::vector<std::uint8_t>& file = BmpFile();
    const std::span<const std::uint8_t> bytes(file);
    std::int32_t w = 0, h = 0;
    for (auto _ : state) {
        // A BMP has a 14-byte file header and then, here, a 40-byte info header. A 24-bit picture
        // needs no colour table, so the pixels start at 14 + 40 = 54.
        korva::DrawDibTo24(b.e, "BG.BMP", bytes.subspan(14), bytes.subspan(54), 1, -1, 0, 0, 0, w,
                           h);
        benchmark::DoNotOptimize(b.e.surfaces[1].dib.pixels.data());
        benchmark::ClobberMemory();
    }
    // Counts the whole file, headers included, as the other two benchmarks do, so the three byte
    // rates compare directly. The pixels alone are 640 * 480 * 3 = 921,600 bytes.
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(file.size()));
}
BENCHMARK(BM_DrawDib24FromMemory)->Unit(benchmark::kMicrosecond);

void BM_MemcpyFileBytes(benchmark::State& state) {
    const std::vector<std::uint8_t>& from = BmpFile();
    std::vector<std::uint8_t> to(from.size());
    for (auto _ : state) {
        std::memcpy(to.data(), from.data(), from.size());
        benchmark::DoNotOptimize(to.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(from.size()));
}
BENCHMARK(BM_MemcpyFileBytes)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv) {
    korva::bench::RatioReporter reporter;
    if (!korva::bench::RunBenchmarks(argc, argv, reporter))
        return 1;
    const double copy = reporter.Seconds("BM_MemcpyFileBytes");
    for (const char* name : {"BM_LoadGrph24Bmp", "BM_DrawDib24FromMemory"}) {
        const double t = reporter.Seconds(name);
        // A benchmark without a positive time prints no line, and the check on copy prevents a
        // division by zero. With 300 us for a load and 100 us for the memcpy the ratio is 3.00.
        if (t > 0 && copy > 0)
            std::printf("%s / memcpy time ratio: %.2f (%.1f us, memcpy %.1f us per file)\n", name,
                        t / copy, t * 1e6, copy * 1e6);
    }
    // The error_code overload reports a failed removal there instead of throwing, so cleaning up
    // can't change the exit code.
    std::error_code ec;
    fs::remove_all(Root(), ec);
    return 0;
}
