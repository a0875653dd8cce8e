// The part of a rectangle that lies inside every pixel grid it is placed on,
// for the drawing routines that keep the specified geometry and clip only
// what they iterate.
#pragma once

#include "graphics/rect_paint.h"

#include <cstdint>
#include <initializer_list>

namespace korva {

// A w x h rectangle's top-left corner on one grid.
struct PlacedRect {
    const PixelGrid* grid = nullptr;
    std::int64_t x = 0, y = 0;
};

// Rectangle rows [firstRow, endRow) and columns [firstCol, endCol), counted
// from the rectangle's top-left corner.
struct RectSpan {
    std::int64_t firstRow = 0, endRow = 0, firstCol = 0, endCol = 0;
    bool Empty() const { return endRow <= firstRow || endCol <= firstCol; }
    // Whether the whole w x h rectangle survived.
    bool Whole(std::int64_t w, std::int64_t h) const {
        return firstRow == 0 && firstCol == 0 && endRow == h && endCol == w;
    }
};

// The rows and columns whose pixels lie wholly inside every grid.
RectSpan ClipToGrids(std::initializer_list<PlacedRect> places, std::int64_t w, std::int64_t h);

// Copies the w x h rectangle at (x, y) of `source` into `out` as packed
// rows of w pixels, top row first, with 0 for every pixel outside the
// section. `out` holds w x h pixels. False when part of it lay outside.
bool CutRect(const PixelGrid& source, int x, int y, int w, int h, std::uint8_t* out);

// The first byte of pixel (x, y); the caller has clipped it.
inline std::uint8_t* PixelAt(const PixelGrid& g, std::int64_t x, std::int64_t y) {
    return g.pixels + y * g.pitch + x * g.bytes;
}

// A 24-bit pixel's bytes B, G, R as the colour word 0x00BBGGRR.
inline std::uint32_t ColorWordAt(const std::uint8_t* p) {
    return std::uint32_t{p[0]} << 16 | std::uint32_t{p[1]} << 8 | p[2];
}

} // namespace korva
