// Speed of the image decoders. JPEG: the same 640 x 480 baseline files (4:2:0
// and 4:4:4, from libjpeg's encoder) decoded by this runtime's decoder and by
// libjpeg-turbo in the same run, through TurboJPEG with its SIMD and through
// libjpeg with SIMD switched off; the ratios are printed at the end. Packed
// 256-colour and pt1 images (versions 0 and 2) of 640 x 480 in pixels per
// second beside a memcpy of their output.
#include "graphics/image_decoders.h"
#include "bench_host.h"
#include "core/engine.h"
#include "core/program_profile.h"
#include "fixtures/jpeg_writer.h"
#include "fixtures/packed_image_writer.h"
#include "fixtures/pt1_writer.h"
#include "graphics/jpeg_decode.h"
#include "graphics/surface.h"
#include "platform/headless/headless_host.h"
#include "ratio_reporter.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <jpeglib.h>
#include <map>
#include <random>
#include <string>
#include <turbojpeg.h>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;
constexpr int kWidth = 640, kHeight = 480;
// 307,200 pixels per picture. Each iteration counts this many items, so the rates come out in
// pixels per second whether a benchmark writes one byte per pixel or three.
constexpr std::int64_t kPixels = std::int64_t{kWidth} * kHeight;

// A photograph-like picture: gradients, a disc, some texture.
korva::fixtures::BmpPicture Photo() {
    korva::fixtures::BmpPicture b;
    b.width = kWidth;
    b.height = kHeight;
    b.bitCount = 24;
    // The fixed seed gives the same picture, and so the same test data, on every run.
    std::mt19937 rng(5);
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            const int dx = x - 320, dy = y - 240;
            const int grain = static_cast<int>(rng() % 12);
            // Over the whole picture red and green stay at or below 220 and blue at or below 131:
            // at x = 639 red is 30 + 179 + 11. Any change must keep each value within 0 to 255,
            // because the packing below doesn't clamp.
            int r = 30 + x * 180 / kWidth + grain, g = 60 + y * 150 / kHeight + grain,
                bl = 120 + grain;
            // Inside the disc dy runs from -119 to 119, so green goes from 239 at the top down to
            // 161 at the bottom. The sharp rim gives the JPEG files a hard edge next to the smooth
            // gradients.
            if (dx * dx + dy * dy < 120 * 120) {
                r = 240 - grain;
                g = 200 - dy / 3;
                bl = 80;
            }
            // Packed as 0x00RRGGBB. A channel above 255 would spill into its neighbour.
            b.pixels.push_back(static_cast<std::uint32_t>(r << 16 | g << 8 | bl));
        }
    return b;
}

// An 8-bit picture of the kind packed images hold: flat areas, gradients
// and edges.
korva::fixtures::BmpPicture Paletted() {
    korva::fixtures::BmpPicture b;
    b.width = kWidth;
    b.height = kHeight;
    b.bitCount = 8;
    // A grey ramp: entry 0x80 becomes 0x808080, so an index is also its brightness.
    for (int i = 0; i < 256; ++i)
        b.palette.push_back(static_cast<std::uint32_t>(i * 0x010101));
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            const int dx = x - 320, dy = y - 240;
            // The diagonal gradient tops out at 1118 * 200 / 1120 = 199 and takes a new value
            // about every 5.6 pixels, which leaves short runs of equal bytes. The disc uses only
            // 230 and 231, in a checkerboard of 16-pixel squares, so it never shares a value with
            // the gradient.
            int v = (x + y) * 200 / (kWidth + kHeight);
            if (dx * dx + dy * dy < 100 * 100)
                v = 230 + (x / 16 + y / 16) % 2;
            b.pixels.push_back(static_cast<std::uint32_t>(v));
        }
    return b;
}

// Built on first use and kept for the whole process. The benchmarks hold references into the map,
// which later insertions leave valid. Looking up an unknown name with [] adds an empty file
// instead of failing, so the keys must match those in MakeFiles.
std::map<std::string, Bytes>& Files() {
    static std::map<std::string, Bytes> files;
    return files;
}

// Has to run before the benchmarks start, since they only look their input up. The keys set here
// are the strings that the BENCHMARK_CAPTURE lines pass on.
void MakeFiles() {
    const korva::fixtures::BmpPicture photo = Photo();
    Files()["420"] =
        korva::fixtures::EncodeJpeg(photo, {korva::fixtures::JpegLayout::Color2x2, 85});
    Files()["444"] =
        korva::fixtures::EncodeJpeg(photo, {korva::fixtures::JpegLayout::Color1x1, 85});
    Files()["packed256"] = korva::fixtures::EncodeGrph256(Paletted());
    Files()["pt1v0"] = korva::fixtures::EncodePt1(photo, {0, 0xFFFFFFFF, 0, 0});
    Files()["pt1v2"] = korva::fixtures::EncodePt1(photo, {2, 0xFFFFFFFF, 0, 0});
}

// libjpeg's decoder: BGR rows into one buffer.
bool LibjpegDecode(const Bytes& file, Bytes& out) {
    jpeg_decompress_struct c{};
    jpeg_error_mgr err{};
    // The error manager goes in before jpeg_create_decompress, which may already report through
    // it. The standard handler for fatal errors prints a message and exits the process, so a
    // broken file ends the run and doesn't come back as false.
    c.err = jpeg_std_error(&err);
    jpeg_create_decompress(&c);
    jpeg_mem_src(&c, file.data(), static_cast<unsigned long>(file.size()));
    if (jpeg_read_header(&c, TRUE) != JPEG_HEADER_OK) {
        jpeg_destroy_decompress(&c);
        return false;
    }
    // Set between reading the header, which fills in the default colour space, and starting
    // decompression, which fixes it. BGR is the order TurboJPEG is asked for as well, so both
    // write the same layout.
    c.out_color_space = JCS_EXT_BGR;
    jpeg_start_decompress(&c);
    // The output size is known only after jpeg_start_decompress. Rows are packed without padding,
    // 640 * 3 = 1920 bytes here. A caller that passes the same vector again pays for the
    // allocation only the first time.
    const std::size_t row = static_cast<std::size_t>(c.output_width) * 3;
    out.resize(row * c.output_height);
    while (c.output_scanline < c.output_height) {
        // jpeg_read_scanlines advances output_scanline itself, so the row pointer is worked out
        // afresh from it and the loop needs no counter of its own.
        JSAMPROW rows[1] = {out.data() + row * c.output_scanline};
        jpeg_read_scanlines(&c, rows, 1);
    }
    // Valid only once all rows have been read, which the loop above guarantees; stopping early
    // would call for jpeg_abort_decompress instead.
    jpeg_finish_decompress(&c);
    jpeg_destroy_decompress(&c);
    return true;
}

void BM_JpegDecode(benchmark::State& state, const char* layout) {
    const Bytes& file = Files()[layout];
    // Kept outside the loop so that one vector serves all iterations.
    Bytes dib;
    for (auto _ : state) {
        if (korva::JpegDecode(file, dib) != korva::kJpegDecoded) {
            state.SkipWithError("decode failed");
            return;
        }
        benchmark::DoNotOptimize(dib.data());
    }
    state.SetItemsProcessed(state.iterations() * kPixels);
}

void BM_TurboJpegSimd(benchmark::State& state, const char* layout) {
    const Bytes& file = Files()[layout];
    tjhandle tj = tjInitDecompress();
    // Sized once, before timing, for three bytes per pixel: 921,600 bytes.
    Bytes out(static_cast<std::size_t>(kPixels) * 3);
    for (auto _ : state) {
        // A pitch of 0 means tightly packed rows of 1920 bytes, which is what the buffer was sized
        // for. Flags of 0 leave the library free to use its SIMD code.
        if (tjDecompress2(tj, file.data(), static_cast<unsigned long>(file.size()), out.data(),
                          kWidth, 0, kHeight, TJPF_BGR, 0) != 0) {
            state.SkipWithError("TurboJPEG failed");
            // Leaves the loop without returning, so that the handle is still destroyed below.
            break;
        }
        benchmark::DoNotOptimize(out.data());
    }
    tjDestroy(tj);
    state.SetItemsProcessed(state.iterations() * kPixels);
}

// SIMD is off here only because main made libjpeg settle that choice before the benchmarks
// started; nothing in this function turns it off.
void BM_LibjpegNoSimd(benchmark::State& state, const char* layout) {
    const Bytes& file = Files()[layout];
    Bytes out;
    for (auto _ : state) {
        if (!LibjpegDecode(file, out)) {
            state.SkipWithError("libjpeg failed");
            return;
        }
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(state.iterations() * kPixels);
}

// The second argument becomes part of the benchmark's name, as in BM_JpegDecode/420. main puts
// together the same names to find the times, so a change here must be made there too.
BENCHMARK_CAPTURE(BM_JpegDecode, 420, "420")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_TurboJpegSimd, 420, "420")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_LibjpegNoSimd, 420, "420")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_JpegDecode, 444, "444")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_TurboJpegSimd, 444, "444")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_LibjpegNoSimd, 444, "444")->Unit(benchmark::kMillisecond);

// The process id keeps two runs at the same time out of each other's folders. Within one process
// the path stays the same, so main can remove what Options created.
fs::path Root() {
    return fs::temp_directory_path() / ("korva-bench-decoders-" + std::to_string(::getpid()));
}

// An engine on a headless host with surface 1 a 640 x 480 24-bit
// off-screen surface.
struct Bench {
    // Declared before the engine because members are built in this order and the engine is
    // constructed from the host; the engine is also destroyed first.
    korva::HeadlessHost host;
    korva::Engine e;
    // Static because it runs while the first member is being initialised. It makes the game folder
    // before the host is given its root.
    static korva::HeadlessOptions Options() {
        fs::create_directories(Root() / "GAME");
        return korva::bench::BenchHostOptions(Root());
    }
    Bench() : host(Options()), e(host, korva::KorvaProfile()) {
        korva::Surface& s = e.surfaces[1];
        s.width = kWidth;
        s.height = kHeight;
    }
    // Kept apart from the constructor, which only sets the size, because the packed 256-colour
    // benchmark decodes into its own buffer and needs no surface pixels. CreateDIB reports success
    // as 1.
    bool Ready() { return korva::CreateDIB(e, 1, e.palette.dibColorTable, 24) == 1; }
};

void BM_Grph256Decode(benchmark::State& state) {
    Bench b;
    const Bytes& file = Files()["packed256"];
    // One byte per pixel with rows of 640 bytes, so the output is palette indexes.
    Bytes pixels(static_cast<std::size_t>(kPixels));
    for (auto _ : state) {
        // The palette is dropped and has no destination, which leaves the pixels as the output to
        // be timed.
        korva::DecodeGrph256(b.e, file, korva::kPackedPaletteDropped,
                             korva::PaletteDestination::Nowhere(), 0, {pixels, kWidth}, -2, 1, 0,
                             0);
        benchmark::DoNotOptimize(pixels.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kPixels);
}
BENCHMARK(BM_Grph256Decode)->Unit(benchmark::kMicrosecond);

void BM_Pt1Decode(benchmark::State& state, const char* name) {
    Bench b;
    if (!b.Ready()) {
        state.SkipWithError("CreateDIB failed");
        return;
    }
    const Bytes& file = Files()[name];
    for (auto _ : state) {
        // Reset before each load, so that all iterations start from the same placement whatever
        // the previous one left behind.
        b.e.images.placement = {0, 0, 0, 0};
        korva::LoadPt1(b.e, "BG.PT1", 1, file, -2, 0);
        benchmark::DoNotOptimize(b.e.surfaces[1].dib.pixels.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kPixels);
}
BENCHMARK_CAPTURE(BM_Pt1Decode, v0, "pt1v0")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_Pt1Decode, v2, "pt1v2")->Unit(benchmark::kMicrosecond);

// Both buffers are filled before the loop, so the first touch of their memory isn't timed. The
// sizes are 307,200 bytes for 8 bits and 921,600 for 24, but the items counted are pixels, to
// match the decoders.
void BM_Memcpy(benchmark::State& state, std::int64_t bytesPerPixel) {
    const auto bytes = static_cast<std::size_t>(bytesPerPixel * kPixels);
    Bytes from(bytes, 1), to(bytes);
    for (auto _ : state) {
        std::memcpy(to.data(), from.data(), bytes);
        benchmark::DoNotOptimize(to.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kPixels);
}
// The output of an 8-bit and of a 24-bit picture.
BENCHMARK_CAPTURE(BM_Memcpy, 8bit, 1)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_Memcpy, 24bit, 3)->Unit(benchmark::kMicrosecond);

// Prints how many times longer name took than base: 3 ms against 2 ms gives 1.50, so lower is
// better. Nothing is printed unless both times are positive, which also rules out a division by
// zero.
void Ratio(const korva::bench::RatioReporter& r, const std::string& name, const std::string& base,
           const char* what) {
    const double t = r.Seconds(name), b = r.Seconds(base);
    if (t > 0 && b > 0)
        std::printf("%-28s %.2f x %s (%.2f ms, %.2f ms)\n", name.c_str(), t / b, what, t * 1e3,
                    b * 1e3);
}

} // namespace

int main(int argc, char** argv) {
    // libjpeg reads its SIMD switch once, at its first use: the files are
    // made and its decoder runs with SIMD off. TurboJPEG is a library of its
    // own, first used after the switch is gone, so it keeps its SIMD.
    setenv("JSIMD_FORCENONE", "1", 1);
    MakeFiles();
    Bytes warm;
    LibjpegDecode(Files()["420"], warm);
    unsetenv("JSIMD_FORCENONE");

    korva::bench::RatioReporter reporter;
    if (!korva::bench::RunBenchmarks(argc, argv, reporter))
        return 1;
    for (const char* layout : {"420", "444"}) {
        const std::string ours = std::string("BM_JpegDecode/") + layout;
        Ratio(reporter, ours, std::string("BM_TurboJpegSimd/") + layout,
              "the time of libjpeg-turbo with SIMD");
        Ratio(reporter, ours, std::string("BM_LibjpegNoSimd/") + layout,
              "the time of libjpeg-turbo without SIMD");
    }
    // The baseline follows the output size: one byte per pixel for the packed 256-colour image,
    // three for the pt1 images on their 24-bit surface.
    const std::string copy8 = "BM_Memcpy/8bit", copy24 = "BM_Memcpy/24bit";
    Ratio(reporter, "BM_Grph256Decode", copy8, "the time of a memcpy of its output");
    Ratio(reporter, "BM_Pt1Decode/v0", copy24, "the time of a memcpy of its output");
    Ratio(reporter, "BM_Pt1Decode/v2", copy24, "the time of a memcpy of its output");
    // With an error code remove_all doesn't throw for a file system error, so a folder that can't
    // be deleted doesn't spoil a finished run. A folder that was never made is no error either.
    std::error_code ec;
    fs::remove_all(Root(), ec);
    return 0;
}
