// Random input for the drawing stores and programs, with fixed seeds: draw
// lists and animation programs of random words, damaged sprite store
// files, and random chip operations. Nothing may be read or written outside
// its buffer (the sanitizer build checks that), and the chip pool and the
// sprite memory stay packed.
#include "fixtures/sprite_writer.h"
#include "graphics/animation.h"
#include "graphics/chips.h"
#include "graphics/draw_records.h"
#include "graphics/fill_copy_support.h"
#include "graphics/sprites.h"

#include <random>
#include <vector>

namespace korva::test {
namespace {

class DrawingRobustnessTest : public FillCopyTest {
  protected:
    // Surfaces 1 to 6: 8 and 24 bits of a few small sizes.
    static void MakeSurfaces(Engine& e) {
        // Each row is bits, width and height. Widths such as 7, 9, 3 and 1 give rows that need
        // padding to four bytes, and the 1 x 1 surface makes nearly any rectangle need clipping.
        const int sizes[][3] = {{8, 7, 5},    {24, 9, 4}, {8, 16, 16},
                                {24, 16, 16}, {24, 3, 3}, {8, 1, 1}};
        for (int k = 0; k < 6; ++k)
            Make(e, k + 1, sizes[k][0], sizes[k][1], sizes[k][2]);
    }
    static void ExpectPacked(const SlotBlock& b) {
        // The block starts with a table of 20 bytes for each slot, and the data follows without
        // gaps. With two slots, the first entry's data is at 40; if it has 12 bytes, the second's
        // is at 52. An entry of no bytes must still carry the running address.
        std::int64_t at = 20 * std::int64_t{b.count};
        for (int k = 0; k < b.count; ++k) {
            ASSERT_EQ(b.Entry(k).address, at) << k;
            at += b.Entry(k).bytes;
        }
        EXPECT_EQ(b.used, at);
        EXPECT_LT(b.used, b.capacity + 1);
    }
};

// A word that is often a small coordinate, a surface number or a code.
std::int32_t Word(std::mt19937& rng) {
    // Fully random words would seldom name a real code or surface, so most are drawn from small
    // ranges: -50 to 9 for codes, 0 to 7 for surfaces, -10 to 29 for coordinates. The default
    // takes two of the six values and gives 0 or 1.
    switch (rng() % 6) {
    case 0:
        return static_cast<std::int32_t>(rng() % 60) - 50; // codes
    case 1:
        return static_cast<std::int32_t>(rng() % 8); // surfaces
    case 2:
        return static_cast<std::int32_t>(rng() % 40) - 10; // coordinates and sizes
    case 3:
        return static_cast<std::int32_t>(rng()); // anything
    default:
        return static_cast<std::int32_t>(rng() % 2);
    }
}

TEST_F(DrawingRobustnessTest, RandomDrawListsAndPrograms) {
    RunProbe([&](Engine& e) {
        MakeSurfaces(e);
        ASSERT_EQ(SpriteAlloc(e, 4096), 1);
        // One sprite is taken from an 8-bit and one from a 24-bit surface, so that random words
        // can hit filled slots as well as empty ones.
        ASSERT_EQ(GetSprite(e, 3, 0, 2, 0, 0, 5, 5), 1);
        ASSERT_EQ(GetSprite24(e, 4, 1, -1, 0, 0, 4, 4), 1);
        std::mt19937 rng(11);
        for (int round = 0; round < 200; ++round) {
            std::vector<std::int32_t> words(rng() % 60);
            for (std::int32_t& w : words)
                w = Word(rng);
            // The same words serve twice, at once as a draw list and later as an animation
            // program.
            RunDrawList(e, words);
            AnimeSlot& s = e.anime.slots[static_cast<std::size_t>(round % kAnimeSlots)];
            // Clears what a longer program from an earlier round left behind the new words.
            s.data.fill(0);
            std::copy(words.begin(), words.end(), s.data.begin());
            s.mask = 0xFFF;
            s.mode = 1;
            // The start can lie past a short program's end, in the zeroed words.
            s.pc = static_cast<std::int32_t>(rng() % 8);
        }
        SetAnimeOn(e, true);
        for (int tick = 0; tick < 24; ++tick)
            AnimeTick(e);
        ExpectPacked(e.sprites);
    });
}

TEST_F(DrawingRobustnessTest, DamagedSpriteStoresLoadWholeOrNotAtAll) {
    fixtures::SpriteStoreSpec spec;
    // The data lengths follow from the sizes: 4 x 3 x 1 and 2 x 2 x 3 give 12 bytes, 3 x 1 x 3
    // gives 9. The second entry is an empty one.
    spec.sprites.push_back({false, 3, 4, 3, 1, {3, 1, 2, 3, 4, 3, 3, 3, 1, 1, 3, 2}});
    spec.sprites.push_back({true, -1, 0, 0, 1, {}});
    spec.sprites.push_back({false, -1, 2, 2, 3, std::vector<std::uint8_t>(12, 9)});
    spec.sprites.push_back({false, 0, 3, 1, 3, {0, 5, 0, 5, 0, 5, 0, 0, 0}});
    const auto good = fixtures::BuildSpriteStore(spec);
    std::mt19937 rng(7);
    constexpr int kFiles = 120;
    for (int k = 0; k < kFiles; ++k) {
        // Starts from the undamaged pair each time, so damage does not add up from file to file.
        auto f = good;
        // One to four bytes are overwritten, about a quarter of them in the index. A new byte may
        // equal the old one.
        for (int flips = 1 + static_cast<int>(rng() % 4); flips > 0; --flips) {
            std::vector<std::uint8_t>& file = rng() % 4 == 0 ? f.index : f.data;
            file[rng() % file.size()] = static_cast<std::uint8_t>(rng());
        }
        // About one data file in five is also cut short, possibly to nothing.
        if (rng() % 5 == 0)
            f.data.resize(rng() % f.data.size());
        WriteGameFile("R" + std::to_string(k) + ".IDX", f.index);
        WriteGameFile("R" + std::to_string(k) + ".DAT", f.data);
    }
    RunProbe([&](Engine& e) {
        MakeSurfaces(e);
        ASSERT_EQ(SpriteAlloc(e, 2048), 1);
        int loaded = 0;
        for (int k = 0; k < kFiles; ++k) {
            const std::string stem = "R" + std::to_string(k);
            const std::vector<std::uint8_t> before = e.sprites.block;
            if (LoadSpriteFile(e, stem + ".IDX", stem + ".DAT") == 1) {
                ++loaded;
            } else {
                // A refused file must leave the whole block byte for byte as it was, with the
                // sprites of earlier loads.
                EXPECT_EQ(e.sprites.block, before);
            }
            ExpectPacked(e.sprites);
            // Runs one past both ends of the valid numbers, and each sprite goes to surfaces of
            // both depths through both commands.
            for (int n = -1; n <= e.sprites.count; ++n)
                for (int slot = 1; slot <= 6; ++slot) {
                    PutSprite(e, n, slot, static_cast<int>(rng() % 9) - 3, 1, 0);
                    PutSprite24(e, n, slot, 1, static_cast<int>(rng() % 9) - 3, 0);
                }
        }
        EXPECT_GT(loaded, 0); // flips inside pixel data keep a file loadable
    });
}

TEST_F(DrawingRobustnessTest, RandomChipOperationsKeepThePoolPacked) {
    RunProbe([&](Engine& e) {
        MakeSurfaces(e);
        ASSERT_EQ(ChipAlloc(e, 1500), 1);
        std::mt19937 rng(3);
        // Gives -6 to 17, so sizes can be negative or zero and rectangles can reach past the 16 x
        // 16 surfaces.
        auto small = [&] { return static_cast<int>(rng() % 24) - 6; };
        for (int round = 0; round < 600; ++round) {
            // Slots run from -1 to 10 and surfaces from 0 to 6, where MakeSurfaces has made 1 to
            // 6.
            const int slot = static_cast<int>(rng() % 12) - 1;
            const int surface = static_cast<int>(rng() % 7);
            switch (rng() % 4) {
            case 0:
                // The compiler chooses the order in which these arguments are evaluated, so the
                // fixed seed repeats the same operations only for the same build.
                GetChip(e, surface, slot, small(), small(), small(), small(), small());
                break;
            case 1:
                PutChip(e, slot, surface, small(), small(), small(), small(), small(), small(),
                        small(), 0);
                break;
            case 2:
                ChipClear(e, slot);
                break;
            default: {
                ChipFrameParts parts;
                for (ChipFramePart& p : parts)
                    p = {static_cast<int>(rng() % 12), small()};
                // The remainder keeps its sign in C++, so these two arguments lie between -4 and
                // 4.
                PutChipFrame(e, surface, small(), small(), small() % 5, small() % 5, parts, 0);
            }
            }
            // Checked after each operation, so a failure points to the one that broke the packing.
            ExpectPacked(e.chips);
        }
    });
}

} // namespace
} // namespace korva::test
