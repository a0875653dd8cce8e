// The blend tables and the gradation primitives: one row of exact pixels
// per operation on two-pixel surfaces, the 8-bit refusals, refused
// channels and sizes, CmpCopy's depth pairs and the stretched copy.
#include "graphics/blend_tables.h"
#include "graphics/fill_copy_support.h"
#include "graphics/gradation.h"

#include <gmock/gmock.h>

#include <functional>

namespace korva::test {
namespace {

using ::testing::ElementsAre;

// Pins both halves of the tint curve, the signed product table and the blend built on it. The
// rounding and the exact end values checked here explain the expected pixels of the primitive
// cases further down, so a change to a table shows first in this test and then as off-by-one
// channels there.
TEST_F(FillCopyTest, TheBlendTablesAsDefined) {
    RunProbe([&](Engine& e) {
        const BlendTables& t = e.blend;
        EXPECT_EQ(t.Tint(0, 200), 0);
        // Below 128 a tint darkens by (colour * tint) >> 7: 255 * 127 = 32385, which shifts down
        // to 253. At 128 the colour passes through unchanged.
        EXPECT_EQ(t.Tint(127, 255), 253);
        EXPECT_EQ(t.Tint(128, 77), 77);
        // Above 128 the tint moves the colour towards 255 by a share of the distance left: 255 -
        // 100 = 155, 200 - 128 = 72, and 11160 >> 7 = 87, giving 187.
        EXPECT_EQ(t.Tint(200, 100), 100 + ((155 * 72) >> 7));
        EXPECT_EQ(t.Tint(254, 0), (255 * 126) >> 7);
        // The top entry is exact. The formula of the line before would stop at (255 * 127) >> 7 =
        // 253, so full tint could not reach pure white without its own case.
        EXPECT_EQ(t.Tint(255, 0), 255);
        // ProductTable[128][-255] = -127 and [128][255] = 127.
        EXPECT_EQ(t.product[128 * kProductRow + 256 - 255], 0x81);
        // A row is indexed by a signed difference shifted up by 256, and the entries are bytes, so
        // -127 reads as 0x81. Both signs drop the fraction towards zero: 128 * 255 / 256 = 127.5
        // gives 127 and -127.
        EXPECT_EQ(t.product[128 * kProductRow + 256 + 255], 127);
        // The arguments are weight, start and end. Because the product truncates towards zero, the
        // halfway results depend on direction: 255 - 127 = 128 going down, 0 + 127 = 127 going up.
        EXPECT_EQ(t.Blend(128, 255, 0), 128);
        EXPECT_EQ(t.Blend(128, 0, 255), 127);
        // Weight 255 must land exactly on the end value; 10 + ((255 * 240) >> 8) would give only
        // 249.
        EXPECT_EQ(t.Blend(255, 10, 250), 250);
        EXPECT_EQ(t.Blend(0, 10, 250), 10);
        // 3 * 199 = 597, and 597 >> 8 = 2, so the result is 198.
        EXPECT_EQ(t.Blend(3, 200, 1), 200 - ((3 * 199) >> 8));
    });
}

// A, B and the mask hold two pixels each (0x00BBGGRR as the pixel values
// read); OUT starts 0x808080.
constexpr std::uint32_t kA[2] = {0xFF0080, 0x204060};
// The second pixel equals A's on purpose of the comparisons: a blend of equal colours must return
// 0x204060 at whatever weight, and CmpCopy must see no difference there. The first pixel differs
// from A in each channel.
constexpr std::uint32_t kB[2] = {0x00FF10, 0x204060};
// The first mask pixel has a different weight per channel: blue 0x80 is half, green 0xFF is full
// and red 0 is none, so a mix-up of channels changes the result.
constexpr std::uint32_t kMask[2] = {0x80FF00, 0x000000};
constexpr int kSA = 1, kSB = 2, kSM = 3, kSOut = 4;

// One call and the two pixels it must leave behind. The name becomes part of the test's name, so
// it must be unique in the list and hold only letters, digits and underscores.
struct PrimitiveCase {
    const char* name;
    std::function<void(Engine&)> call;
    // OUT for most cases, but B for the in-place forms and A where a surface is copied onto
    // itself.
    int checked; // the surface read afterwards
    std::uint32_t want[2];
};

// Adds the case parameter to the surface helpers. Each case runs as its own test with newly filled
// surfaces, so an in-place case can overwrite A or B without affecting the next one.
class GradationTest : public FillCopyTest, public ::testing::WithParamInterface<PrimitiveCase> {};

TEST_P(GradationTest, WritesTheseExactPixels) {
    const PrimitiveCase& c = GetParam();
    RunProbe([&](Engine& e) {
        // The order matches the slots: kSA + k reaches kSB and kSM only because the three numbers
        // are consecutive.
        const std::uint32_t* fill[] = {kA, kB, kMask};
        for (int k = 0; k < 3; ++k) {
            Surface& s = Make(e, kSA + k, 24, 2, 1);
            SetPx(s, 0, 0, fill[k][0]);
            SetPx(s, 1, 0, fill[k][1]);
        }
        // Grey 0x80 makes three outcomes distinguishable in OUT: untouched stays 0x80, while a
        // 0x40 tint of it gives (128 * 64) >> 7 = 0x40.
        Paint(Make(e, kSOut, 24, 2, 1), 0x808080);
        c.call(e);
        const Surface& s = e.surfaces[static_cast<std::size_t>(c.checked)];
        EXPECT_EQ(Px(s, 0, 0), c.want[0]);
        EXPECT_EQ(Px(s, 1, 0), c.want[1]);
    });
    // Also holds for the cases with a bad channel number or an empty rectangle: those are refused
    // silently, unlike a wrong colour depth.
    EXPECT_TRUE(BoxTexts().empty());
}

// The channels work independently, with tints and alphas laid out as 0x00BBGGRR like the pixels.
// TintPerChannel on 0xFF0080 shows it: blue 255 at 0x40 gives 0x7F, green 0 at 0xC0 rises to 0x7F,
// and red at 0xFF becomes 0xFF. The SelfBlend results fit A's own channel serving as the weight
// from A towards B: red 0x80 goes half of the way to 0x10, giving 0x48.
INSTANTIATE_TEST_SUITE_P(
    Primitives, GradationTest,
    ::testing::Values(
        PrimitiveCase{"TintPlainCopy",
                      [](Engine& e) { GradTintCopy(e, 0x808080, kSA, 0, 0, 2, 1, kSOut, 0, 0, 0); },
                      kSOut,
                      {0xFF0080, 0x204060}},
        PrimitiveCase{"TintBlack",
                      [](Engine& e) { GradTintCopy(e, 0, kSA, 0, 0, 2, 1, kSOut, 0, 0, 0); },
                      kSOut,
                      {0, 0}},
        PrimitiveCase{"TintWhite",
                      [](Engine& e) { GradTintCopy(e, 0xFFFFFF, kSA, 0, 0, 2, 1, kSOut, 0, 0, 0); },
                      kSOut,
                      {0xFFFFFF, 0xFFFFFF}},
        PrimitiveCase{"TintKeepsBlue",
                      [](Engine& e) { GradTintCopy(e, 0x800000, kSA, 0, 0, 2, 1, kSOut, 0, 0, 0); },
                      kSOut,
                      {0xFF0000, 0x200000}},
        PrimitiveCase{"TintPerChannel",
                      [](Engine& e) { GradTintCopy(e, 0x40C0FF, kSA, 0, 0, 2, 1, kSOut, 0, 0, 0); },
                      kSOut,
                      {0x7F7FFF, 0x109FFF}},
        PrimitiveCase{"ShadowCopy",
                      [](Engine& e) {
                          // A source pixel equal to the key casts a shadow: the destination's own
                          // pixel is tinted, 0x80 to 0x40, and the source colour is not used.
                          // Other pixels are copied untinted. With key -1, in the next case, the
                          // source itself is tinted and copied instead.
                          GradShadowCopy(e, 0x404040, 0x204060, kSA, 0, 0, 2, 1, kSOut, 0, 0, 0);
                      },
                      kSOut,
                      {0xFF0080, 0x404040}},
        PrimitiveCase{
            "ShadowCopyWithoutKeyTints",
            [](Engine& e) { GradShadowCopy(e, 0x404040, -1, kSA, 0, 0, 2, 1, kSOut, 0, 0, 0); },
            kSOut,
            {0x7F0040, 0x102030}},
        PrimitiveCase{"ShadowKeyCopy",
                      [](Engine& e) {
                          // Two keys: the first marks shadow pixels, which darken OUT to 0x40, and
                          // the second marks transparent pixels, which leave OUT at 0x80.
                          GradShadowKeyCopy(e, 0x404040, 0xFF0080, 0x204060, kSA, 0, 0, 2, 1, kSOut,
                                            0, 0, 0);
                      },
                      kSOut,
                      {0x404040, 0x808080}},
        PrimitiveCase{"ShadowKeyCopyEqualKeysShadow",
                      [](Engine& e) {
                          // When both keys match the same pixel, the shadow test wins; if
                          // transparency were tested first, OUT's first pixel would stay 0x808080.
                          GradShadowKeyCopy(e, 0x404040, 0xFF0080, 0xFF0080, kSA, 0, 0, 2, 1, kSOut,
                                            0, 0, 0);
                      },
                      kSOut,
                      {0x404040, 0x204060}},
        PrimitiveCase{"ShadowKeyCopyWithoutShadowIsAKeyedCopy",
                      [](Engine& e) {
                          GradShadowKeyCopy(e, 0x404040, -1, 0x204060, kSA, 0, 0, 2, 1, kSOut, 0, 0,
                                            0);
                      },
                      kSOut,
                      {0xFF0080, 0x808080}},
        PrimitiveCase{"ShadowCompose",
                      [](Engine& e) {
                          // A holds the keys and B is the background, so the shadow falls on B
                          // rather than on OUT's old contents: B's 0x00FF10 at tint 0x40 becomes
                          // 0x007F08.
                          GradShadowCompose(e, 0x404040, 0xFF0080, 0x204060, kSB, 0, 0, kSA, 0, 0,
                                            2, 1, kSOut, 0, 0, 0);
                      },
                      kSOut,
                      {0x007F08, 0x204060}},
        PrimitiveCase{
            "BlendAlphaZero",
            [](Engine& e) { GradBlend(e, 0, kSA, 0, 0, kSB, 0, 0, 2, 1, kSOut, 0, 0, 0); },
            kSOut,
            {0xFF0080, 0x204060}},
        PrimitiveCase{
            "BlendAlphaFull",
            [](Engine& e) { GradBlend(e, 0xFFFFFF, kSA, 0, 0, kSB, 0, 0, 2, 1, kSOut, 0, 0, 0); },
            kSOut,
            {0x00FF10, 0x204060}},
        PrimitiveCase{
            "BlendRedFromB",
            [](Engine& e) { GradBlend(e, 0x0000FF, kSA, 0, 0, kSB, 0, 0, 2, 1, kSOut, 0, 0, 0); },
            kSOut,
            {0xFF0010, 0x204060}},
        PrimitiveCase{
            "BlendHalf",
            [](Engine& e) { GradBlend(e, 0x808080, kSA, 0, 0, kSB, 0, 0, 2, 1, kSOut, 0, 0, 0); },
            kSOut,
            {0x807F48, 0x204060}},
        PrimitiveCase{"MaskBlend",
                      [](Engine& e) {
                          // Each channel takes its own mask byte as weight: blue 0xFF to 0x00 at
                          // half is 0x80, green is wholly B's 0xFF, and red stays A's 0x80.
                          GradMaskBlend(e, kSA, 0, 0, kSB, 0, 0, kSM, 0, 0, 2, 1, kSOut, 0, 0, 0);
                      },
                      kSOut,
                      {0x80FF80, 0x204060}},
        PrimitiveCase{"MaskBlendGreenChannel",
                      [](Engine& e) {
                          // A single mask channel weighs all three colour channels. Channel 1 is
                          // green, 0xFF here, so the first pixel is entirely B's.
                          GradMaskBlendChannel(e, 1, kSA, 0, 0, kSB, 0, 0, kSM, 0, 0, 2, 1, kSOut,
                                               0, 0, 0);
                      },
                      kSOut,
                      {0x00FF10, 0x204060}},
        PrimitiveCase{"MaskBlendBlueChannel",
                      [](Engine& e) {
                          // Channel 0 is blue, 0x80 here, so the result equals that of BlendHalf.
                          GradMaskBlendChannel(e, 0, kSA, 0, 0, kSB, 0, 0, kSM, 0, 0, 2, 1, kSOut,
                                               0, 0, 0);
                      },
                      kSOut,
                      {0x807F48, 0x204060}},
        PrimitiveCase{"ChannelMinIntoRed",
                      [](Engine& e) {
                          // The smaller of A's blue and B's green goes to OUT's red (channel 2):
                          // min(0xFF, 0xFF) = 0xFF and min(0x20, 0x40) = 0x20. OUT's other two
                          // channels keep 0x80.
                          GradChannelMin(e, 0, kSA, 0, 0, 1, kSB, 0, 0, 2, 1, 2, kSOut, 0, 0, 0);
                      },
                      kSOut,
                      {0x8080FF, 0x808020}},
        PrimitiveCase{
            "ChannelMinInPlace",
            [](Engine& e) { GradChannelMinInPlace(e, 2, kSA, 0, 0, 2, 1, 1, kSB, 0, 0, 0); },
            kSB,
            {0x008010, 0x204060}},
        PrimitiveCase{
            "SelfBlend",
            [](Engine& e) { GradSelfBlend(e, kSA, 0, 0, kSB, 0, 0, 2, 1, kSOut, 0, 0, 0); },
            kSOut,
            {0x000048, 0x204060}},
        PrimitiveCase{"SelfBlendInPlace",
                      [](Engine& e) { GradSelfBlendInPlace(e, kSA, 0, 0, 2, 1, kSB, 0, 0, 0); },
                      kSB,
                      {0x000048, 0x204060}},
        PrimitiveCase{"CmpCopyCopiesWhatDiffers",
                      [](Engine& e) { CmpCopy(e, kSA, 0, 0, kSB, 0, 0, 2, 1, kSOut, 0, 0, 0); },
                      kSOut,
                      {0xFF0080, 0x808080}},
        PrimitiveCase{"StretchCopyPlain",
                      [](Engine& e) { StretchCopyRect(e, kSA, 0, 0, 2, 1, kSOut, 0, 0, 2, 1, 0); },
                      kSOut,
                      {0xFF0080, 0x204060}},
        PrimitiveCase{"StretchCopyDoubled",
                      [](Engine& e) { StretchCopyRect(e, kSA, 1, 0, 1, 1, kSOut, 0, 0, 2, 1, 0); },
                      kSOut,
                      {0x204060, 0x204060}},
        // The written surface may be a read one, one pixel after the other.
        PrimitiveCase{"TintOntoItselfShifted",
                      [](Engine& e) { GradTintCopy(e, 0x808080, kSA, 0, 0, 1, 1, kSA, 1, 0, 0); },
                      kSA,
                      {0xFF0080, 0xFF0080}},
        // Outside limits: nothing drawn.
        PrimitiveCase{"ChannelThreeRefused",
                      [](Engine& e) {
                          GradMaskBlendChannel(e, 3, kSA, 0, 0, kSB, 0, 0, kSM, 0, 0, 2, 1, kSOut,
                                               0, 0, 0);
                          // Channel numbers below 0 are refused as well as those above 2.
                          GradChannelMin(e, 0, kSA, 0, 0, -1, kSB, 0, 0, 2, 1, 2, kSOut, 0, 0, 0);
                      },
                      kSOut,
                      {0x808080, 0x808080}},
        PrimitiveCase{"EmptyAndOutsideRectangles",
                      [](Engine& e) {
                          GradBlend(e, 0xFFFFFF, kSA, 0, 0, kSB, 0, 0, 0, 1, kSOut, 0, 0, 0);
                          GradBlend(e, 0xFFFFFF, kSA, 0, 0, kSB, 0, 0, 2, -1, kSOut, 0, 0, 0);
                          // Only column 1 exists in both surfaces, so the 5 x 5 rectangle is
                          // clipped to that pixel, which the zero tint turns black.
                          GradTintCopy(e, 0, kSA, 1, 0, 5, 5, kSOut, 1, 0, 0);
                          // Columns -9 to -5 all lie left of the source, so nothing remains to
                          // draw.
                          GradTintCopy(e, 0, kSA, -9, 0, 5, 5, kSOut, 300, 0, 0);
                      },
                      kSOut,
                      {0x808080, 0}}),
    [](const auto& info) { return std::string(info.param.name); });

// Each call has exactly one 8-bit operand, slot 1, whose role varies between source, mask and
// written surface, so the depth check has to cover the roles and not just the destination.
TEST_F(FillCopyTest, EveryTwentyFourBitPrimitiveRefusesAnEightBitSurfaceOnce) {
    const std::function<void(Engine&)> calls[] = {
        [](Engine& e) { GradTintCopy(e, 0, 1, 0, 0, 2, 1, 2, 0, 0, 0); },
        [](Engine& e) { GradShadowCopy(e, 0, 5, 1, 0, 0, 2, 1, 2, 0, 0, 0); },
        [](Engine& e) { GradShadowKeyCopy(e, 0, 5, 6, 1, 0, 0, 2, 1, 2, 0, 0, 0); },
        [](Engine& e) { GradShadowCompose(e, 0, 5, 6, 2, 0, 0, 1, 0, 0, 2, 1, 2, 0, 0, 0); },
        [](Engine& e) { GradBlend(e, 0, 2, 0, 0, 1, 0, 0, 2, 1, 2, 0, 0, 0); },
        [](Engine& e) { GradMaskBlend(e, 2, 0, 0, 2, 0, 0, 1, 0, 0, 2, 1, 2, 0, 0, 0); },
        [](Engine& e) { GradMaskBlendChannel(e, 0, 2, 0, 0, 2, 0, 0, 1, 0, 0, 2, 1, 2, 0, 0, 0); },
        [](Engine& e) { GradChannelMin(e, 0, 2, 0, 0, 0, 2, 0, 0, 2, 1, 0, 1, 0, 0, 0); },
        [](Engine& e) { GradChannelMinInPlace(e, 0, 1, 0, 0, 2, 1, 0, 2, 0, 0, 0); },
        [](Engine& e) { GradSelfBlend(e, 2, 0, 0, 2, 0, 0, 2, 1, 1, 0, 0, 0); },
        [](Engine& e) { GradSelfBlendInPlace(e, 2, 0, 0, 2, 1, 1, 0, 0, 0); },
    };
    RunProbe([&](Engine& e) {
        Surface& eight = Make(e, 1, 8, 2, 1);
        Surface& full = Make(e, 2, 24, 2, 1);
        for (const auto& call : calls) {
            Paint(eight, 0x11);
            Paint(full, 0x222222);
            // The host's list keeps growing through the run, so the check compares against the
            // count before the call: one box per refusal, not one per pixel or per surface.
            const std::size_t boxes = Host().Boxes().size();
            call(e);
            EXPECT_EQ(Host().Boxes().size(), boxes + 1);
            EXPECT_EQ(Px(eight, 0, 0), 0x11u);
            EXPECT_EQ(Px(full, 0, 0), 0x222222u);
        }
    });
    // Only the first text is compared; the counts in the loop cover the other calls.
    EXPECT_EQ(BoxText(0), "8 bit window へ gradationt copy を実行しようとしました。 (INIT.SO4)");
}

TEST_F(FillCopyTest, CmpCopyAndStretchAcrossDepths) {
    RunProbe([&](Engine& e) {
        e.palette.baseColorTable[3] = 0x00102030;
        Surface& a8 = Make(e, 1, 8, 2, 1);
        Surface& b8 = Make(e, 2, 8, 2, 1);
        Surface& a24 = Make(e, 3, 24, 2, 1);
        Surface& out24 = Make(e, 4, 24, 2, 1);
        Surface& out8 = Make(e, 5, 8, 4, 1);
        SetPx(a8, 0, 0, 3);
        SetPx(a8, 1, 0, 4);
        SetPx(b8, 0, 0, 9);
        SetPx(b8, 1, 0, 4);
        Paint(out24, 0x777777);
        // Index 3 differs from 9, so the first pixel is copied through base colour 3, with red and
        // blue swapped into pixel order. Index 4 matches, so the second keeps 0x777777.
        CmpCopy(e, 1, 0, 0, 2, 0, 0, 2, 1, 4, 0, 0, 0);
        EXPECT_EQ(Px(out24, 0, 0), SwapRB(0x102030));
        EXPECT_EQ(Px(out24, 1, 0), 0x777777u);
        CmpCopy(e, 1, 0, 0, 3, 0, 0, 2, 1, 4, 0, 0, 0); // source and cmp depths differ
        // The source is compared with itself, so no pixel would be copied, yet the box is still
        // expected: the refusal rests on the depths alone.
        CmpCopy(e, 3, 0, 0, 3, 0, 0, 2, 1, 5, 0, 0, 0); // 24 bits into 8
        // 8 bits into 8 keeps indices; 24 bits into 8 takes the nearest entry.
        SetPx(a24, 0, 0, 0x000000);
        SetPx(a24, 1, 0, 0xFFFFFF);
        StretchCopyRect(e, 1, 0, 0, 2, 1, 5, 0, 0, 2, 1, 0);
        EXPECT_EQ(Px(out8, 0, 0), 3u);
        out8.dib.colorTable.fill(0x00FFFFFF);
        // Leaves one black entry among white ones in the destination's own table. Black must map
        // to 7, and white, which matches the 255 others equally, to the lowest index, 0.
        out8.dib.colorTable[7] = 0;
        // Drawn at column 2, beside the result of the 8-bit stretch.
        StretchCopyRect(e, 3, 0, 0, 2, 1, 5, 2, 0, 2, 1, 0);
        EXPECT_EQ(Px(out8, 2, 0), 7u);
        EXPECT_EQ(Px(out8, 3, 0), 0u);
    });
    // The match is exact and in call order, so the valid CmpCopy and both stretches must raise no
    // box.
    EXPECT_THAT(BoxTexts(),
                ElementsAre("CmpCopy source と cmp の colorbit が違います。 (INIT.SO4)",
                            "CmpCopy source の colorbit が 24bit で dist の colorbit が 8bit "
                            "です。 (INIT.SO4)"));
}

} // namespace
} // namespace korva::test
