// One character in every style, with the spacing variables, in both writing
// directions: where the text and shadow masks land, the box, and the
// rectangle shown in the window.
#include "text/char_draw.h"
#include "text/text_fixture.h"

namespace korva::test {
namespace {

constexpr std::uint8_t kText = 1, kShadow = 2, kBox = 5, kGround = 7;

struct Probe {
    int x, y;
    std::uint8_t index;
};

struct StyleCase {
    const char* name;
    int style, charSpacing, lineSpacing;
    bool vertical;      // drawn with x = 200 as the column's right edge
    int sx, sy, sw, sh; // the rectangle shown in the window
    std::vector<Probe> probes;
};

class CharStyles : public TextTest, public ::testing::WithParamInterface<StyleCase> {};

// The synthetic "あ" is a 16 x 16 frame; the character's cell starts at
// (100, 50) (vertical writing: ends at x 200).
TEST_P(CharStyles, MasksBoxAndShownRectangle) {
    const StyleCase c = GetParam();
    RunProbe([&](Engine& e) {
        SetVar(e, kVarTextColor, kText);
        SetVar(e, kVarShadowColor, kShadow);
        SetVar(e, kVarBoxColor, kBox);
        SetVar(e, kVarTextStyle, c.style);
        SetVar(e, kVarCharSpacing, c.charSpacing);
        SetVar(e, kVarLineSpacing, c.lineSpacing);
        Fill8(e, 0, kGround);
        Framebuffer* fb = e.host.WindowPixels(e.app.mainWindow);
        std::fill(fb->pixels.begin(), fb->pixels.end(), 0);
        const std::string a = Sjis("あ");
        const int used =
            c.vertical ? DrawTextCharV(e, 0, a, 200, 50, 1) : DrawTextCharH(e, 0, a, 100, 50, 1);
        EXPECT_EQ(used, 2);
        for (const Probe& p : c.probes)
            EXPECT_EQ(Pixel8(e, 0, p.x, p.y), p.index) << "at " << p.x << ", " << p.y;
        // The window got exactly the shown rectangle.
        int x0 = 1 << 30, y0 = 1 << 30, x1 = -1, y1 = -1;
        for (int y = 0; y < fb->height; ++y)
            for (int x = 0; x < fb->width; ++x)
                if (fb->pixels[static_cast<std::size_t>(y * fb->width + x)] != 0) {
                    x0 = std::min(x0, x);
                    y0 = std::min(y0, y);
                    x1 = std::max(x1, x + 1);
                    y1 = std::max(y1, y + 1);
                }
        EXPECT_EQ(x0, c.sx);
        EXPECT_EQ(y0, c.sy);
        EXPECT_EQ(x1 - x0, c.sw);
        EXPECT_EQ(y1 - y0, c.sh);
    });
}

INSTANTIATE_TEST_SUITE_P(
    Styles, CharStyles,
    ::testing::Values(
        StyleCase{"Plain",
                  0,
                  0,
                  0,
                  false,
                  100,
                  50,
                  16,
                  16,
                  {{100, 50, kText}, {115, 65, kText}, {108, 58, kGround}, {116, 50, kGround}}},
        // Bold and shadow (the preset): text at x' and x' + 1, shadow one
        // lower at x' + 1 and x' + 2; 18 x 17 shown.
        StyleCase{"BoldAndShadow",
                  3,
                  0,
                  0,
                  false,
                  100,
                  50,
                  18,
                  17,
                  {{100, 50, kText},
                   {101, 50, kText},
                   {116, 65, kText},
                   {117, 66, kShadow},
                   {117, 52, kShadow},
                   {101, 66, kShadow},
                   {100, 66, kGround},
                   {108, 58, kGround}}},
        StyleCase{"Bold",
                  1,
                  0,
                  0,
                  false,
                  100,
                  50,
                  17,
                  16,
                  {{116, 60, kText}, {101, 60, kText}, {108, 66, kGround}}},
        StyleCase{"Shadow",
                  2,
                  0,
                  0,
                  false,
                  100,
                  50,
                  17,
                  17,
                  {{100, 50, kText}, {116, 66, kShadow}, {101, 51, kShadow}, {108, 58, kGround}}},
        // Inside the cell: the second masks are narrower, nothing outside.
        StyleCase{"BoldAndShadowInCell",
                  11,
                  0,
                  0,
                  false,
                  100,
                  50,
                  16,
                  16,
                  {{100, 50, kText},
                   {108, 51, kShadow},
                   {115, 65, kText},
                   {116, 65, kGround},
                   {108, 66, kGround}}},
        StyleCase{"PlainOnABox",
                  4,
                  0,
                  0,
                  false,
                  100,
                  50,
                  16,
                  16,
                  {{100, 50, kText}, {108, 58, kBox}, {116, 58, kGround}}},
        StyleCase{"BoldShadowOnABox",
                  7,
                  0,
                  0,
                  false,
                  100,
                  50,
                  18,
                  17,
                  {{117, 50, kBox}, {100, 66, kBox}, {118, 58, kGround}}},
        // Spacing widens the cell; the glyph sits half of it (rounded toward
        // minus infinity) inside.
        StyleCase{"WiderSpacing",
                  0,
                  4,
                  2,
                  false,
                  102,
                  51,
                  20,
                  18,
                  {{102, 51, kText}, {101, 51, kGround}, {117, 66, kText}}},
        StyleCase{"NarrowerSpacing",
                  0,
                  -3,
                  0,
                  false,
                  98,
                  50,
                  13,
                  16,
                  {{98, 50, kText}, {110, 65, kText}, {97, 50, kGround}}},
        // Vertical writing: the cell ends at the column's right edge; bold
        // moves everything one pixel left.
        StyleCase{"VerticalPlain",
                  0,
                  0,
                  0,
                  true,
                  184,
                  50,
                  16,
                  16,
                  {{184, 50, kText}, {199, 65, kText}, {200, 50, kGround}}},
        StyleCase{"VerticalBold",
                  1,
                  0,
                  0,
                  true,
                  183,
                  50,
                  17,
                  16,
                  {{183, 50, kText}, {199, 65, kText}, {200, 50, kGround}}},
        StyleCase{"VerticalShadowInCell",
                  10,
                  0,
                  0,
                  true,
                  183,
                  49,
                  16,
                  16,
                  {{183, 49, kText}, {184, 50, kShadow}, {198, 64, kText}}}),
    [](const auto& info) { return std::string(info.param.name); });

// A half-width character after a full-width one, with spacing: the cell's
// extra columns and rows show nothing of the wider glyph drawn before.
TEST_F(TextTest, SpacingNeverShowsWhatEarlierGlyphsLeft) {
    RunProbe([](Engine& e) {
        PlainText(e);
        SetVar(e, kVarTextColor, kText);
        DrawTextCharH(e, 0, Sjis("あ"), 0, 0, 0);
        Fill8(e, 0, kGround);
        SetVar(e, kVarCharSpacing, 8);
        SetVar(e, kVarLineSpacing, 4);
        DrawTextCharH(e, 0, "A", 100, 50, 0);
        // The glyph sits at (104, 52), 8 x 16; its cell is 16 x 20.
        EXPECT_EQ(Pixel8(e, 0, 104, 52), kText);
        EXPECT_EQ(Pixel8(e, 0, 111, 52), kText);
        for (int x = 112; x < 120; ++x)
            EXPECT_EQ(Pixel8(e, 0, x, 52), kGround) << x;
        EXPECT_EQ(Pixel8(e, 0, 104, 68), kGround);
        e.text.vertical = 1;
        DrawTextCharV(e, 0, Sjis("あ"), 300, 0, 0);
        DrawTextCharV(e, 0, "A", 300, 100, 0);
        EXPECT_EQ(Pixel8(e, 0, 300 - 8 - 4 + 8, 102), kGround);
    });
}

TEST_F(TextTest, MeasuresCharactersAndStringsAsTheyAreDrawn) {
    RunProbe([](Engine& e) {
        int length = 0;
        // Preset style 3: bold and shadow grow the cell by 2 x 1.
        TextExtent t = MeasureChar(e, Sjis("あ"), length);
        EXPECT_EQ(length, 2);
        EXPECT_EQ(t.width, 18);
        EXPECT_EQ(t.height, 17);
        length = 7;
        t = MeasureChar(e, "", length);
        EXPECT_EQ(t.width, 0);
        EXPECT_EQ(length, 7);
        // Strings: "あA" is 24 wide, + 2 per character for the style.
        t = MeasureTextString(e, Sjis("あA"));
        EXPECT_EQ(t.width, 28);
        EXPECT_EQ(t.height, 17);
        e.text.vertical = 1;
        t = MeasureTextString(e, Sjis("あA"));
        EXPECT_EQ(t.width, 18);
        EXPECT_EQ(t.height, 34);
        e.text.vertical = 0;
        // A string drawn bold and shadowed at once: its spacing is in its
        // extent, shown whole.
        Fill8(e, 0, kGround);
        SetVar(e, kVarTextColor, kText);
        DrawTextStringH(e, 0, Sjis("ああ"), 10, 10);
        EXPECT_EQ(Pixel8(e, 0, 10, 10), kText);
        EXPECT_EQ(Pixel8(e, 0, 28, 10), kText); // the second cell after 16 + 2
        // In a column: the second character 16 + 2 lower.
        DrawTextStringV(e, 0, Sjis("ああ"), 10, 100);
        EXPECT_EQ(Pixel8(e, 0, 10, 100), kText);
        EXPECT_EQ(Pixel8(e, 0, 10, 118), kText);
        EXPECT_EQ(Pixel8(e, 0, 26, 100), kText); // bold's second mask
        // Anti-aliased at twice the size, a cell measures as its plain size.
        e.text.antiAlias = 1;
        e.text.font = e.host.Fonts().CreateFont(FontRequest{-32, 128, 0x30, ""});
        SetVar(e, kVarTextStyle, 0);
        t = MeasureChar(e, Sjis("あ"), length);
        EXPECT_EQ(t.width, 16);
        EXPECT_EQ(t.height, 16);
    });
}

} // namespace
} // namespace korva::test
