// Line drawing on plain pixel buffers: the clipping at every edge and
// corner with its truncated quotients, the pixels of the error-from-zero
// stepping, single pixels, directions, polylines from listed points, and
// the same pixels in 8 and 24 bits.
#include "graphics/lines.h"

#include <gmock/gmock.h>

#include <set>
#include <utility>
#include <vector>

namespace korva::test {
namespace {

using Pixels = std::set<std::pair<int, int>>;

constexpr int kW = 20, kH = 10;

// A kW x kH buffer with a pitch of 24 pixels' bytes and a guard row under it.
struct Buffer {
    explicit Buffer(int bytes)
        : bytes(bytes), pixels(static_cast<std::size_t>(24 * bytes * (kH + 1)), 0) {}
    LineTarget Target() {
        LineTarget t;
        t.grid = {pixels.data(), 24 * bytes * kH, 24 * bytes, bytes};
        t.width = kW;
        t.height = kH;
        t.color = 0x00332211;
        return t;
    }
    Pixels Drawn() const {
        Pixels out;
        for (int y = 0; y <= kH; ++y)
            for (int x = 0; x < 24; ++x) {
                const std::size_t at = static_cast<std::size_t>((y * 24 + x) * bytes);
                if (pixels[at] != 0) {
                    out.insert({x, y});
                    if (bytes == 3) {
                        EXPECT_EQ(pixels[at], 0x33); // blue first
                        EXPECT_EQ(pixels[at + 2], 0x11);
                    }
                }
            }
        return out;
    }
    int bytes;
    std::vector<std::uint8_t> pixels;
};

struct LineCase {
    const char* name;
    int x1, y1, x2, y2;
    Pixels want;
};

class LineTest : public ::testing::TestWithParam<LineCase> {};

TEST_P(LineTest, DrawsTheseExactPixelsInBothDepths) {
    const LineCase& c = GetParam();
    Buffer b8(1), b24(3);
    DrawLine8(b8.Target(), c.x1, c.y1, c.x2, c.y2);
    DrawLine24(b24.Target(), c.x1, c.y1, c.x2, c.y2);
    EXPECT_EQ(b8.Drawn(), c.want);
    EXPECT_EQ(b24.Drawn(), c.want);
    // Drawn from the other end, a line may step differently but never leaves the surface.
    Buffer back(1);
    DrawLine8(back.Target(), c.x2, c.y2, c.x1, c.y1);
    for (const auto& [x, y] : back.Drawn()) {
        EXPECT_LT(x, kW);
        EXPECT_LT(y, kH);
    }
}

Pixels Row(int y, int from, int to) {
    Pixels p;
    for (int x = from; x <= to; ++x)
        p.insert({x, y});
    return p;
}

INSTANTIATE_TEST_SUITE_P(
    Lines, LineTest,
    ::testing::Values(
        LineCase{"LeftEdge", -10, 5, 10, 5, Row(5, 0, 10)},
        LineCase{"RightToLeft", 15, 3, 2, 3, Row(3, 2, 15)},
        LineCase{"WhollyLeft", -5, 1, -1, 8, {}}, LineCase{"WhollyBelow", 2, 12, 5, 15, {}},
        LineCase{"WhollyRight", 20, 0, 30, 9, {}}, LineCase{"WhollyAbove", 0, -1, 19, -9, {}},
        LineCase{"Shallow", 0, 0, 4, 2, {{0, 0}, {1, 0}, {2, 1}, {3, 1}, {4, 2}}},
        LineCase{"Diagonal", 0, 0, 3, 3, {{0, 0}, {1, 1}, {2, 2}, {3, 3}}},
        LineCase{"OnePixel", 5, 5, 5, 5, {{5, 5}}},
        LineCase{"TopLeftCorner", -2, -2, 3, 3, {{0, 0}, {1, 1}, {2, 2}, {3, 3}}},
        LineCase{"BottomRightCorner", 17, 7, 22, 12, {{17, 7}, {18, 8}, {19, 9}}},
        LineCase{"TopRightCorner", 22, -3, 15, 4, {{19, 0}, {18, 1}, {17, 2}, {16, 3}, {15, 4}}},
        LineCase{"BottomLeftCorner", -3, 12, 4, 5, {{0, 9}, {1, 8}, {2, 7}, {3, 6}, {4, 5}}},
        LineCase{"TopEdge", 4, -4, 4, 3, {{4, 0}, {4, 1}, {4, 2}, {4, 3}}},
        // x2 = 6 + (-4 * 7) / 8: the quotient -3.5 truncates to -3.
        LineCase{"BottomEdgeTruncates", 2, 8, 6, 16, {{2, 8}, {3, 9}}},
        LineCase{"RightEdge", 15, 0, 25, 5, {{15, 0}, {16, 0}, {17, 1}, {18, 1}, {19, 2}}},
        LineCase{
            "UpwardSteep", 1, 9, 3, 3, {{1, 9}, {1, 8}, {1, 7}, {2, 6}, {2, 5}, {2, 4}, {3, 3}}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(LineListTest, APolylineStartsEachSegmentAtTheListedPointAndCountsAreBounded) {
    LinePointList p{};
    const int points[] = {2, 8, 6, -4, 10, 8};
    std::copy(std::begin(points), std::end(points), p.begin());
    Buffer poly(1), apart(1);
    DrawPolyline8(poly.Target(), p, 2);
    DrawLine8(apart.Target(), 2, 8, 6, -4);
    DrawLine8(apart.Target(), 6, -4, 10, 8);
    EXPECT_EQ(poly.Drawn(), apart.Drawn());
    EXPECT_EQ(poly.Drawn().count({6, 0}), 0u); // neither clipped segment reaches it

    LinePointList s{};
    const int segments[] = {0, 0, 3, 0, 5, 5, 5, 9};
    std::copy(std::begin(segments), std::end(segments), s.begin());
    Buffer seg(3);
    DrawSegments24(seg.Target(), s, 2);
    Pixels want = Row(0, 0, 3);
    for (int y = 5; y <= 9; ++y)
        want.insert({5, y});
    EXPECT_EQ(seg.Drawn(), want);
    // Counts of 0, below 0 or beyond the list's room touch nothing outside it.
    Buffer none(1);
    DrawSegments8(none.Target(), s, 0);
    DrawPolyline8(none.Target(), s, -5);
    EXPECT_TRUE(none.Drawn().empty());
    DrawPolyline24(seg.Target(), s, 1000);
    DrawSegments24(seg.Target(), s, 1000);
}

TEST(LineListTest, PixelsOutsideTheSectionAreLeftOut) {
    // A 24-bit line on an 8-bit section, and sizes larger than the section.
    std::vector<std::uint8_t> small(4 * 4 + 1, 0);
    LineTarget t;
    t.grid = {small.data(), 16, 4, 1};
    t.width = 100;
    t.height = 100;
    t.color = 0xFFFFFF;
    DrawLine24(t, 0, 0, 99, 99);
    DrawLine24(t, 0, 3, 99, 3);
    EXPECT_EQ(small[16], 0); // the guard byte
    EXPECT_EQ(small[0], 0xFF);
    // Sizes far beyond the section: the same pixels, without walking the
    // whole length.
    t.width = INT32_MAX;
    t.height = INT32_MAX;
    std::fill(small.begin(), small.end(), 0);
    DrawLine8(t, 0, 1, INT32_MAX - 1, 2); // x-major
    DrawLine8(t, 3, 0, 2, INT32_MAX - 1); // y-major
    DrawLine8(t, INT32_MAX - 1, 0, 0, 0); // a row drawn right to left
    EXPECT_EQ(small[4], 0xFF);
    EXPECT_EQ(small[7], 0xFF);
    EXPECT_EQ(small[3], 0xFF);
    EXPECT_EQ(small[16], 0);
}

} // namespace
} // namespace korva::test
