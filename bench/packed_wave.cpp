// Packed wave decoding in samples per second, each mode family beside a
// plain copy of the same 16-bit PCM in the same run; the ratio is printed.
#include "media/packed_wave.h"
#include "fixtures/packed_wave_writer.h"
#include "ratio_reporter.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

using korva::fixtures::PcmSound;
// Samples over all channels together: 1,048,576 in mono, or 524,288 stereo frames. Equal totals
// let the modes be compared with one PCM copy.
constexpr std::size_t kSamples = 1 << 20;

PcmSound Tone(int channels) {
    PcmSound sound{channels, 16, 22050, {}};
    for (std::size_t i = 0; i < kSamples; ++i)
        sound.samples.push_back(
            static_cast<std::int16_t>(9000 * std::sin(static_cast<double>(i) / (7.0 + i % 3))));
    return sound;
}

// The first call encodes all four files, ahead of the timed loop. A mode without a case gets the
// mode 0 file, so a new Arg below needs its own entry here, with a stereo tone if the mode is
// stereo.
const std::vector<std::uint8_t>& PackedOf(std::uint32_t mode) {
    static const auto nibbles = *korva::fixtures::PackedWaveFile(0, Tone(1));
    static const auto oki = *korva::fixtures::PackedWaveFile(2, Tone(1));
    static const auto prefix = *korva::fixtures::PackedWaveFile(4, Tone(1));
    static const auto stereo = *korva::fixtures::PackedWaveFile(12, Tone(2));
    switch (mode) {
    case 2:
        return oki;
    case 4:
        return prefix;
    case 12:
        return stereo;
    default:
        return nibbles;
    }
}

void BM_PcmCopy(benchmark::State& state) {
    std::vector<std::uint8_t> pcm(kSamples * 2, 0x5A), out(pcm.size());
    for (auto _ : state) {
        std::memcpy(out.data(), pcm.data(), pcm.size());
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * kSamples));
}
BENCHMARK(BM_PcmCopy)->Unit(benchmark::kMillisecond);

void BM_DecodePackedWave(benchmark::State& state) {
    auto mode = static_cast<std::uint32_t>(state.range(0));
    const auto& file = PackedOf(mode);
    // Room for a wave header in front of the 16-bit samples.
    std::vector<std::uint8_t> out(korva::kWaveHeaderSize + kSamples * 2);
    // The decoder is given the file without its first 4 bytes; the mode is passed as a separate
    // argument.
    std::span<const std::uint8_t> source(file.data() + 4, file.size() - 4);
    for (auto _ : state) {
        std::size_t n = korva::DecodePackedWave(mode, out, source);
        benchmark::DoNotOptimize(n);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * kSamples));
}
BENCHMARK(BM_DecodePackedWave)->Arg(0)->Arg(2)->Arg(4)->Arg(12)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    korva::bench::RatioReporter reporter;
    if (!korva::bench::RunBenchmarks(argc, argv, reporter))
        return 1;
    double copy = reporter.Seconds("BM_PcmCopy");
    // Runs parallel to modes below; the two must keep the same order, and the modes must match the
    // Arg list above.
    const char* names[] = {"0 (nibbles)", "2 (OKI)", "4 (prefix codes)", "12 (stereo prefix)"};
    const int modes[] = {0, 2, 4, 12};
    for (int i = 0; i < 4; ++i) {
        // The library appends the argument to the name, so mode 4 is found as
        // BM_DecodePackedWave/4.
        double t = reporter.Seconds("BM_DecodePackedWave/" + std::to_string(modes[i]));
        // Both times must be positive before dividing. With a copy of 1 ms and a decode of 4 ms
        // the line shows 262.1 M samples/s and 0.250x.
        if (t > 0 && copy > 0)
            std::printf("mode %s: %.1f M samples/s, %.3fx the speed of a PCM copy\n", names[i],
                        kSamples / t / 1e6, copy / t);
    }
    return 0;
}
