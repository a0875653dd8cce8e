// What the removal program leaves out: the volume, gauge and animation ticks,
// the processor test, the CD drive's volume reopening and the plug-ins are
// not installed at all, and its opcode table is KORVA's but for the
// extension slots; animation commands fill the table that no tick runs.
#include "commands/opcode_map.h"
#include "core/engine.h"
#include "core/interpreter.h"
#include "graphics/fill_copy_support.h"
#include "support/engine_fixture.h"

#include <gtest/gtest.h>

namespace korva::test {
namespace {

class PeltanProfileTest : public EngineFixture {};

TEST_F(PeltanProfileTest, LeftOutSubsystemsHaveNoHooks) {
    // Each new engine replaces the last: the hooks are kept by value.
    const SubsystemHooks korva = NewEngine(KorvaProfile()).hooks;
    EXPECT_NE(korva.AnimeTick, nullptr);
    EXPECT_NE(korva.DetectMmx, nullptr);
    EXPECT_NE(korva.FreeImagePlugins, nullptr);

    const SubsystemHooks peltan = NewEngine(PeltanProfile()).hooks;
    EXPECT_EQ(peltan.AnimeTick, nullptr);
    EXPECT_EQ(peltan.DetectMmx, nullptr);
    EXPECT_EQ(peltan.FreeImagePlugins, nullptr);
    EXPECT_EQ(peltan.VolumeFadeTick, nullptr);
    EXPECT_EQ(peltan.VolumeSuspend, nullptr);
    EXPECT_EQ(peltan.VolumeResume, nullptr);
    EXPECT_EQ(peltan.VolumeTerm, nullptr);
    EXPECT_EQ(peltan.GaugeInit, nullptr);
    EXPECT_EQ(peltan.GaugeTick, nullptr);
    EXPECT_EQ(peltan.CdCheckOpen, nullptr);
    EXPECT_NE(korva.CdCheckOpen, nullptr);
    // What both share is there.
    EXPECT_EQ(peltan.ClsRectTick, korva.ClsRectTick);
    EXPECT_EQ(peltan.TextTick, korva.TextTick);
    EXPECT_EQ(peltan.CopyFileMeter, korva.CopyFileMeter);
}

TEST_F(PeltanProfileTest, OpcodeTablesDifferOnlyInTheExtensionSlots) {
    Engine& k = NewEngine(KorvaProfile());
    ResetOpcodeTable(k);
    FillKorvaOpcodeTable(k);
    const auto korva = k.opcodeTable;
    Engine& p = NewEngine(PeltanProfile());
    ResetOpcodeTable(p);
    FillPeltanOpcodeTable(p);
    const auto peltan = p.opcodeTable;
    const Handler pairLib = peltan[0x300];
    EXPECT_NE(pairLib, &UndefinedCommand);
    for (int op = 0; op < kOpcodeSlots; ++op) {
        SCOPED_TRACE(op);
        if (op >= 0x300 && op <= 0x31F) {
            EXPECT_EQ(peltan[op], pairLib);
            EXPECT_NE(korva[op], pairLib);
        } else {
            EXPECT_EQ(peltan[op], korva[op]);
        }
    }
}

struct AnimeCase {
    const char* name;
    const ProgramProfile& (*profile)();
    bool drawn;
};

class AnimeInBothTest : public FillCopyTest, public ::testing::WithParamInterface<AnimeCase> {};

// A slot started from the script that fills pixel (0, 0) of surface 5 on
// every tick: both programs keep the table as the commands set it, only
// KORVA's ticks draw.
TEST_P(AnimeInBothTest, TheCommandsFillTheTableAndOnlyKorvaDraws) {
    const ProgramProfile& profile = GetParam().profile();
    WriteScript(profile.kind == ProgramKind::Peltan ? "PELTAN.SO4" : "INIT.SO4", R"(
        .op 0x3F0
        _set_anime_data 0, 0, -10, 0, 9, 5, 0, 0, 1, 1, -2, 0, -3, 0
        _set_anime_value 0, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1
        _anime_on
        _anime 0, 1, 0, 0
        _wait 500
        .op 0x3F0
        _end)");
    int probes = 0;
    std::uint32_t pixel = 0;
    int on = 0, mode = 0;
    gProbe = [&](Engine& e) {
        if (probes++ == 0) {
            Make(e, 5, 8, 4, 4);
            return;
        }
        pixel = Px(e.surfaces[5], 0, 0);
        on = e.anime.on;
        mode = e.anime.slots[0].mode;
    };
    EXPECT_EQ(RunProgram(profile), 0);
    EXPECT_EQ(probes, 2);
    EXPECT_EQ(on, 1);
    EXPECT_EQ(mode, 1);
    EXPECT_EQ(pixel, GetParam().drawn ? 9u : 0u);
}

INSTANTIATE_TEST_SUITE_P(Programs, AnimeInBothTest,
                         ::testing::Values(AnimeCase{"Korva", &KorvaTestProfile, true},
                                           AnimeCase{"Peltan", &PeltanTestProfile, false}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace korva::test
