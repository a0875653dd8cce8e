/*
 * Holds the bit masks of the tile dissolves and converts a pattern to and from a 64 x 8 block of
 * surface bytes. PatternSurface first settles the surface and the pattern number; ByteGrid then
 * addresses the surface side, and PatternBytes with TileByte the table side. A block that sticks
 * out of its surface is reported, and the part inside is still processed.
 */
#include "graphics/copy_patterns.h"

#include "core/engine.h"
#include "core/log_kinds.h"
#include "graphics/rect_paint.h"
#include "graphics/window_blit.h"

#include <cstring>

namespace korva {

namespace {

// Every pattern's default tiles, in storage order.
constexpr std::uint8_t kDefaultPattern[kTilesPerPattern * 8] = {
    0x18, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x18, //
    0x3C, 0x18, 0x00, 0x00, 0x00, 0x00, 0x18, 0x3C, //
    0x7E, 0x3C, 0x18, 0x00, 0x00, 0x18, 0x3C, 0x7E, //
    0x7E, 0x7E, 0x3C, 0x00, 0x00, 0x3C, 0x7E, 0x7E, //
    0xFF, 0x7E, 0x3C, 0x18, 0x18, 0x3C, 0x7E, 0xFF, //
    0xFF, 0xFF, 0x7E, 0x3C, 0x3C, 0x7E, 0xFF, 0xFF, //
    0xFF, 0xFF, 0xFF, 0x7E, 0x7E, 0xFF, 0xFF, 0xFF, //
    0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, //
};

constexpr int kBlockWidth = kTilesPerPattern * 8; // bytes
constexpr int kBlockHeight = 8;

// Storage index of mask row m within a tile.
int TileByte(int m) {
    // Row 0 stays first and the others run backwards: mask row 1 is byte 7, row 7 is byte 1.
    // Reading and writing a pattern must both use this mapping, or the rows come back in another
    // order.
    return m == 0 ? 0 : 8 - m;
}

// Pattern 3 starts at byte 64. The number is not tested here and must already lie in 2 to 17, as
// PatternSurface ensures for GetCopyPat and SetCopyPat.
std::uint8_t* PatternBytes(Engine& e, int pattern) {
    return e.fillCopy.copyPatTable.data() + (pattern - kFirstCopyPattern) * kTilesPerPattern * 8;
}

// The surface's bytes one a column, through its pitch; whether (bx, by) is one.
struct ByteGrid {
    PixelGrid grid;
    bool Inside(std::int64_t bx, std::int64_t by) const {
        return bx >= 0 && by >= 0 && bx < grid.Columns() && by < grid.Rows();
    }
    std::uint8_t& At(std::int64_t bx, std::int64_t by) const {
        return grid.pixels[by * grid.pitch + bx];
    }
};

// Two opposite corners are enough, as the section is a rectangle; the 64-bit sums keep an x near
// the int limit from overflowing.
bool BlockInside(const ByteGrid& g, int x, int y) {
    return g.Inside(x, y) &&
           g.Inside(std::int64_t{x} + kBlockWidth - 1, std::int64_t{y} + kBlockHeight - 1);
}

Surface* PatternSurface(Engine& e, int slot, int pattern) {
    Surface* s = SurfaceAt(e, slot);
    if (!s || !s->HasDib() || pattern < kFirstCopyPattern || pattern > kLastCopyPattern)
        return nullptr;
    return s;
}

} // namespace

const std::uint8_t* CopyPatTile(const Engine& e, std::int64_t number) {
    if (number < 0 || number >= kCopyPatTiles)
        return nullptr;
    return e.fillCopy.copyPatTable.data() + number * 8;
}

void InitCopyPat(Engine& e) {
    e.fillCopy.copy.step = 0;
    for (int p = kFirstCopyPattern; p <= kLastCopyPattern; ++p)
        std::memcpy(PatternBytes(e, p), kDefaultPattern, sizeof kDefaultPattern);
}

int GetCopyPat(Engine& e, int slot, int key, int pattern, int x, int y) {
    Surface* s = PatternSurface(e, slot, pattern);
    if (!s)
        return 0;
    const ByteGrid g{GridOf(*s, s->pitch, 1)};
    if (!BlockInside(g, x, y))
        ReportOnce(e, kLogPixelRange, "GetCopyPat: block outside its surface");
    const auto keyByte = static_cast<std::uint8_t>(key);
    std::uint8_t* out = PatternBytes(e, pattern);
    for (int t = 0; t < kTilesPerPattern; ++t) {
        for (int m = 0; m < kBlockHeight; ++m) {
            std::uint8_t row = 0;
            for (int j = 0; j < 8; ++j) {
                const std::int64_t bx = std::int64_t{x} + 8 * t + j;
                const std::int64_t by = std::int64_t{y} + m;
                // A byte outside counts as 0: its bit stays clear with key byte 0 and is set with
                // any other key byte.
                const std::uint8_t byte = g.Inside(bx, by) ? g.At(bx, by) : 0;
                if (byte != keyByte)
                    row = static_cast<std::uint8_t>(row | 0x80u >> j);
            }
            out[t * 8 + TileByte(m)] = row;
        }
    }
    return 1;
}

int SetCopyPat(Engine& e, int slot, int key, int pattern, int x, int y) {
    Surface* s = PatternSurface(e, slot, pattern);
    if (!s)
        return 0;
    const ByteGrid g{GridOf(*s, s->pitch, 1)};
    if (!BlockInside(g, x, y))
        ReportOnce(e, kLogPixelRange, "SetCopyPat: block outside its surface");
    const auto keyByte = static_cast<std::uint8_t>(key);
    const std::uint8_t* tiles = PatternBytes(e, pattern);
    for (int m = 0; m < kBlockHeight; ++m) {
        for (int col = 0; col < kBlockWidth; ++col) {
            const std::int64_t bx = std::int64_t{x} + col;
            const std::int64_t by = std::int64_t{y} + m;
            if (!g.Inside(bx, by))
                continue;
            // Block column 13 is column 5 of tile 1, so it takes bit 2 of that tile's mask row.
            const std::uint8_t maskRow = tiles[(col / 8) * 8 + TileByte(m)];
            const unsigned bit = (maskRow >> (7 - col % 8)) & 1u;
            std::uint8_t& byte = g.At(bx, by);
            // The sum wraps at 256: key byte 255 with a set bit turns 0 into 0. A zeroed block
            // still reads back as the same pattern through GetCopyPat with the same key.
            byte = static_cast<std::uint8_t>(byte + keyByte + bit);
        }
    }
    RefreshWindowRect(e, slot, x, y, kBlockWidth, kBlockHeight);
    return 1;
}

void SetCopyPatWords(Engine& e, const std::array<std::int32_t, 16>& words) {
    std::uint8_t* out = PatternBytes(e, kFirstCopyPattern);
    for (int i = 0; i < 64; ++i) {
        const auto word = static_cast<std::uint32_t>(words[static_cast<std::size_t>(i / 4)]);
        // Bytes land in storage order, without TileByte: byte 5 is bits 8 to 15 of word 1 and
        // holds mask row 3 of tile 0.
        out[i] = static_cast<std::uint8_t>(word >> (8 * (i % 4)));
    }
}

} // namespace korva
