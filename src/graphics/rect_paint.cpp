#include "graphics/rect_paint.h"

#include "core/engine.h"
#include "core/log_kinds.h"

#include <algorithm>
#include <bit>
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

Range Clip(Range r, std::int64_t origin, std::int64_t limit) {
    r.first = std::max(r.first, -origin);
    r.end = std::min(r.end, limit - origin);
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
    const std::uint32_t c = base[index];
    Put24(p, static_cast<std::uint8_t>(c), static_cast<std::uint8_t>(c >> 8),
          static_cast<std::uint8_t>(c >> 16));
}

// One 24-bit pixel written, then the written part doubled until the row is full.
void FillRow24(std::uint8_t* p, std::int64_t n, std::uint8_t b, std::uint8_t g, std::uint8_t r) {
    if (n <= 0)
        return;
    Put24(p, b, g, r);
    const std::int64_t total = 3 * n;
    std::int64_t done = 3;
    while (done < total) {
        const std::int64_t chunk = std::min(done, total - done);
        std::memcpy(p + done, p, static_cast<std::size_t>(chunk));
        done += chunk;
    }
}

// Source bytes equal to the key keep the destination byte, 8 at a time:
// a byte of x = source XOR key is non-zero exactly where the source wins.
void KeyedRow8EightAtATime(std::uint8_t* d, const std::uint8_t* s, std::int64_t n,
                           std::uint8_t key) {
    constexpr std::uint64_t kOnes = 0x0101010101010101ull;
    constexpr std::uint64_t kLow7 = 0x7F7F7F7F7F7F7F7Full;
    const std::uint64_t key8 = kOnes * key;
    std::int64_t i = 0;
    for (; i + 8 <= n; i += 8) {
        std::uint64_t src, dst;
        std::memcpy(&src, s + i, 8);
        std::memcpy(&dst, d + i, 8);
        const std::uint64_t x = src ^ key8;
        const std::uint64_t nonZero = (((x & kLow7) + kLow7) | x) >> 7 & kOnes;
        const std::uint64_t take = nonZero * 0xFF;
        dst = (src & take) | (dst & ~take);
        std::memcpy(d + i, &dst, 8);
    }
    for (; i < n; ++i)
        if (s[i] != key)
            d[i] = s[i];
}

// 32-bit words of pixel bytes in memory order (the word path is taken only
// on little-endian hosts).
std::uint32_t Load32(const std::uint8_t* p) {
    std::uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}
void Store32(std::uint8_t* p, std::uint32_t v) {
    std::memcpy(p, &v, 4);
}

// All ones when the pixel differs from the key (it is copied), else 0.
std::uint32_t TakeMask(std::uint32_t pixel, std::uint32_t key) {
    return 0u - static_cast<std::uint32_t>(pixel != key);
}

// Pixels equal to the key keep the destination pixel; the others are
// copied. Four pixels (three 32-bit words) at a time without a data-dependent
// branch, the rest one by one.
void KeyedRow24(std::uint8_t* d, const std::uint8_t* s, std::int64_t n, std::uint8_t b,
                std::uint8_t g, std::uint8_t r) {
    const std::uint32_t key = std::uint32_t{b} | std::uint32_t{g} << 8 | std::uint32_t{r} << 16;
    // A copy within one row of one surface reads pixels it has just written,
    // as the pixel loop does; the word path would read them first.
    const auto from = reinterpret_cast<std::uintptr_t>(s), to = reinterpret_cast<std::uintptr_t>(d);
    const bool overlapping =
        (from > to ? from - to : to - from) < static_cast<std::uintptr_t>(3 * n);
    std::int64_t i = 0;
    for (; std::endian::native == std::endian::little && !overlapping && i + 4 <= n; i += 4) {
        const std::uint8_t* sp = s + 3 * i;
        std::uint8_t* dp = d + 3 * i;
        const std::uint32_t w0 = Load32(sp), w1 = Load32(sp + 4), w2 = Load32(sp + 8);
        const std::uint32_t m0 = TakeMask(w0 & 0xFFFFFF, key);
        const std::uint32_t m1 = TakeMask((w0 >> 24) | (w1 & 0xFFFF) << 8, key);
        const std::uint32_t m2 = TakeMask((w1 >> 16) | (w2 & 0xFF) << 16, key);
        const std::uint32_t m3 = TakeMask(w2 >> 8, key);
        const std::uint32_t k0 = (m0 & 0xFFFFFF) | m1 << 24;
        const std::uint32_t k1 = (m1 >> 8 & 0xFFFF) | m2 << 16;
        const std::uint32_t k2 = (m2 >> 16 & 0xFF) | m3 << 8;
        Store32(dp, (w0 & k0) | (Load32(dp) & ~k0));
        Store32(dp + 4, (w1 & k1) | (Load32(dp + 4) & ~k1));
        Store32(dp + 8, (w2 & k2) | (Load32(dp + 8) & ~k2));
    }
    for (; i < n; ++i) {
        const std::uint8_t* sp = s + 3 * i;
        if (sp[0] != b || sp[1] != g || sp[2] != r)
            Put24(d + 3 * i, sp[0], sp[1], sp[2]);
    }
}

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
            std::memmove(d, s, static_cast<std::size_t>(n));
        } else if (op.eightAtATime && n >= 8) {
            KeyedRow8EightAtATime(d, s, n, op.keyIndex);
        } else {
            for (std::int64_t i = 0; i < n; ++i)
                if (s[i] != op.keyIndex)
                    d[i] = s[i];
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
        KeyedRow24(d, s, n, op.blue, op.green, op.red);
        return;
    }
}

// The pixels of a row whose column (counted from the rectangle's left edge,
// `c0` for the first one here) has its bit set in the mask, from the left:
// each 8-column cell visits only its selected columns.
template <class PaintPixel>
void ForSelected(std::int64_t c0, std::int64_t n, std::uint8_t mask, PaintPixel paint) {
    int offsets[8];
    int count = 0;
    for (int j = 0; j < 8; ++j)
        if (mask & (0x80u >> j))
            offsets[count++] = j;
    // Index i of the first column of the cell that holds column c0.
    for (std::int64_t cell = -(c0 & 7); cell < n; cell += 8) {
        for (int k = 0; k < count; ++k) {
            const std::int64_t i = cell + offsets[k];
            if (i >= 0 && i < n)
                paint(i);
        }
    }
}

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

PixelGrid GridOf(Surface& s, int pitch, int bytes) {
    PixelGrid g;
    g.pixels = s.dib.pixels.data();
    g.size = static_cast<std::int64_t>(s.dib.pixels.size());
    g.pitch = pitch;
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
    if (copy) {
        cols = Clip(cols, op.sourceX, op.source.Columns());
        rows = Clip(rows, op.sourceY, op.source.Rows());
    }
    const bool inside =
        cols.first == 0 && cols.end == op.width && rows.first == 0 && rows.end == op.height;
    const std::int64_t n = cols.end - cols.first;
    if (n <= 0)
        return inside;

    const std::uint8_t* filledRow = nullptr;
    for (std::int64_t r = rows.first; r < rows.end; ++r) {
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
        if (mask == 0xFF && op.kind == PaintKind::Fill24 && filledRow) {
            std::memcpy(d, filledRow, static_cast<std::size_t>(3 * n)); // every row is the same
        } else if (mask == 0xFF) {
            FullRow(op, d, s, n);
            filledRow = d;
        } else
            MaskedRow(op, d, s, cols.first, n, mask);
    }
    return inside;
}

std::uint32_t BaseColorAt(Engine& e, std::int64_t index) {
    if (index < 0 || index >= kPaletteSize) {
        ReportOnce(e, kLogPaletteRange, "palette index out of range: " + std::to_string(index));
        return 0;
    }
    return e.palette.baseColorTable[static_cast<std::size_t>(index)];
}

} // namespace korva
