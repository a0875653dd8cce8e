// Image loading through the file layer: every BMP variant the loaders
// accept drawn into 8- and 24-bit surfaces, colour keys by source kind,
// clipping at the right and bottom, the boxes for the files they refuse
// (damaged ones included), the choice of decoder by extension, and SaveBmp
// read back.
#include "core/log_kinds.h"
#include "core/sjis_text.h"
#include "files/archive.h"
#include "fixtures/archive_writer.h"
#include "fixtures/bmp_writer.h"
#include "graphics/bmp_reader.h"
#include "graphics/fill_copy_support.h"
#include "graphics/image_load.h"
#include "graphics/save_bmp.h"
#include "graphics/window_blit.h"
#include "support/test_commands.h"

#include <gmock/gmock.h>

#include <filesystem>
#include <string>
#include <vector>

namespace korva::test {
namespace {

using fixtures::BmpPicture;
using fixtures::BuildBmp;
using ::testing::AllOf;
using ::testing::Contains;
using ::testing::EndsWith;
using ::testing::StartsWith;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using Bytes = std::vector<std::uint8_t>;

// All three channels are 0x77, so swapping red and blue leaves it unchanged and it can be compared
// with surface words directly. No picture colour built here equals it: the palettes have 7 as
// their blue byte, and the green of a 24-bit picture's first three rows is 5, 65 or 125, not 119.
constexpr std::uint32_t kBackground = 0x777777;

// A w x h picture: for paletted depths index (x + 2y) mod the palette size,
// for 24 bits a colour that differs per pixel.
BmpPicture Picture(int bits, int w, int h, int paletteSize = 0) {
    // Pixels are stored top row first, whatever order the file will use. Depths up to 8 need a
    // paletteSize above 0, since it is the divisor for the index; the deeper ones take the other
    // branch and may leave it 0.
    BmpPicture bmp;
    bmp.width = w;
    bmp.height = h;
    bmp.bitCount = bits;
    // Entry 0 is 0x0F0007 and entry 1 is 0x1E0307. From entry 17 on the red part runs past 8 bits
    // (18 * 0x0F is 0x10E), so the mask is what keeps the top byte 0.
    for (int i = 0; i < paletteSize; ++i)
        bmp.palette.push_back(static_cast<std::uint32_t>((i + 1) * 0x0F0000 + i * 0x0300 + 7) &
                              0xFFFFFF);
    // Each channel grows at its own rate, so exchanged channels, rows or columns show up as a
    // wrong colour. At 24 bits pixel (1, 1) is 0x104112: red 16, green 65, blue 18.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            bmp.pixels.push_back(bits > 8
                                     ? static_cast<std::uint32_t>((x * 15 + 1) << 16 |
                                                                  (y * 60 + 5) << 8 | (x + y) * 9)
                                     : static_cast<std::uint32_t>((x + 2 * y) % paletteSize));
    return bmp;
}

// The colour of picture pixel (x, y) as 0x00RRGGBB.
std::uint32_t ColorOf(const BmpPicture& bmp, int x, int y) {
    // Meant for 24-bit and paletted pictures. A 16- or 32-bit picture would take the palette
    // branch with an empty palette, which is why the refusal cases do not compare through here.
    const std::uint32_t v = bmp.pixels[static_cast<std::size_t>(y * bmp.width + x)];
    return bmp.bitCount == 24 ? v : bmp.palette[v];
}

// Writes v low byte first over four existing bytes, the order of BMP header fields: 100000
// (0x000186A0) becomes A0 86 01 00. The vector does not grow, so at + 3 must lie inside the file.
void Patch32(Bytes& file, std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i)
        file[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(v >> (8 * i));
}

// Common pattern of these tests: write a picture to the game folder, paint a surface with a value
// the picture does not contain, load inside RunProbe where the engine is live, then compare the
// surface. Message boxes are read back after the run through BoxTexts.
class BmpTest : public FillCopyTest {
  protected:
    void Write(const std::string& name, const BmpPicture& bmp) {
        WriteGameFile(name, BuildBmp(bmp));
    }

    // Whether the 24-bit surface holds the picture at (x0, y0), clipped to
    // the surface, with the background elsewhere; `skipped` pixels of the
    // picture keep the background too.
    static void ExpectDrawn(const Surface& s, const BmpPicture& bmp, int x0, int y0,
                            const std::function<bool(int, int)>& skipped = nullptr) {
        // Walks the surface and not the picture. A stray write beside the picture is caught this
        // way, and parts of the picture that lie off the surface need no special case.
        for (int y = 0; y < s.height; ++y) {
            for (int x = 0; x < s.width; ++x) {
                // Back to picture coordinates: with a 5 x 3 picture at (2, 1), surface pixel (2,
                // 1) is picture pixel (0, 0), and column 7 gives px 5, which is outside.
                const int px = x - x0, py = y - y0;
                const bool in = px >= 0 && py >= 0 && px < bmp.width && py < bmp.height;
                // The picture holds 0x00RRGGBB while the surface word has red and blue exchanged,
                // so 0x104112 is expected as 0x124110. `in` is tested first: `skipped` may index a
                // table by px and must not be called outside the picture.
                const std::uint32_t want = in && !(skipped && skipped(px, py))
                                               ? SwapRB(ColorOf(bmp, px, py))
                                               : kBackground;
                EXPECT_EQ(Px(s, x, y), want) << "at " << x << "," << y;
            }
        }
    }

    // Returns a surface filled with the background. Calling it again for each case wipes what the
    // previous case drew, so a load that draws nothing cannot pass on old pixels.
    static Surface& Make24(Engine& e, int slot, int w, int h, int type = 0) {
        Surface& s = Make(e, slot, 24, w, h, type);
        Paint(s, kBackground);
        // For type 1 the window is brought up to the background here. A later WindowShows check
        // then depends on the loader refreshing what it drew.
        if (type == 1)
            RefreshWindowRect(e, slot, 0, 0, w, h);
        return s;
    }

    // A plain, case-sensitive substring search over the engine's own log, for use inside the
    // probe. Lines pile up over the whole run, so a test with several cases has to reset the log
    // between them to tell their lines apart.
    static bool Logged(const Engine& e, const std::string& what) {
        for (const std::string& line : e.debugLog.lines)
            if (line.find(what) != std::string::npos)
                return true;
        return false;
    }
};

TEST_F(BmpTest, EveryAcceptedVariantDrawsInto24Bits) {
    struct Case {
        const char* what;
        int bits, paletteSize;
        std::uint32_t headerSize;
        bool padLastRow;
        const char* name;
    };
    // The width of 5 forces row padding at every depth: 15 bytes grow to 16 at 24 bits, 5 to 8 at
    // 8 bits, 3 to 4 at 4 bits and 1 to 4 at 1 bit. The two cases with padLastRow false leave out
    // the last row's single padding byte and must still load. The larger headers move the pixel
    // data, and the lower-case name must select the same decoder.
    const Case cases[] = {
        {"24-bit", 24, 0, 40, true, "PIC.BMP"},
        {"24-bit, version 4 header", 24, 0, 108, true, "PIC.BMP"},
        {"24-bit, version 5 header, last row unpadded", 24, 0, 124, false, "PIC.BMP"},
        {"24-bit named .pt1", 24, 0, 40, true, "PIC.PT1"},
        {"8-bit, 256 colours", 8, 256, 40, true, "pic.bmp"},
        {"8-bit, 7 colours", 8, 7, 40, true, "PIC.BMP"},
        {"4-bit, 16 colours, odd width", 4, 16, 40, true, "PIC.BMP"},
        {"4-bit, 5 colours", 4, 5, 40, false, "PIC.BMP"},
        {"1-bit", 1, 2, 40, true, "PIC.BMP"},
    };
    RunProbe([&](Engine& e) {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.what);
            BmpPicture bmp = Picture(c.bits, 5, 3, c.paletteSize);
            bmp.headerSize = c.headerSize;
            bmp.padLastRow = c.padLastRow;
            Write(c.name, bmp);
            Surface& s = Make24(e, 3, 9, 5);
            // The first two values are the position the loader reads, the last two the size it
            // writes back. Starting them at 0 shows that the 5 and 3 checked below came from the
            // load.
            e.images.placement = {2, 1, 0, 0};
            EXPECT_EQ(LoadGrph24(e, c.name, 3, -1, 0), 1);
            ExpectDrawn(s, bmp, 2, 1);
            EXPECT_EQ(e.images.placement.w, 5);
            EXPECT_EQ(e.images.placement.h, 3);
        }
    });
    // A load that succeeds must not have shown a message box on the way.
    EXPECT_THAT(BoxTexts(), ElementsAre());
}

TEST_F(BmpTest, KeysFollowTheSourceKind) {
    // Red 0x00BBGGRR 0xFF: a paletted source skips the first pure red entry,
    // a 24-bit source reads the same key as pure blue.
    const std::uint32_t red = 0xFF0000, blue = 0x0000FF, green = 0x00FF00;
    struct Case {
        const char* what;
        int bits;
        std::vector<std::uint32_t> palette;
        std::vector<std::uint32_t> pixels; // 4 x 1
        int key;
        std::vector<bool> skipped;
    };
    // In the first case the key 0xFF resolves to entry 3, the first red one. Pixels 3, 5, 1, 3 are
    // then skipped, drawn, drawn, skipped: entry 5 has the same red but another index, so it is
    // drawn. An empty `skipped` list means that every pixel is drawn.
    const Case cases[] = {
        {"8-bit, red key",
         8,
         {green, 0x123456, blue, red, 0x222222, red},
         {3, 5, 1, 3},
         0xFF,
         {true, false, false, true}},
        {"8-bit, no entry of the key colour", 8, {green, blue}, {0, 1, 1, 0}, 0xFF, {}},
        {"8-bit, reserved byte of the key ignored",
         8,
         {red, blue},
         {0, 1, 1, 0},
         0x7F0000FF,
         {true, false, false, true}},
        {"4-bit, green key", 4, {blue, green}, {1, 0, 0, 1}, 0x00FF00, {true, false, false, true}},
        {"1-bit, blue key 0x00BBGGRR",
         1,
         {blue, red},
         {0, 1, 0, 1},
         0xFF0000,
         {true, false, true, false}},
        {"24-bit, the same key is blue",
         24,
         {},
         {red, blue, green, blue},
         0xFF,
         {false, true, false, true}},
        {"24-bit, top byte not compared",
         24,
         {},
         {red, blue, green, blue},
         0x7F0000FF,
         {false, true, false, true}},
        {"24-bit, no key", 24, {}, {red, blue, green, blue}, -1, {}},
    };
    RunProbe([&](Engine& e) {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.what);
            BmpPicture bmp;
            bmp.width = 4;
            bmp.height = 1;
            bmp.bitCount = c.bits;
            bmp.palette = c.palette;
            bmp.pixels = c.pixels;
            Write("KEY.BMP", bmp);
            Surface& s = Make24(e, 3, 6, 2);
            e.images.placement = {1, 1, 0, 0};
            EXPECT_EQ(LoadGrph24(e, "KEY.BMP", 3, c.key, 0), 1);
            // Indexing by x alone is enough because the pictures are one row high and 4 wide, and
            // ExpectDrawn asks only about pixels inside the picture.
            ExpectDrawn(s, bmp, 1, 1, [&](int x, int) {
                return !c.skipped.empty() && c.skipped[static_cast<std::size_t>(x)];
            });
        }
    });
}

TEST_F(BmpTest, DrawingClipsAtTheRightAndBottomAndKeepsTheFullSize) {
    const BmpPicture bmp = Picture(24, 16, 3);
    struct Case {
        int x, y;
    };
    // Off the right and bottom edges, and (this runtime's choice) off the
    // left and top edges, which the system left unclipped.
    const Case cases[] = {{10, 2}, {0, 0}, {-3, -1}, {16, 0}, {0, 4}};
    Write("WIDE.BMP", bmp);
    RunProbe([&](Engine& e) {
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << "at " << c.x << "," << c.y);
            // Type 1, a surface shown in the window, so that the refresh after a clipped load is
            // checked as well.
            Surface& s = Make24(e, 3, 16, 4, 1);
            e.images.placement = {c.x, c.y, 0, 0};
            EXPECT_EQ(LoadGrph24(e, "WIDE.BMP", 3, -1, 0), 1);
            ExpectDrawn(s, bmp, c.x, c.y);
            // The size reported is that of the whole picture, not of the part that was drawn.
            EXPECT_EQ(e.images.placement.w, 16);
            EXPECT_EQ(e.images.placement.h, 3);
            EXPECT_TRUE(WindowShows(e, 3, 0, 0, 16, 4));
        }
        // The log is not reset between the cases, so this asks only that at least one of them left
        // a line naming the file.
        EXPECT_TRUE(Logged(e, "WIDE.BMP"));
    });
}

TEST_F(BmpTest, TopDownFilesDrawNothingAndCountAsLoaded) {
    RunProbe([&](Engine& e) {
        // The same picture object is built twice, 8-bit and then 24-bit, both 4 x 2. Both files go
        // through the 24-bit loader; the 8-bit one also goes through LoadGrph256 below.
        BmpPicture bmp = Picture(8, 4, 2, 4);
        bmp.topDown = true;
        Write("TOP8.BMP", bmp);
        bmp = Picture(24, 4, 2);
        bmp.topDown = true;
        Write("TOP24.BMP", bmp);

        Surface& s24 = Make24(e, 3, 6, 3);
        EXPECT_EQ(LoadGrph24(e, "TOP24.BMP", 3, -1, 0), 1);
        EXPECT_EQ(LoadGrph24(e, "TOP8.BMP", 3, -1, 0), 1);
        EXPECT_EQ(Px(s24, 0, 0), kBackground);
        // The height is reported with the sign it has in the file, where a negative value marks
        // rows stored top first. A caller that uses the placement after such a load gets -2, not
        // 2.
        EXPECT_EQ(e.images.placement.h, -2);

        Surface& s8 = Make(e, 4, 8, 6, 3);
        // The picture's indices are 0 to 3, so a 9 left at the corner means nothing was drawn
        // there.
        Paint(s8, 9);
        EXPECT_EQ(LoadGrph256(e, "TOP8.BMP", 4, 0, PaletteDestination::Nowhere(), -1, 0, 0, 0, 0),
                  1);
        EXPECT_EQ(Px(s8, 0, 0), 9u);
    });
    EXPECT_THAT(BoxTexts(), ElementsAre());
}

TEST_F(BmpTest, EightBitBmpsKeepIndicesAndCopyTheirPalette) {
    // Width 3: one padding byte per row; 16 entries, so the rows follow them.
    BmpPicture bmp = Picture(8, 3, 2, 16);
    Write("IDX.BMP", bmp);
    RunProbe([&](Engine& e) {
        struct Case {
            const char* what;
            int palMode;
            bool toBase, toVars;
        };
        // The second argument is the palette mode given to the loader: 0 fills a colour table, 1
        // leaves the palette alone, 2 writes script variables.
        const Case cases[] = {{"into the base colours", 0, true, false},
                              {"not loaded (loader mode 1)", 1, false, false},
                              {"into variables", 2, false, true}};
        for (const Case& c : cases) {
            SCOPED_TRACE(c.what);
            // Marker values that cannot come from the file: its palette entries end in byte 07 and
            // are not negative. Both targets are refilled for each case, so a copy into the wrong
            // one is noticed.
            e.palette.baseColorTable.fill(0x00ABCDEF);
            for (int i = 0; i < 20; ++i)
                e.scriptVars[static_cast<std::size_t>(300 + i)] = -5;
            Surface& s = Make(e, 4, 8, 5, 3);
            Paint(s, 9);
            // Mode 1 is handed the base colour table too. That the table stays unchanged in that
            // case shows the mode decides, not the destination.
            const PaletteDestination dest =
                c.toVars ? PaletteDestination::IntoVars(300)
                         : PaletteDestination::IntoTable(e.palette.baseColorTable);
            EXPECT_EQ(LoadGrph256(e, "IDX.BMP", 4, c.palMode, dest, -1, 0, 0, 0, 0), 1);
            // Indices arrive unconverted. The largest in the picture is 4, at (2, 1), so the 9
            // painted before stands clearly for untouched pixels.
            for (int y = 0; y < 3; ++y)
                for (int x = 0; x < 5; ++x)
                    EXPECT_EQ(Px(s, x, y),
                              x < 3 && y < 2 ? bmp.pixels[static_cast<std::size_t>(y * 3 + x)] : 9u)
                        << x << "," << y;
            // Runs one past the 16 entries of the file. Entry 16 must keep its marker, which shows
            // that the copy stops at the file's palette size and does not fill up to 256. The 0
            // only avoids reading past the picture's palette.
            for (int i = 0; i < 17; ++i) {
                const std::uint32_t entry = i < 16 ? bmp.palette[static_cast<std::size_t>(i)] : 0;
                EXPECT_EQ(e.palette.baseColorTable[static_cast<std::size_t>(i)],
                          c.toBase && i < 16 ? entry : 0x00ABCDEFu);
                EXPECT_EQ(e.scriptVars[static_cast<std::size_t>(300 + i)],
                          c.toVars && i < 16 ? static_cast<std::int32_t>(entry) : -5);
            }
        }
    });
    EXPECT_THAT(BoxTexts(), ElementsAre());
}

TEST_F(BmpTest, PackedTo24BitLoaderDrawsAnEightBitBmpThroughItsPalette) {
    const BmpPicture bmp = Picture(8, 3, 2, 6);
    Write("IDX.BMP", bmp);
    WriteGameFile("PACKED.G256", std::string_view("not a BMP"));
    RunProbe([&](Engine& e) {
        Surface& s = Make24(e, 3, 5, 3);
        // The packed loader has a placement of its own, apart from the one LoadGrph24 uses.
        // Position 1, 1 and size 7, 7 are values a load at (0, 0) of a 3 x 2 picture would not
        // produce.
        e.images.packedTo24 = {1, 1, 7, 7};
        // At (0, 0), without a key, whatever the placement says; the
        // placement is left as it was.
        EXPECT_EQ(LoadGrph256To24(e, "IDX.BMP", 3, 0, 0), 1);
        ExpectDrawn(s, bmp, 0, 0);
        EXPECT_EQ(e.images.packedTo24.w, 7);
        // The palette of the file is also kept for later use; entry 5 is the last of its six.
        EXPECT_EQ(e.images.packedTo24Palette[5], bmp.palette[5]);
        // Not "BM": a packed image, here shorter than its header.
        EXPECT_EQ(LoadGrph256To24(e, "PACKED.G256", 3, -2, 0), 0);
        // The failed load must leave the picture of the load before it in place.
        ExpectDrawn(s, bmp, 0, 0);
    });
    EXPECT_THAT(BoxTexts(), ElementsAre("PACKED.G256 が壊れています (INIT.SO4)"));
}

TEST_F(BmpTest, RefusedAndDamagedFilesFailWithTheirBox) {
    // Builds a valid 4 x 2 picture and lets `change` alter one header field before the file is
    // made. Damage that the writer could not express is done afterwards on the bytes, by `cut` and
    // `patched`.
    auto make = [](int bits, auto&& change) {
        BmpPicture bmp = Picture(bits, 4, 2, bits <= 8 ? 4 : 0);
        change(bmp);
        return BuildBmp(bmp);
    };
    auto none = [](BmpPicture&) {};
    // Both helpers take the file by value, so bmp8 and bmp24 stay intact and can be reused by
    // several cases.
    auto cut = [](Bytes f, std::size_t n) {
        f.resize(f.size() - n);
        return f;
    };
    auto patched = [](Bytes f, std::size_t at, std::uint32_t v) {
        Patch32(f, at, v);
        return f;
    };
    const Bytes bmp8 = make(8, none), bmp24 = make(24, none);
    struct Case {
        const char* what;
        bool eightBitSurface;
        Bytes file;
        const char* box;
    };
    // The table below keeps c_str() pointers into this string, so it must be a named object that
    // outlives the cases.
    const std::string damaged = "PIC.BMP が壊れています (INIT.SO4)";
    // The absurd sizes wrap in 32-bit arithmetic: 0x7FFFFFFF squared leaves 1 and 0x40000000
    // squared leaves 0, which would look like a tiny picture. In "palette past the file" header
    // size and bits offset agree with each other, 14 + header + 1024, but point far beyond the
    // data; the sum, 0x8000030E, no longer fits a signed 32-bit value.
    const Case cases[] = {
        {"24: compressed", false, make(8, [](BmpPicture& s) { s.compression = 1; }),
         "PIC.BMPが 圧縮されています (INIT.SO4)"},
        {"24: 16 bits", false, make(16, none),
         "PIC.BMP は1/4/8/24bit以外です。1/4/8/24bit以外のSPIはロードできません(命令:loadgrph) "
         "(INIT.SO4)"},
        {"24: 32 bits", false, make(32, none),
         "PIC.BMP は1/4/8/24bit以外です。1/4/8/24bit以外のSPIはロードできません(命令:loadgrph) "
         "(INIT.SO4)"},
        {"24: rows cut short", false, cut(bmp24, 5), damaged.c_str()},
        {"24: bits offset past the file", false, patched(bmp24, 10, 100000), damaged.c_str()},
        {"24: header cut", false, Bytes(bmp24.begin(), bmp24.begin() + 30), damaged.c_str()},
        {"24: absurd size", false, patched(patched(bmp24, 18, 0x7FFFFFFF), 22, 0x7FFFFFFF),
         damaged.c_str()},
        {"8: two planes", true, make(8, [](BmpPicture& s) { s.planes = 2; }),
         ".bmp file が 1plane 以外です (INIT.SO4)"},
        {"8: 24 bits", true, bmp24, ".bmp file が 8bit color 以外です (INIT.SO4)"},
        {"8: compressed", true, make(8, [](BmpPicture& s) { s.compression = 1; }),
         ".bmp file が 圧縮されています (INIT.SO4)"},
        {"8: rows cut short", true, cut(bmp8, 3), damaged.c_str()},
        {"8: palette past the file", true,
         patched(patched(bmp8, 14, 0x7FFFFF00), 10, 0x7FFFFF00u + 14 + 1024), damaged.c_str()},
        {"8: header cut", true, Bytes(bmp8.begin(), bmp8.begin() + 33), damaged.c_str()},
        {"8: absurd size", true, patched(patched(bmp8, 18, 0x40000000), 22, 0x40000000),
         damaged.c_str()},
    };
    // One answer per case, queued before the run because each refused file puts up one box.
    for (std::size_t i = 0; i < std::size(cases); ++i)
        Reply(IdOk);
    std::vector<std::string> want;
    RunProbe([&](Engine& e) {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.what);
            WriteGameFile("PIC.BMP", c.file);
            // Collected in the order of the loads, so the comparison after the run checks the text
            // of each box, their order, and that no load shows two.
            want.push_back(c.box);
            if (c.eightBitSurface) {
                Surface& s = Make(e, 4, 8, 6, 3);
                Paint(s, 9);
                EXPECT_EQ(LoadGrph256(e, "PIC.BMP", 4, 0,
                                      PaletteDestination::IntoTable(e.palette.baseColorTable), -1,
                                      0, 0, 0, 0),
                          0);
                EXPECT_EQ(Px(s, 0, 0), 9u);
                // The table is not refilled between the cases, so a palette copied by one failed
                // load would still be seen in the next. Entry 0 of these pictures would be
                // 0x0F0007.
                EXPECT_EQ(e.palette.baseColorTable[0], 0u); // nothing copied before the failure
            } else {
                Surface& s = Make24(e, 3, 6, 3);
                e.images.placement = {0, 0, 0, 0};
                EXPECT_EQ(LoadGrph24(e, "PIC.BMP", 3, -1, 0), 0);
                EXPECT_EQ(Px(s, 0, 0), kBackground);
            }
        }
    });
    EXPECT_EQ(BoxTexts(), want);
}

TEST_F(BmpTest, TheExtensionChoosesTheDecoder) {
    // Every name but the last gets the same valid 24-bit BMP, so different results can come only
    // from the name.
    const Bytes bmp = BuildBmp(Picture(24, 2, 2));
    WriteGameFile("PIC", bmp);
    WriteGameFile("PIC.JPG", bmp);
    WriteGameFile("PIC.GIF", bmp);
    WriteGameFile("DIR.X/PIC", bmp);
    WriteGameFile("NOTBM.BMP", std::string_view("PT1 data"));
    Reply(IdOk);
    Reply(IdOk);
    RunProbe([&](Engine& e) {
        struct Case {
            const char* name;
            int result;
            const char* logged;
        };
        const Case cases[] = {
            // No dot: JPEG, which a BMP is not; no box, a log line.
            {"PIC", 0, "JPEG not decoded (code 105): PIC"},
            {"PIC.JPG", 0, "JPEG not decoded (code 105): PIC.JPG"},
            {"PIC.GIF", 0, nullptr},    // the plug-ins: none takes it
            {"DIR.X\\PIC", 0, nullptr}, // the extension runs from the folder's dot
            {"NOTBM.BMP", 1, nullptr},  // not "BM": a pt1 image, always loaded
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            Surface& s = Make24(e, 3, 4, 4);
            // The text expected for "PIC" is also the beginning of the one for "PIC.JPG". Without
            // a fresh log a line from one case could satisfy another.
            e.debugLog = {};
            EXPECT_EQ(LoadGrph24(e, c.name, 3, -1, 0), c.result);
            // Checked for the successful load as well: NOTBM.BMP returns 1 but draws nothing.
            EXPECT_EQ(Px(s, 0, 0), kBackground);
            if (c.logged) {
                EXPECT_TRUE(Logged(e, c.logged));
            }
        }
    });
    // "PT1 data" reads as a version far above 2.
    EXPECT_THAT(BoxTexts(),
                ElementsAre("PIC.GIF をロードすることは出来ません(命令:loadgrph) (INIT.SO4)",
                            "DIR.X\\PIC をロードすることは出来ません(命令:loadgrph) (INIT.SO4)",
                            "NOTBM.BMP の .pt1 version が違います (INIT.SO4)"));
}

// A log line that names a Japanese file reads as the box does: the name is
// converted from Shift-JIS once, on its way out.
TEST_F(BmpTest, ALogLineNamesAJapaneseFileOnce) {
    WriteGameFile("絵.JPG", std::string_view("not a JPEG"));
    RunProbe([&](Engine& e) {
        Make24(e, 3, 4, 4);
        EXPECT_EQ(LoadGrph24(e, Sjis("絵.JPG"), 3, -1, 0), 0);
    });
    // The code number is left open; what counts is the name after it. DebugLines returns readable
    // text after the run, so a name converted twice would not match.
    EXPECT_THAT(DebugLines(),
                Contains(AllOf(StartsWith("JPEG not decoded (code "), EndsWith("): 絵.JPG"))));
}

TEST_F(BmpTest, TheRemovalProgramReadsEveryNameAsBmpOrPt1) {
    const BmpPicture bmp = Picture(24, 2, 2);
    // BMP bytes under a .JPG name. The default profile of the other tests refuses this combination
    // as an undecodable JPEG; under the profile given to RunProbe below it loads.
    Write("PIC.JPG", bmp);
    RunProbe(
        [&](Engine& e) {
            Surface& s = Make24(e, 3, 2, 2);
            EXPECT_EQ(LoadGrph24(e, "PIC.JPG", 3, -1, 0), 1);
            ExpectDrawn(s, bmp, 0, 0);
            // Nothing is saved from a surface without pixels, and that succeeds.
            EXPECT_EQ(SaveBmp(e, 9, 0, 0, 2, 2, "EMPTY.BMP", 1), 1);
        },
        PeltanTestProfile());
    // The return value of 1 alone would not tell, so the folder is checked too.
    EXPECT_FALSE(std::filesystem::exists(GameDir() / "EMPTY.BMP"));
}

TEST_F(BmpTest, ArchiveMembersLoadThroughTheFileLayer) {
    const BmpPicture bmp = Picture(24, 3, 2);
    // No loose INARC.BMP is written to the game folder, so the load can succeed only through the
    // archive.
    std::vector<fixtures::ArchiveMember> members(1);
    members[0].name = "INARC.BMP";
    members[0].bytes = BuildBmp(bmp);
    const fixtures::ArchiveFiles files = fixtures::BuildArchive(members);
    WriteGameFile("KORVA.DAT", files.data);
    WriteGameFile("KORVA.LST", files.list);
    WriteGameFile("KORVA.TAG", files.tag);
    RunProbe([&](Engine& e) {
        // Must come before the load, and the three files have to stem from one BuildArchive call,
        // since together they describe a single archive.
        ASSERT_EQ(OpenArchive(e, "KORVA.DAT", "KORVA.LST", "KORVA.TAG", 1), 1);
        Surface& s = Make24(e, 3, 4, 3);
        e.images.placement = {1, 0, 0, 0};
        EXPECT_EQ(LoadGrph24(e, "INARC.BMP", 3, -1, 0), 1);
        ExpectDrawn(s, bmp, 1, 0);
    });
}

TEST_F(BmpTest, SaveBmpWritesTheRectangleAndReadsBack) {
    struct Case {
        int bits;
        std::size_t size; // the system's sizes for a 3 x 2 rectangle
    };
    // 1078 is 14 + 40 + 256 * 4, file header, info header and palette. A row of 3 pixels takes 4
    // bytes at 8 bits and 12 (9 padded) at 24 bits, and two zero bytes follow the rows: 1088 and
    // 80 bytes in total.
    const Case cases[] = {{8, 1078 + 2 * 4 + 2}, {24, 54 + 2 * 12 + 2}};
    RunProbe([&](Engine& e) {
        // One palette entry that is not 0, placed before the save, so its position and byte order
        // in the file can be checked at 54 + 28.
        e.palette.baseColorTable[7] = 0x00112233;
        for (const Case& c : cases) {
            SCOPED_TRACE(c.bits);
            Surface& s = Make(e, 3, c.bits, 6, 4);
            // Every pixel gets its own value, 0 to 23 or that number times 0x010203. The largest,
            // 0x172E45, does not carry between channels, so a shifted rectangle or exchanged
            // channels show up at once.
            for (int y = 0; y < 4; ++y)
                for (int x = 0; x < 6; ++x)
                    SetPx(s, x, y,
                          static_cast<std::uint32_t>(c.bits == 8 ? x + 6 * y
                                                                 : 0x010203 * (x + 6 * y)));
            // The rectangle starts at (2, 1) and is 3 x 2, so it holds 8, 9, 10 above 14, 15, 16.
            // It touches no edge of the surface's corner at (0, 0), so an ignored offset would
            // give other pixels.
            ASSERT_EQ(SaveBmp(e, 3, 2, 1, 3, 2, "OUT.BMP", 1), 1);
            const Bytes f = ReadHostFile(GameDir() / "OUT.BMP");
            ASSERT_EQ(f.size(), c.size);
            EXPECT_EQ(ReadLe32(f, 2), c.size);                     // bfSize counts the trailer
            EXPECT_EQ(ReadLe32(f, 10), c.bits == 8 ? 1078u : 54u); // bfOffBits
            EXPECT_EQ(ReadLe32(f, 14), 40u);
            EXPECT_EQ(ReadLe32(f, 18), 3u);
            EXPECT_EQ(ReadLe32(f, 22), 2u); // bottom-up
            EXPECT_EQ(ReadLe16(f, 26), 1u);
            EXPECT_EQ(ReadLe16(f, 28), static_cast<std::uint16_t>(c.bits));
            // The rest of the info header, from compression to the colour counts, is written as
            // zeros; the image size and the number of palette entries are left for a reader to
            // derive.
            for (std::size_t at = 30; at < 54; ++at)
                EXPECT_EQ(f[at], 0) << at;
            EXPECT_EQ(f[f.size() - 1], 0);
            EXPECT_EQ(f[f.size() - 2], 0);
            if (c.bits == 8) {
                EXPECT_EQ(ReadLe32(f, 54 + 4 * 7), 0x00112233u);
                // The bottom row (y 2) first: indices 14, 15, 16, then one pad byte.
                EXPECT_THAT(Bytes(f.begin() + 1078, f.begin() + 1086),
                            ElementsAre(14, 15, 16, 0, 8, 9, 10, 0));
            }

            // Read back through the loader of the same depth.
            Surface& back = Make(e, 4, c.bits, 3, 2);
            // Palette mode 1 with no destination: only the indices are compared, so the base
            // colours stay as the save used them.
            if (c.bits == 8)
                ASSERT_EQ(
                    LoadGrph256(e, "OUT.BMP", 4, 1, PaletteDestination::Nowhere(), -1, 0, 0, 0, 0),
                    1);
            else {
                e.images.placement = {0, 0, 0, 0};
                ASSERT_EQ(LoadGrph24(e, "OUT.BMP", 4, -1, 0), 1);
            }
            // Adding 2 and 1 maps the small surface back to the saved rectangle. This also
            // confirms that the bottom-up rows are turned over again on loading.
            for (int y = 0; y < 2; ++y)
                for (int x = 0; x < 3; ++x)
                    EXPECT_EQ(Px(back, x, y), Px(s, x + 2, y + 1)) << x << "," << y;
        }
        // A refused rectangle writes no file.
        EXPECT_EQ(SaveBmp(e, 3, 0, 0, -1, 2, "NEG.BMP", 1), 0);
    });
    // Written under a temporary name and renamed: nothing else is left.
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(GameDir()))
        names.push_back(entry.path().filename().string());
    // The exact list covers the refused save too: NEG.BMP must be absent. INIT.SO4 is the script
    // the probe runs from.
    EXPECT_THAT(names, ::testing::UnorderedElementsAre("INIT.SO4", "OUT.BMP"));
    EXPECT_THAT(BoxTexts(), ElementsAre());
}

} // namespace
} // namespace korva::test
