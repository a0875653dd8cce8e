// Packed 16- and 256-colour images: the pinned stream of a tiny picture,
// the shared prefix codes, round trips through the fixture encoders in many
// shapes, palette modes and bases, keys and placement modes, clipping, and
// the files that end early or lie about their size.
#include "fixtures/bmp_source.h"
#include "fixtures/packed_image_writer.h"
#include "graphics/fill_copy_support.h"
#include "graphics/image_decoders.h"
#include "graphics/image_load.h"
#include "graphics/packed_image_stream.h"
#include "support/program_run.h"

#include <gmock/gmock.h>

#include <cstring>
#include <random>

namespace korva::test {
namespace {

using fixtures::BmpPicture;
using fixtures::EncodeGrph16;
using fixtures::EncodeGrph256;
using fixtures::Grph16Options;
using fixtures::Grph256Options;
using fixtures::LsbBitWriter;
using ::testing::ElementsAre;
using Bytes = std::vector<std::uint8_t>;

// Eight-bit surfaces are filled with this index before a decode, so a pixel that still reads 238
// counts as not written.
constexpr std::uint8_t kUntouched = 0xEE;

// Entry i is i * 0x010305 + 0x102030 cut to 24 bits, so entry 1 is 0x112335. The mask is needed
// near the end: entry 255 comes to 0x0112222B and is stored as 0x12222B. The multiplier is odd, so
// the entries of a 256-colour palette stay distinct after the cut.
std::vector<std::uint32_t> Palette(int n) {
    std::vector<std::uint32_t> p;
    for (int i = 0; i < n; ++i)
        p.push_back(static_cast<std::uint32_t>(i * 0x010305 + 0x102030) & 0xFFFFFF);
    return p;
}

// Pictures by kind: noise (literals), stripes and blocks (copies), one colour
// (the longest runs).
BmpPicture Picture(const char* kind, int w, int h, int colors) {
    BmpPicture b;
    b.width = w;
    b.height = h;
    b.bitCount = 8;
    b.palette = Palette(colors);
    // The seed depends on the size alone, so a given kind, size and colour count yields the same
    // picture in every run, and changing a size changes its noise.
    std::mt19937 rng(static_cast<unsigned>(w * 31 + h));
    const std::string k = kind;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // A kind that matches none of the branches, such as "flat", keeps index 0 for every
            // pixel.
            int v = 0;
            if (k == "noise")
                v = static_cast<int>(rng() % static_cast<unsigned>(colors));
            else if (k == "stripes")
                v = (x / 3 + y) % colors;
            else if (k == "blocks")
                v = ((x / 8) ^ (y / 5)) % colors;
            else if (k == "mixed")
                v = (x < w / 2) ? (x * y / 7) % colors : static_cast<int>(rng() % 3);
            // Pixels are appended row by row from the top, which is why the tests find pixel (x,
            // y) at y * width + x.
            b.pixels.push_back(static_cast<std::uint32_t>(v));
        }
    return b;
}

class PackedImageTest : public FillCopyTest {
  protected:
    static Surface& Make8(Engine& e, int slot, int w, int h) {
        Surface& s = Make(e, slot, 8, w, h);
        // The fill has to come before the decode. Tests that load into the same slot again call
        // this first, so that pixels from the previous load cannot pass for new ones.
        Paint(s, kUntouched);
        return s;
    }
    // The picture's indices (plus `base`) at (x0, y0); kUntouched elsewhere
    // and where `kept` says.
    static void ExpectIndices(const Surface& s, const BmpPicture& b, int x0, int y0, int base = 0,
                              int keyIndex = -1) {
        // The whole surface is walked, not just the picture's rectangle, so a stray write beside
        // the picture fails too. A picture placed partly off the surface is checked only where it
        // overlaps: with y0 = -1, surface row 0 is compared with picture row 1.
        for (int y = 0; y < s.height; ++y)
            for (int x = 0; x < s.width; ++x) {
                const int px = x - x0, py = y - y0;
                std::uint32_t want = kUntouched;
                if (px >= 0 && py >= 0 && px < b.width && py < b.height) {
                    const std::uint32_t v = b.pixels[static_cast<std::size_t>(py * b.width + px)];
                    // The key is compared with the index as stored in the file, before the base is
                    // added. With key 5 and base 10, a picture index of 5 must leave the surface
                    // alone, while an index of 15 is drawn as 25.
                    if (static_cast<int>(v) != keyIndex)
                        want = (v + static_cast<std::uint32_t>(base)) & 0xFF;
                }
                // A failed ASSERT leaves only this helper, at the first wrong pixel; the calling
                // test carries on after it.
                ASSERT_EQ(Px(s, x, y), want) << "at " << x << "," << y;
            }
    }
};

TEST(PackedCodesTest, PositionCodesAndRunLengthsReadAsWritten) {
    struct Case {
        const char* bits;
        int position;
    };
    // No code is the beginning of another, and together the twelve use up every bit pattern, so
    // any run of seven bits starts with exactly one of them.
    const Case positions[] = {{"00", 0},     {"10", 1},     {"010", 2},      {"011", 3},
                              {"1100", 4},   {"1110", 5},   {"1101", 6},     {"111100", 7},
                              {"111110", 8}, {"111101", 9}, {"1111110", 10}, {"1111111", 11}};
    for (const Case& c : positions) {
        LsbBitWriter w;
        w.Code(c.bits);
        const Bytes b = w.Take();
        LsbBitReader in(b);
        EXPECT_EQ(ReadPositionCode(in), c.position) << c.bits;
        // The count matters as much as the value: one bit too many or too few would shift every
        // code that follows in a stream.
        EXPECT_EQ(in.BitsTaken(), std::strlen(c.bits)) << c.bits;
    }
    struct Run {
        const char* bits;
        std::uint32_t pairs;
    };
    // A length is N zeros, a 1, then N more bits with the lowest first, worth 2^N plus those bits.
    // "00110" has N = 2 and the bits 1, 0, so it is 4 + 1 = 5; "00101" has 0, 1 and is 4 + 2 = 6.
    // The long entry is the largest N accepted, 24, with only its top extra bit set.
    const Run runs[] = {{"1", 1},
                        {"010", 2},
                        {"011", 3},
                        {"00110", 5},
                        {"00101", 6},
                        {"0000000000000000000000001"
                         "000000000000000000000001",
                         (1u << 24) + (1u << 23)},
                        {"00000000000000000000000001", 0}}; // N of 25: refused
    for (const Run& r : runs) {
        LsbBitWriter w;
        w.Code(r.bits);
        // These 31 ones are more than the 25 extra bits that an N of 25 would ask for, so the 0
        // expected there comes from the limit on N and not from running out of data.
        w.Code("1111111111111111111111111111111"); // whatever follows
        const Bytes b = w.Take();
        LsbBitReader in(b);
        EXPECT_EQ(ReadRunLength(in), r.pairs) << r.bits;
    }
}

// The one test that spells a packed file out: a 4 x 4 256-colour image
// (two pairs a row) with its stream given code by code.
TEST_F(PackedImageTest, PinnedGrph256StreamDecodesToItsPixels) {
    // After the first byte come little-endian words: the key at offset 1, x at 3, y at 5, width at
    // 9 and height at 11. These 13 bytes and 256 palette entries of 4 bytes put the start of the
    // bit stream at 1037.
    Bytes file = {0x00, 0xFF, 0xFF, 1, 0, 2, 0, 0, 0, 4, 0, 4, 0}; // no key, at (1, 2), 4 x 4
    for (int i = 0; i < 256; ++i) {
        const bool present = i == 1 || i == 9;
        // Absent entries carry colour bytes as well, so entry 2 staying as it was in the table
        // shows that the flag decides, not the colour.
        file.insert(file.end(), {static_cast<std::uint8_t>(present), static_cast<std::uint8_t>(i),
                                 0x80, static_cast<std::uint8_t>(255 - i)}); // flag, G, R, B
    }
    LsbBitWriter w;
    w.Bits(1, 8); // the first literal pair: 1, 2
    w.Bits(2, 8);
    w.Code("00"); // code 0 = the last copy's (none yet): a literal run
    w.Bits(3, 8);
    w.Bits(4, 8);
    w.Code("0");   // no more literals
    // A position code names a copy source unless it equals the code of the last copy; then it
    // starts a literal run. That is why the same bits "10" mean a copy here, literals two codes
    // further on, and a copy again once those literals have ended.
    w.Code("10");  // code 1 (2, 0): a copy, 2 pixels back
    w.Code("011"); // of 3 pairs: row 1 = 3 4 3 4, row 2 begins 3 4
    w.Code("10");  // code 1 again: a literal run
    w.Bits(9, 8);
    w.Bits(8, 8);
    w.Code("0");
    w.Code("10");  // after a literal run code 1 is a copy again
    w.Code("1");   // of 1 pair: 9 8
    w.Code("010"); // code 2 (0, 1): one row back
    // This brings the total to 1 + 1 + 3 + 1 + 1 + 1 = 8 pairs, which is the 16 pixels of the
    // image. The stream has no end mark; the decoder stops when the image is full.
    w.Code("1");   // 1 pair: 9 8
    const Bytes bits = w.Take();
    file.insert(file.end(), bits.begin(), bits.end());
    WriteGameFile("PINNED.256", file);
    RunProbe([&](Engine& e) {
        // The image covers columns 1 to 4 and rows 2 to 5, which leaves a margin on every side of
        // the 6 x 7 surface.
        Surface& s = Make8(e, 4, 6, 7);
        // The 0x11 in the top byte is there to be found again: an entry overwritten as a whole
        // would lose it.
        e.palette.baseColorTable.fill(0x11000000);
        // The two -1 arguments ask for the key and the position in the header: 0xFFFF there means
        // no key, and (1, 2) is where the pixels are looked for below.
        EXPECT_EQ(LoadGrph256(e, "PINNED.256", 4, kPackedPaletteToTable,
                              PaletteDestination::IntoTable(e.palette.baseColorTable), -1, -1, 0, 0,
                              0),
                  1);
        const std::uint32_t rows[4][4] = {{1, 2, 3, 4}, {3, 4, 3, 4}, {3, 4, 9, 8}, {9, 8, 9, 8}};
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 4; ++x)
                EXPECT_EQ(Px(s, 1 + x, 2 + y), rows[y][x]) << x << "," << y;
        EXPECT_EQ(Px(s, 0, 2), kUntouched);
        // Present entries only, as B, G, R; the fourth byte kept.
        EXPECT_EQ(e.palette.baseColorTable[1], 0x118001FEu);
        EXPECT_EQ(e.palette.baseColorTable[9], 0x118009F6u);
        EXPECT_EQ(e.palette.baseColorTable[2], 0x11000000u);
    });
}

// The 16-colour literals, spelled out: each colour is a place in the
// move-to-front list of the colour before it (list c starts as
// (16 - c - j) mod 16 at place j), and a colour used moves to the front.
TEST_F(PackedImageTest, PinnedGrph16LiteralsUseTheMoveToFrontLists) {
    // The width word at offset 8 counts units of 8 pixels, so the 1 stands for 8. With no palette
    // stored, the bit stream follows the 12 header bytes directly.
    Bytes file = {0x10, 0xFF, 0, 0, 0, 0, 0, 0, 1, 0, 1, 0}; // no palette, no key, 8 x 1
    LsbBitWriter w;
    // The lists 5, 11, 4, 9, 2, 6 and 10 are each read once, so every place below can be worked
    // out from the starting order: place 3 of list 4 is 16 - 4 - 3 = 9.
    w.Bits(5, 4);     // the first colour, plain: 5
    w.Code("00");     // list 5, place 0: 11
    w.Code("00");     // code 0 = the last copy's: a literal run
    w.Code("01");     // list 11, place 1: 4
    // Places from 2 up have a prefix and then offset bits, lowest first: "10" and one bit count
    // from 2, "110" and two bits from 4, "111" and three bits from 8. So "11010" is 4 + 1 = 5.
    w.Code("101");    // list 4, place 2 + 1: 9
    w.Code("1");      // another pair
    w.Code("11010");  // list 9, place 4 + 1: 2
    w.Code("111000"); // list 2, place 8: 6
    w.Code("1");
    w.Code("00"); // list 6, place 0: 10
    w.Code("01"); // list 10, place 1: 5; the row, and the image, is complete
    const Bytes bits = w.Take();
    file.insert(file.end(), bits.begin(), bits.end());
    WriteGameFile("PINNED.16", file);
    RunProbe([&](Engine& e) {
        Surface& s = Make8(e, 4, 10, 2);
        EXPECT_EQ(LoadGrph16(e, "PINNED.16", 4, kPackedPaletteDropped,
                             PaletteDestination::Nowhere(), -1, 0, 1, 0, 0),
                  1);
        const std::uint32_t want[8] = {5, 11, 4, 9, 2, 6, 10, 5};
        for (int x = 0; x < 8; ++x)
            EXPECT_EQ(Px(s, 1 + x, 0), want[x]) << x;
        EXPECT_EQ(Px(s, 9, 0), kUntouched);
    });
}

struct RoundTrip {
    const char* what;
    bool sixteen;
    const char* kind;
    int w, h;
    // Read only when `sixteen` is set; the 256-colour encoder runs with its defaults.
    Grph16Options o16;
};

class PackedRoundTripTest : public PackedImageTest,
                            public ::testing::WithParamInterface<RoundTrip> {};

TEST_P(PackedRoundTripTest, IndicesAndPaletteSurvive) {
    const RoundTrip& c = GetParam();
    const BmpPicture b = Picture(c.kind, c.w, c.h, c.sixteen ? 16 : 256);
    // Through a BMP file, as the encoders are meant to be used.
    const BmpPicture source = *fixtures::ReadBmpPicture(fixtures::BuildBmp(b));
    WriteGameFile("RT.PCK", c.sixteen ? EncodeGrph16(source, c.o16) : EncodeGrph256(source));
    RunProbe([&](Engine& e) {
        // Drawn at (2, 1), the picture leaves two columns free on the left, one on the right, and
        // a row above and below, so writes past any edge are noticed.
        Surface& s = Make8(e, 4, c.w + 3, c.h + 2);
        e.palette.baseColorTable.fill(0);
        const PaletteDestination dest = PaletteDestination::IntoTable(e.palette.baseColorTable);
        const int loaded = c.sixteen ? LoadGrph16(e, "RT.PCK", 4, 0, dest, -2, 0, 2, 1, 0)
                                     : LoadGrph256(e, "RT.PCK", 4, 0, dest, -2, 0, 2, 1, 0);
        EXPECT_EQ(loaded, 1);
        ExpectIndices(s, b, 2, 1);
        for (int i = 0; i < (c.sixteen ? 16 : 256); ++i) {
            std::uint32_t want = b.palette[static_cast<std::size_t>(i)];
            // The shift and mask keep the high four bits of each component, and 17 repeats them in
            // both halves of the byte: 0x123456 becomes 0x010305, then 0x113355. The largest
            // product is 15 * 17 = 255, so nothing carries into the next component.
            if (c.sixteen) // 4 bits a component, scaled by 17
                want = (want >> 4 & 0x0F0F0F) * 17;
            // Without a palette in the file the loader must leave the table alone, so the zeros it
            // was filled with remain.
            if (c.sixteen && c.o16.noPalette)
                want = 0;
            EXPECT_EQ(e.palette.baseColorTable[static_cast<std::size_t>(i)], want) << i;
        }
    });
}

// Widths are even for 256 colours, whose stream is made of pixel pairs, and multiples of 8 for 16
// colours, whose header counts in 8s; keep to that when adding shapes. The 2 x 1 picture is the
// smallest case: the first literal pair already completes it.
INSTANTIATE_TEST_SUITE_P(
    Shapes, PackedRoundTripTest,
    ::testing::Values(RoundTrip{"256 noise", false, "noise", 10, 7, {}},
                      RoundTrip{"256 stripes", false, "stripes", 64, 20, {}},
                      RoundTrip{"256 blocks", false, "blocks", 32, 33, {}},
                      RoundTrip{"256 one colour", false, "flat", 200, 40, {}},
                      RoundTrip{"256 one pair", false, "noise", 2, 1, {}},
                      RoundTrip{"256 mixed, rows past the ring", false, "mixed", 1200, 6, {}},
                      RoundTrip{"16 noise", true, "noise", 16, 5, {}},
                      RoundTrip{"16 stripes, nibble palette", true, "stripes", 64, 9,
                                Grph16Options{0, 0, 0xFF, false, true, {}}},
                      RoundTrip{"16 blocks, no palette", true, "blocks", 40, 12,
                                Grph16Options{0, 0, 0xFF, true, false, {}}},
                      RoundTrip{"16 one colour", true, "flat", 8, 30, {}},
                      RoundTrip{"16 mixed", true, "mixed", 96, 17, {}}),
    [](const auto& info) {
        // Test names may hold only letters, digits and underscores and must be unique, so two
        // descriptions must differ in more than punctuation: "16 one colour" becomes
        // "16_one_colour".
        std::string n = info.param.what;
        for (char& ch : n)
            if (!std::isalnum(static_cast<unsigned char>(ch)))
                ch = '_';
        return n;
    });

TEST_F(PackedImageTest, PaletteModesBasesAndMasks) {
    BmpPicture b = Picture("stripes", 8, 2, 256);
    b.palette[0] = 0x00FF00; // green only: G 255
    b.palette[240] = 0x123456;
    WriteGameFile("P.256", EncodeGrph256(b));
    BmpPicture b16 = Picture("stripes", 8, 2, 16);
    b16.palette[0] = 0x00F000; // G = 15, R = B = 0
    b16.palette[1] = 0xF0F0F0;
    WriteGameFile("MASK.16", EncodeGrph16(b16, {0, 0, 0xFF, false, false, 0x0001}));
    WriteGameFile("NOPAL.16", EncodeGrph16(b16, {0, 0, 0xFF, true, false, {}}));
    RunProbe([&](Engine& e) {
        Make8(e, 4, 16, 4);
        ColorTable& base = e.palette.baseColorTable;
        const auto table = PaletteDestination::IntoTable(base);
        // Mode 2 into variables: red, green, blue as 0x00BBGGRR; mode 0 into
        // the table as blue, green, red.
        e.scriptVars[500] = static_cast<std::int32_t>(0x7F000000);
        EXPECT_EQ(LoadGrph256(e, "P.256", 4, kPackedPaletteToVars,
                              PaletteDestination::IntoVars(500), -2, 0, 0, 0, 0),
                  1);
        // The 0x7F put in the variable beforehand is still there: only the low three bytes are
        // replaced.
        EXPECT_EQ(e.scriptVars[500], 0x7F00FF00);
        base.fill(0);
        EXPECT_EQ(LoadGrph256(e, "P.256", 4, kPackedPaletteToTable, table, -2, 0, 0, 0, 16), 1);
        EXPECT_EQ(base[0], 0x123456u); // entry 240 at place (16 + 240) mod 256
        EXPECT_EQ(base[16], 0x00FF00u);
        base.fill(0x99);
        // The table is passed as a destination on purpose. It is the mode that stops the write, so
        // entry 16 keeps its filler although the load returns 1.
        EXPECT_EQ(LoadGrph256(e, "P.256", 4, kPackedPaletteDropped, table, -2, 0, 0, 0, 0), 1);
        EXPECT_EQ(base[16], 0x99u);
        // 16 colours: mask 0x0001 stores entry 0 at the base, nothing else.
        base.fill(0x99);
        EXPECT_EQ(LoadGrph16(e, "MASK.16", 4, kPackedPaletteToTable, table, -2, 0, 0, 0, 7), 1);
        // The four-bit green of 15 is scaled to 255. Entry 1 would have landed at place 8, so the
        // filler found there shows that the mask held it back.
        EXPECT_EQ(base[7], 0x00FF00u);
        EXPECT_EQ(base[8], 0x99u);
        base.fill(0x99);
        EXPECT_EQ(LoadGrph16(e, "NOPAL.16", 4, kPackedPaletteToTable, table, -2, 0, 0, 0, 0), 1);
        EXPECT_EQ(base[0], 0x99u);
        EXPECT_EQ(LoadGrph16(e, "MASK.16", 4, kPackedPaletteToVars,
                             PaletteDestination::IntoVars(600), -2, 0, 0, 0, 0),
                  1);
        EXPECT_EQ(e.scriptVars[600], 0x0000FF00);
    });
}

TEST_F(PackedImageTest, AVariableDestinationOffTheTableIsRefusedWhole) {
    const BmpPicture b = Picture("stripes", 4, 2, 256);
    WriteGameFile("P.256", EncodeGrph256(b));
    RunProbe([&](Engine& e) {
        Surface& s = Make8(e, 4, 4, 2);
        const std::int64_t last = static_cast<std::int64_t>(e.scriptVars.size()) - 1;
        const std::int32_t before = e.scriptVars.back();
        // 256 entries from last - 100 would run 155 past the end, and from -3 they would start
        // before the table. Both ranges are partly valid, and the checks below make sure that the
        // valid part is not written either: entry 3 of the second load would have hit variable 0.
        for (const std::int64_t first : {last - 100, std::int64_t{-3}}) {
            EXPECT_EQ(LoadGrph256(e, "P.256", 4, kPackedPaletteToVars,
                                  PaletteDestination::IntoVars(first), -2, 0, 0, 0, 0),
                      1);
            ExpectIndices(s, b, 0, 0); // the pixels decode all the same
        }
        EXPECT_EQ(e.scriptVars.back(), before);
        EXPECT_EQ(e.scriptVars[0], 0);
        // Two loads were refused, yet one line is expected: the message is not repeated for the
        // second.
        EXPECT_EQ(std::count_if(e.debugLog.lines.begin(), e.debugLog.lines.end(),
                                [](const std::string& l) {
                                    return l.find("palette destination") != std::string::npos;
                                }),
                  1);
    });
}

TEST_F(PackedImageTest, KeysAndPlacementModes) {
    BmpPicture b = Picture("stripes", 8, 3, 16);
    // The header's y of -1 puts the picture's top row above the surface whenever the header
    // position is used alone, so that case also covers clipping.
    WriteGameFile("K.256", EncodeGrph256(b, {3, -1, 5, {}}));
    WriteGameFile("K.16", EncodeGrph16(b, {2, 1, 5, false, false, {}}));
    RunProbe([&](Engine& e) {
        struct Case {
            const char* what;
            bool sixteen;
            int key, posMode, x, y, base;
            int atX, atY, keyIndex;
        };
        // Key -1 takes the header's key, -2 uses none, and other values are the key itself.
        // Position mode -1 uses the header alone, 0 the given point alone, and 1 their sum: (3,
        // -1) plus (1, 2) gives (4, 1). The 16-colour header's x is multiplied by 8 first, so 8 +
        // 2 * 8 = 24.
        const Case cases[] = {
            {"256 header key, header position", false, -1, -1, 9, 9, 0, 3, -1, 5},
            {"256 no key, given position", false, -2, 0, 1, 2, 0, 1, 2, -1},
            {"256 key 5 and base 10: index 5 kept", false, 5, 1, 1, 2, 10, 4, 1, 5},
            {"256 key 0x105 compares its low byte", false, 0x105, 0, 0, 0, 0, 0, 0, 5},
            {"16 header key, header x in 8s", true, -1, -1, 0, 0, 0, 16, 1, 5},
            {"16 key before the base", true, 5, 0, 0, 0, 3, 0, 0, 5},
            {"16 mode 1: x 8 plus 2 x 8", true, -2, 1, 8, 0, 0, 24, 1, -1},
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.what);
            Surface& s = Make8(e, 4, 40, 6);
            const PaletteDestination none = PaletteDestination::Nowhere();
            // The decoders are called directly because they return the placement they settled on,
            // while the loaders report only success or failure.
            const PackedPlacement placed =
                c.sixteen
                    ? DecodeGrph16(e, ReadHostFile(GameDir() / "K.16"), kPackedPaletteDropped, none,
                                   c.base, {s.dib.pixels, s.stride}, c.key, PackedPlace(c.posMode),
                                   c.x, c.y)
                    : DecodeGrph256(e, ReadHostFile(GameDir() / "K.256"), kPackedPaletteDropped,
                                    none, c.base, {s.dib.pixels, s.stride}, c.key,
                                    PackedPlace(c.posMode), c.x, c.y);
            EXPECT_EQ(placed.x, c.atX);
            EXPECT_EQ(placed.y, c.atY);
            EXPECT_EQ(placed.w, 8);
            ExpectIndices(s, b, c.atX, c.atY, c.base, c.keyIndex);
        }
    });
}

TEST_F(PackedImageTest, ShortAndLyingFilesStopCleanly) {
    const BmpPicture b = Picture("noise", 16, 12, 256);
    const Bytes full = EncodeGrph256(b);
    // The 1037 bytes of header and palette stay whole and only the bit stream is halved, so the
    // load gets as far as decoding pixels.
    Bytes cut(full.begin(),
              full.begin() + static_cast<std::ptrdiff_t>(1037 + (full.size() - 1037) / 2));
    WriteGameFile("CUT.256", cut);
    Bytes huge = full;
    huge[9] = huge[10] = 0xFF; // 65535 x 65535 from a small stream
    huge[11] = huge[12] = 0xFF;
    WriteGameFile("HUGE.256", huge);
    Bytes empty = full;
    empty[9] = empty[10] = 0;
    WriteGameFile("EMPTY.256", empty);
    // 500 bytes end inside the palette, and the 4 bytes of the next file end inside the header.
    // Such files are refused with 0, whereas a cut bit stream still counts as loaded.
    WriteGameFile("HEAD.256", Bytes(full.begin(), full.begin() + 500));
    WriteGameFile("HEAD.16", Bytes{0, 0xFF, 0, 0});
    // One answer is queued for each of the two message boxes that the refused files raise; this
    // has to happen before the run starts.
    Reply(IdOk);
    Reply(IdOk);
    RunProbe([&](Engine& e) {
        const auto none = PaletteDestination::Nowhere();
        Surface& s = Make8(e, 4, 20, 14);
        EXPECT_EQ(LoadGrph256(e, "CUT.256", 4, 1, none, -2, 0, 0, 0, 0), 1);
        // The rows completed before the stream stopped are the picture's;
        // the rest are untouched.
        int complete = 0;
        // Column 15 is the last of each row, so a row counts as complete once that pixel has been
        // written.
        while (complete < 12 && Px(s, 15, complete) != kUntouched)
            ++complete;
        // Both limits make sure the cut falls inside the picture; otherwise the checks on finished
        // and untouched rows would have little or nothing to look at.
        EXPECT_GT(complete, 2);
        EXPECT_LT(complete, 12);
        BmpPicture top = b;
        top.height = complete;
        top.pixels.resize(static_cast<std::size_t>(16 * complete));
        // The row numbered `complete` is skipped, since the stream may have stopped part of the
        // way through it.
        for (int y = complete + 1; y < 14; ++y)
            EXPECT_EQ(Px(s, 0, y), kUntouched);
        for (int y = 0; y < complete; ++y)
            for (int x = 0; x < 16; ++x)
                EXPECT_EQ(Px(s, x, y), b.pixels[static_cast<std::size_t>(y * 16 + x)]);

        Make8(e, 4, 20, 14);
        // The negative position and the false size together reach past every edge of the surface.
        // No pixels are compared; the load has to come back with 1 despite the stream being far
        // too short.
        EXPECT_EQ(LoadGrph256(e, "HUGE.256", 4, 1, none, -2, 0, -5, -3, 0), 1);
        Surface& s2 = Make8(e, 4, 20, 14);
        EXPECT_EQ(LoadGrph256(e, "EMPTY.256", 4, 1, none, -2, 0, 0, 0, 0), 1);
        EXPECT_EQ(Px(s2, 0, 0), kUntouched);
        EXPECT_EQ(LoadGrph256(e, "HEAD.256", 4, 1, none, -2, 0, 0, 0, 0), 0);
        EXPECT_EQ(LoadGrph16(e, "HEAD.16", 4, 1, none, -2, 0, 0, 0, 0), 0);
    });
    EXPECT_THAT(BoxTexts(), ElementsAre("HEAD.256 が壊れています (INIT.SO4)",
                                        "HEAD.16 が壊れています (INIT.SO4)"));
}

TEST_F(PackedImageTest, PackedTo24BitLoaderDrawsThroughTheImagesPalette) {
    BmpPicture b = Picture("blocks", 6, 4, 256);
    WriteGameFile("P24.256", EncodeGrph256(b, {1, 1, 3, {}}));
    RunProbe([&](Engine& e) {
        Surface& s = Make(e, 3, 24, 10, 8);
        Paint(s, 0x777777);
        // This record is both input and output: its x and y go in as the given position, and the
        // load replaces them with the final place, 2 + 1 = 3 and 1 + 1 = 2, and fills in the size.
        e.images.packedTo24 = {2, 1, 0, 0};
        // Mode 1: the header's (1, 1) added; key -1: the image's key 3.
        EXPECT_EQ(LoadGrph256To24(e, "P24.256", 3, -1, 1), 1);
        EXPECT_EQ(e.images.packedTo24.x, 3);
        EXPECT_EQ(e.images.packedTo24.y, 2);
        EXPECT_EQ(e.images.packedTo24.w, 6);
        EXPECT_EQ(e.images.packedTo24.h, 4);
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 6; ++x) {
                const std::uint32_t v = b.pixels[static_cast<std::size_t>(y * 6 + x)];
                // The palette holds 0x00RRGGBB, while a pixel read back from the 24-bit surface is
                // expected with red and blue the other way round.
                EXPECT_EQ(Px(s, 3 + x, 2 + y), v == 3 ? 0x777777u : SwapRB(b.palette[v]))
                    << x << "," << y;
            }
    });
}

// The image commands on packed files: the palette operand's variable forms
// with a base, the 16-colour command, and graph lib 35 with and without its
// result variables.
TEST_F(PackedImageTest, TheImageCommandsLoadPackedFiles) {
    BmpPicture b = Picture("blocks", 8, 4, 256);
    WriteGameFile("P.256", EncodeGrph256(b, {1, 2, 0xFFFF, {}}));
    const BmpPicture b16 = Picture("stripes", 8, 2, 16);
    WriteGameFile("P.16", EncodeGrph16(b16));
    WriteScript("INIT.SO4",
                ".op 0x3F0\n"
                "_load_grph256b 4, -1, 0, 0, 0, -4, R100, 16, \"P.256\"\n"
                "_load_grph16 5, -1, 0, 0, 0, 0, R400, 3, \"P.16\"\n"
                "_graph_load_grph256to24 3, -2, 1, 2, 1, \"P.256\"\n"
                "_graph_load_grph256to24 3, -2, -1, 0, 0, \"P.256\", R10, R11, R12, R13\n"
                ".op 0x3F0\n_end");
    int probe = 0;
    gProbe = [&](Engine& e) {
        // The script stops at the probe twice: the first time to create the surfaces the load
        // commands need, the second to look at the results.
        if (probe++ == 0) {
            Make8(e, 4, 10, 6);
            Make8(e, 5, 10, 6);
            Surface& s = Make(e, 3, 24, 12, 8);
            Paint(s, 0x777777);
            return;
        }
        // Entry i to variable 100 + i while 16 + i is below 256, then from 84.
        auto swapped = [](std::uint32_t c) { return static_cast<std::int32_t>(SwapRB(c)); };
        EXPECT_EQ(e.scriptVars[100], swapped(b.palette[0]));
        EXPECT_EQ(e.scriptVars[339], swapped(b.palette[239]));
        // Place 16 of the palette belongs to variable 100, so place 0 belongs to 100 - 16 = 84,
        // and that is where entry 240 arrives after wrapping at 256.
        EXPECT_EQ(e.scriptVars[84], swapped(b.palette[240]));
        ExpectIndices(e.surfaces[4], b, 0, 0, 16); // the indices shifted by the base too
        ExpectIndices(e.surfaces[5], b16, 0, 0, 3);
        // Here the base moves the variable as well: entry 0 goes to 400 + 3, while the 256-colour
        // command above, with a different palette operand, put its entry 0 in variable 100 itself.
        EXPECT_EQ(e.scriptVars[403], swapped((b16.palette[0] >> 4 & 0x0F0F0F) * 17));
        // The second load: at the header's (1, 2), reported; the first
        // (mode 0 at (2, 1) plus the header) wrote no variable.
        EXPECT_THAT(std::vector<std::int32_t>(e.scriptVars.begin() + 10, e.scriptVars.begin() + 14),
                    ElementsAre(1, 2, 8, 4));
        EXPECT_EQ(Px(e.surfaces[3], 1 + 3, 2 + 1),
                  SwapRB(b.palette[b.pixels[static_cast<std::size_t>(1 * 8 + 3)]]));
        // The first 24-bit load covers (3, 3) to (10, 6) and the second (1, 2) to (8, 5). This
        // pixel, (10, 6), lies only in the first; the one checked before it, (4, 3), lies in both
        // and was drawn last by the second.
        EXPECT_EQ(Px(e.surfaces[3], 3 + 7, 3 + 3),
                  SwapRB(b.palette[b.pixels[static_cast<std::size_t>(3 * 8 + 7)]]));
    };
    RunProgram(KorvaTestProfile());
    // A count of 2 proves that the script got past the load commands; without it the checks inside
    // the probe might never have run.
    EXPECT_EQ(probe, 2);
    EXPECT_THAT(BoxTexts(), ElementsAre());
}

TEST_F(PackedImageTest, TheDemoTitleIsItsBmpPacked) {
    const auto demo = BuildDir() / "demo";
    for (const char* name : {"TITLE.BMP", "TITLE.256"})
        WriteGameFile(name, ReadHostFile(demo / name));
    RunProbe([&](Engine& e) {
        Surface& a = Make8(e, 4, 640, 480);
        Surface& b = Make8(e, 5, 640, 480);
        // Both tables start at zero, so entries that neither load writes compare equal.
        ColorTable fromBmp{}, fromPacked{};
        EXPECT_EQ(LoadGrph256(e, "TITLE.BMP", 4, 0, PaletteDestination::IntoTable(fromBmp), -1, 0,
                              0, 0, 0),
                  1);
        EXPECT_EQ(LoadGrph256(e, "TITLE.256", 5, 0, PaletteDestination::IntoTable(fromPacked), -1,
                              0, 0, 0, 0),
                  1);
        // The complete buffers are compared. Both surfaces were filled with the same index first,
        // so any pixel outside the picture matches as well.
        EXPECT_EQ(a.dib.pixels, b.dib.pixels);
        EXPECT_EQ(fromBmp, fromPacked);
    });
}

} // namespace
} // namespace korva::test
