// The mixer's real-time factor: seconds of sound mixed per second with a
// wave sound, a MIDI file (through the sound font) and a CD range (a track
// file decoded by FFmpeg) playing at once, beside the wave alone.
#include "fixtures/midi_writer.h"
#include "fixtures/packed_wave_writer.h"
#include "platform/audio_mixer.h"
#include "platform/media/cd_disc.h"
#include "platform/media/decoded_audio.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <vector>

namespace {

namespace fs = std::filesystem;
// Sets the length of the generated tones, the amount mixed per iteration and the factor in the
// reported rate, so the three stay in step.
constexpr int kSeconds = 10;

korva::fixtures::PcmSound Tone(std::uint32_t rate, int channels) {
    korva::fixtures::PcmSound sound{channels, 16, rate, {}};
    // Counts single samples, not frames: 44,100 Hz in stereo gives 882,000. Left and right take
    // alternate points of one sine. The peak of 8000 leaves headroom in 16 bits when sounds are
    // added together.
    for (std::uint32_t i = 0; i < rate * kSeconds * static_cast<std::uint32_t>(channels); ++i)
        sound.samples.push_back(static_cast<std::int16_t>(8000 * std::sin(i / 9.0)));
    return sound;
}

void Write(const fs::path& p, const std::vector<std::uint8_t>& bytes) {
    std::ofstream(p, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
}

// A disc folder with one audio track and a MIDI file, made once.
const fs::path& Fixtures() {
    // Runs once per process. The folder name is fixed, so a later run writes over the same files.
    static const fs::path dir = [] {
        fs::path d = fs::temp_directory_path() / "korva-bench-media";
        fs::create_directories(d);
        // This track has to turn up at index 1 of the disc's list, where Mix looks for it after
        // checking that there are at least two.
        Write(d / "track02.wav", korva::fixtures::PlainWaveFile(Tone(44100, 2)));
        Write(d / "TUNE.MID", korva::fixtures::DemoTune(kSeconds * 4, 250));
        return d;
    }();
    return dir;
}

// Static, so the image outlives the streams made from it in any iteration.
const std::vector<std::uint8_t>& WaveImage() {
    static const auto image = korva::fixtures::PlainWaveFile(Tone(22050, 1));
    return image;
}

void Mix(benchmark::State& state, bool all) {
    const fs::path& dir = Fixtures();
    auto disc = korva::ReadDiscFolder(dir, nullptr);
    if (!disc || disc->tracks.size() < 2) {
        state.SkipWithError("the disc folder did not read");
        return;
    }
    const fs::path font = korva::FindSoundFont();
    // One block of 1024 stereo frames, two samples each.
    std::vector<std::int16_t> out(2 * 1024);
    for (auto _ : state) {
        // A new mixer and new streams for each iteration, so the sounds start from the beginning.
        // Opening them is therefore part of the measured time.
        korva::AudioMixer mixer;
        mixer.Add(korva::MakeWaveStream(*korva::ParseWaveImage(WaveImage(), nullptr), false),
                  korva::AudioChannel::Wave);
        if (all) {
            const korva::DiscTrack& t = disc->tracks[1];
            // The range ends at start plus length, so the whole track is opened.
            mixer.Add(korva::OpenDiscRange(*disc, t.start, t.start + t.length),
                      korva::AudioChannel::Cd);
            mixer.Add(korva::OpenMidiFile(dir / "TUNE.MID", font, nullptr),
                      korva::AudioChannel::Midi);
        }
        // Renders in whole blocks, so the last one may run past the ten seconds by less than 1024
        // frames.
        for (std::size_t done = 0; done < korva::kMixRate * kSeconds; done += 1024)
            mixer.Render(out, 1024);
        benchmark::DoNotOptimize(out.data());
    }
    // Seconds of sound divided by the time spent: 5 iterations in half a second give 50 / 0.5 =
    // 100 times real time.
    state.counters["realtime_x"] = benchmark::Counter(
        static_cast<double>(state.iterations()) * kSeconds, benchmark::Counter::kIsRate);
}

void BM_MixWaveOnly(benchmark::State& state) {
    Mix(state, false);
}
void BM_MixWaveMidiCd(benchmark::State& state) {
    Mix(state, true);
}
BENCHMARK(BM_MixWaveOnly)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MixWaveMidiCd)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
