// The fast row loops against their plain pixel loops: the same bytes over a
// table of widths (across every vector and word boundary) and start offsets,
// with keys that are frequent, absent, or nearly matched. Sources are read
// from buffers that end where the row ends, so a read past it is caught by
// the sanitizer build; destinations have guard bytes on both sides.
#include "graphics/pixel_rows.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace korva {
namespace {

using Bytes = std::vector<std::uint8_t>;

constexpr std::uint8_t kB = 0x10, kG = 0xFF, kR = 0x80; // the key and fill colour
constexpr std::size_t kGuard = 40;

// The start offsets in bytes of the destination and the source rows: every
// alignment of a row to the vectors matters.
constexpr std::size_t kOffsets[][2] = {{0, 0}, {1, 3}, {7, 13}, {16, 2}, {5, 31}};

// The parameter is the width in pixels.
class PixelRowsTest : public ::testing::TestWithParam<int> {
  protected:
    int Width() const { return GetParam(); }

    Bytes Noise(std::size_t n) {
        Bytes b(n);
        for (std::uint8_t& x : b)
            x = static_cast<std::uint8_t>(rng_());
        return b;
    }
    // 24-bit pixels a third the key, a third one byte off it, a third noise,
    // after `offset` bytes of noise; the buffer ends with the row.
    Bytes KeyedSource(std::size_t offset, int width) {
        Bytes b = Noise(offset + 3 * static_cast<std::size_t>(width));
        for (int i = 0; i < width; ++i) {
            std::uint8_t* p = b.data() + offset + 3 * i;
            const unsigned kind = rng_() % 3;
            if (kind == 2)
                continue;
            p[0] = kB;
            p[1] = kG;
            p[2] = kR;
            if (kind == 1)
                p[rng_() % 3] ^= static_cast<std::uint8_t>(1u << (rng_() % 8));
        }
        return b;
    }
    // A destination of `bytes` after `offset`, guard bytes around it.
    Bytes Destination(std::size_t offset, std::size_t bytes) {
        return Noise(kGuard + offset + bytes + kGuard);
    }
    std::uint8_t* Row(Bytes& d, std::size_t offset) { return d.data() + kGuard + offset; }

    std::mt19937 rng_{static_cast<std::uint32_t>(GetParam())};
};

TEST_P(PixelRowsTest, FillEqualsThePixelLoop) {
    for (const auto& [off, unused] : kOffsets) {
        Bytes fast = Destination(off, 3 * static_cast<std::size_t>(Width()));
        Bytes plain = fast;
        FillRow24(Row(fast, off), Width(), kB, kG, kR);
        FillRow24Plain(Row(plain, off), Width(), kB, kG, kR);
        EXPECT_EQ(fast, plain) << "offset " << off;
    }
}

TEST_P(PixelRowsTest, KeyedCopy24EqualsThePixelLoop) {
    for (const auto& [doff, soff] : kOffsets) {
        SCOPED_TRACE(testing::Message() << "offsets " << doff << " " << soff);
        const Bytes source = KeyedSource(soff, Width());
        Bytes fast = Destination(doff, 3 * static_cast<std::size_t>(Width()));
        Bytes plain = fast;
        KeyedRow24(Row(fast, doff), source.data() + soff, Width(), kB, kG, kR);
        KeyedRow24Plain(Row(plain, doff), source.data() + soff, Width(), kB, kG, kR);
        EXPECT_EQ(fast, plain);
        // A key that no pixel has copies the whole row.
        KeyedRow24(Row(fast, doff), source.data() + soff, Width(), 0x01, 0x02, 0x03);
        KeyedRow24Plain(Row(plain, doff), source.data() + soff, Width(), 0x01, 0x02, 0x03);
        EXPECT_EQ(fast, plain);
    }
}

TEST_P(PixelRowsTest, KeyedCopy8EqualsThePixelLoop) {
    for (const auto& [doff, soff] : kOffsets) {
        const std::uint8_t key = 0x5A;
        Bytes source = Noise(soff + static_cast<std::size_t>(Width()));
        for (std::size_t i = soff; i < source.size(); ++i) {
            const std::uint8_t near[] = {key, static_cast<std::uint8_t>(key ^ 0x80),
                                         static_cast<std::uint8_t>(key ^ 1), source[i]};
            source[i] = near[rng_() % 4];
        }
        Bytes fast = Destination(doff, static_cast<std::size_t>(Width()));
        Bytes plain = fast;
        KeyedRow8EightAtATime(Row(fast, doff), source.data() + soff, Width(), key);
        KeyedRow8Plain(Row(plain, doff), source.data() + soff, Width(), key);
        EXPECT_EQ(fast, plain) << "offsets " << doff << " " << soff;
    }
}

TEST_P(PixelRowsTest, ConversionsToWindowPixelsEqualThePixelLoop) {
    for (const auto& [unused, soff] : kOffsets) {
        SCOPED_TRACE(testing::Message() << "offset " << soff);
        const auto n = static_cast<std::size_t>(Width());
        // Reserved bytes set in the raw table: the window pixels have them clear.
        std::uint32_t raw[256];
        for (std::uint32_t& c : raw)
            c = static_cast<std::uint32_t>(rng_());
        WindowColors colors;
        MakeWindowColors(raw, colors);
        const Bytes indices = Noise(soff + n);
        std::vector<std::uint32_t> fast(n + 2, 0xA5A5A5A5), plain = fast;
        Row8To32(indices.data() + soff, Width(), colors, fast.data() + 1);
        Row8To32Plain(indices.data() + soff, Width(), raw, plain.data() + 1);
        EXPECT_EQ(fast, plain);

        const Bytes pixels = Noise(soff + 3 * n);
        Row24To32(pixels.data() + soff, Width(), fast.data() + 1);
        Row24To32Plain(pixels.data() + soff, Width(), plain.data() + 1);
        EXPECT_EQ(fast, plain);
    }
}

INSTANTIATE_TEST_SUITE_P(Widths, PixelRowsTest,
                         ::testing::Values(0, 1, 2, 3, 4, 5, 7, 8, 9, 15, 16, 17, 31, 32, 33, 34,
                                           35, 36, 37, 47, 48, 49, 63, 64, 65, 66, 67, 97, 98, 99,
                                           100, 129, 130, 640, 641),
                         [](const ::testing::TestParamInfo<int>& info) {
                             return "w" + std::to_string(info.param);
                         });

// Rows of a rectangle at a pitch: gaps between rows keep their bytes, and
// rows without a gap (pitch = 3 x width) give the same bytes as one by one.
TEST(PixelRowsPitchTest, FillOfSeveralRowsEqualsThePixelLoopRowByRow) {
    std::mt19937 rng(41);
    for (int width : {1, 10, 11, 32, 33, 100, 641}) {
        for (int extra : {0, 1, 4, 13}) {
            for (int rows : {1, 2, 5}) {
                const std::int64_t pitch = 3 * width + extra;
                Bytes fast(kGuard + static_cast<std::size_t>(pitch * rows) + kGuard);
                for (std::uint8_t& b : fast)
                    b = static_cast<std::uint8_t>(rng());
                Bytes plain = fast;
                FillRows24(fast.data() + kGuard, pitch, rows, width, kB, kG, kR);
                for (int y = 0; y < rows; ++y)
                    FillRow24Plain(plain.data() + kGuard + y * pitch, width, kB, kG, kR);
                EXPECT_EQ(fast, plain) << width << " " << extra << " " << rows;
            }
        }
    }
}

// A keyed copy within one row of one buffer reads pixels it has already
// written where the source lies before the destination: the fast loops give
// the pixel loop's bytes for every distance, either way.
TEST(PixelRowsOverlapTest, KeyedCopiesWithinOneBufferEqualThePixelLoop) {
    std::mt19937 rng(21);
    constexpr int kWidth = 120;
    for (int distance = -9; distance <= 9; ++distance) {
        const std::uint8_t key[3] = {kB, kG, kR};
        Bytes start(3 * kWidth + 64);
        for (std::size_t i = 0; i < start.size(); ++i)
            start[i] = rng() % 3 == 0 ? key[i % 3] : static_cast<std::uint8_t>(rng());
        const std::size_t s = 30, d = static_cast<std::size_t>(30 + distance);
        Bytes fast = start, plain = start;
        KeyedRow24(fast.data() + d, fast.data() + s, kWidth - 10, kB, kG, kR);
        KeyedRow24Plain(plain.data() + d, plain.data() + s, kWidth - 10, kB, kG, kR);
        EXPECT_EQ(fast, plain) << "24-bit, distance " << distance;
        fast = start;
        plain = start;
        KeyedRow8EightAtATime(fast.data() + d, fast.data() + s, 3 * kWidth - 30, kB);
        KeyedRow8Plain(plain.data() + d, plain.data() + s, 3 * kWidth - 30, kB);
        EXPECT_EQ(fast, plain) << "8-bit, distance " << distance;
    }
}

} // namespace
} // namespace korva
