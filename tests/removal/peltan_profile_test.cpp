// What the removal program leaves out: the volume, gauge and animation ticks,
// the processor test and the plug-ins are not installed at all, and its
// opcode table is KORVA's but for the extension slots.
#include "commands/opcode_map.h"
#include "core/engine.h"
#include "core/interpreter.h"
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

} // namespace
} // namespace korva::test
