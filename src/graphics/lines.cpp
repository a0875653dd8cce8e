#include "graphics/lines.h"

#include <algorithm>
#include <cstdlib>

namespace korva {

namespace {

template <int Bytes> void PutPixel(const LineTarget& t, std::int64_t x, std::int64_t y) {
    const std::int64_t at = y * t.grid.pitch + x * Bytes;
    if (at < 0 || at + Bytes > t.grid.size)
        return;
    std::uint8_t* p = t.grid.pixels + at;
    if constexpr (Bytes == 1) {
        p[0] = static_cast<std::uint8_t>(t.color);
    } else {
        p[0] = static_cast<std::uint8_t>(t.color >> 16);
        p[1] = static_cast<std::uint8_t>(t.color >> 8);
        p[2] = static_cast<std::uint8_t>(t.color);
    }
}

// The clipped segment drawn with an error that starts at 0, so pixel k of
// the major axis lies at minor offset floor(k * m / M).
template <int Bytes> void DrawClipped(const LineTarget& t, LineSegment s) {
    if (!ClipSegment(s, t.width, t.height))
        return;
    const std::int64_t dx = s.x2 - s.x1, dy = s.y2 - s.y1;
    // Runs along one axis: the order of equal-coloured pixels does not
    // matter, so they are drawn from the smaller end, up to where the
    // section ends.
    if (dx == 0) {
        std::int64_t end = std::max(s.y1, s.y2);
        if (t.grid.pitch > 0)
            end = std::min(end, t.grid.size / t.grid.pitch);
        for (std::int64_t y = std::min(s.y1, s.y2); y <= end; ++y)
            PutPixel<Bytes>(t, s.x1, y);
        return;
    }
    if (dy == 0) {
        std::int64_t end = std::max(s.x1, s.x2);
        if (t.grid.pitch >= 0)
            end = std::min(end, t.grid.size / Bytes);
        for (std::int64_t x = std::min(s.x1, s.x2); x <= end; ++x)
            PutPixel<Bytes>(t, x, s.y1);
        return;
    }
    const bool xMajor = std::abs(dx) > std::abs(dy);
    const std::int64_t major = xMajor ? std::abs(dx) : std::abs(dy);
    const std::int64_t minor = xMajor ? std::abs(dy) : std::abs(dx);
    const std::int64_t sx = dx < 0 ? -1 : 1, sy = dy < 0 ? -1 : 1;
    // Pixel k lies at major offset k and minor offset floor(k * m / M). Only
    // the k whose major coordinate can still fall inside the section are
    // visited, so sizes far beyond the section cost no time; the pixels
    // drawn are the same.
    const std::int64_t c1 = xMajor ? s.x1 : s.y1;
    const std::int64_t step = xMajor ? sx : sy;
    std::int64_t first = 0, last = major;
    // (With a negative pitch a far column can come back into the section.)
    const std::int64_t unit = xMajor ? (t.grid.pitch >= 0 ? Bytes : 0) : t.grid.pitch;
    if (unit > 0) {
        const std::int64_t limit = t.grid.size / unit; // coordinates at or past it lie outside
        if (step > 0)
            last = std::min(last, limit - c1);
        else
            first = std::max(first, c1 - limit);
    }
    if (last < first)
        return;
    const auto product = static_cast<unsigned __int128>(first) * static_cast<std::uint64_t>(minor);
    std::int64_t error = static_cast<std::int64_t>(product % static_cast<std::uint64_t>(major));
    const auto offset = static_cast<std::int64_t>(product / static_cast<std::uint64_t>(major));
    std::int64_t x = xMajor ? s.x1 + sx * first : s.x1 + sx * offset;
    std::int64_t y = xMajor ? s.y1 + sy * offset : s.y1 + sy * first;
    for (std::int64_t k = first; k <= last; ++k) {
        error += minor;
        PutPixel<Bytes>(t, x, y);
        if (error >= major) {
            if (xMajor)
                y += sy;
            else
                x += sx;
            error -= major;
        }
        if (xMajor)
            x += sx;
        else
            y += sy;
    }
}

template <int Bytes> void DrawPolyline(const LineTarget& t, const LinePointList& p, int segments) {
    const int room = kLinePointValues / 2 - 1;
    for (int i = 0; i < std::min(segments, room); ++i)
        DrawClipped<Bytes>(t, {p[2 * i], p[2 * i + 1], p[2 * i + 2], p[2 * i + 3]});
}

template <int Bytes> void DrawSegments(const LineTarget& t, const LinePointList& p, int segments) {
    const int room = kLinePointValues / 4;
    for (int i = 0; i < std::min(segments, room); ++i)
        DrawClipped<Bytes>(t, {p[4 * i], p[4 * i + 1], p[4 * i + 2], p[4 * i + 3]});
}

} // namespace

bool ClipSegment(LineSegment& s, std::int64_t width, std::int64_t height) {
    const std::int64_t w = width - 1, h = height - 1;
    // Left
    if (s.x1 < 0) {
        if (s.x2 < 0)
            return false;
        s.y1 = s.y1 + (s.x1 * (s.y2 - s.y1)) / (s.x1 - s.x2);
        s.x1 = 0;
    } else if (s.x2 < 0) {
        s.y2 = s.y2 + (s.x2 * (s.y1 - s.y2)) / (s.x2 - s.x1);
        s.x2 = 0;
    }
    // Right
    if (s.x1 >= width) {
        if (s.x2 >= width)
            return false;
        s.y1 = s.y1 + ((s.x1 - w) * (s.y2 - s.y1)) / (s.x1 - s.x2);
        s.x1 = w;
    } else if (s.x2 >= width) {
        s.y2 = s.y2 + ((s.x2 - w) * (s.y1 - s.y2)) / (s.x2 - s.x1);
        s.x2 = w;
    }
    // Top
    if (s.y1 < 0) {
        if (s.y2 < 0)
            return false;
        s.x1 = s.x1 + ((s.x2 - s.x1) * s.y1) / (s.y1 - s.y2);
        s.y1 = 0;
    } else if (s.y2 < 0) {
        s.x2 = s.x2 + ((s.x1 - s.x2) * s.y2) / (s.y2 - s.y1);
        s.y2 = 0;
    }
    // Bottom
    if (s.y1 >= height) {
        if (s.y2 >= height)
            return false;
        s.x1 = s.x1 + ((s.x2 - s.x1) * (s.y1 - h)) / (s.y1 - s.y2);
        s.y1 = h;
    } else if (s.y2 >= height) {
        s.x2 = s.x2 + ((s.x1 - s.x2) * (s.y2 - h)) / (s.y2 - s.y1);
        s.y2 = h;
    }
    return true;
}

void DrawLine8(const LineTarget& t, int x1, int y1, int x2, int y2) {
    DrawClipped<1>(t, {x1, y1, x2, y2});
}
void DrawLine24(const LineTarget& t, int x1, int y1, int x2, int y2) {
    DrawClipped<3>(t, {x1, y1, x2, y2});
}
void DrawPolyline8(const LineTarget& t, const LinePointList& points, int segments) {
    DrawPolyline<1>(t, points, segments);
}
void DrawPolyline24(const LineTarget& t, const LinePointList& points, int segments) {
    DrawPolyline<3>(t, points, segments);
}
void DrawSegments8(const LineTarget& t, const LinePointList& points, int segments) {
    DrawSegments<1>(t, points, segments);
}
void DrawSegments24(const LineTarget& t, const LinePointList& points, int segments) {
    DrawSegments<3>(t, points, segments);
}

} // namespace korva
