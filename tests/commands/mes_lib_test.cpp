// The mes lib: plain text output in an exact colour on 8- and 24-bit
// surfaces, the anti-alias weights, a whole message at once, and an
// undefined sub-command.
#include "core/input_support.h"
#include "core/script_vars.h"

#include <gmock/gmock.h>

#include <map>

namespace korva::test {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;

// The synthetic face draws every character as a frame around its cell: a
// 16-pixel "A" sets (x, y) and leaves (x + 3, y + 3) alone.
TEST_F(InputFixture, MesTextOutDrawsInTheExactColour) {
    std::map<int, std::array<std::uint32_t, 2>> seen;
    action = [&](Engine& e, int act) {
        Surface& s = e.surfaces[0];
        if (act == 1) {
            s.dib.colorTable[77] = 0x563412; // the nearest (exact) entry of 0x123456
            return;
        }
        auto pixel = [&](int x, int y) {
            const std::uint8_t* p = s.PixelBytes(x, y, s.BytesPerPixel());
            return s.BytesPerPixel() == 1
                       ? std::uint32_t{p[0]}
                       : static_cast<std::uint32_t>(p[0] << 16 | p[1] << 8 | p[2]);
        };
        seen[act] = {pixel(20, 30), pixel(23, 33)};
    };
    Script("INIT.SO4", R"(
        _cls 0, 5, 0, 0, 0, 100, 100
        act 1
        .op 0x0E7 B:3, V:16, V:0
        _mes_text_out 0, 20, 30, 0x123456, R1, R2, "A"
        mark R1
        mark R2
        act 2
        _recreate_surface 0, 24
        _mes_text_out_quiet 0, 20, 30, 0x0000FF, R1, R2, "AB"
        mark R1
        act 3
        .op 0x0E7 B:8
        mark 9
        _end
    )");
    EXPECT_EQ(Run(), 0);
    EXPECT_THAT(marks, ElementsAre(8, 16, 16, 9));
    EXPECT_EQ(seen[2][0], 77u);
    EXPECT_EQ(seen[2][1], 5u);        // the background stays
    EXPECT_EQ(seen[3][0], 0x0000FFu); // red as B, G, R = 00 00 FF
    EXPECT_THAT(BoxTexts(), ElementsAre(HasSubstr("mes lib:未定義命令です")));
}

TEST_F(InputFixture, MesLibWeightsAndFlush) {
    std::vector<std::int32_t> weights;
    std::size_t readPos = 0, length = 0;
    std::uint32_t at = 0;
    action = [&](Engine& e, int) {
        weights.assign(e.glyphs.weights.begin(), e.glyphs.weights.end());
        readPos = e.text.readPos;
        length = e.text.message.size();
        at = e.host.TimeGetTime();
    };
    Script("INIT.SO4", R"(
        _set_aa_weight 2, 128
        _set_aa_weight 4, 64
        _set_aa_weight 5, 1
        _get_aa_weight R1, 2
        mark R1
        _get_aa_weight R1, 4
        mark R1
        _set_text_area 0, 0, 0, 400, 100
        _let R1023, 7
        _mes_flush 0, "あいう$W1000えお"
        act 1
        _end
    )");
    EXPECT_EQ(Run(), 0);
    EXPECT_THAT(marks, ElementsAre(128, 64));
    ASSERT_EQ(weights.size(), 16u);
    EXPECT_EQ(weights[3], 128 << 9);
    EXPECT_EQ(weights[12], 128 << 9);
    EXPECT_EQ(weights[15], 64 << 9);
    EXPECT_EQ(weights[1], 144 << 9); // one covered cell keeps its default
    // The whole message at once, its pause passed over.
    EXPECT_GE(readPos, length);
    EXPECT_LT(at, 1000u);
}

} // namespace
} // namespace korva::test
