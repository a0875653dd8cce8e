// The mixer lib: levels and their bound, fades from scripts, the settings
// block in and out of variables, the volume dialog answered from the list,
// the wave length query, and a level change heard in the mixer's output.
#include "core/flow_support.h"
#include "fixtures/packed_wave_writer.h"
#include "platform/cp932.h"
#include "platform/virtual_mixer.h"
#include "support/audio_levels.h"

#include <gmock/gmock.h>

#include <cmath>
#include <map>

namespace korva::test {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;

// The fixture turns each "act N" line of a script into a snapshot of the mixer and variables,
// keyed by N. Dialog answers have to be queued before Run, since the whole script plays inside
// that one call.
class MixerLibTest : public FlowFixture {
  protected:
    void SetUp() override {
        FlowFixture::SetUp();
        Options().maxMillis = 20000;
        action = [this](Engine& e, int act) {
            // A control that gives no value is recorded as 0.
            speakers[act] = Host().SoundCard().SpeakerControlValue(0).value_or(0);
            waveOut[act] =
                Host().SoundCard().DeviceVolume(VolumeDeviceKind::WaveOut, 0).value_or(0);
            // Copies R100 to R119 in order, so vars[n][i] is R(100 + i). The values are appended,
            // so an act number used twice would leave its second reading from index 20 on.
            for (int i = 0; i < 20; ++i)
                vars[act].push_back(GetVar(e, 100 + i));
        };
    }
    // Queues one control change for a dialog that opens later in the run. Button 0 means no button
    // is pressed; the test ends its changes with Reply(IdOk).
    void Change(DialogControlKind kind, int id, int value) {
        BoxReply r;
        r.button = 0;
        r.control = kind;
        r.controlId = id;
        r.controlValue = value;
        Host().QueueReply(r);
    }
    std::map<int, std::uint32_t> speakers, waveOut;
    std::map<int, std::vector<std::int32_t>> vars;
};

TEST_F(MixerLibTest, LevelsDriveTheRoutesLoadedFromTheSettingsBlock) {
    Script("INIT.SO4", R"(
        _let R100, 0
        _let R101, 0
        _let R105, 3
        _let R110, 2
        _let R115, 1
        _let R116, 1
        _load_volume_settings R100
        _mixer_set_main_vol 500
        _mixer_set_wave_vol 500
        _mixer_set_wave_fader_vol 0x8000
        act 1
        _mixer_get_main_vol R100
        _mixer_get_wave_fader_vol R101
        _get_cdda_vol R102, R103
        _mixer_set_wave_vol -5
        act 2
        _end
    )");
    EXPECT_EQ(Run(), 0);
    EXPECT_THAT(BoxTexts(), ElementsAre());
    // Level 500 out of 1000 is half of the 16-bit range.
    EXPECT_EQ(speakers[1], 32768u);
    // Level and fader multiply: half of a half is 16384 (0x4000). The factor 0x10001 puts that
    // value in both the low and the high word, giving 0x40004000.
    EXPECT_EQ(waveOut[1], 16384u * 0x10001u);
    EXPECT_EQ(vars[2][0], 500);
    EXPECT_EQ(vars[2][1], 0x8000);
    EXPECT_EQ(vars[2][2], 1000); // read from the CD source line at full
    EXPECT_EQ(vars[2][3], 0);
    // The level of -5 gives the same output as a full one: only the fader's half, 0x8000, is left.
    EXPECT_EQ(waveOut[2], 0x8000u * 0x10001u);
    // At exit the main channel's saved value is back; the wave channel keeps.
    EXPECT_EQ(Host().SoundCard().SpeakerControlValue(0), 0xFFFFu);
    EXPECT_EQ(Host().SoundCard().DeviceVolume(VolumeDeviceKind::WaveOut, 0), 0x8000u * 0x10001u);
}

TEST_F(MixerLibTest, AValueAboveTheRangeEndsTheProgramAfterItsBox) {
    Script("INIT.SO4", R"(
        _mixer_set_wave_vol 0x10000
        mark 1
        _end
    )");
    Run();
    // The mark after the rejected command is never reached.
    EXPECT_THAT(marks, ElementsAre());
    ASSERT_FALSE(BoxTexts().empty());
    EXPECT_THAT(BoxText(0), HasSubstr("_mixer_set_wave_vol の値が高すぎますす"));
}

TEST_F(MixerLibTest, AMainFadeLowersTheFaderOnTicksAndStopsTheWaveAtZero) {
    // Ten seconds of samples at 22050 Hz, which is where the 10000 ms read into R101 comes from.
    fixtures::PcmSound tone{1, 16, 22050, std::vector<std::int16_t>(22050 * 10, 3000)};
    WriteGameFile("A.WAV", fixtures::PlainWaveFile(tone));
    Script("INIT.SO4", R"(
        _load_volume_settings R100
        _load_wav 0, "A.WAV"
        _play_wav 0, 1
        _mixer_set_main_fade -16384, 2
        _mixer_set_main_fade_end 1
        _wait 2000
        _mixer_get_main_fader_vol R100
        _get_wave_length R101, 0
        act 1
        _end
    )");
    EXPECT_EQ(Run(), 0);
    // Both the fader read by the script and the speaker control must have come down to 0 within
    // the 2000 ms wait.
    EXPECT_EQ(vars[1][0], 0);
    EXPECT_EQ(vars[1][1], 10000);
    EXPECT_EQ(speakers[1], 0u);
}

TEST_F(MixerLibTest, TheDialogChangesALevelAtOnceAndStoresTheChoices) {
    Script("INIT.SO4", R"(
        _let R116, 1
        _let R115, 1
        _load_volume_settings R100
        _volume_dialog R100
        act 1
        _load_volume_settings R100
        act 2
        _end
    )");
    // Slider 1039 moves the wave level: 500 shows up as 32768 in the wave device at act 1.
    Change(DialogControlKind::Slider, 1039, 500);
    Change(DialogControlKind::DropList, 1020, 5);
    Change(DialogControlKind::CheckBox, 1032, 0);
    Change(DialogControlKind::DropList, 1037, 1);
    Reply(IdOk);
    EXPECT_EQ(Run(), 0);
    auto boxes = Host().Boxes();
    ASSERT_EQ(boxes.size(), 1u);
    const ControlDialogRequest& dialog = boxes[0].controlDialog;
    EXPECT_EQ(BoxCaption(0), "ﾎﾞﾘｭｰﾑの設定");
    ASSERT_EQ(dialog.controls.size(), 16u);
    EXPECT_EQ(dialog.controls[2].items.size(), 10u);
    EXPECT_EQ(dialog.controls[6].items.size(), 14u);
    // The dialog holds its strings in CP932, so they are converted before the comparison with a
    // UTF-8 literal.
    EXPECT_EQ(Cp932ToUtf8(dialog.controls[6].items[2]),
              "CD-ROMドライブ内部のボリュームをコントロールする");
    EXPECT_EQ(waveOut[1], 32768u * 0x10001u);
    // List 1020 was set to item 5 and list 1037 to item 1; these come back in R100 and R110.
    EXPECT_EQ(vars[1][0], 5);
    EXPECT_EQ(vars[1][1], 1); // main: keep
    EXPECT_EQ(vars[1][10], 1);
    EXPECT_EQ(vars[1][15], 1);
    EXPECT_EQ(vars[1][16], 1);
    EXPECT_EQ(vars[1][2], 0); // not written
    // The second load takes the stored choices into the engine: R100 goes to channel 0 and R110 to
    // channel 2, as each channel's values start five variables after the last.
    EXPECT_EQ(E().volume.channels[0].routeType, 5);
    EXPECT_EQ(E().volume.channels[2].routeType, 1);
}

// What is heard: the mixer's output falls to a quarter when the wave level
// goes from 1000 to 250.
TEST_F(MixerLibTest, TheAudioOutputFollowsAChannelsLevel) {
    auto out = Root() / "audio.wav";
    Options().audioOut = out;
    fixtures::PcmSound tone{1, 16, 22050, {}};
    // Three seconds of tone outlast both one-second waits, so the sound cannot run out before act
    // 2.
    for (int i = 0; i < 22050 * 3; ++i)
        tone.samples.push_back(static_cast<std::int16_t>(16000 * std::sin(i / 4.0)));
    WriteGameFile("A.WAV", fixtures::PlainWaveFile(tone));
    Script("INIT.SO4", R"(
        _load_volume_settings R100
        _load_wav 0, "A.WAV"
        _play_wav 0, 1
        _wait 1000
        act 1
        _mixer_set_wave_vol 250
        _wait 1000
        act 2
        _end
    )");
    std::map<int, std::uint32_t> at;
    // Replaces the fixture's recorder; only the times of the acts are needed here.
    action = [&](Engine&, int act) { at[act] = Host().TimeGetTime(); };
    EXPECT_EQ(Run(), 0);
    // The output has to be finished before the file is read back.
    ASSERT_TRUE(Host().FinishAudio());
    auto sound = fixtures::ReadPlainWave(ReadHostFile(out));
    ASSERT_TRUE(sound.has_value());
    auto peak = [&](std::size_t fromMs, std::size_t toMs) {
        return PeakBetween(*sound, fromMs, toMs);
    };
    // Both windows keep clear of the level change, so neither peak mixes old and new loudness.
    long before = peak(at[1] - 500, at[1] - 10);
    long after = peak(at[1] + 100, at[2] - 10);
    // Rules out silence, which would also make the division below meaningless.
    ASSERT_GT(before, 8000);
    // With a peak of 16000 before, anything from 3680 to 4320 after passes.
    EXPECT_NEAR(static_cast<double>(after) / before, 0.25, 0.02);
}

} // namespace
} // namespace korva::test
