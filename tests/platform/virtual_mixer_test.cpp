// The emulated sound card: its values kept between runs, a damaged state
// file replaced by the defaults, and the channel gains it sets.
#include "platform/headless/reply_list.h"
#include "platform/virtual_mixer.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>

namespace korva {
namespace {

namespace fs = std::filesystem;

class VirtualMixerTest : public ::testing::Test {
  protected:
    void SetUp() override {
        std::random_device rd;
        root_ = fs::temp_directory_path() / ("korva-card-" + std::to_string(rd()));
        fs::create_directories(root_);
    }
    void TearDown() override { fs::remove_all(root_); }
    // The same path for each card in a test, so a later card reads what an earlier one left.
    fs::path File() const { return root_ / "sound_card.txt"; }
    std::unique_ptr<VirtualMixer> Card() {
        // The log callback writes into the fixture, which outlives any card held in a test body.
        // Making a second card stands for a second run.
        return std::make_unique<VirtualMixer>(VirtualMixer::DefaultLayout(), File(),
                                              [this](const std::string& l) { log_.push_back(l); });
    }
    fs::path root_;
    std::vector<std::string> log_;
};

TEST_F(VirtualMixerTest, DeviceValuesAreKeptBetweenRuns) {
    {
        auto card = Card();
        std::uint32_t h = card->OpenMixer(0);
        auto speakers = card->LineByComponentType(h, kDstSpeakers);
        ASSERT_TRUE(speakers);
        auto control = card->LineControlByType(h, speakers->lineId, kControlTypeVolume);
        ASSERT_TRUE(control);
        EXPECT_TRUE(card->SetControlValue(h, control->controlId, 0x1234));
        // The two 16-bit halves are the left and right volumes; they differ here so that losing or
        // swapping one would show.
        EXPECT_TRUE(card->SetDeviceVolume(VolumeDeviceKind::WaveOut, 0, 0x11112222));
        card->SetDiscDriveVolume(40);
    }
    auto again = Card();
    EXPECT_EQ(again->SpeakerControlValue(0), 0x1234u);
    EXPECT_EQ(again->DeviceVolume(VolumeDeviceKind::WaveOut, 0), 0x11112222u);
    EXPECT_EQ(again->DiscDriveVolume(), 40u);
    // A good state file is read back without a word in the log.
    EXPECT_TRUE(log_.empty());
}

TEST_F(VirtualMixerTest, ADamagedStateFileGivesTheDefaultsWithOneLogLine) {
    // The first text lacks the heading line; the others have it and go wrong in the line after.
    for (const char* text : {"garbage", "# KORVA virtual mixer 1\ncontrol 0 999 5\n",
                             "# KORVA virtual mixer 1\nwaveout 0 1 extra\n",
                             "# KORVA virtual mixer 1\ndrive 1000\n"}) {
        std::ofstream(File(), std::ios::binary | std::ios::trunc) << text;
        log_.clear();
        auto card = Card();
        // The defaults are full volume: 0xFFFF for the speakers, and the same in both halves for
        // the wave device.
        EXPECT_EQ(card->SpeakerControlValue(0), 0xFFFFu) << text;
        EXPECT_EQ(card->DeviceVolume(VolumeDeviceKind::WaveOut, 0), 0xFFFFFFFFu) << text;
        EXPECT_EQ(log_.size(), 1u) << text;
        // The old card goes before the log is cleared, so nothing it might still log is counted
        // against the next one.
        card.reset();
        log_.clear();
        EXPECT_EQ(Card()->SpeakerControlValue(0), 0xFFFFu);
        EXPECT_TRUE(log_.empty()) << "the defaults replaced the damaged file: " << text;
    }
}

TEST_F(VirtualMixerTest, GainsFollowTheSpeakersTheSourceAndTheDevice) {
    // Declared before the card so that it is destroyed after it: the card holds a function that
    // refers to this mixer.
    AudioMixer mixer;
    auto card = Card();
    card->AttachAudio([&mixer]() -> AudioMixer& { return mixer; });
    std::uint32_t h = card->OpenMixer(0);
    auto speakers = card->LineByComponentType(h, kDstSpeakers);
    auto control = card->LineControlByType(h, speakers->lineId, kControlTypeVolume);
    card->SetControlValue(h, control->controlId, 0x8000);
    // The multiplication puts 0x8000 in both halves, giving 0x80008000, so left and right are
    // equally at half.
    card->SetDeviceVolume(VolumeDeviceKind::MidiOut, 0, 0x8000u * 0x10001u);
    card->SetDiscDriveVolume(0);
    // The speakers are at 0x8000 of 0xFFFF, about 0.500008, hence the tolerance. The wave device
    // is still at full, so wave stays at a half, while MIDI is halved twice to a quarter.
    EXPECT_NEAR(mixer.ChannelGain(AudioChannel::Wave), 0.5, 0.001);
    EXPECT_NEAR(mixer.ChannelGain(AudioChannel::Midi), 0.25, 0.001);
    // Zero times anything is exactly zero, so no tolerance is needed.
    EXPECT_EQ(mixer.ChannelGain(AudioChannel::Cd), 0.0f);
    card->CloseMixer(h);
    // The control id worked a moment ago; it is the closed handle that makes the call fail.
    EXPECT_FALSE(card->SetControlValue(h, control->controlId, 0));
}

TEST(ControlReplies, ParseBeforeTheButtonThatClosesTheDialog) {
    auto replies = ParseReplies("slider 1019 500\nlist 1020 3\ncheck 1032 0\nlist x\nok\n");
    // Five lines give four replies: "list x" has no numbers and is dropped without stopping the
    // lines after it.
    ASSERT_EQ(replies.size(), 4u);
    // A reply that sets a control carries button 0, which tells it from the one that closes the
    // dialog.
    EXPECT_EQ(replies[0].button, 0);
    EXPECT_EQ(replies[0].control, DialogControlKind::Slider);
    EXPECT_EQ(replies[0].controlId, 1019);
    EXPECT_EQ(replies[0].controlValue, 500);
    EXPECT_EQ(replies[1].control, DialogControlKind::DropList);
    EXPECT_EQ(replies[2].control, DialogControlKind::CheckBox);
    EXPECT_EQ(replies[3].button, IdOk);
}

} // namespace
} // namespace korva
