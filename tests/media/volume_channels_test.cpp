// The volume channels on the emulated sound card: device values, every
// route of the four lists, fades and their end actions, and the values put
// back on deactivation and at exit.
#include "core/engine.h"
#include "files/registry_path.h"
#include "fixtures/packed_wave_writer.h"
#include "media/volume_channels.h"
#include "media/wave_player.h"
#include "platform/virtual_mixer.h"
#include "support/engine_fixture.h"

#include <gmock/gmock.h>

#include <cstring>

namespace korva::test {
namespace {

using C = VolumeChannelId;

// The level runs from 0 to 1000 and the fader from 0 to 0xFFFF. Level 500 at full fader gives 500
// * 65536 / 1000 = 32768, and fader 0x8000 halves that to 16384.
struct DeviceValueCase {
    std::int32_t level, fader;
    std::uint32_t value;
};

class DeviceValue : public ::testing::TestWithParam<DeviceValueCase> {};

TEST_P(DeviceValue, ScalesTheLevelByTheFader) {
    EXPECT_EQ(ChannelDeviceValue(GetParam().level, GetParam().fader), GetParam().value);
}

// Level 1000 would come to 65536, one more than 16 bits hold, so it and anything above give
// 0xFFFF. A negative level or fader counts as full, not as silence. Level 0xFFFF is cut to full
// first and then scaled, which leaves 0x8000 at fader 0x8000.
INSTANTIATE_TEST_SUITE_P(
    Levels, DeviceValue,
    ::testing::Values(DeviceValueCase{500, 0xFFFF, 32768}, DeviceValueCase{500, 0x8000, 16384},
                      DeviceValueCase{999, 0xFFFF, 999 * 65536 / 1000},
                      DeviceValueCase{1000, 0xFFFF, 0xFFFF}, DeviceValueCase{5000, 0xFFFF, 0xFFFF},
                      DeviceValueCase{-1, 0xFFFF, 0xFFFF}, DeviceValueCase{0xFFFF, 0x8000, 0x8000},
                      DeviceValueCase{1000, -1, 0xFFFF}, DeviceValueCase{0, 0xFFFF, 0}));

// Every device starts at a value of its own, so a saved value shows where it
// came from.
VirtualMixer::Layout StartingLayout(std::uint32_t control, std::uint32_t device) {
    VirtualMixer::Layout l = VirtualMixer::DefaultLayout();
    for (auto& m : l.mixers)
        for (auto& d : m.destinations) {
            for (auto& c : d.controls)
                c.value = control;
            // A source control of another type gets 0, while the destination controls above take
            // the value whatever their type.
            for (auto& s : d.sources)
                for (auto& c : s.controls)
                    c.value = c.info.type == kControlTypeVolume ? control : 0;
        }
    // A device volume packs two 16-bit sides into one word, so callers pass 0x40004000 where a
    // mixer control takes 0x4000.
    for (auto* list : {&l.aux, &l.midiOut, &l.waveOut})
        for (auto& d : *list)
            d.volume = device;
    return l;
}

class VolumeChannelsTest : public EngineFixture {
  protected:
    // The types stand in channel order: main, CD, MIDI, wave. Routes, restore flags and the active
    // flag must be in place before VolumeInit, which opens the devices from them. A test that
    // needs another card sets Options().soundCard before calling this.
    Engine& Start(std::array<std::int32_t, 4> types, std::int32_t restore = 1) {
        Engine& e = NewEngine();
        e.app.activeFlag = 1;
        for (int c = 0; c < kVolumeChannels; ++c) {
            e.volume.channels[static_cast<std::size_t>(c)].routeType = types[c];
            e.volume.channels[static_cast<std::size_t>(c)].restoreFlag = restore;
        }
        VolumeInit(e);
        return e;
    }
    // The reference points into the engine's own state, so a test can set a level or a fade
    // through it and then call apply or tick.
    VolumeChannel& Ch(C c) { return E().volume.channels[static_cast<std::size_t>(c)]; }
    VirtualMixer& Card() { return Host().SoundCard(); }
    // The values the channel's records hold on the card now.
    std::vector<std::uint32_t> DeviceValues(C c) {
        // The mixer values are read through the channel's own open handles, so this works after a
        // suspend, which keeps them, but not after a close.
        const VolumeChannel& ch = Ch(c);
        std::vector<std::uint32_t> out;
        for (int i = 0; i < ch.mixerCount; ++i)
            out.push_back(Card().ControlValue(ch.mixers[i].handle, ch.mixers[i].controlId).value());
        // Main ends up as WaveOut here, which does no harm because none of its routes in the list
        // below has device records.
        VolumeDeviceKind kind = c == C::Cd     ? VolumeDeviceKind::Aux
                                : c == C::Midi ? VolumeDeviceKind::MidiOut
                                               : VolumeDeviceKind::WaveOut;
        for (int i = 0; i < ch.deviceCount; ++i)
            out.push_back(Card().DeviceVolume(kind, ch.devices[i].id).value());
        return out;
    }
};

struct RouteCase {
    C channel;
    std::int32_t type;
    int mixers, devices; // records the route finds on the default card
};

// A test name may hold only letters, digits and underscores, so type -4 of the main channel
// becomes MainTypeMinus4.
std::string RouteName(const ::testing::TestParamInfo<RouteCase>& info) {
    const char* names[] = {"Main", "Cd", "Midi", "Wave"};
    return std::string(names[static_cast<int>(info.param.channel)]) + "Type" +
           (info.param.type < 0 ? "Minus" : "") + std::to_string(std::abs(info.param.type));
}

// The fixture already derives from the test class, so the parameter comes in through the interface
// alone; TestWithParam would add a second test base.
class EveryRoute : public VolumeChannelsTest, public ::testing::WithParamInterface<RouteCase> {};

// Opening saves the device values (and the level follows them); applying
// drives every record; restoring puts the saved values back.
TEST_P(EveryRoute, OpensSavesAppliesAndRestoresItsDevices) {
    const RouteCase& rc = GetParam();
    Options().soundCard = StartingLayout(0x4000, 0x40004000);
    std::array<std::int32_t, 4> types{1, 3, 2, 2}; // every other channel on no route
    types[static_cast<std::size_t>(rc.channel)] = rc.type;
    Start(types);
    VolumeChannel& ch = Ch(rc.channel);
    EXPECT_EQ(ch.mixerCount, rc.mixers);
    EXPECT_EQ(ch.deviceCount, rc.devices);
    const int records = rc.mixers + rc.devices;
    // With no record there is no device value to take the level from, so it stays at full and
    // there is nothing to apply or restore.
    if (records == 0) {
        EXPECT_EQ(ch.level, 1000);
        return;
    }
    for (int i = 0; i < ch.mixerCount; ++i)
        EXPECT_EQ(ch.mixers[i].saved, 0x4000u);
    for (int i = 0; i < ch.deviceCount; ++i)
        EXPECT_EQ(ch.devices[i].saved, 0x40004000u);
    // The saved 0x4000 is a quarter of the range: 16384 * 1000 / 65535 gives level 250. A device
    // record gives the same level, from one 16-bit half of its packed value.
    EXPECT_EQ(ch.level, 0x4000 * 1000 / 65535);
    ch.level = 500;
    VolumeApply(E(), rc.channel);
    // No route in the list finds both mixer and device records, so one expected value serves the
    // whole channel. For devices level 500 stands in both halves, 0x80008000.
    const std::uint32_t driven = ch.mixerCount > 0 ? 32768u : 32768u * 0x10001u;
    EXPECT_THAT(DeviceValues(rc.channel), ::testing::Each(driven));
    // Suspending puts values back here because Start sets the restore flag of each channel to 1 by
    // default.
    VolumeSuspend(E());
    const std::uint32_t saved = ch.mixerCount > 0 ? 0x4000u : 0x40004000u;
    EXPECT_THAT(DeviceValues(rc.channel), ::testing::Each(saved));
}

// The record counts belong to the default card's layout and change with it. The type numbers
// differ by channel: the ten source types start at 4 for CD but at 3 for MIDI and wave, so CD type
// 4 and MIDI type 3 both look for the digital source.
std::vector<RouteCase> AllRoutes() {
    std::vector<RouteCase> cases;
    // Main: auto finds the speakers; 2 to 9 each destination kind once.
    cases.push_back({C::Main, 0, 1, 0});
    cases.push_back({C::Main, 1, 0, 0});
    for (int t = 2; t <= 9; ++t)
        cases.push_back({C::Main, t, 1, 0});
    // The default card's sources: all ten under the speakers, the three
    // players again under the headphones, microphone and line under wave in.
    auto sources = [](std::uint32_t type) {
        // These five sit under two destinations each, and a route opens a record for every
        // matching line, so they give two records where the other sources give one.
        const std::uint32_t twice[] = {kSrcWaveOut, kSrcSynthesizer, kSrcCompactDisc,
                                       kSrcMicrophone, kSrcLine};
        return std::find(std::begin(twice), std::end(twice), type) != std::end(twice) ? 2 : 1;
    };
    cases.push_back({C::Cd, 0, sources(kSrcCompactDisc), 0});
    cases.push_back({C::Cd, 1, 0, 1}); // the CD aux input only
    cases.push_back({C::Cd, 3, 0, 0});
    for (int t = 4; t <= 13; ++t)
        cases.push_back({C::Cd, t, sources(kSrcDigital + static_cast<std::uint32_t>(t - 4)), 0});
    for (C c : {C::Midi, C::Wave}) {
        cases.push_back({c, 0, 2, 0});
        cases.push_back({c, 1, 0, 1}); // the devices with a volume
        cases.push_back({c, 2, 0, 0});
        for (int t = 3; t <= 12; ++t)
            cases.push_back({c, t, sources(kSrcDigital + static_cast<std::uint32_t>(t - 3)), 0});
    }
    // Type 12 is the last of the wave list, so 13 is the first number past it. The negative type
    // checks the other side.
    cases.push_back({C::Wave, 13, 0, 0}); // outside the list: no route
    cases.push_back({C::Main, -4, 0, 0});
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Lists, EveryRoute, ::testing::ValuesIn(AllRoutes()), RouteName);

TEST_F(VolumeChannelsTest, AnUnknownRouteIsLoggedOnceAndDrivesNothing) {
    Start({99, 3, 2, 2});
    // Start has already run VolumeInit once. The second run meets the same unknown route, and the
    // count below covers both.
    VolumeInit(E());
    auto lines = DebugLines();
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                            [](const std::string& l) {
                                return l.find("route 99 of the main channel") != std::string::npos;
                            }),
              1);
    EXPECT_EQ(Ch(C::Main).mixerCount, 0);
}

TEST_F(VolumeChannelsTest, MidiAutoWithoutASynthesizerLineKeepsToTheDevices) {
    VirtualMixer::Layout l = StartingLayout(0x4000, 0x40004000);
    // Without a synthesizer source the auto route, type 0, has no mixer line to take and falls
    // back to the MIDI output devices.
    for (auto& d : l.mixers[0].destinations)
        std::erase_if(d.sources, [](const VirtualMixer::Line& s) {
            return s.componentType == kSrcSynthesizer;
        });
    Options().soundCard = l;
    Start({1, 3, 0, 2});
    EXPECT_EQ(Ch(C::Midi).autoFallback, 1);
    EXPECT_EQ(Ch(C::Midi).mixerCount, 0);
    Ch(C::Midi).level = 500;
    MidiVolumeApply(E());
    EXPECT_EQ(Card().DeviceVolume(VolumeDeviceKind::MidiOut, 0), 32768u * 0x10001u);
    MidiVolumeRestore(E());
    EXPECT_EQ(Card().DeviceVolume(VolumeDeviceKind::MidiOut, 0), 0x40004000u);
    // Choosing a route by number ends the fallback, so the flag must not outlive the auto route
    // that set it.
    MidiVolumeSetType(E(), 3);
    EXPECT_EQ(Ch(C::Midi).autoFallback, 0);
}

TEST_F(VolumeChannelsTest, CdAutoWithNoMatchingLineEndsWithAnEmptyDigitalSearch) {
    VirtualMixer::Layout l = VirtualMixer::DefaultLayout();
    for (auto& d : l.mixers[0].destinations)
        d.sources.clear();
    Options().soundCard = l;
    Start({1, 0, 2, 2});
    EXPECT_EQ(Ch(C::Cd).mixerCount, 0);
    // Apply, restore and close must each cope with a channel that has no records. The other three
    // channels are on routes that open nothing, so a handle still open at the end could only be
    // the CD channel's.
    Ch(C::Cd).level = 0;
    CddaVolumeApply(E());
    CddaVolumeRestore(E());
    CddaVolumeClose(E());
    EXPECT_EQ(Card().OpenHandleCount(), 0);
}

// Deactivation restores the channels with the flag, activation applies all,
// exit restores and closes, and nothing happens after exit.
TEST_F(VolumeChannelsTest, ActivationAndExitPutValuesBackAndApplyThemAgain) {
    Options().soundCard = StartingLayout(0x4000, 0x40004000);
    // Main drives a mixer control and wave a device, with the restore flag set on main alone, so
    // one suspend shows both outcomes.
    Start({0, 3, 2, 1});
    Ch(C::Main).restoreFlag = 1;
    Ch(C::Wave).restoreFlag = 0;
    Ch(C::Main).level = 500;
    Ch(C::Wave).level = 500;
    MainVolumeApply(E());
    WaveVolumeApply(E());
    ASSERT_EQ(Card().SpeakerControlValue(0), 32768u);
    E().app.activeFlag = 0;
    E().hooks.VolumeSuspend(E());
    EXPECT_EQ(Card().SpeakerControlValue(0), 0x4000u);
    // Wave has no restore flag, so its device keeps the applied 0x80008000 while main has gone
    // back to 0x4000.
    EXPECT_EQ(Card().DeviceVolume(VolumeDeviceKind::WaveOut, 0), 32768u * 0x10001u);
    E().app.activeFlag = 1;
    // Restoring changes the device but not the channel's level, so resuming can write level 500
    // again.
    E().hooks.VolumeResume(E());
    EXPECT_EQ(Card().SpeakerControlValue(0), 32768u);
    // The handles stay open through suspend and resume; only the exit hook closes them.
    const int handles = Card().OpenHandleCount();
    EXPECT_GT(handles, 0);
    E().hooks.VolumeTerm(E());
    EXPECT_EQ(Card().SpeakerControlValue(0), 0x4000u);
    EXPECT_EQ(Card().OpenHandleCount(), 0);
    // After exit neither suspend nor resume touches the devices.
    Ch(C::Main).level = 100;
    // Level 100 would show on the card as 6553 if either call still wrote to it.
    E().hooks.VolumeResume(E());
    E().hooks.VolumeSuspend(E());
    EXPECT_EQ(Card().SpeakerControlValue(0), 0x4000u);
}

TEST_F(VolumeChannelsTest, WhatIsHeardFollowsTheDevices) {
    // The channel's own gain and the main gain multiply: wave at half under main at half is heard
    // at 0.25, while MIDI, still at full, is heard at 0.5.
    Start({0, 0, 0, 0});
    Ch(C::Wave).level = 500;
    WaveVolumeApply(E());
    EXPECT_NEAR(Host().Mixer().ChannelGain(AudioChannel::Wave), 0.5, 0.01);
    Ch(C::Main).level = 500;
    MainVolumeApply(E());
    EXPECT_NEAR(Host().Mixer().ChannelGain(AudioChannel::Wave), 0.25, 0.01);
    EXPECT_NEAR(Host().Mixer().ChannelGain(AudioChannel::Midi), 0.5, 0.01);
}

// --- Fades ---------------------------------------------------------------------

int gCdStops = 0, gMidiStops = 0;

// End action 1 stops playback when the fader reaches its bound, 0 just ends the fade, and 2 leaves
// the countdown running.
struct FadeCase {
    const char* name;
    C channel;
    std::int32_t endAction;
    bool cd, midi, wave; // the playback that stops at the bound
};

class Fades : public VolumeChannelsTest, public ::testing::WithParamInterface<FadeCase> {};

TEST_P(Fades, StepOnTicksAndRunTheirEndAction) {
    const FadeCase& fc = GetParam();
    Engine& e = Start({0, 0, 0, 0});
    // The counters are globals and would carry over from one case to the next.
    gCdStops = gMidiStops = 0;
    e.hooks.CdStop = [](Engine&) { ++gCdStops; };
    e.hooks.CloseMidi = [](Engine&) { ++gMidiStops; };
    // Five seconds of sound, so that it is still playing after the ticks unless the end action
    // stopped it.
    fixtures::PcmSound tone{1, 16, 22050, std::vector<std::int16_t>(22050 * 5, 1000)};
    auto image = fixtures::PlainWaveFile(tone);
    ASSERT_TRUE(PlayWaveSound(e, image, kSndAsync | kSndMemory));
    VolumeChannel& ch = Ch(fc.channel);
    ch.level = 1000;
    // Each step takes 0x5000 off the fader. The countdown drops by one a tick and is loaded again
    // from the interval at each step, so interval 2 steps on every second tick.
    ch.fadeDelta = -0x5000;
    ch.fadeInterval = 2;
    ch.fadeCountdown = 2;
    ch.fadeEndAction = fc.endAction;
    std::vector<std::int32_t> faders;
    // Ten ticks leave room for a fifth step after the bound is reached at the fourth. It comes
    // only with action 2, and the fader must then stay at 0.
    for (int tick = 0; tick < 10; ++tick) {
        VolumeFadeTick(e);
        faders.push_back(ch.fader);
    }
    // 0xFFFF, then 0xAFFF, 0x5FFF, 0x0FFF every second tick; the fourth step
    // passes 0 and reaches the bound.
    EXPECT_EQ(faders[0], 0xFFFF);
    EXPECT_EQ(faders[1], 0xAFFF);
    EXPECT_EQ(faders[3], 0x5FFF);
    EXPECT_EQ(faders[5], 0x0FFF);
    EXPECT_EQ(faders[7], 0);
    EXPECT_EQ(faders[9], 0);
    EXPECT_EQ(ch.fadeCountdown != 0, fc.endAction == 2);
    // A count of exactly one also shows that the action is not run again on the ticks after the
    // bound.
    EXPECT_EQ(gCdStops, fc.cd ? 1 : 0);
    EXPECT_EQ(gMidiStops, fc.midi ? 1 : 0);
    EXPECT_EQ(IsWaveSoundPlaying(e), !fc.wave);
}

INSTANTIATE_TEST_SUITE_P(
    EndActions, Fades,
    ::testing::Values(FadeCase{"MainStopsEverything", C::Main, 1, true, true, true},
                      FadeCase{"CdStopsTheDisc", C::Cd, 1, true, false, false},
                      FadeCase{"MidiClosesTheMusic", C::Midi, 1, false, true, false},
                      FadeCase{"WaveStopsTheSound", C::Wave, 1, false, false, true},
                      FadeCase{"ActionZeroOnlyStops", C::Main, 0, false, false, false},
                      FadeCase{"ActionTwoKeepsStepping", C::Main, 2, false, false, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(VolumeChannelsTest, AFadeLandingOnItsBoundEndsOnTheNextStepWithoutOverflow) {
    Start({0, 3, 2, 2});
    VolumeChannel& ch = Ch(C::Main);
    // 0xFFF0 + 0x0F is exactly 0xFFFF. Only a step that would pass the bound ends the fade, so
    // this one loads the countdown again and the next one clears it.
    ch.fader = 0xFFF0;
    ch.fadeDelta = 0x0F;
    ch.fadeInterval = ch.fadeCountdown = 1;
    VolumeFadeTick(E());
    EXPECT_EQ(ch.fader, 0xFFFF);
    EXPECT_EQ(ch.fadeCountdown, 1);
    VolumeFadeTick(E());
    EXPECT_EQ(ch.fadeCountdown, 0);
    // Deltas at the ends of the range saturate.
    ch.fader = 0xFFFF;
    // 0xFFFF + INT32_MAX does not fit in 32 bits, so a plain sum would wrap to a negative number
    // and send the fader to 0 instead of 0xFFFF.
    ch.fadeDelta = INT32_MAX;
    ch.fadeCountdown = 1;
    VolumeFadeTick(E());
    EXPECT_EQ(ch.fader, 0xFFFF);
    ch.fadeDelta = INT32_MIN;
    ch.fadeCountdown = 1;
    VolumeFadeTick(E());
    EXPECT_EQ(ch.fader, 0);
    // A negative interval never steps.
    ch.fadeInterval = ch.fadeCountdown = -3;
    for (int i = 0; i < 5; ++i)
        VolumeFadeTick(E());
    EXPECT_EQ(ch.fadeCountdown, -3);
}

TEST_F(VolumeChannelsTest, FadesWriteToTheDevicesOnlyWhileActive) {
    Start({0, 3, 2, 2});
    VolumeChannel& ch = Ch(C::Main);
    ch.level = 1000;
    // The fade goes on counting while the engine is inactive: the fader moves from 0xFFFF to
    // 0x7FFF, yet the card keeps the value it had.
    E().app.activeFlag = 0;
    ch.fadeDelta = -0x8000;
    ch.fadeInterval = ch.fadeCountdown = 1;
    VolumeFadeTick(E());
    EXPECT_EQ(ch.fader, 0x7FFF);
    EXPECT_EQ(Card().SpeakerControlValue(0), 0xFFFFu);
}

// --- The drive's own volume --------------------------------------------------

constexpr const char* kCdAudio =
    "2:\\System\\CurrentControlSet\\Control\\MediaResources\\mci\\cdaudio";

// The value is eight bytes, the unit number and then its volume from 0 to 255. A missing or
// shorter value leaves zeros in the rest, as the copy takes no more than was read.
std::array<std::uint32_t, 2> UnitValue(Engine& e, int unit) {
    std::string data;
    RegGetValue(e, std::string(kCdAudio) + "\\unit " + std::to_string(unit) + "\\Volume Settings",
                data, 8);
    std::array<std::uint32_t, 2> v{};
    std::memcpy(v.data(), data.data(), std::min<std::size_t>(data.size(), 8));
    return v;
}

TEST_F(VolumeChannelsTest, TheDriveRouteWithoutTheCdAudioKeyWarnsAndOpensNothing) {
    Start({1, 2, 2, 2});
    ASSERT_EQ(Host().Boxes().size(), 1u);
    EXPECT_EQ(BoxText(0), "【CD-ROMドライブ内部のボリュームをコントロールする】の設定が出来ません");
    EXPECT_EQ(Ch(C::Cd).driveCount, 0);
}

TEST_F(VolumeChannelsTest, TheDriveRouteAsksForTheDriveCountAndWritesEachUnit) {
    Engine& e = NewEngine();
    // Writing any value under the key makes it exist, which is what lets the drive route open.
    RegSetDword(e, std::string(kCdAudio) + "\\Marker", 1);
    BoxReply three;
    // The first reply only picks 3 in the list, and the OK that follows closes the dialog. Both
    // must be queued before VolumeInit, which shows it.
    three.button = 0;
    three.control = DialogControlKind::DropList;
    three.controlId = 1020;
    three.controlValue = 3;
    Host().QueueReply(three);
    Reply(IdOk);
    // The setup is done by hand because the key and the replies have to be in place between
    // NewEngine and VolumeInit, which Start runs back to back.
    e.app.activeFlag = 1;
    e.volume.channels[1].routeType = 2;
    e.volume.channels[0].routeType = 1;
    e.volume.channels[2].routeType = e.volume.channels[3].routeType = 2;
    VolumeInit(e);
    ASSERT_EQ(Ch(C::Cd).driveCount, 3);
    EXPECT_EQ(BoxCaption(0), "CD-ROMドライブの台数");
    for (int unit = 0; unit < 3; ++unit)
        EXPECT_EQ(UnitValue(e, unit), (std::array<std::uint32_t, 2>{std::uint32_t(unit), 255u}));
    EXPECT_EQ(Ch(C::Cd).level, 1000);
    Ch(C::Cd).level = 500;
    CddaVolumeApply(e);
    // Level 500 becomes 32768 on the 16-bit scale, and 32768 / 256 is 128. The emulated drive
    // takes up the same value.
    EXPECT_EQ(UnitValue(e, 2), (std::array<std::uint32_t, 2>{2u, 128u}));
    EXPECT_EQ(Card().DiscDriveVolume(), 128u);
    CddaVolumeRestore(e);
    EXPECT_EQ(UnitValue(e, 2), (std::array<std::uint32_t, 2>{2u, 255u}));
}

} // namespace
} // namespace korva::test
