// The wave sound commands: loading plain and packed waves into slots, the
// player's flags on the virtual clock, failures, and what the mixer wrote.
#include "core/flow_support.h"
#include "fixtures/packed_wave_writer.h"
#include "media/packed_wave.h"
#include "media/wave_player.h"
#include "support/audio_levels.h"

#include <gmock/gmock.h>

#include <cmath>
#include <map>

namespace korva::test {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;

// A 22050 Hz tone of `ms` milliseconds.
fixtures::PcmSound Tone(int ms, int bits = 16) {
    fixtures::PcmSound sound{1, bits, 22050, {}};
    for (int i = 0; i < 22050 * ms / 1000; ++i)
        sound.samples.push_back(static_cast<std::int16_t>(8000 * std::sin(i / 4.0)));
    return sound;
}

class SoundCommandsTest : public FlowFixture {
  protected:
    void SetUp() override {
        FlowFixture::SetUp();
        Options().maxMillis = 20000;
        action = [this](Engine& e, int act) {
            seen[act] = {Host().TimeGetTime(), IsWaveSoundPlaying(e)};
            if (slotToKeep >= 0 && e.waveSlots.slots[static_cast<std::size_t>(slotToKeep)])
                kept[act] = *e.waveSlots.slots[static_cast<std::size_t>(slotToKeep)];
        };
    }
    struct Seen {
        std::uint32_t time = 0;
        bool playing = false;
    };
    std::map<int, Seen> seen;
    int slotToKeep = -1;
    std::map<int, std::vector<std::uint8_t>> kept;
};

TEST_F(SoundCommandsTest, SlotsHoldPlainImagesAsReadAndPackedOnesDecoded) {
    auto plain = fixtures::PlainWaveFile(Tone(50));
    auto packed = *fixtures::PackedWaveFile(4, Tone(80));
    WriteGameFile("A.WAV", plain);
    WriteGameFile("B.WAV", packed);
    slotToKeep = 7;
    Script("INIT.SO4", R"(
        _load_wav 7, "A.WAV"
        act 1
        _load_wav 7, "b.wav"
        act 2
        _end
    )");
    EXPECT_EQ(Run(), 0);
    EXPECT_THAT(BoxTexts(), ElementsAre());
    EXPECT_EQ(kept[1], plain);
    auto decoded = UnpackWaveImage(packed, nullptr);
    ASSERT_TRUE(decoded.has_value());
    EXPECT_EQ(kept[2], *decoded);
    EXPECT_EQ(kept[2].size(), kWaveHeaderSize + Tone(80).samples.size() * 2);
}

TEST_F(SoundCommandsTest, FlagsDecideWhetherTheScriptWaitsAndWhatStops) {
    WriteGameFile("A.WAV", fixtures::PlainWaveFile(Tone(500)));
    WriteGameFile("B.WAV", fixtures::PlainWaveFile(Tone(200)));
    Script("INIT.SO4", R"(
        _load_wav 0, "A.WAV"
        _load_wav 1, "B.WAV"
        act 1
        _play_wav 0, 0
        act 2
        _play_wav 0, 1
        act 3
        _play_wav 1, 0x11
        act 4
        _stop_wav
        act 5
        _play_wav 1, 9
        _wait 1000
        act 6
        _play_wav 5, 1
        act 7
        _end
    )");
    EXPECT_EQ(Run(), 0);
    // Flags 0: the command returns once the sound has ended.
    EXPECT_GE(seen[2].time - seen[1].time, 500u);
    EXPECT_FALSE(seen[2].playing);
    // Flags 1: at once, while it plays; no-stop leaves it playing.
    EXPECT_LT(seen[3].time - seen[2].time, 50u);
    EXPECT_TRUE(seen[3].playing);
    EXPECT_TRUE(seen[4].playing);
    EXPECT_FALSE(seen[5].playing);
    // A looping sound of 200 ms still plays a second later.
    EXPECT_TRUE(seen[6].playing);
    // An empty slot plays no sound: the one playing stops.
    EXPECT_FALSE(seen[7].playing);
    EXPECT_THAT(DebugLines(), testing::Contains(HasSubstr("wave play")));
}

TEST_F(SoundCommandsTest, UnreadableFilesEndTheProgramAndBadSlotsAreIgnored) {
    struct Case {
        const char* name;
        std::vector<std::uint8_t> file; // empty: no file at all
        bool ends;
    };
    auto badHeader = *fixtures::PackedWaveFile(8, fixtures::PcmSound{2, 16, 22050, {1, 2, 3, 4}});
    badHeader[4 + 22] = 1; // the header says mono for a stereo mode
    const Case cases[] = {{"missing", {}, true}, {"packed with a wrong header", badHeader, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Fresh();
        if (!c.file.empty())
            WriteGameFile("X.WAV", c.file);
        Script("INIT.SO4", "_load_wav 3, \"X.WAV\"\nmark 1\n_end");
        Run();
        EXPECT_THAT(marks, ElementsAre());
        // A missing file has the file layer's own box before it.
        EXPECT_THAT(BoxTexts().back(), HasSubstr("wav file が読み込めません"));
    }

    Fresh();
    WriteGameFile("A.WAV", fixtures::PlainWaveFile(Tone(50)));
    Script("INIT.SO4", R"(
        _load_wav 256, "A.WAV"
        _load_wav -1, "A.WAV"
        _play_wav 300, 1
        mark 1
        _end
    )");
    EXPECT_EQ(Run(), 0);
    EXPECT_THAT(marks, ElementsAre(1));
    EXPECT_THAT(BoxTexts(), ElementsAre());
    EXPECT_THAT(DebugLines(), testing::Contains(HasSubstr("wave slot 256")));
}

// The mixer's output on the virtual clock: silence until the sound starts,
// the tone for its length, silence after, and the file as long as the run.
TEST_F(SoundCommandsTest, TheAudioFileHoldsWhatPlayedAtItsTime) {
    auto out = Root() / "audio.wav";
    Options().audioOut = out;
    WriteGameFile("A.WAV", fixtures::PlainWaveFile(Tone(300)));
    Script("INIT.SO4", R"(
        _load_wav 0, "A.WAV"
        _wait 1000
        act 1
        _play_wav 0, 1
        _wait 1000
        act 2
        _end
    )");
    EXPECT_EQ(Run(), 0);
    ASSERT_TRUE(Host().FinishAudio());
    auto file = ReadHostFile(out);
    auto sound = fixtures::ReadPlainWave(file);
    ASSERT_TRUE(sound.has_value());
    EXPECT_EQ(sound->channels, 2);
    EXPECT_EQ(sound->sampleRate, 44100u);
    const std::uint32_t end = Host().TimeGetTime();
    EXPECT_NEAR(static_cast<double>(sound->samples.size() / 2), end * 44.1, 2.0);

    auto loudness = [&](std::size_t fromMs, std::size_t toMs) {
        return PeakBetween(*sound, fromMs, toMs);
    };
    const std::uint32_t start = seen[1].time;
    EXPECT_EQ(loudness(0, start), 0);
    EXPECT_GT(loudness(start + 10, start + 290), 4000);
    EXPECT_EQ(loudness(start + 310, seen[2].time), 0);
}

} // namespace
} // namespace korva::test
