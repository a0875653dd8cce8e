// Straight lines of one colour in 8- and 24-bit pixels: one line, a polyline
// through the points of LinePointList, or its independent segments. Every
// segment is clipped to the surface's width and height on its own.
#pragma once

#include "graphics/rect_paint.h"

#include <array>
#include <cstdint>

namespace korva {

// Points (x0, y0, x1, y1, ...) of a polyline, at most 64, or segments
// (x1, y1, x2, y2), at most 32.
constexpr int kLinePointValues = 128;
using LinePointList = std::array<std::int32_t, kLinePointValues>;

// Where a line routine draws: the section with the surface's pitch, and the
// width and height its segments are clipped to (the surface's size fields).
// Pixels that would still fall outside the section are left out.
struct LineTarget {
    PixelGrid grid;
    int width = 0, height = 0;
    std::uint32_t color = 0; // a palette index (low byte) or 0x00BBGGRR
};

struct LineSegment {
    std::int64_t x1 = 0, y1 = 0, x2 = 0, y2 = 0;
};

// Clips the segment to 0 <= x < width, 0 <= y < height; false when nothing
// of it is drawn.
bool ClipSegment(LineSegment& s, std::int64_t width, std::int64_t height);

void DrawLine8(const LineTarget& t, int x1, int y1, int x2, int y2);
void DrawLine24(const LineTarget& t, int x1, int y1, int x2, int y2);
// Segment i from point i to point i + 1; counts above the list's room stop there.
void DrawPolyline8(const LineTarget& t, const LinePointList& points, int segments);
void DrawPolyline24(const LineTarget& t, const LinePointList& points, int segments);
// Segment i from values 4i to 4i + 3.
void DrawSegments8(const LineTarget& t, const LinePointList& points, int segments);
void DrawSegments24(const LineTarget& t, const LinePointList& points, int segments);

} // namespace korva
