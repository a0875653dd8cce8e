// The mixer: resampling to the mix rate, channel gains, clipping, ends.
#include "fixtures/packed_wave_writer.h"
#include "platform/audio_mixer.h"

#include <gtest/gtest.h>

namespace korva {
namespace {

WaveSound Constant(int channels, int bits, std::uint32_t rate, std::int16_t value, int frames) {
    fixtures::PcmSound pcm{channels, bits, rate, {}};
    pcm.samples.assign(static_cast<std::size_t>(frames * channels), value);
    return *ParseWaveImage(fixtures::PlainWaveFile(pcm), nullptr);
}

std::vector<std::int16_t> Render(AudioMixer& mixer, std::size_t frames) {
    std::vector<std::int16_t> out(frames * 2);
    mixer.Render(out, frames);
    return out;
}

TEST(AudioMixerTest, ResamplesMixesAndEndsStreams) {
    AudioMixer mixer;
    // 100 frames at 22050 Hz last 200 frames at the mix rate.
    auto id =
        mixer.Add(MakeWaveStream(Constant(1, 16, 22050, 8192, 100), false), AudioChannel::Wave);
    auto out = Render(mixer, 199);
    EXPECT_NEAR(out[0], 8191, 2);
    EXPECT_NEAR(out[2 * 198 + 1], 8191, 2);
    EXPECT_TRUE(mixer.Playing(id));
    out = Render(mixer, 10);
    EXPECT_FALSE(mixer.Playing(id));
    EXPECT_EQ(out[2 * 5], 0);

    // Gains per channel; two loud streams clip instead of wrapping.
    mixer.SetChannelGain(AudioChannel::Midi, 0.5f);
    mixer.Add(MakeWaveStream(Constant(2, 16, 44100, 16384, 50), false), AudioChannel::Midi);
    out = Render(mixer, 10);
    EXPECT_NEAR(out[0], 8191, 2);
    mixer.Add(MakeWaveStream(Constant(1, 8, 44100, 32767, 50), true), AudioChannel::Wave);
    mixer.Add(MakeWaveStream(Constant(1, 16, 44100, 32000, 50), true), AudioChannel::Wave);
    out = Render(mixer, 10);
    EXPECT_EQ(out[0], 32767);
    EXPECT_FALSE(mixer.Idle());
}

TEST(AudioMixerTest, DamagedImagesAreRefusedAndShortDataPlaysWhatIsThere) {
    std::string reason;
    EXPECT_FALSE(ParseWaveImage(std::vector<std::uint8_t>{'R', 'I', 'F', 'F'}, &reason));
    auto file = fixtures::PlainWaveFile(fixtures::PcmSound{1, 16, 22050, {1, 2, 3, 4}});
    file[20] = 2; // not PCM
    EXPECT_FALSE(ParseWaveImage(file, &reason));
    EXPECT_FALSE(reason.empty());
    file[20] = 1;
    file.resize(file.size() - 3); // the data chunk runs past the end
    auto sound = ParseWaveImage(file, &reason);
    ASSERT_TRUE(sound.has_value());
    EXPECT_EQ(sound->Frames(), 2u);
}

} // namespace
} // namespace korva
