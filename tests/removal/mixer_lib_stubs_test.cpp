// The removal program's mixer lib reads every operand as KORVA's does but has
// no volume system: setters change nothing and test no range, getters store
// 0, the dialog only waits for the release.
#include "core/engine.h"
#include "core/script_vars.h"
#include "support/engine_fixture.h"
#include "support/test_commands.h"

#include <gtest/gtest.h>

namespace korva::test {
namespace {

class MixerLibStubsTest : public EngineFixture {};

TEST_F(MixerLibStubsTest, EverySubCommandReadsItsOperandsAndChangesNothing) {
    // One instruction of each operand shape; a value far too high for KORVA.
    WriteScript("PELTAN.SO4", R"(
        _let R20, 5
        _let R21, 5
        _let R22, 5
        _let R23, 5
        _set_cdda_vol 0x20000, 1
        _get_cdda_vol R20, R21
        _set_cdda_fade 1, 2, 3, 4
        _set_cdda_fade_end 1
        _get_wave_length R23, 0
        _load_volume_settings R30
        _mixer_set_main_vol 0x20000
        _mixer_get_main_fader_vol R22
        _mixer_set_wave_fade 1, 2
        _mixer_set_midi_fade_end 1
        _volume_dialog R30
        _let R24, 9
        .op 0x3F0
        _end)");
    std::vector<std::int32_t> vars;
    bool channelsUntouched = false;
    gProbe = [&](Engine& e) {
        for (int v = 20; v <= 24; ++v)
            vars.push_back(GetVar(e, v));
        channelsUntouched = true;
        for (const auto& ch : e.volume.channels)
            channelsUntouched = channelsUntouched && ch.level == 0 && ch.fader == 0 &&
                                ch.fadeDelta == 0 && ch.fadeInterval == 0 && ch.fadeEndAction == 0;
    };
    EXPECT_EQ(RunProgram(PeltanTestProfile()), 0);
    EXPECT_EQ(vars, (std::vector<std::int32_t>{0, 0, 0, 0, 9}));
    EXPECT_TRUE(channelsUntouched);
    EXPECT_TRUE(Host().Boxes().empty());
}

// No dialog opens, but the release wait that follows every dialog does:
// Space, held until 2000 ms, holds the script until it is up.
TEST_F(MixerLibStubsTest, TheDialogStubOnlyWaitsForTheRelease) {
    InputEvent down;
    down.kind = InputEvent::Kind::KeyDown;
    down.key = vk::Space;
    InputEvent up = down;
    up.at = 2000;
    up.kind = InputEvent::Kind::KeyUp;
    Options().input = {down, up};
    Options().maxMillis = 6000;
    WriteScript("PELTAN.SO4", "_volume_dialog R30\n.op 0x3F0\n_end");
    std::uint32_t after = 0;
    gProbe = [&](Engine& e) { after = e.host.TimeGetTime(); };
    EXPECT_EQ(RunProgram(PeltanTestProfile()), 0);
    EXPECT_GE(after, 2000u);
    EXPECT_LT(after, 2000u + 5 * 55u);
    EXPECT_TRUE(Host().Boxes().empty());
}

} // namespace
} // namespace korva::test
