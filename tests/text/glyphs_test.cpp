// The work bitmap, the mask blitters in both depths and both modes, the user
// glyphs, and start-up without any face.
#include "text/text_fixture.h"

#include <gmock/gmock.h>

namespace korva::test {
namespace {

using ::testing::HasSubstr;

TEST_F(TextTest, WorkBitmapWidthIsRoundedUpToThirtyTwo) {
    RunProbe([](Engine& e) {
        ASSERT_EQ(CreateKanjiWindow(e, 1601, 1200), 1);
        EXPECT_EQ(e.glyphs.kanji.width, 1632);
        EXPECT_EQ(e.glyphs.kanji.height, 1200);
        EXPECT_EQ(e.glyphs.kanji.rowBytes, 204);
        EXPECT_EQ(e.glyphs.kanji.pairStep, 2 - 204);
        EXPECT_EQ(CreateKanjiWindow(e, -1, 10), 0);
        EXPECT_EQ(CreateKanjiWindow(e, 100000, 100000), 0);
        // A zero-sized bitmap is made; text then draws nothing.
        ASSERT_EQ(CreateKanjiWindow(e, 0, 0), 1);
        Fill8(e, 0, 0);
        RenderGlyphsH(e, 0, 0, Sjis("あ"), 0);
        PutGlyphMask(e, e.surfaces[0], 0, 0, 9, 0, 0, 16, 16);
        EXPECT_EQ(Pixel8(e, 0, 0, 0), 0);
    });
}

TEST_F(TextTest, NoFaceAtAllFailsTheWorkBitmapAtStartUp) {
    Options().fonts = FontOptions{};
    Options().fonts.fontconfigFallback = false;
    for (int k = 0; k < kFaceKinds; ++k)
        Options().fonts.faceFiles[static_cast<FaceKind>(k)] = {"/nonexistent/face.ttf"};
    Reply(IdRetry);
    Reply(IdCancel);
    WriteScript("INIT.SO4", "_end");
    WriteConfig(DefaultConfigLines());
    RunProgram();
    auto boxes = BoxTexts();
    ASSERT_GE(boxes.size(), 3u);
    EXPECT_THAT(boxes[0], HasSubstr("CreateKanjiWindowに失敗しました"));
    EXPECT_THAT(boxes[1], HasSubstr("CreateKanjiWindowに失敗しました"));
    EXPECT_THAT(boxes[2], HasSubstr("初期化に失敗しました(InitNext)"));
    EXPECT_THAT(DebugLines(),
                ::testing::Contains("glyphs: IPAGothic not found and no Japanese face to use"));
}

// The synthetic "あ" is a 16 x 16 frame: its edges are set, its inside not.
TEST_F(TextTest, PlainMaskPaintsSetBitsOnlyInBothDepths) {
    RunProbe([](Engine& e) {
        e.palette.baseColorTable[9] = 0x00112233; // R, G, B as the colour table holds them
        RenderGlyphsH(e, 0, 0, Sjis("あ"), 0);
        Fill8(e, 0, 4);
        PutGlyphMask(e, e.surfaces[0], 0, 0, 9, 20, 10, 16, 16);
        EXPECT_EQ(Pixel8(e, 0, 20, 10), 9);
        EXPECT_EQ(Pixel8(e, 0, 35, 25), 9);
        EXPECT_EQ(Pixel8(e, 0, 27, 17), 4);
        EXPECT_EQ(Pixel8(e, 0, 36, 10), 4);
        Make24(e, 1, 64, 32);
        PutGlyphMask(e, e.surfaces[1], 0, 0, 9, 1, 1, 16, 16);
        EXPECT_EQ(Pixel24(e, 1, 1, 1), 0x112233u); // bytes 0x33, 0x22, 0x11
        EXPECT_EQ(Pixel24(e, 1, 8, 8), 0u);
        // Reaching out of the surface on every side paints what lies inside.
        PutGlyphMask(e, e.surfaces[0], 0, 0, 7, 630, 470, 16, 16);
        PutGlyphMask(e, e.surfaces[0], 0, 0, 7, -8, -8, 16, 16);
        PutGlyphMask(e, e.surfaces[1], 0, 0, 7, -100000, 5, 1 << 30, 1 << 30);
        EXPECT_EQ(Pixel8(e, 0, 630, 470), 7);
        EXPECT_EQ(Pixel8(e, 0, 7, 7), 7);
        EXPECT_EQ(Pixel8(e, 0, 6, 6), 4);
    });
}

struct AaCase {
    const char* name;
    std::uint8_t upper, lower; // the 2 x 2 cell: bit 7 left, bit 6 right of each row
    std::uint32_t pixel24;     // from old 0x808080 toward the colour 0x000000
    std::uint8_t pixel8;       // old 4, colour 9
};

class AntiAliasMask : public TextTest, public ::testing::WithParamInterface<AaCase> {};

TEST_P(AntiAliasMask, BlendsByCoverage) {
    const AaCase c = GetParam();
    RunProbe([&](Engine& e) {
        e.text.antiAlias = 1;
        e.palette.baseColorTable[9] = 0;
        ClearKanjiWindow(e);
        const int row = e.glyphs.kanji.rowBytes;
        e.glyphs.kanji.bits[0] = c.upper;
        e.glyphs.kanji.bits[static_cast<std::size_t>(row)] = c.lower;
        Make24(e, 1, 8, 8);
        std::fill(e.surfaces[1].dib.pixels.begin(), e.surfaces[1].dib.pixels.end(), 0x80);
        PutGlyphMask(e, e.surfaces[1], 0, 0, 9, 0, 0, 1, 1);
        EXPECT_EQ(Pixel24(e, 1, 0, 0), c.pixel24);
        Fill8(e, 0, 4);
        PutGlyphMask(e, e.surfaces[0], 0, 0, 9, 0, 0, 1, 1);
        EXPECT_EQ(Pixel8(e, 0, 0, 0), c.pixel8);
    });
}

// One set bit keeps 144/256 of the old pixel (0x80 * 144 / 256 = 0x48), two
// 96, three 48, four none; 8 bits look at the upper right bit alone.
INSTANTIATE_TEST_SUITE_P(Coverage, AntiAliasMask,
                         ::testing::Values(AaCase{"None", 0x00, 0x00, 0x808080, 4},
                                           AaCase{"UpperRight", 0x40, 0x00, 0x484848, 9},
                                           AaCase{"UpperLeft", 0x80, 0x00, 0x484848, 4},
                                           AaCase{"LowerPair", 0x00, 0xC0, 0x303030, 4},
                                           AaCase{"Three", 0xC0, 0x80, 0x181818, 9},
                                           AaCase{"Full", 0xC0, 0xC0, 0x000000, 9}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(TextTest, BlendWeightsAreSetAndReadByBitCount) {
    RunProbe([](Engine& e) {
        std::int32_t w = -1;
        ASSERT_TRUE(GetGlyphBlendWeight(e, 1, w));
        EXPECT_EQ(w, 144);
        SetGlyphBlendWeight(e, 2, 128);
        for (int p : {3, 5, 6, 9, 10, 12})
            EXPECT_EQ(e.glyphs.weights[static_cast<std::size_t>(p)], 128 << 9) << p;
        EXPECT_EQ(e.glyphs.weights[7], 48 << 9);
        ASSERT_TRUE(GetGlyphBlendWeight(e, 2, w));
        EXPECT_EQ(w, 128);
        SetGlyphBlendWeight(e, 4, 64);
        EXPECT_EQ(e.glyphs.weights[15], 64 << 9);
        // Other counts change and read nothing.
        SetGlyphBlendWeight(e, 5, 1);
        SetGlyphBlendWeight(e, 0, 1);
        w = -1;
        EXPECT_FALSE(GetGlyphBlendWeight(e, 0, w));
        EXPECT_EQ(w, -1);
        // Two set bits now keep half of the old pixel.
        e.text.antiAlias = 1;
        e.palette.baseColorTable[9] = 0;
        ClearKanjiWindow(e);
        e.glyphs.kanji.bits[0] = 0xC0;
        Make24(e, 1, 8, 8);
        std::fill(e.surfaces[1].dib.pixels.begin(), e.surfaces[1].dib.pixels.end(), 0x80);
        PutGlyphMask(e, e.surfaces[1], 0, 0, 9, 0, 0, 1, 1);
        EXPECT_EQ(Pixel24(e, 1, 0, 0), 0x404040u);
    });
}

TEST_F(TextTest, UserGlyphsReplaceTheirCodesCentredInAFullWidthCell) {
    RunProbe([](Engine& e) {
        // Surface 1: 8 bits, 16 cells a row; cell 94 (row 5, column 14) has
        // its top-left pixel set, every other pixel index 0 whatever colour
        // index 0 has.
        e.palette.baseColorTable[0] = 0xFFFFFF;
        ASSERT_EQ(MakeSurface(e, 1, 0, 0, 0, 0, 256, 192), 1);
        Fill8(e, 1, 0);
        e.surfaces[1].dib.pixels[static_cast<std::size_t>(5 * 16 * e.surfaces[1].pitch + 14 * 16)] =
            3;
        ASSERT_EQ(GaijiDibCreate(e), 1);
        SetGaiji(e, 1);
        EXPECT_EQ(e.glyphs.gaiji.defined, 1);
        // "あ" then the code 0xEC40: a frame, then a blank cell with the user
        // glyph's one pixel at its top-left (16 x 16 cells: no margin).
        ClearKanjiWindow(e);
        TextExtent t = RenderGlyphsH(e, 0, 0, Sjis("あ") + "\xEC\x40", 0);
        EXPECT_EQ(t.width, 32);
        auto bit = [&](int x, int y) {
            return (e.glyphs.kanji
                        .bits[static_cast<std::size_t>(y * e.glyphs.kanji.rowBytes + x / 8)] >>
                    (7 - x % 8)) &
                   1;
        };
        EXPECT_EQ(bit(0, 0), 1);
        EXPECT_EQ(bit(16, 0), 1);
        EXPECT_EQ(bit(17, 0), 0);
        EXPECT_EQ(bit(31, 15), 0);
        // At 24 pixels the cell is centred: 4 pixels in from each side.
        e.text.font = e.host.Fonts().CreateFont(FontRequest{-24, 128, 0x30, ""});
        ClearKanjiWindow(e);
        RenderGlyphsV(e, 0, 0, "\xEC\x40", 0);
        EXPECT_EQ(bit(4, 4), 1);
        EXPECT_EQ(bit(3, 4), 0);
        // Below 16 x 16 user glyphs are blank cells.
        e.text.font = e.host.Fonts().CreateFont(FontRequest{-12, 128, 0x30, ""});
        ClearKanjiWindow(e);
        RenderGlyphsH(e, 0, 0, "\xEC\x40", 0);
        EXPECT_EQ(bit(0, 0), 0);
        // A code not in the table is a blank full-width cell.
        e.text.font = 0;
        EXPECT_EQ(GaijiCell(0xEC7F), -1);
        EXPECT_EQ(GaijiCell(0xEB9F), 0);
        EXPECT_EQ(GaijiCell(0xEC9E), 187);
        // From a surface without pixels or outside the table nothing is
        // copied and nothing breaks.
        SetGaiji(e, 200);
        SetGaiji(e, 5000);
    });
}

} // namespace
} // namespace korva::test
