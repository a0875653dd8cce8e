/*
 * Copies a rectangle of surface pixels into a run of script variables and back, byte by byte. Both
 * directions follow the same path: find the surface, describe its pixels as a grid, report a
 * rectangle that sticks out, and refuse the whole transfer if the run would pass the end of the
 * variable table. Only then do bytes move, through a view that maps a byte number to a variable
 * and a shift. An overhanging rectangle is still transferred, whereas a run that doesn't fit moves
 * nothing.
 */
#include "graphics/pixels24.h"

#include "core/engine.h"
#include "core/log_kinds.h"
#include "graphics/rect_paint.h"
#include "graphics/window_blit.h"

#include <algorithm>
#include <string>

namespace korva {

namespace {

// Byte n of the run that starts at variable `first`.
struct VarBytes {
    Engine& e;
    std::int64_t first;

    std::int32_t* VarOf(std::int64_t n) const {
        // Four bytes share a variable, lowest byte first: byte 6 lies in variable first + 1, in
        // bits 16 to 23.
        const std::int64_t index = first + n / 4;
        if (index < 0 || index >= static_cast<std::int64_t>(e.scriptVars.size()))
            return nullptr;
        return &e.scriptVars[static_cast<std::size_t>(index)];
    }
    // The number of bytes from byte 0 on that can land in the table.
    std::int64_t End() const {
        // A negative `first` would make this larger than the table, so FitsTheVariables tests the
        // sign before relying on it.
        return std::max<std::int64_t>(0,
                                      (static_cast<std::int64_t>(e.scriptVars.size()) - first) * 4);
    }
    std::uint8_t Get(std::int64_t n) const {
        const std::int32_t* v = VarOf(n);
        return v ? static_cast<std::uint8_t>(static_cast<std::uint32_t>(*v) >> (8 * (n % 4))) : 0;
    }
    void Set(std::int64_t n, std::uint8_t byte) const {
        std::int32_t* v = VarOf(n);
        if (!v)
            return;
        const int shift = static_cast<int>(8 * (n % 4));
        auto u = static_cast<std::uint32_t>(*v);
        // Clears only the addressed byte, so a run that ends partway through a variable leaves
        // that variable's remaining bytes as they were.
        u = (u & ~(0xFFu << shift)) | std::uint32_t{byte} << shift;
        *v = static_cast<std::int32_t>(u);
    }
};

bool PixelInside(const PixelGrid& g, std::int64_t px, std::int64_t py) {
    return px >= 0 && py >= 0 && px < g.Columns() && py < g.Rows();
}

// Does no bounds check: callers must test with PixelInside or clip their loops first.
std::uint8_t* PixelAt(const PixelGrid& g, std::int64_t px, std::int64_t py) {
    return g.pixels + py * g.pitch + px * g.bytes;
}

// The surface's own pixel size: an 8-bit surface moves one byte a pixel (its
// palette index), so a rectangle never runs off its rows.
PixelGrid GridOfPixels(Surface& s) {
    return GridOf(s, s.pitch, s.BytesPerPixel() == 1 ? 1 : 3);
}

// The whole run of bytes must land in the variables, or nothing moves.
bool FitsTheVariables(Engine& e, const VarBytes& vars, int firstVar, const PixelGrid& g, int width,
                      int height, const char* what) {
    // A 10 x 2 rectangle at 3 bytes a pixel needs 60 bytes, so from variable 5 the table must hold
    // at least 20.
    if (firstVar >= 0 && std::int64_t{width} * height * g.bytes <= vars.End())
        return true;
    ReportOnce(e, kLogVarRange, std::string(what) + ": pixels run past the variables");
    return false;
}

// Two opposite corners decide for the whole rectangle; an empty one counts as inside wherever it
// lies.
bool RectInside(const PixelGrid& g, int x, int y, int w, int h) {
    return w >= 0 && h >= 0 &&
           (w == 0 || h == 0 ||
            (PixelInside(g, x, y) &&
             PixelInside(g, std::int64_t{x} + w - 1, std::int64_t{y} + h - 1)));
}

} // namespace

void ReadPixels24(Engine& e, int slot, int x, int y, int width, int height, int firstVar) {
    Surface* s = SurfaceAt(e, slot);
    if (!s || SkipsSurfaceWithoutPixels(e, {slot}) || width <= 0 || height <= 0)
        return;
    const PixelGrid g = GridOfPixels(*s);
    if (!RectInside(g, x, y, width, height))
        ReportOnce(e, kLogPixelRange, "ReadPixels24: rectangle outside its surface");
    const VarBytes vars{e, firstVar};
    if (!FitsTheVariables(e, vars, firstVar, g, width, height, "ReadPixels24"))
        return;
    // Rows follow each other without padding and may start inside a variable: at width 3 and 3
    // bytes a pixel, row 1 starts at byte 9, the second byte of the third variable.
    const std::int64_t rowBytes = std::int64_t{width} * g.bytes;
    for (std::int64_t r = 0; r < height; ++r) {
        for (std::int64_t c = 0; c < width; ++c) {
            const std::int64_t n = r * rowBytes + c * g.bytes;
            const std::int64_t px = std::int64_t{x} + c, py = std::int64_t{y} + r;
            const std::uint8_t* p = PixelInside(g, px, py) ? PixelAt(g, px, py) : nullptr;
            // Pixels outside still store zeros, which overwrites old variable contents and keeps
            // later pixels at their offsets.
            for (int k = 0; k < g.bytes; ++k)
                vars.Set(n + k, p ? p[k] : 0);
        }
    }
}

void WritePixels24(Engine& e, int firstVar, int slot, int x, int y, int width, int height,
                   int refresh) {
    Surface* s = SurfaceAt(e, slot);
    if (!s || SkipsSurfaceWithoutPixels(e, {slot}) || width <= 0 || height <= 0)
        return;
    const PixelGrid g = GridOfPixels(*s);
    if (!RectInside(g, x, y, width, height))
        ReportOnce(e, kLogPixelRange, "WritePixels24: rectangle outside its surface");
    const VarBytes vars{e, firstVar};
    if (!FitsTheVariables(e, vars, firstVar, g, width, height, "WritePixels24"))
        return;
    // Only the rows and columns inside the surface are visited.
    const std::int64_t r0 = std::max<std::int64_t>(0, -std::int64_t{y});
    const std::int64_t r1 = std::min<std::int64_t>(height, g.Rows() - y);
    const std::int64_t c0 = std::max<std::int64_t>(0, -std::int64_t{x});
    // With x = -2, width 5 and 4 columns, c runs from 2 to 4 and lands on columns 0 to 2. A
    // rectangle wholly outside gives c1 <= c0 or r1 <= r0, and the loops do nothing.
    const std::int64_t c1 = std::min<std::int64_t>(width, g.Columns() - x);
    const std::int64_t rowBytes = std::int64_t{width} * g.bytes;
    for (std::int64_t r = r0; r < r1; ++r) {
        for (std::int64_t c = c0; c < c1; ++c) {
            std::uint8_t* p = PixelAt(g, x + c, y + r);
            // Counted from the unclipped rectangle, so skipped pixels still use up their bytes in
            // the run.
            const std::int64_t n = r * rowBytes + c * g.bytes;
            for (int k = 0; k < g.bytes; ++k)
                p[k] = vars.Get(n + k);
        }
    }
    RefreshIfShown(e, slot, x, y, width, height, refresh);
}

} // namespace korva
