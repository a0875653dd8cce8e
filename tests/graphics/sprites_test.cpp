// The sprite memory: the run code pinned byte for byte, slots made in
// order, replacing a slot in place, the capacity test, keyed and opaque
// drawing in every depth pair, the refusal boxes, and the store files:
// a round trip, a store built elsewhere at another base, and damaged files
// that leave the sprites as they were.
#include "fixtures/sprite_writer.h"
#include "graphics/fill_copy_support.h"
#include "graphics/sprites.h"

#include <gmock/gmock.h>

#include <vector>

namespace korva::test {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

// SpriteStoreTest builds on this fixture too, so both helpers take what they work on as arguments
// and keep no state between tests.
class SpriteTest : public FillCopyTest {
  protected:
    // Row r of the surface from the values, left to right.
    static void SetRow(Surface& s, int y, const std::vector<std::uint32_t>& values) {
        // Fills columns 0 to values.size() - 1 only; the rest of the row keeps what it held, so a
        // short list must cover each column a later capture reads.
        for (std::size_t x = 0; x < values.size(); ++x)
            SetPx(s, static_cast<int>(x), y, values[x]);
    }
    // Returns a copy of the slot's bytes, not a view, so a result taken before a later capture can
    // still be compared after that capture has moved the data. The bytes can run past the end
    // code, as sizes are rounded up to a multiple of 4.
    static std::vector<std::uint8_t> Coded(const Engine& e, int n) {
        const auto data = e.sprites.Data(e.sprites.Entry(n));
        return {data.begin(), data.end()};
    }
};

// With key 7 the row 7 7 1 2 7 becomes a skip (code 3, 32-bit little-endian count 2), a pixel run
// (code 1, count 2, then the bytes 1 and 2) and the end code 0. That is 5 + 7 + 1 = 13 bytes,
// stored as 16. The last 7 gets no code, since nothing visible follows it in the row.
TEST_F(SpriteTest, TheRunCodeOfAKeyedRow) {
    RunProbe([&](Engine& e) {
        Surface& s = Make(e, 1, 8, 8, 2);
        SetRow(s, 0, {7, 7, 1, 2, 7});
        SetRow(s, 1, {3, 7, 7, 7, 7});
        ASSERT_EQ(SpriteAlloc(e, 1024), 1);
        // The arguments after the engine are the source surface, the slot, the key (-1 for an
        // opaque capture), the left and top of the source box, and its width and height.
        ASSERT_EQ(GetSprite(e, 1, 0, 7, 0, 0, 5, 1), 1);
        EXPECT_EQ(e.sprites.Entry(0).bytes, 16);
        const std::vector<std::uint8_t> row = {0x03, 2, 0, 0, 0, 0x01, 2, 0, 0, 0, 1, 2, 0x00};
        const auto first = Coded(e, 0);
        EXPECT_THAT(std::vector<std::uint8_t>(first.begin(), first.begin() + 13),
                    ElementsAreArray(row));
        // Two rows: a next-row code between them; the trailing skip is left out.
        ASSERT_EQ(GetSprite(e, 1, 1, 7, 0, 0, 5, 2), 1);
        // The fixture's own coder builds the expected bytes from the same ten pixels, so this half
        // of the test also ties CodeSprite, which the store tests rely on, to the byte layout
        // pinned above.
        fixtures::SpriteSpec spec{false, 7, 5, 2, 1, {7, 7, 1, 2, 7, 3, 7, 7, 7, 7}};
        const auto want = fixtures::CodeSprite(spec);
        const auto second = Coded(e, 1);
        // Must come before the comparison and must stop the test: the iterator range below would
        // run past the end of a shorter vector.
        ASSERT_GE(second.size(), want.size());
        EXPECT_THAT(std::vector<std::uint8_t>(
                        second.begin(), second.begin() + static_cast<std::ptrdiff_t>(want.size())),
                    ElementsAreArray(want));
        EXPECT_EQ(e.sprites.Entry(1).bytes, 20); // 13 + 1 + 6 = 20
    });
}

// The memory holds a table of 20-byte entries followed by the pixel data, and `used` counts both.
// Capturing into slot 5 of an empty memory therefore makes six entries, 0 to 4 being empty with
// width 0, and uses 6 * 20 + 48 = 168 bytes.
TEST_F(SpriteTest, SlotsComeInOrderAndARecaptureReplacesItsDataInPlace) {
    RunProbe([&](Engine& e) {
        Surface& s24 = Make(e, 2, 24, 8, 4);
        Paint(s24, 0x102030);
        Surface& s8 = Make(e, 1, 8, 8, 4);
        Paint(s8, 9);
        ASSERT_EQ(SpriteAlloc(e, 4096), 1);
        ASSERT_EQ(GetSprite24(e, 2, 5, -1, 0, 0, 5, 3), 1);
        EXPECT_EQ(e.sprites.count, 6);
        EXPECT_EQ(e.sprites.Entry(5).bytes, 48); // 45 bytes, rounded up
        EXPECT_EQ(e.sprites.used, 6 * 20 + 48);
        for (int k = 0; k < 5; ++k)
            EXPECT_EQ(e.sprites.Entry(k).width, 0);
        // Slot 2's data goes in front of slot 5's although it was captured later: data follows
        // slot order, not capture order. The 3 x 3 capture takes 9 bytes, rounded up to 12.
        ASSERT_EQ(GetSprite(e, 1, 2, -1, 0, 0, 3, 3), 1);
        const auto before = Coded(e, 5);
        ASSERT_EQ(GetSprite(e, 1, 2, -1, 0, 0, 4, 4), 1); // larger: slot 5 moves up
        EXPECT_EQ(Coded(e, 5), before);
        // The recapture grows slot 2 from 12 to 16 bytes, so slot 5 has to start 4 bytes later
        // with the same contents. A stale address would leave the entry pointing into slot 2's
        // last pixels.
        EXPECT_EQ(e.sprites.Entry(5).address, e.sprites.Entry(2).address + 16);
        EXPECT_EQ(e.sprites.used, 6 * 20 + 16 + 48);
        // Clearing the last slot drops its entry.
        SpriteClear(e, 5);
        // Only the cleared entry goes: slots 3 and 4 are empty as well but stay counted, which
        // leaves 5 * 20 + 16 = 116 bytes.
        EXPECT_EQ(e.sprites.count, 5);
        EXPECT_EQ(e.sprites.used, 5 * 20 + 16);
    });
}

// A 4 x 4 opaque capture needs a 20-byte entry and 16 bytes of data. With 36 bytes of memory it is
// refused and with 37 it fits, so at least one byte has to stay free.
TEST_F(SpriteTest, ACaptureThatWouldFillTheMemoryExactlyIsRefused) {
    RunProbe([&](Engine& e) {
        Make(e, 1, 8, 8, 8);
        ASSERT_EQ(SpriteAlloc(e, 20 + 16), 1);
        EXPECT_EQ(GetSprite(e, 1, 0, -1, 0, 0, 4, 4), 0);
        // A refused capture must not leave an empty entry behind.
        EXPECT_EQ(e.sprites.count, 0);
        ASSERT_EQ(SpriteAlloc(e, 20 + 16 + 1), 1);
        EXPECT_EQ(GetSprite(e, 1, 0, -1, 0, 0, 4, 4), 1);
    });
    // Exactly one text is expected, so the second, successful capture must not raise a box.
    EXPECT_THAT(BoxTexts(),
                ElementsAre("sprite memory が足らないので、GetSprite は出来ません (INIT.SO4)"));
}

// Each case captures a four-pixel row and draws it at (1, 1). With an 8-bit key, pixels equal to
// the key are left out; a 24-bit sprite is compared byte by byte, so one pixel can mix both
// pictures: 0x050000 with key 0 over 0xEEEEEE gives 0x05EEEE.
TEST_F(SpriteTest, DrawingKeyedAndOpaqueInEachDepthPair) {
    struct Case {
        bool twentyFour; // a 24-bit sprite drawn with PutSprite24
        int dstBits;
        int key;
        std::uint32_t want[4]; // the destination row after drawing
    };
    // Source row: 8 bits 5, 0, 6, 5; 24 bits 0x050000, 0x000000, 0x0000FF, 0x010203.
    // Destination before: 8 bits 0xEE, 24 bits 0xEEEEEE.
    const Case cases[] = {
        {false, 8, -1, {5, 0, 6, 5}},
        {false, 8, 5, {0xEE, 0, 6, 0xEE}},
        {false, 24, -1, {0x0000C0, 0x000000, 0x0000D0, 0x0000C0}},
        {false, 24, 0, {0x0000C0, 0xEEEEEE, 0x0000D0, 0x0000C0}},
        {true, 24, -1, {0x050000, 0x000000, 0x0000FF, 0x010203}},
        // Key 0: every zero byte keeps the destination's byte.
        {true, 24, 0, {0x05EEEE, 0xEEEEEE, 0xEEEEFF, 0x010203}},
    };
    RunProbe([&](Engine& e) {
        // Bits 16 to 23 of a table entry come out as the low byte of the drawn pixel: entry 5,
        // 0x00C00000, is expected as 0x0000C0. Index 0 is set to black, so the opaque case can
        // tell a drawn 0 from the untouched 0xEEEEEE.
        e.palette.baseColorTable[5] = 0x00C00000;
        e.palette.baseColorTable[6] = 0x00D00000;
        e.palette.baseColorTable[0] = 0;
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message()
                         << c.twentyFour << " into " << c.dstBits << " key " << c.key);
            Surface& src = Make(e, 1, c.twentyFour ? 24 : 8, 4, 1);
            if (c.twentyFour)
                SetRow(src, 0, {0x050000, 0x000000, 0x0000FF, 0x010203});
            else
                SetRow(src, 0, {5, 0, 6, 5});
            // The destination is wider and higher than the sprite, which leaves column 0 as a
            // witness that drawing starts at x = 1 and not before.
            Surface& dst = Make(e, 3, c.dstBits, 6, 2);
            Paint(dst, c.dstBits == 8 ? 0xEE : 0xEEEEEE);
            ASSERT_EQ(SpriteAlloc(e, 256), 1);
            if (c.twentyFour) {
                ASSERT_EQ(GetSprite24(e, 1, 0, c.key, 0, 0, 4, 1), 1);
                PutSprite24(e, 0, 3, 1, 1, 0);
            } else {
                ASSERT_EQ(GetSprite(e, 1, 0, c.key, 0, 0, 4, 1), 1);
                // PutSprite serves both destination depths and looks 8-bit pixels up in the colour
                // table when the surface has 24 bits.
                PutSprite(e, 0, 3, 1, 1, 0);
            }
            for (int x = 0; x < 4; ++x)
                EXPECT_EQ(Px(dst, x + 1, 1), c.want[x]) << x;
            EXPECT_EQ(Px(dst, 0, 1), c.dstBits == 8 ? 0xEEu : 0xEEEEEEu);
        }
    });
}

// The three calls that fail are depth mismatches, and the texts must come in call order with no
// others between them.
TEST_F(SpriteTest, TheRefusalBoxes) {
    RunProbe([&](Engine& e) {
        Make(e, 1, 8, 4, 4);
        Make(e, 2, 24, 4, 4);
        ASSERT_EQ(SpriteAlloc(e, 256), 1);
        EXPECT_EQ(GetSprite(e, 2, 0, -1, 0, 0, 2, 2), 0);
        EXPECT_EQ(GetSprite24(e, 1, 0, -1, 0, 0, 2, 2), 0);
        // This capture has to succeed: with a filled slot the refusal that follows can only
        // concern the 8-bit destination, not a missing sprite.
        ASSERT_EQ(GetSprite24(e, 2, 0, -1, 0, 0, 2, 2), 1);
        // The test reads no result from PutSprite24, so the box is what shows that it refused.
        PutSprite24(e, 0, 1, 0, 0, 0);
    });
    EXPECT_THAT(BoxTexts(), ElementsAre("24bit window から GetSprite は出来ません (INIT.SO4)",
                                        "8bit window から GetSprite24 は出来ません (INIT.SO4)",
                                        "8bit window から PutSprite24 は出来ません (INIT.SO4)"));
}

// Slot 0 is keyed with 9, a value the source does not contain, so its rows are full runs; slot 1
// is opaque. Both drawing paths thus meet the same clipping with the same 64 visible pixels.
TEST_F(SpriteTest, DrawingClipsToTheSurfaceAndToTheSpritesData) {
    RunProbe([&](Engine& e) {
        Surface& src = Make(e, 1, 8, 8, 8);
        Paint(src, 4);
        Surface& dst = Make(e, 3, 8, 8, 8);
        Paint(dst, 0);
        ASSERT_EQ(SpriteAlloc(e, 1024), 1);
        ASSERT_EQ(GetSprite(e, 1, 0, 9, 0, 0, 8, 8), 1);
        ASSERT_EQ(GetSprite(e, 1, 1, -1, 0, 0, 8, 8), 1);
        for (int n : {0, 1}) {
            // At (6, 6) only the sprite's top-left 2 x 2 pixels fit. At (-7, -7) only its pixel
            // (7, 7) is left, landing on (0, 0). The third position misses the surface on both
            // axes.
            PutSprite(e, n, 3, 6, 6, 0);
            PutSprite(e, n, 3, -7, -7, 0);
            PutSprite(e, n, 3, 100000, -100000, 0);
        }
        EXPECT_EQ(Px(dst, 0, 0), 4u);
        EXPECT_EQ(Px(dst, 7, 7), 4u);
        EXPECT_EQ(Px(dst, 5, 5), 0u);
        // An 8-bit opaque sprite drawn as 24-bit runs out of its own data, not past it.
        Surface& d24 = Make(e, 4, 24, 8, 8);
        Paint(d24, 0);
        PutSprite24(e, 0, 4, 0, 0, 0);
        // As 24-bit pixels an 8 x 8 sprite would need 192 bytes, but slot 1 holds 64. Three stored
        // 4s make up one pixel, hence 0x040404.
        PutSprite24(e, 1, 4, 0, 0, 0);
        EXPECT_EQ(Px(d24, 0, 0), 0x040404u);
        // Slots 9 and -1 have no entry. There is nothing to check afterwards; the calls just have
        // to return.
        PutSprite(e, 9, 3, 0, 0, 0);
        PutSprite(e, -1, 3, 0, 0, 0);
    });
}

class SpriteStoreTest : public SpriteTest {
  protected:
    // Writes the pair under one stem. LoadSpriteFile takes the two names separately, which lets a
    // test pair one store's index with another data file.
    void WriteStore(const fixtures::SpriteStoreFiles& f, const std::string& stem) {
        WriteGameFile(stem + ".IDX", f.index);
        WriteGameFile(stem + ".DAT", f.data);
    }
};

// Saves from a 2048-byte memory and loads into a fresh one of 4096 bytes, then draws both sprites
// to show that the entries still find their data. Slots 1 and 2 were skipped, so the count is 4,
// not 2.
TEST_F(SpriteStoreTest, ARoundTripThroughTheFilesRelocatesEveryEntry) {
    std::vector<std::uint8_t> drawn;
    RunProbe([&](Engine& e) {
        Surface& src = Make(e, 1, 8, 8, 4);
        for (int y = 0; y < 4; ++y)
            SetRow(src, y, {1, 2, 3, 7, 7, 4, 5, 6});
        ASSERT_EQ(SpriteAlloc(e, 2048), 1);
        ASSERT_EQ(GetSprite(e, 1, 0, 7, 0, 0, 8, 4), 1);
        ASSERT_EQ(GetSprite(e, 1, 3, -1, 2, 1, 3, 3), 1);
        ASSERT_EQ(SaveSpriteFile(e, "S.IDX", "S.DAT", 1), 1);
        const std::int32_t used = e.sprites.used;
        ASSERT_EQ(SpriteAlloc(e, 4096), 1);
        ASSERT_EQ(LoadSpriteFile(e, "S.IDX", "S.DAT"), 1);
        EXPECT_EQ(e.sprites.count, 4);
        EXPECT_EQ(e.sprites.used, used);
        // The capacity stays that of the memory loaded into; the 2048 written to the index does
        // not replace it.
        EXPECT_EQ(e.sprites.capacity, 4096);
        Surface& dst = Make(e, 3, 8, 8, 8);
        Paint(dst, 0);
        PutSprite(e, 0, 3, 0, 0, 0);
        PutSprite(e, 3, 3, 0, 4, 0);
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x)
                drawn.push_back(static_cast<std::uint8_t>(Px(dst, x, y)));
    });
    const auto index = ReadHostFile(GameDir() / "S.IDX");
    // The index is four 32-bit little-endian values; the test reads the count at byte 0 and the
    // capacity at byte 8.
    ASSERT_EQ(index.size(), 16u);
    EXPECT_EQ(index[0], 4);
    EXPECT_EQ(index[8] | index[9] << 8, 2048);
    EXPECT_EQ(drawn[3], 0);     // transparent
    EXPECT_EQ(drawn[5], 4);     // opaque runs
    EXPECT_EQ(drawn[4 * 8], 3); // the opaque sprite from (2, 1)
    // Row 6, column 2 is the last pixel of the 3 x 3 sprite drawn at (0, 4). Its value 7 is drawn
    // here because this capture had no key, while slot 0 leaves its 7s out.
    EXPECT_EQ(drawn[6 * 8 + 2], 7);
}

TEST_F(SpriteStoreTest, AStoreSavedAtAnotherBaseDrawsAsBuilt) {
    fixtures::SpriteStoreSpec spec;
    spec.sprites.push_back({true, -1, 0, 0, 1, {}});
    spec.sprites.push_back({false, 0, 3, 2, 1, {0, 8, 9, 8, 0, 0}});
    spec.sprites.push_back({false, -1, 2, 1, 3, {1, 2, 3, 4, 5, 6}});
    WriteStore(fixtures::BuildSpriteStore(spec), "B");
    RunProbe([&](Engine& e) {
        ASSERT_EQ(SpriteAlloc(e, 1024), 1);
        ASSERT_EQ(LoadSpriteFile(e, "B.IDX", "B.DAT"), 1);
        EXPECT_EQ(e.sprites.count, 3);
        // Addresses count from the start of the memory once loaded: three entries of 20 bytes come
        // first, and the empty slot 0 adds no data, so slot 1 starts at 60.
        EXPECT_EQ(e.sprites.Entry(1).address, 60u);
        Surface& d8 = Make(e, 3, 8, 4, 4);
        Paint(d8, 0x55);
        PutSprite(e, 1, 3, 0, 0, 0);
        // The keyed rows are 0 8 9 and 8 0 0 with key 0, so (0, 0) and (1, 1) keep the painted
        // 0x55 while (1, 0) and (0, 1) become 8.
        EXPECT_EQ(Px(d8, 0, 0), 0x55u);
        EXPECT_EQ(Px(d8, 1, 0), 8u);
        EXPECT_EQ(Px(d8, 1, 1), 0x55u);
        EXPECT_EQ(Px(d8, 0, 1), 8u);
        Surface& d24 = Make(e, 4, 24, 4, 4);
        PutSprite24(e, 2, 4, 1, 1, 0);
        EXPECT_EQ(Px(d24, 1, 1), 0x010203u);
        EXPECT_EQ(Px(d24, 2, 1), 0x040506u);
    });
}

// A load replaces the sprites rather than adding to them: the slot captured beforehand is gone,
// and an all-zero index with an empty data file counts as success, not as damage.
TEST_F(SpriteStoreTest, AnEmptyStoreLoadsAsNoSprites) {
    WriteGameFile("E.IDX", std::vector<std::uint8_t>(16, 0));
    WriteGameFile("E.DAT", std::vector<std::uint8_t>{});
    RunProbe([&](Engine& e) {
        Make(e, 1, 8, 4, 4);
        ASSERT_EQ(SpriteAlloc(e, 256), 1);
        ASSERT_EQ(GetSprite(e, 1, 0, -1, 0, 0, 2, 2), 1);
        EXPECT_EQ(LoadSpriteFile(e, "E.IDX", "E.DAT"), 1);
        EXPECT_EQ(e.sprites.count, 0);
        EXPECT_EQ(e.sprites.used, 0);
    });
}

// Each case breaks one 32-bit field of a good store, and the load must refuse it before it changes
// anything. A count of 1000, for example, would need 20000 bytes for its entries alone.
TEST_F(SpriteStoreTest, DamagedFilesLeaveTheSpritesAsTheyWere) {
    struct Case {
        const char* what;
        int field; // index field (0 count, 1 used) or -1: data entry field below
        std::uint32_t value;
        int entryField = -1; // of entry 0: 1 width, 3 bytes, 4 address
    };
    const Case cases[] = {
        {"count beyond used", 0, 1000},
        {"negative count", 0, 0xFFFFFFFF},
        {"used beyond the data file", 1, 500},
        {"negative size", -1, 0xFFFFFFF0, 3},
        {"address outside the data", -1, 0x7FFFFFFF, 4},
        {"negative width", -1, 0xFFFFFFFF, 1},
    };
    fixtures::SpriteStoreSpec spec;
    spec.sprites.push_back({false, -1, 2, 2, 1, {1, 2, 3, 4}});
    spec.sprites.push_back({false, 7, 2, 1, 1, {7, 5}});
    const auto good = fixtures::BuildSpriteStore(spec);
    for (std::size_t k = 0; k < std::size(cases); ++k) {
        // Starts again from the good files, so a case has a single wrong field and a refusal can
        // be put down to it.
        auto f = good;
        const Case& c = cases[k];
        std::vector<std::uint8_t>& file = c.field >= 0 ? f.index : f.data;
        // The data file begins with the entry table, so field n of entry 0 lies at byte 4 * n:
        // width at 4, size at 12, address at 16.
        const std::size_t at = c.field >= 0 ? 4 * static_cast<std::size_t>(c.field)
                                            : 4 * static_cast<std::size_t>(c.entryField);
        for (int i = 0; i < 4; ++i)
            file[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(c.value >> (8 * i));
        WriteStore(f, "D" + std::to_string(k));
    }
    WriteGameFile("BIG.DAT", std::vector<std::uint8_t>(5000, 0));
    WriteStore(good, "G");
    RunProbe([&](Engine& e) {
        Surface& src = Make(e, 1, 8, 4, 4);
        Paint(src, 3);
        ASSERT_EQ(SpriteAlloc(e, 1024), 1);
        ASSERT_EQ(GetSprite(e, 1, 0, -1, 0, 0, 4, 4), 1);
        // Compares the whole block, not just the count, to catch a load that copies data in before
        // it finds the damage.
        const std::vector<std::uint8_t> before(e.sprites.block.begin(), e.sprites.block.end());
        for (std::size_t k = 0; k < std::size(cases); ++k) {
            SCOPED_TRACE(cases[k].what);
            const std::string stem = "D" + std::to_string(k);
            EXPECT_EQ(LoadSpriteFile(e, stem + ".IDX", stem + ".DAT"), 0);
            EXPECT_EQ(e.sprites.count, 1);
            EXPECT_EQ(std::vector<std::uint8_t>(e.sprites.block.begin(), e.sprites.block.end()),
                      before);
        }
        EXPECT_EQ(LoadSpriteFile(e, "G.IDX", "BIG.DAT"), 0); // larger than the memory
        EXPECT_EQ(LoadSpriteFile(e, "G.IDX", "NONE.DAT"), 0);
        EXPECT_EQ(e.sprites.count, 1);
        // The undamaged pair loads, which shows that the refusals above come from the changed
        // fields and not from the fixture's files.
        EXPECT_EQ(LoadSpriteFile(e, "G.IDX", "G.DAT"), 1);
        EXPECT_EQ(e.sprites.count, 2);
        FreeSpriteMemory(e);
        EXPECT_EQ(LoadSpriteFile(e, "G.IDX", "G.DAT"), 0); // no memory to load into
    });
    const auto boxes = BoxTexts();
    // At least one box per damaged store; the count is left open because the later refusals may
    // add their own. The first one names the data file although case 0 damaged the index.
    ASSERT_GE(boxes.size(), std::size(cases));
    EXPECT_EQ(boxes[0], "D0.DAT が壊れています (INIT.SO4)");
}

} // namespace
} // namespace korva::test
