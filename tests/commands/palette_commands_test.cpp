// The palette commands: one apply per run of setting commands, colours in
// and out, flags, blocks to and from variables, and the wait for a fade.
#include "core/flow_support.h"
#include "graphics/palette.h"

#include <gmock/gmock.h>

#include <map>

namespace korva::test {
namespace {

using ::testing::HasSubstr;

class PaletteCommandsTest : public FlowFixture {
  protected:
    void SetUp() override {
        FlowFixture::SetUp();
        action = [this](Engine& e, int act) {
            applied[act] = e.palette.selectCount;
            times[act] = Host().TimeGetTime();
            for (int v : {50, 51, 52, 53, 600, 601, 602, 610})
                vars[act][v] = GetVar(e, v);
            level[act] = GetVar(e, kVarFadeLevel);
            shown14[act] = e.surfaces[0].dib.colorTable[14];
        };
    }
    std::map<int, int> applied; // blits into windows so far: one per SetPalette
    std::map<int, std::uint32_t> times;
    std::map<int, std::map<int, std::int32_t>> vars;
    std::map<int, std::int32_t> level;
    std::map<int, std::uint32_t> shown14; // entry 14 of the main surface's DIB
};

TEST_F(PaletteCommandsTest, ARunOfSettingCommandsAppliesOnce) {
    Script("INIT.SO4", R"(
        act 1
        _palette_apply
        act 2
        _set_palette_rgb 10, 255, 0, 0
        _set_palette_color 11, 0x00FF00
        _set_brightness 255
        act 3
        _set_palette_rgb_noapply 12, 1, 2, 3
        _set_palette_from_vars_noapply 13, 500, 2
        act 4
        _set_palette_rgb 14, 0, 0, 255
        _wait_fade
        act 5
        _end
    )");
    EXPECT_EQ(Run(), 0);
    const int one = applied[2] - applied[1];
    ASSERT_GT(one, 0);
    EXPECT_EQ(applied[3] - applied[2], one);
    EXPECT_EQ(applied[4] - applied[3], 0);
    // _wait_fade is outside the batch: the entry before it is applied.
    EXPECT_NE(shown14[4], 0xFFu);
    EXPECT_EQ(shown14[5], 0xFFu);
}

TEST_F(PaletteCommandsTest, ColoursFlagsAndBlocksReadBackAsTheyWereSet) {
    Script("INIT.SO4", R"(
        _set_palette_color 20, 0x0000FF
        _get_palette_color R50, 20
        _set_palette_rgb 21, 0, 256, 0
        _get_palette_rgb R51, R52, R53, 21
        act 1
        _get_palette_rgb R51, R52, R53, 20
        _set_palette_flag 20, 200
        _get_palette_flag R50, 20
        _let R500, 0x112233
        _let R501, 0x445566
        _let R502, 0x778899
        _set_palette_from_vars 30, 500, 3
        _get_palette_to_vars 600, 30, 3
        _let R610, 7
        _set_palette_from_vars 254, 500, 3
        _get_palette_to_vars 610, 300, 1
        act 2
        _end
    )");
    EXPECT_EQ(Run(), 0);
    EXPECT_EQ(vars[1][50], 0x0000FF);
    // A green of 256 spills into red: the entry is red 1.
    EXPECT_EQ(vars[1][51], 1);
    EXPECT_EQ(vars[1][52], 0);
    EXPECT_EQ(vars[2][51], 255);
    EXPECT_EQ(vars[2][53], 0);
    EXPECT_EQ(vars[2][50], -56);
    EXPECT_EQ(vars[2][600], 0x112233);
    EXPECT_EQ(vars[2][601], 0x445566);
    EXPECT_EQ(vars[2][602], 0x778899);
    // Entries past 255 are dropped; an index outside the table reads as 0.
    EXPECT_EQ(E().palette.baseColorTable[255], 0x665544u);
    EXPECT_EQ(vars[2][610], 0);
    EXPECT_THAT(DebugLines(), testing::Contains(HasSubstr("leaves its tables")));
}

TEST_F(PaletteCommandsTest, TheWaitHoldsUntilTheFadeIsDoneAndReadsStayUnfaded) {
    Script("INIT.SO4", R"(
        _set_palette_color 40, 0x204080
        act 1
        _wait_fade
        act 2
        _let R1004, 16
        _let R1003, 0
        _wait_fade
        act 3
        _get_palette_color R50, 40
        act 4
        _end
    )");
    EXPECT_EQ(Run(), 0);
    // No fade runs: still one yield, so the script goes on at the next tick.
    EXPECT_GE(times[2] - times[1], 50u);
    EXPECT_EQ(level[3], 0);
    EXPECT_GE(times[3] - times[2], 15 * 55u);
    EXPECT_EQ(vars[4][50], 0x204080);
}

} // namespace
} // namespace korva::test
