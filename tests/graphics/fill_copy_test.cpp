// Fills and copies at once: colours and keys in each depth pair, when a fill
// or copy is done at once or left to a dissolve, the 8-pixel keyed copy,
// rectangles outside their surfaces, copy patterns and the 24-bit transfer.
#include "core/log_kinds.h"
#include "graphics/copy.h"
#include "graphics/copy_patterns.h"
#include "graphics/fill.h"
#include "graphics/fill_copy_support.h"
#include "graphics/pixel_rows.h"
#include "graphics/pixels24.h"

#include <gmock/gmock.h>

#include <algorithm>
#include <climits>
#include <random>
#include <vector>

namespace korva::test {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;

TEST_F(FillCopyTest, FillColoursByDepthAndColourMode) {
    struct Case {
        int bits, color, mode;
        std::uint32_t want;
        bool box;
    };
    const Case cases[] = {
        {8, 0x1234, 0, 0x34, false},
        {8, 0x00ABCDEF, 1, 0xEF, true}, // the box, then the low byte
        {24, 0x00112233, 1, 0x112233, false},
        {24, 200, 0, 0xC0B0A0, false}, // base colour 0x00A0B0C0: B C0, G B0, R A0
        {24, 300, 0, 0x000000, false}, // no such palette entry: black
    };
    RunProbe([&](Engine& e) {
        e.palette.baseColorTable[200] = 0x00A0B0C0;
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << c.bits << " bits, colour " << c.color);
            Surface& s = Make(e, 3, c.bits, 8, 4);
            Paint(s, 0x777777);
            const std::size_t boxes = Host().Boxes().size();
            EXPECT_EQ(ClsRect(e, 0, c.color, c.mode, 3, 2, 1, 3, 2, 1), 0);
            EXPECT_EQ(Host().Boxes().size() - boxes, c.box ? 1u : 0u);
            for (int y = 0; y < 4; ++y)
                for (int x = 0; x < 8; ++x) {
                    const bool in = x >= 2 && x < 5 && y >= 1 && y < 3;
                    EXPECT_EQ(Px(s, x, y), in ? c.want : Px(s, 7, 3)) << x << "," << y;
                }
        }
    });
    EXPECT_THAT(BoxTexts(),
                ElementsAre("8 bit window へ 24bit cls を実行しようとしました。 (INIT.SO4)"));
}

TEST_F(FillCopyTest, CopyByDepthPairAndKey) {
    struct Case {
        int srcBits, dstBits, key, keyMode;
        std::uint32_t src[4];
        std::uint32_t want[4]; // over a destination of 0x090909 (8 bits: 9)
    };
    // Base colours 0x00RRGGBB of the indices used; their pixels read swapped.
    const std::uint32_t b1 = 0x00010203, b5 = 0x00050607, b7 = 0x0007080A, b200 = 0x00302010;
    const std::uint32_t p1 = 0x030201, p5 = 0x070605, p7 = 0x0A0807, k = 0x102030, d = 0x090909;
    const Case cases[] = {
        {8, 8, -1, 0, {1, 5, 7, 5}, {1, 5, 7, 5}},
        {8, 8, 5, 0, {1, 5, 7, 5}, {1, 9, 7, 9}},
        {8, 8, 0x105, 1, {1, 5, 7, 5}, {1, 9, 7, 9}}, // the key's low byte
        {8, 8, 5, 0, {5, 5, 5, 5}, {9, 9, 9, 9}},
        {8, 8, -251, 0, {1, 5, 7, 5}, {1, 9, 7, 9}}, // only -1 is opaque: low byte 5
        {8, 24, -1, 0, {1, 5, 7, 5}, {p1, p5, p7, p5}},
        {8, 24, 5, 1, {1, 5, 7, 5}, {p1, d, p7, d}}, // an index key whatever the mode
        {24, 24, -1, 1, {p1, k, p7, k}, {p1, k, p7, k}},
        {24, 24, static_cast<int>(k), 1, {p1, k, p7, k}, {p1, d, p7, d}},
        {24, 24, 200, 0, {p1, k, p7, k}, {p1, d, p7, d}}, // key = base colour 200
        {24, 24, 0x7F000000 | static_cast<int>(k), 1, {p1, k, p7, k}, {p1, d, p7, d}},
        {24, 24, static_cast<int>(0xFF000000 | k), 1, {k, p5, k, p7}, {d, p5, d, p7}},
    };
    RunProbe([&](Engine& e) {
        e.palette.baseColorTable[1] = b1;
        e.palette.baseColorTable[5] = b5;
        e.palette.baseColorTable[7] = b7;
        e.palette.baseColorTable[200] = b200;
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << c.srcBits << "->" << c.dstBits << " key " << c.key
                                            << " mode " << c.keyMode);
            Surface& src = Make(e, 4, c.srcBits, 6, 3);
            Surface& dst = Make(e, 5, c.dstBits, 8, 4);
            Paint(src, 0x444444);
            Paint(dst, d);
            for (int i = 0; i < 4; ++i)
                SetPx(src, 1 + i, 2, c.src[i]);
            EXPECT_EQ(CopyRect(e, 0, c.key, c.keyMode, 4, 1, 2, 4, 1, 5, 3, 1, 1), 0);
            for (int i = 0; i < 4; ++i)
                EXPECT_EQ(Px(dst, 3 + i, 1), c.want[i]) << i;
            EXPECT_EQ(Px(dst, 2, 1), Px(dst, 0, 0)); // nothing beside the rectangle
            EXPECT_EQ(Px(dst, 7, 1), Px(dst, 0, 0));
            EXPECT_EQ(Px(dst, 3, 0), Px(dst, 0, 0));
        }
    });
    EXPECT_TRUE(Host().Boxes().empty());
}

TEST_F(FillCopyTest, TwentyFourBitsIntoEightAreRefusedEvenForADissolve) {
    RunProbe([&](Engine& e) {
        Surface& src = Make(e, 4, 24, 8, 4);
        Surface& dst = Make(e, 5, 8, 8, 4, 1);
        Paint(src, 0x123456);
        EXPECT_EQ(CopyRect(e, 0, -1, 0, 4, 0, 0, 8, 4, 5, 0, 0, 1), 0);
        e.fillCopy.copy.effect = 99;
        EXPECT_EQ(CopyRect(e, 3, -1, 0, 4, 0, 0, 8, 4, 5, 0, 0, 1), 0);
        EXPECT_EQ(e.fillCopy.copy.effect, 99); // nothing stored
        EXPECT_EQ(Px(dst, 3, 3), 0u);
    });
    EXPECT_THAT(BoxTexts(), ElementsAre("24bit から 8bit への copy は出来ません (INIT.SO4)",
                                        "24bit から 8bit への copy は出来ません (INIT.SO4)"));
}

// Whether the service draws at once, refreshes the window or sets up a
// dissolve, by the destination's type, the effect and the refresh argument.
TEST_F(FillCopyTest, AtOnceOrTimedByTypeEffectAndRefresh) {
    struct Case {
        int type, effect, refresh, result;
        bool drawn, windowShows;
    };
    const std::uint32_t red = 0x0000FF; // 0x00BBGGRR; the window shows 0x00FF0000
    const Case cases[] = {
        {0, 0, 1, 0, true, false},  {0, 1, 1, 0, true, false}, // off-screen: at once
        {1, 0, 1, 0, true, true},   {1, 0, 0, 0, true, false},  {1, 0, 2, 0, true, false},
        {1, 1, 1, 1, false, false}, {1, 5, 0, 0, false, false}, // a shown dissolve needs 1
        {2, 0, 1, 0, true, false},  {2, 1, 1, 0, false, false}, // neither shown nor off-screen
    };
    RunProbe([&](Engine& e) {
        for (bool copy : {false, true}) {
            for (const Case& c : cases) {
                SCOPED_TRACE(testing::Message()
                             << (copy ? "copy" : "fill") << " type " << c.type << " effect "
                             << c.effect << " refresh " << c.refresh);
                Surface& src = Make(e, 6, 24, 8, 8);
                Paint(src, red);
                Surface& dst = Make(e, 7, 24, 8, 8, c.type == 1 ? 1 : 0);
                dst.type = c.type;
                const int result =
                    copy ? CopyRect(e, c.effect, -1, 0, 6, 0, 0, 4, 4, 7, 2, 2, c.refresh)
                         : ClsRect(e, c.effect, static_cast<int>(red), 1, 7, 2, 2, 4, 4, c.refresh);
                EXPECT_EQ(result, c.result);
                EXPECT_EQ(Px(dst, 3, 3), c.drawn ? red : 0u);
                EXPECT_EQ(Px(dst, 5, 5), c.drawn ? red : 0u);
                EXPECT_EQ(Px(dst, 1, 1), 0u);
                if (c.type == 1) {
                    const Framebuffer* fb = e.host.WindowPixels(dst.window);
                    ASSERT_NE(fb, nullptr);
                    EXPECT_EQ(fb->pixels[static_cast<std::size_t>(3 * fb->width + 3)] ==
                                  SwapRB(red),
                              c.windowShows);
                }
                FreeSurface(e, 7);
            }
        }
    });
}

// The keyed copies that work on several pixels at once give what the pixel
// loop gives: source bytes near the key (one bit off, the top bit off) are
// frequent, at every width and alignment.
TEST_F(FillCopyTest, EightPixelKeyedCopyEqualsThePixelLoop) {
    RunProbe([&](Engine& e) {
        std::mt19937 rng(11);
        for (int width = 0; width <= 40; ++width) {
            for (int sx = 0; sx < 8; sx += 3) {
                for (int dx : {0, 5}) {
                    const auto key = static_cast<std::uint8_t>(rng());
                    Surface& src = Make(e, 8, 8, 64, 3);
                    for (auto& b : src.dib.pixels) {
                        const std::uint8_t near[] = {key, static_cast<std::uint8_t>(key ^ 0x80),
                                                     static_cast<std::uint8_t>(key ^ 1),
                                                     static_cast<std::uint8_t>(rng())};
                        b = near[rng() % 4];
                    }
                    std::vector<std::uint8_t> results[2];
                    for (int mmx : {0, 1}) {
                        Surface& dst = Make(e, 9, 8, 64, 3);
                        for (auto& b : dst.dib.pixels)
                            b = 0xEE;
                        e.fillCopy.mmxAvailable = mmx;
                        CopyRect(e, 0, key, 0, 8, sx, 0, width, 3, 9, dx, 0, 0);
                        results[mmx] = dst.dib.pixels;
                    }
                    ASSERT_EQ(results[0], results[1]) << width << " " << sx << " " << dx;
                    for (int i = 0; i < width; ++i) {
                        const std::uint8_t s = src.dib.pixels[static_cast<std::size_t>(sx + i)];
                        ASSERT_EQ(results[0][static_cast<std::size_t>(dx + i)],
                                  s == key ? 0xEE : s);
                    }
                }
            }
        }
    });
}

TEST_F(FillCopyTest, KeyedCopy24EqualsThePixelLoopAlsoWithinOneRow) {
    RunProbe([&](Engine& e) {
        std::mt19937 rng(12);
        const std::uint32_t key = 0x80FF01;
        const std::uint32_t near[] = {key, key ^ 0x800000, key ^ 0x000100, key ^ 0x000001};
        auto randomize = [&](Surface& s) {
            for (int y = 0; y < s.rows; ++y)
                for (int x = 0; x < s.stride; ++x)
                    SetPx(s, x, y, rng() % 2 ? near[rng() % 4] : rng() & 0xFFFFFF);
        };
        for (int width = 0; width <= 21; ++width) {
            for (int sx = 0; sx < 5; ++sx) {
                for (int dx : {0, 3}) {
                    for (bool sameSurface : {false, true}) {
                        const int srcSlot = sameSurface ? 9 : 8;
                        Surface& src = Make(e, 8, 24, 32, 2);
                        Surface& dst = Make(e, 9, 24, 32, 2);
                        randomize(src);
                        randomize(dst);
                        // The pixel loop on a copy of the pixels, reading as it writes.
                        Surface& from = sameSurface ? dst : src;
                        std::vector<std::uint32_t> want(32), live(32);
                        for (int x = 0; x < 32; ++x) {
                            want[static_cast<std::size_t>(x)] = Px(dst, x, 1);
                            live[static_cast<std::size_t>(x)] = Px(from, x, 1);
                        }
                        for (int i = 0; i < width; ++i) {
                            const std::uint32_t p = sameSurface
                                                        ? want[static_cast<std::size_t>(sx + i)]
                                                        : live[static_cast<std::size_t>(sx + i)];
                            if (p != key)
                                want[static_cast<std::size_t>(dx + i)] = p;
                        }
                        CopyRect(e, 0, static_cast<int>(key), 1, srcSlot, sx, 1, width, 1, 9, dx, 1,
                                 0);
                        for (int x = 0; x < 32; ++x)
                            ASSERT_EQ(Px(dst, x, 1), want[static_cast<std::size_t>(x)])
                                << width << " " << sx << " " << dx << " " << sameSurface << " @"
                                << x;
                    }
                }
            }
        }
    });
}

// Wide fills and keyed copies between surfaces of odd widths (rows padded
// to their pitch) give, row by row at the surfaces' pitches, the bytes of
// the plain pixel loops, whatever the rectangle's width and offsets.
TEST_F(FillCopyTest, WideRectanglesEqualThePlainRowsAtTheirPitches) {
    RunProbe([&](Engine& e) {
        std::mt19937 rng(31);
        const std::uint32_t key = 0x10FF80; // 0x00BBGGRR
        for (int width : {33, 34, 57, 96, 97, 131}) {
            for (int sx : {0, 1, 2}) {
                for (int dx : {0, 3}) {
                    Surface& src = Make(e, 8, 24, 135, 3);
                    Surface& dst = Make(e, 9, 24, 139, 3);
                    ASSERT_GT(dst.pitch, 3 * 139 - 1);
                    for (int y = 0; y < src.rows; ++y)
                        for (int x = 0; x < src.stride; ++x)
                            SetPx(src, x, y, rng() % 3 == 0 ? key : rng() & 0xFFFFFF);
                    for (auto& b : dst.dib.pixels)
                        b = static_cast<std::uint8_t>(rng());
                    std::vector<std::uint8_t> want = dst.dib.pixels;
                    for (int y = 0; y < 2; ++y)
                        KeyedRow24Plain(want.data() + (y + 1) * dst.pitch + 3 * dx,
                                        src.dib.pixels.data() + y * src.pitch + 3 * sx, width, 0x10,
                                        0xFF, 0x80);
                    FillRow24Plain(want.data() + 3 * dx, width, 0x12, 0x34, 0x56);
                    CopyRect(e, 0, static_cast<int>(key), 1, 8, sx, 0, width, 2, 9, dx, 1, 0);
                    ClsRect(e, 0, 0x123456, 1, 9, dx, 0, width, 1, 0);
                    ASSERT_EQ(dst.dib.pixels, want) << width << " " << sx << " " << dx;
                }
            }
        }
    });
}

// Rectangles partly or wholly outside a 10 x 6 surface (stride 16): exactly
// the pixels inside the section are painted, and the first case is logged.
TEST_F(FillCopyTest, RectanglesOutsideTheirSurfacesAreClipped) {
    struct Case {
        int x, y, w, h;
    };
    const Case cases[] = {
        {-3, -2, 5, 4},           {14, 4, 10, 10},      {8, 0, 5, 1}, // into the stride padding
        {INT_MAX - 1, 0, 10, 1},  {0, INT_MIN, 4, 4},   {2, 2, -5, 3},
        {0, 0, INT_MAX, INT_MAX}, {-100, -100, 50, 50},
    };
    RunProbe([&](Engine& e) {
        for (int bits : {8, 24}) {
            for (bool copy : {false, true}) {
                for (const Case& c : cases) {
                    SCOPED_TRACE(testing::Message() << bits << (copy ? " copy " : " fill ") << c.x
                                                    << "," << c.y << " " << c.w << "x" << c.h);
                    Surface& s = Make(e, 10, bits, 10, 6);
                    ASSERT_EQ(s.stride, 16);
                    // The source covers every part that lands inside.
                    Surface& src = Make(e, 11, bits, 32, 16);
                    Paint(src, 0x0A0B0C);
                    if (copy)
                        CopyRect(e, 0, -1, 0, 11, 0, 0, c.w, c.h, 10, c.x, c.y, 0);
                    else
                        ClsRect(e, 0, 0x0A0B0C, 1, 10, c.x, c.y, c.w, c.h, 0);
                    const std::uint32_t color = bits == 8 ? 0x0C : 0x0A0B0C;
                    for (int y = 0; y < 6; ++y)
                        for (int x = 0; x < 16; ++x) {
                            const bool in = std::int64_t{x} >= c.x && x < std::int64_t{c.x} + c.w &&
                                            y >= std::int64_t{c.y} && y < std::int64_t{c.y} + c.h;
                            ASSERT_EQ(Px(s, x, y), in ? color : 0u) << x << "," << y;
                        }
                }
            }
        }
        // A source partly outside: only where both rectangles lie inside.
        Surface& src = Make(e, 11, 8, 4, 4);
        Paint(src, 3);
        Surface& dst = Make(e, 10, 8, 8, 8);
        CopyRect(e, 0, -1, 0, 11, 6, -2, 4, 4, 10, 0, 0, 0); // stride 8: columns 6, 7 exist
        EXPECT_EQ(Px(dst, 0, 2), 3u);
        EXPECT_EQ(Px(dst, 1, 3), 3u);
        EXPECT_EQ(Px(dst, 2, 2), 0u);
        EXPECT_EQ(Px(dst, 0, 1), 0u);
        // A pitch a script rewrote: rows are laid out by it, and only those
        // that fit in the section are painted.
        const std::vector<std::uint8_t> before = dst.dib.pixels;
        SetSurfaceField(dst, static_cast<int>(SurfaceField::Pitch), -8);
        ClsRect(e, 0, 1, 0, 10, 0, 0, 8, 8, 0);
        SetSurfaceField(dst, static_cast<int>(SurfaceField::Pitch), 1000);
        ClsRect(e, 0, 1, 0, 10, 0, 0, 8, 8, 0);
        EXPECT_EQ(dst.dib.pixels, before);
        SetSurfaceField(dst, static_cast<int>(SurfaceField::Pitch), 16);
        ClsRect(e, 0, 1, 0, 10, 0, 0, 8, 8, 0);
        EXPECT_EQ(std::count(dst.dib.pixels.begin(), dst.dib.pixels.end(), 1), 4 * 8);
        // Surface numbers outside the table draw nothing.
        EXPECT_EQ(ClsRect(e, 1, 0, 0, 261, 0, 0, 1, 1, 1), 0);
        EXPECT_EQ(CopyRect(e, 1, -1, 0, -1, 0, 0, 1, 1, 10, 0, 0, 1), 0);
        EXPECT_THAT(e.debugLog.lines, testing::Contains(HasSubstr("outside its surface")));
        EXPECT_THAT(e.debugLog.lines, testing::Contains(HasSubstr("surface number")));
    });
}

TEST_F(FillCopyTest, SurfacesWithoutPixelsAreNeitherDrawnNorDissolved) {
    RunProbe([&](Engine& e) {
        Surface& src = Make(e, 12, 8, 8, 8);
        e.surfaces[13].type = 1; // shown, but no DIB
        EXPECT_EQ(ClsRect(e, 0, 5, 0, 13, 0, 0, 8, 8, 1), 0);
        EXPECT_EQ(ClsRect(e, 1, 5, 0, 13, 0, 0, 8, 8, 1), 0);
        EXPECT_EQ(CopyRect(e, 1, -1, 0, 12, 0, 0, 8, 8, 13, 0, 0, 1), 0);
        EXPECT_EQ(CopyRect(e, 0, -1, 0, 13, 0, 0, 8, 8, 12, 0, 0, 1), 0);
        EXPECT_EQ(Px(src, 0, 0), 0u);
    });
}

TEST_F(FillCopyTest, DefaultCopyPatternsGrowFromASeedToTheFullCell) {
    RunProbe([&](Engine& e) {
        Surface& s = Make(e, 14, 8, 64, 8);
        ASSERT_EQ(SetCopyPat(e, 14, 10, 17, 0, 0), 1);
        // Tile t shows in block columns 8t to 8t + 7 as key + 1 where it selects.
        auto selected = [&](int t, int row, int col) { return Px(s, 8 * t + col, row) == 11; };
        for (int row = 0; row < 8; ++row)
            for (int col = 0; col < 8; ++col) {
                EXPECT_EQ(selected(0, row, col), row <= 1 && (col == 3 || col == 4))
                    << row << "," << col;
                EXPECT_TRUE(selected(7, row, col));
                for (int t = 1; t < 8; ++t)
                    if (selected(t - 1, row, col)) {
                        EXPECT_TRUE(selected(t, row, col)) << t;
                    }
            }
        // Reading the block back with the same key gives the same pattern.
        const CopyPatTable before = e.fillCopy.copyPatTable;
        ASSERT_EQ(GetCopyPat(e, 14, 10, 3, 0, 0), 1);
        EXPECT_EQ(e.fillCopy.copyPatTable, before);
        // A block all equal to the key gives an empty pattern.
        Paint(s, 10);
        ASSERT_EQ(GetCopyPat(e, 14, 10, 4, 0, 0), 1);
        for (int t = 0; t < 8; ++t)
            for (int b = 0; b < 8; ++b)
                EXPECT_EQ(CopyPatTile(e, 16 + t)[b], 0);
        EXPECT_EQ(GetCopyPat(e, 14, 10, 18, 0, 0), 0);
        EXPECT_EQ(SetCopyPat(e, 14, 10, 1, 0, 0), 0);
        EXPECT_EQ(GetCopyPat(e, 15, 10, 2, 0, 0), 0); // no pixels
        EXPECT_EQ(CopyPatTile(e, 128), nullptr);
        EXPECT_EQ(CopyPatTile(e, -1), nullptr);
        // A block partly outside reads the missing bytes as 0.
        EXPECT_EQ(GetCopyPat(e, 14, 10, 5, 60, 4), 1);
        // Pattern 2 from 16 words, little-endian.
        std::array<std::int32_t, 16> words{};
        words[0] = 0x44332211;
        SetCopyPatWords(e, words);
        EXPECT_THAT(std::vector<std::uint8_t>(CopyPatTile(e, 0), CopyPatTile(e, 0) + 5),
                    ElementsAre(0x11, 0x22, 0x33, 0x44, 0x00));
        // An engine reset puts the defaults back.
        e.hooks.ResetEngineParts(e);
        EXPECT_EQ(CopyPatTile(e, 0)[0], 0x18);
        EXPECT_EQ(CopyPatTile(e, 16)[0], 0x18);
    });
}

TEST_F(FillCopyTest, Pixels24RunAcrossTheVariablesAsTheirBytes) {
    RunProbe([&](Engine& e) {
        Surface& s = Make(e, 16, 24, 4, 2);
        SetPx(s, 1, 0, 0x112233); // bytes B 11, G 22, R 33
        SetPx(s, 2, 0, 0x445566);
        SetPx(s, 1, 1, 0x778899);
        SetPx(s, 2, 1, 0xAABBCC);
        ReadPixels24(e, 16, 1, 0, 2, 2, 3000);
        EXPECT_EQ(static_cast<std::uint32_t>(e.scriptVars[3000]), 0x44332211u);
        EXPECT_EQ(static_cast<std::uint32_t>(e.scriptVars[3001]), 0x88776655u);
        EXPECT_EQ(static_cast<std::uint32_t>(e.scriptVars[3002]), 0xCCBBAA99u);
        // Written back one pixel to the right, and a rectangle half outside.
        WritePixels24(e, 3000, 16, 2, 0, 2, 2, 0);
        EXPECT_EQ(Px(s, 3, 0), 0x445566u);
        EXPECT_EQ(Px(s, 3, 1), 0xAABBCCu);
        ReadPixels24(e, 16, 3, 1, 2, 1, 3010);
        EXPECT_EQ(static_cast<std::uint32_t>(e.scriptVars[3010]), 0x00CCBBAAu);
        EXPECT_EQ(e.scriptVars[3011], 0);
        // Past the end of the variables nothing is written and nothing faults.
        const auto last = static_cast<int>(e.scriptVars.size()) - 1;
        ReadPixels24(e, 16, 0, 0, 4, 2, last);
        WritePixels24(e, last, 16, 0, 0, 4, 2, 1);
        ReadPixels24(e, 16, 0, 0, 4, 2, -5);
        EXPECT_THAT(e.debugLog.lines, testing::Contains(HasSubstr("past the variables")));
        // A run that does not fit is refused whole: the last variable keeps its value.
        e.scriptVars[static_cast<std::size_t>(last)] = 7;
        ReadPixels24(e, 16, 0, 0, 4, 2, last);
        EXPECT_EQ(e.scriptVars[static_cast<std::size_t>(last)], 7);

        // An 8-bit surface moves its palette indexes, one byte a pixel.
        Surface& p8 = Make(e, 17, 8, 8, 2);
        for (int i = 0; i < 8; ++i)
            *p8.PixelBytes(i, 1) = static_cast<std::uint8_t>(0x10 + i);
        ReadPixels24(e, 17, 2, 1, 5, 1, 3020);
        EXPECT_EQ(static_cast<std::uint32_t>(e.scriptVars[3020]), 0x15141312u);
        EXPECT_EQ(static_cast<std::uint32_t>(e.scriptVars[3021]) & 0xFF, 0x16u);
        WritePixels24(e, 3020, 17, 0, 0, 4, 1, 0);
        EXPECT_EQ(*p8.PixelBytes(0, 0), 0x12);
        EXPECT_EQ(*p8.PixelBytes(3, 0), 0x15);
        EXPECT_EQ(*p8.PixelBytes(4, 0), 0x00);
    });
}

} // namespace
} // namespace korva::test
