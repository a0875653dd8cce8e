// pt1 images: the pinned version 2 codes of a tiny picture (the gradient
// wrap and a delta of +12 on 250 among them), round trips of versions 0, 1
// and 2 through the fixture encoder, keys, channel masks, placement modes,
// clipping, the version box and files that end early.
#include "fixtures/packed_image_writer.h"
#include "fixtures/pt1_writer.h"
#include "graphics/fill_copy_support.h"
#include "graphics/image_load.h"

#include <gmock/gmock.h>

#include <array>
#include <random>

namespace korva::test {
namespace {

using fixtures::BmpPicture;
using fixtures::EncodePt1;
using fixtures::LsbBitWriter;
using fixtures::Pt1Options;
using ::testing::ElementsAre;
using Bytes = std::vector<std::uint8_t>;

constexpr std::uint32_t kBackground = 0x777777;

void Put32(Bytes& out, std::uint32_t v) {
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

Bytes Header(std::int32_t version, std::uint32_t key, std::int32_t x, std::int32_t y,
             std::int32_t w, std::int32_t h) {
    Bytes out;
    for (std::uint32_t v : {static_cast<std::uint32_t>(version), key, static_cast<std::uint32_t>(x),
                            static_cast<std::uint32_t>(y), static_cast<std::uint32_t>(w),
                            static_cast<std::uint32_t>(h), 0u, 0u})
        Put32(out, v);
    return out;
}

// A 24-bit picture (0x00RRGGBB): smooth areas, edges, noise and repeats, so
// every version 2 code is used.
BmpPicture Picture(int w, int h, unsigned seed = 1) {
    BmpPicture b;
    b.width = w;
    b.height = h;
    b.bitCount = 24;
    std::mt19937 rng(seed);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            std::uint32_t v;
            if (x < w / 4)
                v = static_cast<std::uint32_t>((x * 8) << 16 | (y * 4) << 8 | 40); // gradient
            else if (x < w / 2)
                v = (x / 4 + y / 3) % 2 ? 0x204060u : 0xF0E0D0u; // blocks
            else if (x < 3 * w / 4)
                v = rng() & 0xFFFFFF; // noise
            else
                v = static_cast<std::uint32_t>(0x808080 + ((x + y) % 5) * 0x010203); // small steps
            b.pixels.push_back(v & 0xFFFFFF);
        }
    return b;
}

// A picture whose pixels are made from their neighbours by each relation
// the version 2 code knows (a copy of, or a small step from, the left,
// above, above-left or gradient pixel; or something unrelated), chosen at
// random, so the encoder uses every code.
BmpPicture CodeMix(int w, int h, unsigned seed) {
    std::mt19937 rng(seed);
    std::vector<std::array<int, 3>> px(static_cast<std::size_t>(w * h));
    auto at = [&](int x, int y) -> std::array<int, 3>& {
        return px[static_cast<std::size_t>(y * w + x)];
    };
    auto random = [&] {
        return std::array<int, 3>{static_cast<int>(rng() & 0xFF), static_cast<int>(rng() & 0xFF),
                                  static_cast<int>(rng() & 0xFF)};
    };
    auto step = [&](std::array<int, 3> p) {
        for (int& c : p)
            c = (c + 1 + static_cast<int>(rng() % 5)) & 0xFF;
        return p;
    };
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const unsigned kind = rng() % 9;
            if (x == 0 && y == 0) {
                at(x, y) = random();
            } else if (y == 0 || x == 0) {
                const std::array<int, 3> from = y == 0 ? at(x - 1, 0) : at(0, y - 1);
                at(x, y) = kind % 3 == 0 ? from : kind % 3 == 1 ? step(from) : random();
            } else {
                const auto l = at(x - 1, y), a = at(x, y - 1), d = at(x - 1, y - 1);
                std::array<int, 3> g;
                for (int i = 0; i < 3; ++i)
                    g[static_cast<std::size_t>(i)] =
                        (l[static_cast<std::size_t>(i)] + a[static_cast<std::size_t>(i)] -
                         d[static_cast<std::size_t>(i)]) &
                        0xFF;
                const std::array<int, 3> bases[4] = {g, l, a, d};
                at(x, y) = kind < 4 ? bases[kind] : kind < 8 ? step(bases[kind - 4]) : random();
            }
        }
    BmpPicture b;
    b.width = w;
    b.height = h;
    b.bitCount = 24;
    for (const auto& p : px)
        b.pixels.push_back(static_cast<std::uint32_t>(p[0] | p[1] << 8 | p[2] << 16));
    return b;
}

class Pt1Test : public FillCopyTest {
  protected:
    static Surface& Make24(Engine& e, int slot, int w, int h, int type = 0) {
        Surface& s = Make(e, slot, 24, w, h, type);
        Paint(s, kBackground);
        return s;
    }
    // The picture at (x0, y0) through `expect` per pixel (its 0x00RRGGBB
    // colour in, the wanted pixel value out), the background elsewhere.
    static void ExpectPicture(const Surface& s, const BmpPicture& b, int x0, int y0,
                              const std::function<std::uint32_t(std::uint32_t)>& expect) {
        for (int y = 0; y < s.height; ++y)
            for (int x = 0; x < s.width; ++x) {
                const int px = x - x0, py = y - y0;
                const bool in = px >= 0 && py >= 0 && px < b.width && py < b.height;
                const std::uint32_t want =
                    in ? expect(b.pixels[static_cast<std::size_t>(py * b.width + px)])
                       : kBackground;
                ASSERT_EQ(Px(s, x, y), want) << "at " << x << "," << y;
            }
    }
    static std::uint32_t Same(std::uint32_t c) { return SwapRB(c); }
};

// The one test that spells a pt1 file out: a 2 x 3 version 2 picture, grey
// so that each pixel is one value v (B = G = R).
TEST_F(Pt1Test, PinnedVersion2CodesDecodeToTheirPixels) {
    Bytes file = Header(2, 0xFFFFFFFF, 1, 1, 2, 3);
    file.insert(file.end(), {5, 5, 5}); // (0, 0) = 5
    LsbBitWriter w;
    // Row 0, pixel 1: 01 = left + deltas; +5 is 0000011.
    w.Code("01");
    w.Code("0000011");
    w.Code("0000011");
    w.Code("0000011"); // 10
    // Row 1, first pixel: 00 = raw 24 bits.
    w.Code("00");
    w.Bits(0xFAFAFA, 24); // 250
    // Row 1, pixel 1: 01 = the gradient: 250 + 10 - 5 = 255.
    w.Code("01");
    // Row 2, first pixel: 01 = above + deltas; +12 on 250 wraps to 6.
    w.Code("01");
    w.Code("000000000000001");
    w.Code("000000000000001");
    w.Code("000000000000001");
    // Row 2, pixel 1: 0011 = a copy of the left pixel.
    w.Code("0011");
    const Bytes bits = w.Take();
    file.insert(file.end(), bits.begin(), bits.end());
    WriteGameFile("PIN.PT1", file);
    RunProbe([&](Engine& e) {
        Surface& s = Make24(e, 3, 4, 5);
        e.images.placement = {0, 0, 0, 0};
        EXPECT_EQ(LoadGrph24(e, "PIN.PT1", 3, -1, -1), 1);
        const std::uint32_t want[3][2] = {{5, 10}, {250, 255}, {6, 6}};
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 2; ++x)
                EXPECT_EQ(Px(s, 1 + x, 1 + y), want[y][x] * 0x010101u) << x << "," << y;
        EXPECT_EQ(Px(s, 0, 0), kBackground);
        EXPECT_EQ(e.images.placement.x, 1);
        EXPECT_EQ(e.images.placement.w, 2);
    });
}

TEST_F(Pt1Test, DeltaCodesFromTheirTable) {
    struct Case {
        const char* bits;
        int delta;
    };
    const Case cases[] = {{"1", 0},
                          {"001", -1},
                          {"0110", 2},
                          {"0001", -3},
                          {"0000111", 3},
                          {"0000001", 6},
                          {"000000011", -7},
                          {"00000000011", 8},
                          {"0000000000010", 10},
                          {"000000000000010", -12},
                          {"000000000000000", -13}};
    RunProbe([&](Engine& e) {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.bits);
            Bytes file = Header(2, 0xFFFFFFFF, 0, 0, 2, 1);
            file.insert(file.end(), {100, 100, 100});
            LsbBitWriter w;
            w.Code("01");
            w.Code(c.bits);
            w.Code("1");
            w.Code("1");
            const Bytes bits = w.Take();
            file.insert(file.end(), bits.begin(), bits.end());
            WriteGameFile("D.PT1", file);
            Surface& s = Make24(e, 3, 2, 1);
            e.images.placement = {0, 0, 0, 0};
            LoadGrph24(e, "D.PT1", 3, -1, 0);
            EXPECT_EQ(Px(s, 1, 0),
                      static_cast<std::uint32_t>(100 + c.delta) << 16 | 100 << 8 | 100);
        }
    });
}

struct Trip {
    const char* what;
    int version;
    int w, h;
};

class Pt1RoundTripTest : public Pt1Test, public ::testing::WithParamInterface<Trip> {};

TEST_P(Pt1RoundTripTest, PixelsSurvive) {
    const Trip& c = GetParam();
    const BmpPicture b = c.version == 2 ? CodeMix(c.w, c.h, static_cast<unsigned>(c.w))
                                        : Picture(c.w, c.h, static_cast<unsigned>(c.w));
    fixtures::Pt1CodeCounts counts;
    WriteGameFile("RT.PT1", EncodePt1(b, {c.version, 0xFFFFFFFF, 0, 0}, &counts));
    RunProbe([&](Engine& e) {
        Surface& s = Make24(e, 3, c.w + 2, c.h + 1);
        e.images.placement = {2, 1, 0, 0};
        EXPECT_EQ(LoadGrph24(e, "RT.PT1", 3, -1, 0), 1);
        // Version 1 codes the blue byte into every channel (mask 7).
        ExpectPicture(s, b, 2, 1, [&](std::uint32_t v) {
            return c.version == 1 ? (v & 0xFF) * 0x010101u : SwapRB(v);
        });
    });
    if (c.version == 2 && c.w > 8 && c.h > 8) {
        // A picture big enough uses every code of the version 2 stream.
        for (std::size_t i = 0; i < 3; ++i) {
            EXPECT_GT(counts.row0[i], 0) << i;
            EXPECT_GT(counts.column0[i], 0) << i;
        }
        for (std::size_t i = 0; i < counts.inner.size(); ++i)
            EXPECT_GT(counts.inner[i], 0) << i;
    }
}

INSTANTIATE_TEST_SUITE_P(Versions, Pt1RoundTripTest,
                         ::testing::Values(Trip{"v0", 0, 37, 21}, Trip{"v1", 1, 37, 21},
                                           Trip{"v2", 2, 64, 48}, Trip{"v2_one_column", 2, 1, 9},
                                           Trip{"v2_one_row", 2, 9, 1},
                                           Trip{"v0_one_pixel", 0, 1, 1},
                                           Trip{"v2_wide", 2, 300, 12}),
                         [](const auto& info) { return std::string(info.param.what); });

TEST_F(Pt1Test, KeysMasksAndPlacement) {
    const BmpPicture b = Picture(12, 6);
    const std::uint32_t keyColor = b.pixels[static_cast<std::size_t>(12 * 2 + 4)]; // a block colour
    const std::uint32_t key = keyColor; // B | G << 8 | R << 16 is 0x00RRGGBB
    for (int v = 0; v <= 2; ++v)
        WriteGameFile("V" + std::to_string(v) + ".PT1", EncodePt1(b, {v, key, 5, -3}));
    WriteGameFile("NOKEY.PT1", EncodePt1(b, {0, 0xFFFFFFFF, 0, 0}));
    RunProbe([&](Engine& e) {
        auto keyed = [&](std::uint32_t c) { return c == keyColor ? kBackground : SwapRB(c); };
        struct Case {
            const char* what;
            const char* file;
            int key;
            std::function<std::uint32_t(std::uint32_t)> expect;
        };
        const Case cases[] = {
            {"v0 header key", "V0.PT1", -1, keyed},
            {"v2 header key", "V2.PT1", -1, keyed},
            {"v2 key, top byte not compared", "V2.PT1", static_cast<int>(key | 0x5A000000), keyed},
            {"v0 key with a top byte never matches", "V0.PT1", static_cast<int>(key | 0x5A000000),
             Same},
            {"key -2: none", "V0.PT1", -2, Same},
            {"header without key", "NOKEY.PT1", -1, Same},
            {"v1 ignores the key", "V1.PT1", -1,
             [](std::uint32_t c) { return (c & 0xFF) * 0x010101u; }},
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.what);
            Surface& s = Make24(e, 3, 14, 8);
            e.images.placement = {1, 2, 0, 0};
            LoadGrph24(e, c.file, 3, c.key, 0);
            ExpectPicture(s, b, 1, 2, c.expect);
        }
        // Channel masks of version 1: only that byte of each pixel changes.
        for (const int mask : {1, 2, 4}) {
            SCOPED_TRACE(mask);
            Surface& s = Make24(e, 3, 14, 8);
            e.images.placement = {0, 0, 0, 0};
            e.images.pt1ChannelMask = mask;
            LoadGrph24(e, "V1.PT1", 3, -1, 0);
            const int shift = mask == 1 ? 16 : mask == 2 ? 8 : 0; // B, G, R in Px's value
            ExpectPicture(s, b, 0, 0, [&](std::uint32_t c) {
                return (kBackground & ~(0xFFu << shift)) | (c & 0xFF) << shift;
            });
        }
        e.images.pt1ChannelMask = 7;
        // posMode 1: (10, 20) plus the header's (5, -3), written back.
        Make24(e, 3, 40, 30);
        e.images.placement = {10, 20, 0, 0};
        LoadGrph24(e, "V2.PT1", 3, -2, 1);
        EXPECT_EQ(e.images.placement.x, 15);
        EXPECT_EQ(e.images.placement.y, 17);
        ExpectPicture(e.surfaces[3], b, 15, 17, Same);
        // posMode -1: the header's position, partly off the top: clipped.
        Surface& s = Make24(e, 3, 8, 4);
        e.images.placement = {0, 0, 0, 0};
        LoadGrph24(e, "V0.PT1", 3, -2, -1);
        EXPECT_EQ(e.images.placement.y, -3);
        ExpectPicture(s, b, 5, -3, Same);
        // posMode 0 and any other value keep x, y.
        Make24(e, 3, 14, 8);
        e.images.placement = {2, 1, 0, 0};
        LoadGrph24(e, "V2.PT1", 3, -2, 7);
        EXPECT_EQ(e.images.placement.x, 2);
        ExpectPicture(e.surfaces[3], b, 2, 1, Same);
    });
}

TEST_F(Pt1Test, VersionsAboveTwoAndShortFiles) {
    const BmpPicture b = Picture(16, 10);
    Bytes v3 = EncodePt1(b, {0, 0xFFFFFFFF, 0, 0});
    v3[0] = 3;
    WriteGameFile("V3.PT1", v3);
    WriteGameFile("HEAD.PT1", Bytes{0, 0, 0, 0, 1, 2});
    Bytes huge = EncodePt1(b, {2, 0xFFFFFFFF, 0, 0});
    huge[16] = huge[17] = huge[18] = 0xFF; // width 0x7FFFFFFF...
    huge[19] = 0x7F;
    WriteGameFile("HUGE.PT1", huge);
    for (int v = 0; v <= 2; ++v) {
        const Bytes full = EncodePt1(b, {v, 0xFFFFFFFF, 0, 0});
        WriteGameFile("CUT" + std::to_string(v) + ".PT1",
                      Bytes(full.begin(), full.begin() + static_cast<std::ptrdiff_t>(
                                                             32 + (full.size() - 32) / 2)));
    }
    Reply(IdOk);
    Reply(IdOk);
    RunProbe([&](Engine& e) {
        Surface& s = Make24(e, 3, 16, 10);
        e.images.placement = {0, 0, 9, 9};
        EXPECT_EQ(LoadGrph24(e, "V3.PT1", 3, -1, -1), 1); // counts as loaded
        EXPECT_EQ(Px(s, 0, 0), kBackground);
        EXPECT_EQ(e.images.placement.w, 9); // nothing changed
        EXPECT_EQ(LoadGrph24(e, "HEAD.PT1", 3, -1, 0), 1);
        EXPECT_EQ(LoadGrph24(e, "HUGE.PT1", 3, -1, 0), 1);
        for (int v = 0; v <= 2; ++v) {
            SCOPED_TRACE(v);
            Surface& c = Make24(e, 3, 16, 10);
            e.images.placement = {0, 0, 0, 0};
            EXPECT_EQ(LoadGrph24(e, "CUT" + std::to_string(v) + ".PT1", 3, -2, 0), 1);
            // The top rows are the picture's; the bottom row is not reached.
            for (int x = 0; x < 16; ++x)
                EXPECT_EQ(Px(c, x, 0),
                          v == 1 ? (b.pixels[static_cast<std::size_t>(x)] & 0xFF) * 0x010101u
                                 : SwapRB(b.pixels[static_cast<std::size_t>(x)]));
            EXPECT_EQ(Px(c, 15, 9), kBackground);
        }
    });
    EXPECT_THAT(BoxTexts(), ElementsAre("V3.PT1 の .pt1 version が違います (INIT.SO4)",
                                        "HEAD.PT1 が壊れています (INIT.SO4)"));
}

} // namespace
} // namespace korva::test
