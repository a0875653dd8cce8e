// Opening a 5-minute track file at 4 minutes and mixing its first 10 ms, as
// a CD range starting late in a track does: by seeking near the point, beside
// opening at the start and beside decoding from the start up to the point
// (what reaching it cost before the seek). WAV, FLAC and MP3 tracks.
#include "fixtures/audio_track_writer.h"
#include "platform/media/decoded_audio.h"
#include "ratio_reporter.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <vector>

namespace {

namespace fs = std::filesystem;
using korva::fixtures::TrackFormat;

constexpr std::uint32_t kTrackSeconds = 300;
constexpr std::uint64_t kSkip = std::uint64_t{240} * korva::kMixRate;
constexpr std::size_t kMixFrames = korva::kMixRate / 100;
constexpr const char* kNames[] = {"wav", "flac", "mp3"};
constexpr TrackFormat kFormats[] = {TrackFormat::Wav, TrackFormat::Flac, TrackFormat::Mp3};

// The track of each format, written once.
const fs::path& Track(int format) {
    static std::vector<fs::path> files;
    if (files.empty()) {
        fs::path dir = fs::temp_directory_path() / "korva-bench-cd-seek";
        fs::create_directories(dir);
        auto sound =
            korva::fixtures::CountingSound(korva::kMixRate, 2, korva::kMixRate * kTrackSeconds);
        for (int i = 0; i < 3; ++i) {
            files.push_back(dir / (std::string("track02.") + kNames[i]));
            if (!fs::exists(files.back()))
                korva::fixtures::WriteAudioTrack(kFormats[i], sound, files.back());
        }
    }
    return files[static_cast<std::size_t>(format)];
}

// Opens the track at `skip`, mixes `drop` frames and then 10 ms.
void OpenAndMix(benchmark::State& state, std::uint64_t skip, std::uint64_t drop) {
    const fs::path& file = Track(static_cast<int>(state.range(0)));
    std::vector<float> mix(2 * 4096);
    for (auto _ : state) {
        auto stream = korva::OpenAudioFile(file, skip, std::nullopt, nullptr);
        if (!stream) {
            state.SkipWithError("the track does not open");
            return;
        }
        for (std::uint64_t done = 0; done < drop;)
            done += stream->MixInto(
                        mix, static_cast<std::size_t>(std::min<std::uint64_t>(4096, drop - done)),
                        1.0f) +
                    (stream->Ended() ? drop : 0);
        std::fill(mix.begin(), mix.end(), 0.0f);
        if (stream->MixInto(mix, kMixFrames, 1.0f) != kMixFrames)
            state.SkipWithError("the track ends early");
        benchmark::DoNotOptimize(mix.data());
    }
    state.SetLabel(kNames[state.range(0)]);
}

void BM_OpenAtStart(benchmark::State& state) {
    OpenAndMix(state, 0, 0);
}
void BM_OpenAt4Minutes(benchmark::State& state) {
    OpenAndMix(state, kSkip, 0);
}
void BM_DecodeFromStartTo4Minutes(benchmark::State& state) {
    OpenAndMix(state, 0, kSkip);
}
BENCHMARK(BM_OpenAtStart)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenAt4Minutes)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecodeFromStartTo4Minutes)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    korva::bench::RatioReporter reporter;
    if (!korva::bench::RunBenchmarks(argc, argv, reporter))
        return 1;
    for (int i = 0; i < 3; ++i) {
        const std::string arg = "/" + std::to_string(i);
        const double seek = reporter.Seconds("BM_OpenAt4Minutes" + arg);
        const double start = reporter.Seconds("BM_OpenAtStart" + arg);
        const double decode = reporter.Seconds("BM_DecodeFromStartTo4Minutes" + arg);
        if (seek > 0 && start > 0 && decode > 0)
            std::printf("%-4s at 4 min: %.2f ms (at the start %.2f ms; decoding up to it %.1f ms, "
                        "%.0fx the seek)\n",
                        kNames[i], seek * 1e3, start * 1e3, decode * 1e3, decode / seek);
    }
    return 0;
}
