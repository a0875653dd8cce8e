// The graph lib's sub-commands in one table of small pixel cases: what each
// writes into its output surface, and whether it shows the written
// rectangle in the output's window at once.
#include "core/flow_support.h"
#include "graphics/surface.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

namespace korva::test {
namespace {

// The graph lib's sub-commands on 4 x 4 surfaces: A (1) and B (2) of one
// colour each, a mask (3) whose left half is 0 and right half 255, and the
// output (4).
class GraphLibTest : public FlowFixture {
  protected:
    // Fills one slot with a single colour. The parameters follow the byte order in memory, blue,
    // green, red, which is also the order of the expected triples in both tables.
    static void Make(Engine& e, int slot, std::uint8_t b, std::uint8_t g, std::uint8_t r) {
        Surface& s = e.surfaces[static_cast<std::size_t>(slot)];
        s.type = 0;
        s.width = 4;
        s.height = 4;
        // CreateDIB is handed a slot, a colour table and a depth but no size, so the type, width
        // and height are set before the call. At 24 bits a pixel takes three bytes, hence the 3
        // passed to PixelBytes.
        ASSERT_EQ(CreateDIB(e, slot, e.palette.dibColorTable, 24), 1);
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 4; ++x) {
                std::uint8_t* p = s.PixelBytes(x, y, 3);
                p[0] = b, p[1] = g, p[2] = r;
            }
    }
    // A, B, the mask and the output, as the cases expect them.
    static void MakeSurfaces(Engine& e) {
        // All the channels of A and B differ from each other, so a result that swaps channels or
        // takes the wrong source cannot match by chance.
        Make(e, 1, 100, 150, 200);
        Make(e, 2, 50, 60, 70);
        Make(e, 3, 0, 0, 0);
        // Columns 2 and 3 become white and columns 0 and 1 stay black, so the x of an expected
        // pixel decides which half of the mask it tests.
        for (int y = 0; y < 4; ++y)
            for (int x = 2; x < 4; ++x)
                std::fill_n(e.surfaces[3].PixelBytes(x, y, 3), 3, 255);
        // The output starts at (1, 2, 3), a colour no other surface has, so a pixel or a single
        // channel left alone can be recognised afterwards.
        Make(e, 4, 1, 2, 3);
    }
    // Widens the bytes to int, so that they compare with the tables' arrays and a failure prints
    // numbers instead of characters.
    static std::array<int, 3> At(Engine& e, int slot, int x, int y) {
        const std::uint8_t* p = e.surfaces[static_cast<std::size_t>(slot)].PixelBytes(x, y, 3);
        return {p[0], p[1], p[2]};
    }
};

struct GraphCase {
    const char* name;
    const char* line;
    int x, y;
    std::array<int, 3> out; // pixel (x, y) of surface 4 afterwards
};

class GraphLibCases : public GraphLibTest, public ::testing::WithParamInterface<GraphCase> {};

// Runs one table row as a script: the first act builds the surfaces, the row's line works on them,
// and the second act reads the result.
TEST_P(GraphLibCases, WritesTheOutputPixel) {
    const GraphCase& c = GetParam();
    Script("INIT.SO4", std::string("act 1\n") + c.line + "\nact 2\n_end");
    action = [&c](Engine& e, int act) {
        // The surfaces belong to the engine that Run drives, so they are made from inside the
        // script, just before the command under test.
        if (act == 1) {
            MakeSurfaces(e);
            return;
        }
        EXPECT_EQ(At(e, 4, c.x, c.y), c.out);
    };
    // Reaching the end with 0 and no box matters for the refused and unknown commands as well:
    // they have to be skipped silently and the script has to go on.
    EXPECT_EQ(Run(), 0);
    EXPECT_TRUE(BoxTexts().empty());
}

// A level of 128 leaves a channel as it is and 0 blackens it. Blend alpha and mask bytes run from
// 0 for the first picture to 255 for the second. In the refused read, 16 pixels from R2147483640
// would run past the largest 32-bit index, so R100 must still hold B's pixels, and writing them
// out gives (50, 60, 70).
INSTANTIATE_TEST_SUITE_P(
    SubCommands, GraphLibCases,
    ::testing::Values(
        GraphCase{"TintLevelsAreAPlainCopy",
                  "_graph_tint_copy 0x808080, 1, 0, 0, 4, 4, 4, 0, 0",
                  1,
                  1,
                  {100, 150, 200}},
        GraphCase{"TintRgbBlackensBlueOnly",
                  "_graph_tint_copy_rgb_later 0, 128, 128, 1, 0, 0, 4, 4, 4, 0, 0",
                  2,
                  2,
                  {0, 150, 200}},
        GraphCase{"BlendAtFullAlphaKeepsTheSecond",
                  "_graph_blend 0xFFFFFF, 1, 0, 0, 2, 0, 0, 4, 4, 4, 0, 0",
                  0,
                  0,
                  {50, 60, 70}},
        GraphCase{"BlendAtZeroAlphaShowsTheFirst",
                  "_graph_blend_rgb_later 0, 0, 0, 1, 0, 0, 2, 0, 0, 4, 4, 4, 0, 0",
                  0,
                  0,
                  {100, 150, 200}},
        GraphCase{"MaskZeroShowsTheImage",
                  "_graph_mask_blend 1, 0, 0, 2, 0, 0, 3, 0, 0, 4, 4, 4, 0, 0",
                  1,
                  3,
                  {100, 150, 200}},
        GraphCase{"MaskFullKeepsTheBackground",
                  "_graph_mask_blend_later 1, 0, 0, 2, 0, 0, 3, 0, 0, 4, 4, 4, 0, 0",
                  3,
                  3,
                  {50, 60, 70}},
        GraphCase{"StretchCopiesAcrossTheOutput",
                  "_graph_stretch_copy 2, 0, 0, 1, 1, 4, 0, 0, 4, 4",
                  3,
                  3,
                  {50, 60, 70}},
        GraphCase{"WindowBlitLeavesTheDestinationsPixels",
                  "_graph_blit_to_window 1, 0, 0, 4, 4, 4, 0, 0",
                  0,
                  0,
                  {1, 2, 3}},
        GraphCase{"PixelsThroughVariables",
                  "_graph_read_pixels 1, 0, 0, 4, 4, R100\n_graph_write_pixels R100, 4, 0, 0, 2, 2",
                  1,
                  1,
                  {100, 150, 200}},
        GraphCase{"PixelsPastTheVariablesAreRefused",
                  "_graph_read_pixels 2, 0, 0, 4, 4, R100\n"
                  "_graph_read_pixels 1, 0, 0, 4, 4, R2147483640\n"
                  "_graph_write_pixels R100, 4, 0, 0, 1, 1",
                  0,
                  0,
                  {50, 60, 70}},
        GraphCase{"AnUnknownSubCommandIsSkipped",
                  ".op 0x0D1 D:42, V:1, V:2\n.op 0x0D1 D:0xFFFFFFFF",
                  0,
                  0,
                  {1, 2, 3}}),
    [](const ::testing::TestParamInfo<GraphCase>& i) { return std::string(i.param.name); });

// The rest of the sub-commands on the same surfaces, with the output (4)
// shown in the main window so that the refresh of each can be seen. Levels
// 0xC88000 tint blue by 200, keep green and blacken red: A's pixel becomes
// (187, 150, 0) and the output's (1, 2, 3) becomes (143, 2, 0). Keys and
// levels are words 0x00BBGGRR: A's colour is 0x6496C8, the mask's halves
// 0 and 0xFFFFFF.
struct PixelWant {
    // One pixel of surface 4. The same position is looked up in the window, which works because
    // the output rectangle starts at the origin in both.
    int x, y;
    std::array<int, 3> out;
};

struct SubCommandCase {
    const char* name;
    const char* line;
    // Several pixels where a row depends on the mask, usually one from each half, so that both the
    // matching and the other branch of a key are seen.
    std::vector<PixelWant> wants;
    bool refresh; // the window shows the written pixels at once
};
// Found by googletest through the argument's namespace. A failing row is then printed as its
// script line and not as a dump of the struct's bytes.
void PrintTo(const SubCommandCase& c, std::ostream* os) {
    *os << c.line;
}

class GraphLibSubCommands : public GraphLibTest,
                            public ::testing::WithParamInterface<SubCommandCase> {};

// A window colour that no row expects, so a pixel still holding it was not drawn by the command.
constexpr std::uint32_t kUnpainted = 0x00ABCDEF;

// Checks two things for each pixel: the bytes in the output surface, and whether the window
// already shows them when the command returns.
TEST_P(GraphLibSubCommands, WriteTheOutputAndRefreshAsTheirRowSays) {
    const SubCommandCase& c = GetParam();
    Script("INIT.SO4", std::string("act 1\n") + c.line + "\nact 2\n_end");
    action = [this, &c](Engine& e, int act) {
        Framebuffer* fb = Host().WindowPixels(e.app.mainWindow);
        ASSERT_NE(fb, nullptr);
        if (act == 1) {
            MakeSurfaces(e);
            // Has to follow MakeSurfaces, because Make sets the type back to 0. Surface 4 is now
            // tied to the main window, which gives the refresh a place to appear.
            e.surfaces[4].type = 1;
            e.surfaces[4].window = e.app.mainWindow;
            // Painted last in the setup, so whatever the window showed before is covered. The
            // index uses the window's own width, since a row there can be longer than the 4 pixels
            // used here.
            for (int y = 0; y < 4; ++y)
                for (int x = 0; x < 4; ++x)
                    fb->pixels[static_cast<std::size_t>(y * fb->width + x)] = kUnpainted;
            return;
        }
        for (const PixelWant& w : c.wants) {
            EXPECT_EQ(At(e, 4, w.x, w.y), w.out) << "(" << w.x << ", " << w.y << ")";
            const std::uint32_t shown = fb->pixels[static_cast<std::size_t>(w.y * fb->width + w.x)];
            // The surface stores blue, green, red, while the window word is 0x00RRGGBB. The tinted
            // pixel (187, 150, 0) therefore becomes 0x000096BB.
            const std::uint32_t written = static_cast<std::uint32_t>(w.out[2]) << 16 |
                                          static_cast<std::uint32_t>(w.out[1]) << 8 |
                                          static_cast<std::uint32_t>(w.out[0]);
            // A refresh covers the whole written rectangle, including pixels the command skipped:
            // a transparent pixel of a refreshing row is expected in the window as (1, 2, 3). For
            // the later forms the window must keep the marker colour even where the surface
            // changed.
            EXPECT_EQ(shown, c.refresh ? written : kUnpainted) << "(" << w.x << ", " << w.y << ")";
        }
    };
    EXPECT_EQ(Run(), 0);
    EXPECT_TRUE(BoxTexts().empty());
}

// A shadow key match tints what lies beneath, a transparent key match leaves it visible, and equal
// keys count as shadow. The tinted 187 agrees with 100 + 155 * 72 / 128, rounded down. Channels
// are numbered 0 blue, 1 green, 2 red: ChannelMinIntoGreen takes the smaller of A's red 200 and
// B's blue 50 and stores 50 in green. Self blend uses each byte of the first picture as its own
// alpha toward the second: blue 100 moves about 100/255 of the way to 50, giving 81.
INSTANTIATE_TEST_SUITE_P(
    SubCommands, GraphLibSubCommands,
    ::testing::Values(
        SubCommandCase{"TintRefreshes",
                       "_graph_tint_copy 0xC88000, 1, 0, 0, 4, 4, 4, 0, 0",
                       {{0, 0, {187, 150, 0}}},
                       true},
        SubCommandCase{"ShadowKeyTintsTheDestination",
                       "_graph_shadow_copy 0xC88000, 0x6496C8, 1, 0, 0, 4, 4, 4, 0, 0",
                       {{0, 0, {143, 2, 0}}, {3, 3, {143, 2, 0}}},
                       true},
        SubCommandCase{"ShadowKeyNoPixelHasIsAPlainCopy",
                       "_graph_shadow_copy_later 0xC88000, 0x323C46, 1, 0, 0, 4, 4, 4, 0, 0",
                       {{1, 1, {100, 150, 200}}},
                       false},
        SubCommandCase{"ShadowRgbWithoutAKeyTints",
                       "_graph_shadow_copy_rgb 200, 128, 0, -1, 1, 0, 0, 4, 4, 4, 0, 0",
                       {{2, 2, {187, 150, 0}}},
                       true},
        SubCommandCase{"ShadowRgbLater",
                       "_graph_shadow_copy_rgb_later 200, 128, 0, 0x6496C8, 1, 0, 0, 4, 4, 4, 0, 0",
                       {{0, 3, {143, 2, 0}}},
                       false},
        SubCommandCase{"ShadowKeyCopyWithNoKeysTints",
                       "_graph_shadow_key_copy 0xC88000, -1, -1, 1, 0, 0, 4, 4, 4, 0, 0",
                       {{0, 0, {187, 150, 0}}},
                       true},
        SubCommandCase{"ShadowAndTransparentKeys",
                       "_graph_shadow_key_copy_later 0xC88000, 0, 0xFFFFFF, 3, 0, 0, 4, 4, 4, 0, 0",
                       {{0, 0, {143, 2, 0}}, {3, 0, {1, 2, 3}}},
                       false},
        SubCommandCase{
            "TransparentKeyAloneIsAKeyedCopy",
            "_graph_shadow_key_copy_rgb 200, 128, 0, -1, 0xFFFFFF, 3, 0, 0, 4, 4, 4, 0, 0",
            {{1, 1, {0, 0, 0}}, {2, 1, {1, 2, 3}}},
            true},
        SubCommandCase{
            "ShadowKeyAloneCopiesTheRest",
            "_graph_shadow_key_copy_rgb_later 200, 128, 0, 0, -1, 3, 0, 0, 4, 4, 4, 0, 0",
            {{1, 2, {143, 2, 0}}, {2, 2, {255, 255, 255}}},
            false},
        SubCommandCase{
            "ComposeShadowsAndSeesThrough",
            "_graph_shadow_compose 0xC88000, 0, 0xFFFFFF, 1, 0, 0, 3, 0, 0, 4, 4, 4, 0, 0",
            {{0, 0, {187, 150, 0}}, {3, 3, {100, 150, 200}}},
            true},
        SubCommandCase{
            "ComposeKeyMinusOneNeverMatches",
            "_graph_shadow_compose_later 0xC88000, -1, 0, 1, 0, 0, 3, 0, 0, 4, 4, 4, 0, 0",
            {{0, 0, {100, 150, 200}}, {3, 0, {255, 255, 255}}},
            false},
        SubCommandCase{
            "ComposeRgb",
            "_graph_shadow_compose_rgb 200, 128, 0, 0xFFFFFF, -1, 1, 0, 0, 3, 0, 0, 4, 4, 4, "
            "0, 0",
            {{1, 0, {0, 0, 0}}, {2, 0, {187, 150, 0}}},
            true},
        SubCommandCase{
            "ComposeEqualKeysShadow",
            "_graph_shadow_compose_rgb_later 200, 128, 0, 0, 0, 1, 0, 0, 3, 0, 0, 4, 4, 4, 0, 0",
            {{0, 0, {187, 150, 0}}, {3, 0, {255, 255, 255}}},
            false},
        // The mask against itself one pixel to the right: only column 1 differs.
        SubCommandCase{"CmpCopyCopiesWhatDiffers",
                       "_graph_cmp_copy 3, 0, 0, 3, 1, 0, 3, 4, 4, 0, 0",
                       {{0, 0, {1, 2, 3}}, {1, 0, {0, 0, 0}}, {2, 3, {1, 2, 3}}},
                       true},
        SubCommandCase{"CmpCopyOfEqualPicturesLeavesTheOutput",
                       "_graph_cmp_copy_later 1, 0, 0, 1, 0, 0, 4, 4, 4, 0, 0",
                       {{0, 0, {1, 2, 3}}},
                       false},
        // B's red byte (70) as the alpha of all three channels, from A toward
        // the mask's black and white halves.
        SubCommandCase{"MaskChannelRed",
                       "_graph_mask_blend_channel 2, 1, 0, 0, 3, 0, 0, 2, 0, 0, 4, 4, 4, 0, 0",
                       {{0, 0, {73, 109, 146}}, {3, 0, {142, 178, 215}}},
                       true},
        SubCommandCase{
            "MaskChannelBlue",
            "_graph_mask_blend_channel_later 0, 1, 0, 0, 3, 0, 0, 2, 0, 0, 4, 4, 4, 0, 0",
            {{0, 0, {81, 121, 161}}},
            false},
        SubCommandCase{"ChannelMinIntoGreen",
                       "_graph_channel_min 2, 1, 0, 0, 0, 2, 0, 0, 4, 4, 1, 4, 0, 0",
                       {{0, 0, {1, 50, 3}}},
                       true},
        SubCommandCase{"ChannelMinIntoRed",
                       "_graph_channel_min_later 0, 1, 0, 0, 2, 2, 0, 0, 4, 4, 2, 4, 0, 0",
                       {{3, 3, {1, 2, 70}}},
                       false},
        SubCommandCase{"ChannelMinInPlace",
                       "_graph_channel_min_in_place 0, 3, 0, 0, 4, 4, 2, 4, 0, 0",
                       {{0, 0, {1, 2, 0}}, {3, 0, {1, 2, 3}}},
                       true},
        SubCommandCase{"ChannelMinInPlaceLater",
                       "_graph_channel_min_in_place_later 1, 3, 0, 0, 4, 4, 1, 4, 0, 0",
                       {{0, 0, {1, 0, 3}}, {3, 0, {1, 2, 3}}},
                       false},
        SubCommandCase{"SelfBlend",
                       "_graph_self_blend 1, 0, 0, 2, 0, 0, 4, 4, 4, 0, 0",
                       {{0, 0, {81, 98, 99}}},
                       true},
        SubCommandCase{"SelfBlendDarkStaysBrightMoves",
                       "_graph_self_blend_later 3, 0, 0, 1, 0, 0, 4, 4, 4, 0, 0",
                       {{0, 0, {0, 0, 0}}, {3, 0, {100, 150, 200}}},
                       false},
        SubCommandCase{"SelfBlendInPlace",
                       "_graph_self_blend_in_place 1, 0, 0, 4, 4, 4, 0, 0",
                       {{0, 0, {62, 64, 47}}},
                       true},
        SubCommandCase{"SelfBlendInPlaceLater",
                       "_graph_self_blend_in_place_later 3, 0, 0, 4, 4, 4, 0, 0",
                       {{0, 0, {0, 0, 0}}, {3, 0, {1, 2, 3}}},
                       false}),
    [](const ::testing::TestParamInfo<SubCommandCase>& i) { return std::string(i.param.name); });

} // namespace
} // namespace korva::test
