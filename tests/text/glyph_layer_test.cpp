// The glyph layer: the metric model pinned with the real IPA fonts, opaque
// output clipped to its bitmap, the glyph cache, and faces that cannot be
// found.
#include "core/sjis_text.h"
#include "platform/glyph_fonts.h"

#include <gtest/gtest.h>

#include <vector>

namespace korva {
namespace {

struct Bitmap {
    explicit Bitmap(int w, int h, std::uint8_t fill = 0)
        : bytes(static_cast<std::size_t>((w + 7) / 8 * h), fill), view{nullptr, w, h, (w + 7) / 8} {
        view.bits = bytes.data();
    }
    bool At(int x, int y) const {
        return bytes[static_cast<std::size_t>(y * view.rowBytes + x / 8)] & (0x80 >> (x & 7));
    }
    int Count(int x0, int y0, int x1, int y1) const {
        int n = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x)
                n += At(x, y);
        return n;
    }
    std::vector<std::uint8_t> bytes;
    MonoBitmap view;
};

FontRequest Request(int height, const char* utf8Face = "ＭＳ ゴシック") {
    return FontRequest{height, 128, 0x30, Sjis(utf8Face)};
}

struct PinnedCase {
    const char* name;
    const char* utf8;
    int height;
    int width; // the advance; the cell height is the pixel size
};

class RealFontMetrics : public ::testing::TestWithParam<PinnedCase> {};

// Half width for single-byte characters (rounded up at odd sizes), full
// width for double-byte ones, cell height = the pixel size.
TEST_P(RealFontMetrics, AdvanceAndCell) {
    GlyphFonts fonts{FontOptions{}};
    ASSERT_TRUE(fonts.HasFace());
    const PinnedCase& c = GetParam();
    FontHandle f = fonts.CreateFont(Request(c.height));
    const std::string text = Sjis(c.utf8);
    TextExtent t = fonts.MeasureText(f, text, 0);
    EXPECT_EQ(t.width, c.width);
    EXPECT_EQ(t.height, -c.height);
    // The glyph has ink, all of it inside its cell.
    Bitmap bm(64, 32);
    fonts.TextOut(f, bm.view, 4, 3, text, 0);
    EXPECT_GT(bm.Count(4, 3, 4 + c.width, 3 - c.height), 3);
    EXPECT_EQ(bm.Count(0, 0, 64, 32), bm.Count(4, 3, 4 + c.width, 3 - c.height));
}

INSTANTIATE_TEST_SUITE_P(Ipa, RealFontMetrics,
                         ::testing::Values(PinnedCase{"A16", "A", -16, 8},
                                           PinnedCase{"HalfKana16", "ｱ", -16, 8},
                                           PinnedCase{"Hiragana16", "あ", -16, 16},
                                           PinnedCase{"A17", "A", -17, 9},
                                           PinnedCase{"HalfKana17", "ｱ", -17, 9},
                                           PinnedCase{"Hiragana17", "あ", -17, 17}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(GlyphLayer, ClassicFaceNamesMapToTheIpaFaces) {
    EXPECT_EQ(FaceForName(Sjis("ＭＳ ゴシック")), FaceKind::Gothic);
    EXPECT_EQ(FaceForName(""), FaceKind::Gothic);
    EXPECT_EQ(FaceForName(Sjis("ＭＳ 明朝")), FaceKind::Mincho);
    EXPECT_EQ(FaceForName(Sjis("ＭＳ Ｐゴシック")), FaceKind::PGothic);
    EXPECT_EQ(FaceForName("Courier"), FaceKind::Gothic);
    // Gothic and mincho really are different faces.
    GlyphFonts fonts{FontOptions{}};
    Bitmap gothic(32, 32), mincho(32, 32);
    fonts.TextOut(fonts.CreateFont(Request(-24)), gothic.view, 0, 0, Sjis("永"), 0);
    fonts.TextOut(fonts.CreateFont(Request(-24, "ＭＳ 明朝")), mincho.view, 0, 0, Sjis("永"), 0);
    EXPECT_NE(gothic.bytes, mincho.bytes);
}

TEST(GlyphLayer, OutputIsOpaqueAndClippedToTheBitmap) {
    GlyphFonts fonts{FontOptions{true, {}, false}};
    FontHandle f = fonts.CreateFont(Request(-16));
    Bitmap bm(40, 20, 0xFF);
    // A space clears its cell (8 x 16 at (3, 2)) and nothing else.
    TextExtent t = fonts.TextOut(f, bm.view, 3, 2, " ", 0);
    EXPECT_EQ(t.width, 8);
    EXPECT_EQ(bm.Count(3, 2, 11, 18), 0);
    EXPECT_EQ(bm.Count(0, 0, 40, 20), 40 * 20 - 8 * 16);
    // Extra spacing widens the extent after every character.
    EXPECT_EQ(fonts.MeasureText(f, Sjis("あA"), 3).width, 16 + 3 + 8 + 3);
    // Partly or wholly outside: only what lies inside is touched.
    Bitmap small(16, 8);
    fonts.TextOut(f, small.view, -4, -4, Sjis("ああ"), 0);
    fonts.TextOut(f, small.view, 1000, 1000, "A", 0);
    fonts.TextOut(f, small.view, -100000, 2, "A", 0);
    EXPECT_GT(small.Count(0, 0, 16, 8), 0);
    // A huge height draws inside and never more.
    FontHandle huge = fonts.CreateFont(Request(-2000000000));
    fonts.TextOut(huge, small.view, 0, 0, Sjis("あ"), 0);
    EXPECT_EQ(fonts.MeasureText(huge, "A", 0).height, kMaxPixelSize);
}

TEST(GlyphLayer, EachCharacterIsRasterisedOnce) {
    GlyphFonts fonts{FontOptions{}};
    FontHandle f = fonts.CreateFont(Request(-16));
    Bitmap bm(256, 16);
    fonts.TextOut(f, bm.view, 0, 0, Sjis("あいあいあ"), 0);
    EXPECT_EQ(fonts.Rasterised(), 2u);
    fonts.TextOut(f, bm.view, 0, 0, Sjis("いあ"), 0);
    EXPECT_EQ(fonts.Rasterised(), 2u);
    // Another size is another glyph.
    fonts.TextOut(fonts.CreateFont(Request(-17)), bm.view, 0, 0, Sjis("あ"), 0);
    EXPECT_EQ(fonts.Rasterised(), 3u);
}

TEST(GlyphLayer, AMissingFaceFallsBackToAnotherAndSaysSoOnce) {
    FontOptions o;
    o.faceFiles[FaceKind::Mincho] = {"/nonexistent/ipam.ttf"};
    GlyphFonts fonts{o};
    FontHandle f = fonts.CreateFont(Request(-16, "ＭＳ 明朝"));
    ASSERT_NE(f, 0u);
    Bitmap bm(16, 16);
    fonts.TextOut(f, bm.view, 0, 0, Sjis("あ"), 0);
    fonts.TextOut(f, bm.view, 0, 0, Sjis("い"), 0);
    EXPECT_GT(bm.Count(0, 0, 16, 16), 0);
    auto notes = fonts.TakeNotes();
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_EQ(notes[0], "glyphs: IPAMincho not found; using IPAGothic");
    EXPECT_TRUE(fonts.TakeNotes().empty());
}

TEST(GlyphLayer, WithNoFaceAtAllNoFontIsMade) {
    FontOptions o;
    o.fontconfigFallback = false;
    for (int k = 0; k < kFaceKinds; ++k)
        o.faceFiles[static_cast<FaceKind>(k)] = {"/nonexistent/face.ttf"};
    GlyphFonts fonts{o};
    EXPECT_FALSE(fonts.HasFace());
    EXPECT_EQ(fonts.CreateFont(Request(-16)), 0u);
    // Output without a font stays inside its bitmap and draws no ink.
    Bitmap bm(16, 16);
    fonts.TextOut(0, bm.view, 0, 0, Sjis("あ"), 0);
    EXPECT_EQ(bm.Count(0, 0, 16, 16), 0);
}

} // namespace
} // namespace korva
