/*
 * Paints fills and copies in two stages. PaintRect clips the rectangle against the destination
 * and, for copies, the source; then it picks a painter for each remaining row by that row's
 * selection mask, except that an unmasked 24-bit fill goes out in one call. The row painters start
 * at the first clipped pixel and check no bounds, so clipping must come first. GridOf supplies the
 * view of a surface's pixels that all this arithmetic uses.
 */
#include "graphics/rect_paint.h"

#include "core/engine.h"
#include "core/log_kinds.h"
#include "graphics/pixel_rows.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>

namespace korva {

namespace {

// The part [first, end) of a run of `length` positions from `origin` that
// lies inside [0, limit).
struct Range {
    std::int64_t first = 0, end = 0;
};

// Narrows r without shifting it, so calls can be chained for several limits. {0, 10} at origin -3
// with limit 5 becomes [3, 8).
Range Clip(Range r, std::int64_t origin, std::int64_t limit) {
    r.first = std::max(r.first, -origin);
    r.end = std::min(r.end, limit - origin);
    // A run that misses the limits ends up empty instead of reversed, so end - first is never
    // negative.
    if (r.end < r.first)
        r.end = r.first;
    return r;
}

bool IsCopy(PaintKind kind) {
    return kind == PaintKind::Copy8 || kind == PaintKind::Copy8To24 || kind == PaintKind::Copy24;
}

void Put24(std::uint8_t* p, std::uint8_t b, std::uint8_t g, std::uint8_t r) {
    p[0] = b;
    p[1] = g;
    p[2] = r;
}

void PutBase(std::uint8_t* p, const ColorTable& base, std::uint8_t index) {
    // The low byte is blue: 0x00112233 is stored as 33, 22, 11.
    const std::uint32_t c = base[index];
    Put24(p, static_cast<std::uint8_t>(c), static_cast<std::uint8_t>(c >> 8),
          static_cast<std::uint8_t>(c >> 16));
}

// Paints n adjacent pixels. For fills s is null and must not be read.
void FullRow(const PaintOp& op, std::uint8_t* d, const std::uint8_t* s, std::int64_t n) {
    switch (op.kind) {
    case PaintKind::Fill8:
        std::memset(d, op.fill, static_cast<std::size_t>(n));
        return;
    case PaintKind::Fill24:
        FillRow24(d, n, op.blue, op.green, op.red);
        return;
    case PaintKind::Copy8:
        if (!op.keyed) {
            // Source and destination may overlap within the row, which memmove allows and memcpy
            // does not.
            std::memmove(d, s, static_cast<std::size_t>(n));
        } else if (op.eightAtATime && n >= 8) {
            KeyedRow8EightAtATime(d, s, n, op.keyIndex);
        } else {
            // Also takes rows shorter than 8 pixels when eightAtATime is set.
            KeyedRow8Plain(d, s, n, op.keyIndex);
        }
        return;
    case PaintKind::Copy8To24:
        for (std::int64_t i = 0; i < n; ++i)
            if (!op.keyed || s[i] != op.keyIndex)
                PutBase(d + 3 * i, *op.baseColors, s[i]);
        return;
    case PaintKind::Copy24:
        if (!op.keyed) {
            std::memmove(d, s, static_cast<std::size_t>(3 * n));
            return;
        }
        // The key colour sits in the same three fields that hold the paint colour of Fill24.
        KeyedRow24(d, s, n, op.blue, op.green, op.red);
        return;
    }
}

// The pixels of a row whose column (counted from the rectangle's left edge,
// `c0` for the first one here) has its bit set in the mask, from the left:
// each 8-column cell visits only its selected columns.
template <class PaintPixel>
void ForSelected(std::int64_t c0, std::int64_t n, std::uint8_t mask, PaintPixel paint) {
    // The selected columns of one 8-column cell, listed once so that the loop below need not test
    // mask bits again.
    int offsets[8];
    int count = 0;
    for (int j = 0; j < 8; ++j)
        if (mask & (0x80u >> j))
            offsets[count++] = j;
    // Index i of the first column of the cell that holds column c0.
    for (std::int64_t cell = -(c0 & 7); cell < n; cell += 8) {
        for (int k = 0; k < count; ++k) {
            // With c0 = 10 the first cell starts at i = -2, so columns 8 and 9 fall before the row
            // and are skipped. The upper test does the same for a partial last cell.
            const std::int64_t i = cell + offsets[k];
            if (i >= 0 && i < n)
                paint(i);
        }
    }
}

// d and s already point at column c0, while the mask counts from the rectangle's left edge;
// passing c0 keeps the pattern in place when the left side is clipped.
void MaskedRow(const PaintOp& op, std::uint8_t* d, const std::uint8_t* s, std::int64_t c0,
               std::int64_t n, std::uint8_t mask) {
    switch (op.kind) {
    case PaintKind::Fill8:
        ForSelected(c0, n, mask, [&](std::int64_t i) { d[i] = op.fill; });
        return;
    case PaintKind::Fill24:
        ForSelected(c0, n, mask,
                    [&](std::int64_t i) { Put24(d + 3 * i, op.blue, op.green, op.red); });
        return;
    case PaintKind::Copy8:
        ForSelected(c0, n, mask, [&](std::int64_t i) {
            if (!op.keyed || s[i] != op.keyIndex)
                d[i] = s[i];
        });
        return;
    case PaintKind::Copy8To24:
        ForSelected(c0, n, mask, [&](std::int64_t i) {
            if (!op.keyed || s[i] != op.keyIndex)
                PutBase(d + 3 * i, *op.baseColors, s[i]);
        });
        return;
    case PaintKind::Copy24:
        ForSelected(c0, n, mask, [&](std::int64_t i) {
            const std::uint8_t* p = s + 3 * i;
            if (!op.keyed || p[0] != op.blue || p[1] != op.green || p[2] != op.red)
                Put24(d + 3 * i, p[0], p[1], p[2]);
        });
        return;
    }
}

} // namespace

PixelGrid GridOf(Surface& s) {
    return GridOf(s, s.pitch, s.bitsPerPixel == 24 ? 3 : 1);
}

// The grid points into the surface's pixel vector and owns nothing, so it must not outlive a
// reallocation of that vector.
PixelGrid GridOf(Surface& s, int pitch, int bytes) {
    PixelGrid g;
    g.pixels = s.dib.pixels.data();
    g.size = static_cast<std::int64_t>(s.dib.pixels.size());
    g.pitch = pitch;
    // Anything but 3 becomes 1, so Columns() cannot divide by zero.
    g.bytes = bytes == 3 ? 3 : 1;
    return g;
}

std::uint8_t PixelSelection::RowMask(int r, int height) const {
    switch (kind) {
    case Kind::All:
        return 0xFF;
    case Kind::Phase: {
        if (phase < 0 || phase > 7)
            return 0;
        // k rows from this one to the bottom, itself included: 0, 4, 2, 6
        // for k mod 4 = 0, 1, 2, 3.
        const std::uint32_t k = static_cast<std::uint32_t>(height) - static_cast<std::uint32_t>(r);
        const std::uint32_t s = (k & 2u) | ((k & 1u) * 4u);
        // Solves s + c = phase (mod 8) for the column c. Phase 1 with s = 4 gives column 5, mask
        // 0x04; the unsigned subtraction wraps, and the AND brings it back to 0 to 7.
        return static_cast<std::uint8_t>(0x80u >> ((static_cast<std::uint32_t>(phase) - s) & 7u));
    }
    case Kind::Tile: {
        if (!tile)
            return 0;
        const int m = r & 7; // mask row 0 is byte 0, mask row m is byte 8 - m
        return tile[m == 0 ? 0 : 8 - m];
    }
    }
    return 0;
}

bool PaintRect(const PaintOp& op, PixelSelection selection) {
    const PixelGrid& dg = op.destination;
    const bool copy = IsCopy(op.kind);
    if (op.width < 0 || op.height < 0)
        return false;
    Range cols = Clip({0, op.width}, op.x, dg.Columns());
    Range rows = Clip({0, op.height}, op.y, dg.Rows());
    // Destination and source share the same rectangle rows and columns, so clipping the same
    // ranges again keeps just the pixels that both grids have.
    if (copy) {
        cols = Clip(cols, op.sourceX, op.source.Columns());
        rows = Clip(rows, op.sourceY, op.source.Rows());
    }
    // Settled before the early return, so a rectangle clipped away entirely still reports false.
    const bool inside =
        cols.first == 0 && cols.end == op.width && rows.first == 0 && rows.end == op.height;
    const std::int64_t n = cols.end - cols.first;
    if (n <= 0)
        return inside;

    // Without a mask there is nothing to decide per row, so all rows go to FillRows24 together.
    if (op.kind == PaintKind::Fill24 && selection.kind == PixelSelection::Kind::All) {
        FillRows24(dg.pixels + (op.y + rows.first) * dg.pitch + (op.x + cols.first) * 3, dg.pitch,
                   rows.end - rows.first, n, op.blue, op.green, op.red);
        return inside;
    }
    for (std::int64_t r = rows.first; r < rows.end; ++r) {
        // r and op.height belong to the unclipped rectangle, so clipping does not shift the
        // dissolve pattern.
        const std::uint8_t mask = selection.RowMask(static_cast<int>(r), op.height);
        if (mask == 0)
            continue;
        std::uint8_t* d =
            dg.pixels + (op.y + r) * dg.pitch + (op.x + cols.first) * std::int64_t{dg.bytes};
        const std::uint8_t* s = nullptr;
        if (copy) {
            const PixelGrid& sg = op.source;
            s = sg.pixels + (op.sourceY + r) * sg.pitch +
                (op.sourceX + cols.first) * std::int64_t{sg.bytes};
        }
        // A tile row with all eight bits set takes this path too, not just an unmasked paint.
        if (mask == 0xFF)
            FullRow(op, d, s, n);
        else
            MaskedRow(op, d, s, cols.first, n, mask);
    }
    return inside;
}

std::uint32_t BaseColorAt(Engine& e, std::int64_t index) {
    // The range is tested on the signed value, before the cast to size_t could turn a negative
    // index into a huge one.
    if (index < 0 || index >= kPaletteSize) {
        ReportOnce(e, kLogPaletteRange, "palette index out of range: " + std::to_string(index));
        return 0;
    }
    return e.palette.baseColorTable[static_cast<std::size_t>(index)];
}

} // namespace korva
