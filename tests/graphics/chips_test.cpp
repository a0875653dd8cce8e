// The chip pool: its capacity test, the packing of entries and pixels when
// slots are cut, re-cut and cleared, the effective key of each draw, parts
// of chips, frames of nine chips, and arguments outside the pool.
#include "graphics/chips.h"
#include "graphics/fill_copy_support.h"

#include <gmock/gmock.h>

namespace korva::test {
namespace {

class ChipTest : public FillCopyTest {
  protected:
    // A surface whose pixel (x, y) is base + y * 16 + x.
    static Surface& Numbered(Engine& e, int slot, int bits, int w, int h, std::uint32_t base) {
        Surface& s = Make(e, slot, bits, w, h);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                SetPx(s, x, y, base + static_cast<std::uint32_t>(y * 16 + x));
        return s;
    }

    // The pool obeys its packing rules.
    static void ExpectPacked(const Engine& e) {
        const ChipPool& p = e.chips;
        std::int64_t at = 20 * std::int64_t{p.count};
        for (int k = 0; k < p.count; ++k) {
            const SlotEntry c = p.Entry(k);
            EXPECT_EQ(c.address, at) << "slot " << k;
            at += c.bytes;
        }
        EXPECT_EQ(p.used, at);
    }
};

TEST_F(ChipTest, TheCapacityTestCountsEntriesAndRefusesAFullPool) {
    RunProbe([&](Engine& e) {
        Numbered(e, 1, 8, 16, 16, 0);
        Numbered(e, 2, 24, 16, 32, 0x100000);
        ASSERT_EQ(ChipAlloc(e, 1000), 1);
        EXPECT_EQ(GetChip(e, 1, 0, -1, 0, 0, 10, 10), 1);
        EXPECT_EQ(e.chips.used, 120);
        EXPECT_EQ(GetChip(e, 2, 1, -1, 0, 0, 10, 29), 0); // 120 + 890 >= 1000
        EXPECT_EQ(e.chips.count, 1);
        EXPECT_EQ(GetChip(e, 2, 1, -1, 0, 0, 10, 28), 1); // 120 + 860 < 1000
        EXPECT_EQ(e.chips.Entry(1).key, static_cast<std::int32_t>(kChip24NoKey));
        ExpectPacked(e);
        // A cut that fills the pool to its very last byte is refused too.
        ASSERT_EQ(ChipAlloc(e, 120), 1);
        EXPECT_EQ(GetChip(e, 1, 0, -1, 0, 0, 10, 10), 0);
        EXPECT_EQ(e.chips.count, 0);
    });
}

TEST_F(ChipTest, CuttingPastTheEndMakesEmptyEntriesAndRecuttingKeepsThePoolPacked) {
    RunProbe([&](Engine& e) {
        Numbered(e, 1, 8, 16, 16, 0);
        Surface& out = Make(e, 3, 8, 16, 16);
        ASSERT_EQ(ChipAlloc(e, 4096), 1);
        ASSERT_EQ(GetChip(e, 1, 5, -1, 1, 1, 3, 2), 1);
        EXPECT_EQ(e.chips.count, 6);
        EXPECT_EQ(e.chips.used, 6 * 20 + 6);
        for (int k = 0; k < 5; ++k)
            EXPECT_EQ(e.chips.Entry(k).width, 0);
        ASSERT_EQ(GetChip(e, 1, 0, -1, 4, 4, 2, 2), 1);
        ASSERT_EQ(GetChip(e, 1, 2, 7, 8, 0, 4, 3), 1);
        ExpectPacked(e);
        // Slot 2 cut again, larger: the chips behind it move and draw as before.
        ASSERT_EQ(GetChip(e, 1, 2, -1, 0, 8, 5, 4), 1);
        ExpectPacked(e);
        PutChip(e, 5, 3, 0, 0, -1, 0, 0, -1, -1, 0);
        EXPECT_EQ(Px(out, 0, 0), 0x11u);
        EXPECT_EQ(Px(out, 2, 1), 0x23u);
        PutChip(e, 2, 3, 8, 8, -1, 0, 0, -1, -1, 0);
        EXPECT_EQ(Px(out, 12, 11), 0xB4u);
        // Clearing the middle chip leaves an empty entry; the later one still draws.
        ChipClear(e, 2);
        EXPECT_EQ(e.chips.count, 6);
        EXPECT_EQ(e.chips.Entry(2).width, 0);
        ExpectPacked(e);
        Paint(out, 0);
        PutChip(e, 5, 3, 0, 0, -1, 0, 0, -1, -1, 0);
        EXPECT_EQ(Px(out, 2, 1), 0x23u);
        // Clearing the last chip removes its entry; empty entries before it stay.
        ChipClear(e, 5);
        EXPECT_EQ(e.chips.count, 5);
        ExpectPacked(e);
        ChipAlloc(e, 0);
        EXPECT_FALSE(e.chips.Allocated());
    });
}

TEST_F(ChipTest, TheEffectiveKeyOfEachDraw) {
    struct Case {
        int bits;    // of the chip's surface and the destination
        int cutKey;  // stored as given (8 bits) or + 0x1000000 (24 bits)
        int drawKey; // the key argument
        bool keyed;  // pixels equal to `keyValue` are left alone
    };
    // Pixel (0, 0) of the source is 0x000000 or index 0, the key tested.
    const Case cases[] = {
        {8, -1, -1, false},  {8, 0, -1, true},    {8, 0, -2, false}, {8, -1, 0, true},
        {8, 5, 256, true}, // the argument's low byte is the key
        {24, -1, -1, false}, {24, -1, -2, false}, {24, -1, 0, true}, {24, -1, -7, false},
        {24, 0, -1, true},   {24, 0, -2, false},  {24, 9, 0, true},
    };
    RunProbe([&](Engine& e) {
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message()
                         << c.bits << " bits, cut key " << c.cutKey << ", draw key " << c.drawKey);
            Numbered(e, 1, c.bits, 4, 2, 0);
            Surface& out = Make(e, 3, c.bits, 4, 2);
            Paint(out, 0x99);
            ASSERT_EQ(ChipAlloc(e, 256), 1);
            ASSERT_EQ(GetChip(e, 1, 0, c.cutKey, 0, 0, 4, 2), 1);
            if (c.bits == 24 && c.cutKey != -1) {
                EXPECT_EQ(e.chips.Entry(0).key, c.cutKey + 0x1000000);
            }
            PutChip(e, 0, 3, 0, 0, c.drawKey, 0, 0, -1, -1, 0);
            EXPECT_EQ(Px(out, 0, 0), c.keyed ? 0x99u : 0u);
            EXPECT_EQ(Px(out, 1, 0), 1u);
        }
    });
}

TEST_F(ChipTest, DepthPairsAndPartsOfChips) {
    RunProbe([&](Engine& e) {
        e.palette.baseColorTable[0x12] = 0x00A0B0C0;
        Numbered(e, 1, 8, 16, 4, 0);
        Numbered(e, 2, 24, 16, 4, 0x100000);
        Surface& out24 = Make(e, 3, 24, 16, 4);
        Surface& out8 = Make(e, 4, 8, 16, 4);
        ASSERT_EQ(ChipAlloc(e, 1024), 1);
        ASSERT_EQ(GetChip(e, 1, 0, -1, 0, 0, 10, 2), 1);
        ASSERT_EQ(GetChip(e, 2, 1, -1, 0, 0, 10, 2), 1);
        // An 8-bit chip on 24 bits goes through the base colours.
        PutChip(e, 0, 3, 0, 0, -1, 2, 1, 1, 1, 0);
        EXPECT_EQ(Px(out24, 0, 0), SwapRB(0x00A0B0C0));
        // w = -1 from sx = 4 draws the 6 columns to the chip's edge.
        Paint(out8, 0xEE);
        PutChip(e, 0, 4, 0, 0, -1, 4, 0, -1, 1, 0);
        EXPECT_EQ(Px(out8, 0, 0), 4u);
        EXPECT_EQ(Px(out8, 5, 0), 9u);
        EXPECT_EQ(Px(out8, 6, 0), 0xEEu);
        // A 24-bit chip is never drawn onto 8 bits.
        Paint(out8, 0xEE);
        PutChip(e, 1, 4, 0, 0, -1, 0, 0, -1, -1, 0);
        EXPECT_EQ(Px(out8, 0, 0), 0xEEu);
        // A part reaching outside the chip draws only what lies inside it.
        PutChip(e, 0, 4, 0, 0, -1, 8, 1, 5, 3, 0);
        EXPECT_EQ(Px(out8, 0, 0), 0x18u);
        EXPECT_EQ(Px(out8, 1, 0), 0x19u);
        EXPECT_EQ(Px(out8, 2, 0), 0xEEu);
        EXPECT_EQ(Px(out8, 0, 1), 0xEEu);
    });
}

TEST_F(ChipTest, FramesOfNineChips) {
    struct Case {
        int columns, rows;
        int width, height; // covered
    };
    const Case cases[] = {
        {3, 3, 24, 24}, {1, 3, 8, 24}, {4, 2, 32, 16}, {0, 3, 0, 0}, {3, 0, 0, 0}};
    RunProbe([&](Engine& e) {
        Surface& src = Make(e, 1, 8, 72, 8);
        for (int k = 0; k < 9; ++k)
            for (int y = 0; y < 8; ++y)
                for (int x = 0; x < 8; ++x)
                    SetPx(src, 8 * k + x, y, static_cast<std::uint32_t>(10 + k));
        ASSERT_EQ(ChipAlloc(e, 4096), 1);
        ChipFrameParts parts;
        for (int k = 0; k < 9; ++k) {
            ASSERT_EQ(GetChip(e, 1, k, -1, 8 * k, 0, 8, 8), 1);
            parts[static_cast<std::size_t>(k)] = {k, -1};
        }
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << c.columns << " x " << c.rows);
            Surface& out = Make(e, 3, 8, 40, 40);
            Paint(out, 0);
            PutChipFrame(e, 3, 0, 0, c.columns, c.rows, parts, 0);
            for (int y = 0; y < 40; ++y)
                for (int x = 0; x < 40; ++x) {
                    if (x >= c.width || y >= c.height) {
                        ASSERT_EQ(Px(out, x, y), 0u) << x << "," << y;
                        continue;
                    }
                    const int col = x / 8 == 0 ? 0 : x / 8 == c.columns - 1 ? 2 : 1;
                    const int row = y / 8 == 0 ? 0 : y / 8 == c.rows - 1 ? 2 : 1;
                    ASSERT_EQ(Px(out, x, y), static_cast<std::uint32_t>(10 + 3 * row + col))
                        << x << "," << y;
                }
        }
    });
}

TEST_F(ChipTest, ArgumentsOutsideThePoolTouchNothingOutside) {
    RunProbe([&](Engine& e) {
        Numbered(e, 1, 8, 16, 16, 0);
        Surface& out = Make(e, 3, 8, 8, 8);
        Paint(out, 0x55);
        EXPECT_EQ(GetChip(e, 1, 0, -1, 0, 0, 4, 4), 0); // no pool yet
        ASSERT_EQ(ChipAlloc(e, 512), 1);
        EXPECT_EQ(GetChip(e, 1, -1, -1, 0, 0, 4, 4), 0);
        EXPECT_EQ(GetChip(e, 1, 0, -1, 0, 0, -4, 4), 0);
        EXPECT_EQ(GetChip(e, 1, 0, -1, 0, 0, 0, 4), 0);
        EXPECT_EQ(GetChip(e, 1, 0, -1, 0, 0, 0x10000, 0x10000), 0); // overflows 32 bits
        EXPECT_EQ(GetChip(e, 1, 0x7FFFFFFF, -1, 0, 0, 1, 1), 0);
        EXPECT_EQ(e.chips.count, 0);
        // Cut partly outside the surface: the outside reads 0.
        ASSERT_EQ(GetChip(e, 1, 0, -1, 14, 14, 4, 4), 1);
        PutChip(e, 0, 3, 6, 6, -1, 0, 0, -1, -1, 0); // partly outside the destination
        EXPECT_EQ(Px(out, 6, 6), 238u);
        EXPECT_EQ(Px(out, 7, 7), 255u);
        PutChip(e, 0, 3, 0, 0, -1, 0, 0, -1, -1, 0);
        EXPECT_EQ(Px(out, 1, 1), 255u);
        EXPECT_EQ(Px(out, 2, 2), 0u);
        EXPECT_EQ(Px(out, 4, 4), 0x55u);
        PutChip(e, 7, 3, 0, 0, -1, 0, 0, -1, -1, 0);
        PutChip(e, -3, 3, 0, 0, -1, 0, 0, -1, -1, 0);
        PutChip(e, 0, 3, -100, -100, -1, -50, 60, 1000, 1000, 0);
        ChipClear(e, -1);
        ChipClear(e, 99);
        EXPECT_EQ(e.chips.count, 1);
    });
}

} // namespace
} // namespace korva::test
