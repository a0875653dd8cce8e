// Movie pictures decoded and scaled in frames per second: a four-second
// 640x480 clip of each container, written by the movie writer at the start,
// beside a memcpy of one 640x480 32-bit frame in the same run.
#include "fixtures/movie_writer.h"
#include "platform/media/video_file.h"
#include "ratio_reporter.h"

#include <cstdio>
#include <filesystem>
#include <map>
#include <string>

#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using korva::fixtures::MovieFormat;

constexpr int kWidth = 640, kHeight = 480, kFps = 25, kFrames = 4 * kFps;
constexpr std::int64_t kFrameBytes = std::int64_t{kWidth} * kHeight * 4;

// A gradient with a square moving over it: every picture differs, as in a
// real clip, and the encoders have motion to find.
void DrawClipFrame(int frame, std::span<std::uint32_t> pixels) {
    int boxX = (frame * 9) % (kWidth - 96), boxY = (frame * 5) % (kHeight - 96);
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            bool box = x >= boxX && x < boxX + 96 && y >= boxY && y < boxY + 96;
            auto r = static_cast<std::uint32_t>((x + frame * 2) & 0xFF);
            auto g = static_cast<std::uint32_t>((y * 255) / kHeight);
            auto b = static_cast<std::uint32_t>(((x ^ y) + frame) & 0xFF);
            pixels[static_cast<std::size_t>(y * kWidth + x)] =
                box ? 0xF0E020u : (r << 16 | g << 8 | b);
        }
}

// The clip of each container, written once per run and removed at exit.
class Clips {
  public:
    ~Clips() {
        std::error_code ec;
        fs::remove_all(root_, ec);
    }
    const fs::path& Of(MovieFormat format) {
        auto it = files_.find(format);
        if (it != files_.end())
            return it->second;
        fs::create_directories(root_);
        korva::fixtures::MovieSpec spec;
        spec.format = format;
        spec.width = kWidth;
        spec.height = kHeight;
        spec.framesPerSecond = kFps;
        spec.frames = kFrames;
        spec.draw = DrawClipFrame;
        fs::path file = root_ / ("clip-" + std::to_string(static_cast<int>(format)));
        std::string why;
        if (!korva::fixtures::WriteMovie(spec, file, &why))
            std::fprintf(stderr, "the clip is not written: %s\n", why.c_str());
        return files_.emplace(format, file).first->second;
    }

  private:
    fs::path root_ = fs::temp_directory_path() / ("korva-bench-video-" + std::to_string(getpid()));
    std::map<MovieFormat, fs::path> files_;
};

Clips& TheClips() {
    static Clips clips;
    return clips;
}

void BM_FrameCopy(benchmark::State& state) {
    korva::bench::MemcpyBaseline(state, kFrameBytes);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_FrameCopy);

// One picture per iteration, into a window of the given size; the clip is
// opened again (off the clock) when it ends.
void BM_DecodeAndScale(benchmark::State& state) {
    auto format = static_cast<MovieFormat>(state.range(0));
    const fs::path& file = TheClips().Of(format);
    korva::Framebuffer fb;
    korva::ResizeFramebuffer(fb, static_cast<int>(state.range(1)),
                             static_cast<int>(state.range(2)));
    std::string why;
    auto movie = korva::OpenVideoFile(file, &why);
    if (!movie) {
        state.SkipWithError(why.c_str());
        return;
    }
    int frame = 0;
    for (auto _ : state) {
        if (frame == kFrames) {
            state.PauseTiming();
            movie = korva::OpenVideoFile(file, &why);
            frame = 0;
            state.ResumeTiming();
        }
        bool more = movie->PictureAt(static_cast<std::uint32_t>(frame * 1000 / kFps), fb);
        benchmark::DoNotOptimize(more);
        benchmark::DoNotOptimize(fb.pixels.data());
        ++frame;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_DecodeAndScale)
    ->ArgNames({"format", "w", "h"})
    ->Args({static_cast<int>(MovieFormat::Mpeg1), kWidth, kHeight})
    ->Args({static_cast<int>(MovieFormat::AviMpeg4), kWidth, kHeight})
    ->Args({static_cast<int>(MovieFormat::AviMjpeg), kWidth, kHeight})
    ->Args({static_cast<int>(MovieFormat::Mpeg1), 320, 240})
    ->Args({static_cast<int>(MovieFormat::Mpeg1), 800, 600})
    ->Unit(benchmark::kMillisecond);

// Opening a clip: the container read, the first picture decoded and, where
// the container states no length, the pictures counted.
void BM_Open(benchmark::State& state) {
    const fs::path& file = TheClips().Of(static_cast<MovieFormat>(state.range(0)));
    std::string why;
    for (auto _ : state) {
        auto movie = korva::OpenVideoFile(file, &why);
        benchmark::DoNotOptimize(movie.get());
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_Open)
    ->ArgName("format")
    ->Arg(static_cast<int>(MovieFormat::Mpeg1))
    ->Arg(static_cast<int>(MovieFormat::AviMpeg4))
    ->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    korva::bench::RatioReporter reporter;
    if (!korva::bench::RunBenchmarks(argc, argv, reporter))
        return 1;
    const double copy = reporter.Seconds("BM_FrameCopy");
    struct Row {
        const char* name;
        const char* run;
    };
    const Row rows[] = {
        {"MPEG-1 into 640x480", "BM_DecodeAndScale/format:2/w:640/h:480"},
        {"AVI MPEG-4 into 640x480", "BM_DecodeAndScale/format:1/w:640/h:480"},
        {"AVI MJPEG into 640x480", "BM_DecodeAndScale/format:0/w:640/h:480"},
        {"MPEG-1 into 320x240", "BM_DecodeAndScale/format:2/w:320/h:240"},
        {"MPEG-1 into 800x600", "BM_DecodeAndScale/format:2/w:800/h:600"},
    };
    for (const Row& row : rows) {
        const double t = reporter.Seconds(row.run);
        if (t > 0 && copy > 0)
            std::printf("%-24s %7.0f frames/s (%.2f ms a frame; a frame's memcpy %.3f ms, %.0fx "
                        "faster)\n",
                        row.name, 1 / t, t * 1e3, copy * 1e3, t / copy);
    }
    for (const Row& row :
         {Row{"MPEG-1", "BM_Open/format:2"}, Row{"AVI MPEG-4", "BM_Open/format:1"}})
        if (const double t = reporter.Seconds(row.run); t > 0)
            std::printf("%-24s %7.2f ms to open the clip\n", row.name, t * 1e3);
    return 0;
}
