#include "graphics/dib_draw.h"

#include "core/engine.h"
#include "core/log_kinds.h"
#include "core/message_box.h"
#include "core/sjis_text.h"
#include "graphics/bmp_reader.h"
#include "graphics/rect_paint.h"
#include "graphics/window_blit.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace korva {

namespace {

constexpr int kNoKey = -1;

// The colour table of a paletted DIB: its entries as far as the input holds
// them (the rest black and never matched by a key).
struct DibColors {
    std::array<std::uint32_t, 256> entry{}; // bytes B, G, R, reserved
    int present = 0;
};

DibColors ReadColors(std::span<const std::uint8_t> header, int count) {
    DibColors c;
    for (int i = 0; i < count; ++i) {
        const std::optional<std::uint32_t> v =
            ReadLe32(header, kDibHeaderBytes + 4u * static_cast<std::uint64_t>(i));
        if (!v)
            break;
        c.entry[static_cast<std::size_t>(i)] = *v;
        c.present = i + 1;
    }
    return c;
}

// The transparent index of a paletted DIB: the lowest entry whose blue,
// green and red are the key's bits 16-23, 8-15 and 0-7 and whose reserved
// byte is 0; -1 for none.
int KeyIndex(const DibColors& c, int key) {
    if (key == kNoKey)
        return -1;
    const auto k = static_cast<std::uint32_t>(key);
    const std::uint32_t want = (k >> 16 & 0xFF) | (k & 0xFF00) | (k & 0xFF) << 16;
    for (int i = 0; i < c.present; ++i)
        if (c.entry[static_cast<std::size_t>(i)] == want)
            return i;
    return -1;
}

int IndexAt(const std::uint8_t* row, std::int64_t col, int bitCount) {
    switch (bitCount) {
    case 1:
        return row[col / 8] >> (7 - col % 8) & 1;
    case 4:
        return col % 2 == 0 ? row[col / 2] >> 4 : row[col / 2] & 0x0F;
    default:
        return row[col];
    }
}

struct DrawJob {
    PixelGrid dest;
    std::span<const std::uint8_t> bits;
    DibHeader header;
    std::int64_t x = 0, y = 0, dw = 0, dh = 0;
};

// Columns [first, end) of the drawn width that land inside the section.
struct ColumnSpan {
    std::int64_t first = 0, end = 0;
};

ColumnSpan InsideColumns(const DrawJob& j) {
    ColumnSpan c;
    c.first = std::max<std::int64_t>(0, -j.x);
    c.end = std::min<std::int64_t>(j.dw, j.dest.Columns() - j.x);
    if (c.end < c.first)
        c.end = c.first;
    return c;
}

// Draws the rows; false when part of the rectangle fell outside the section.
bool DrawRows(const DrawJob& j, const DibColors& colors, int key) {
    const int bitCount = j.header.bitCount;
    const std::int64_t rowBytes = DibRowBytes(j.header.width, bitCount);
    const ColumnSpan cols = InsideColumns(j);
    bool inside = cols.first == 0 && cols.end == j.dw;
    const int keyIndex = bitCount == 24 ? -1 : KeyIndex(colors, key);
    const auto k = static_cast<std::uint32_t>(key);
    const std::uint8_t kb = static_cast<std::uint8_t>(k), kg = static_cast<std::uint8_t>(k >> 8),
                       kr = static_cast<std::uint8_t>(k >> 16);
    for (std::int64_t r = 0; r < j.dh; ++r) {
        const std::int64_t destRow = j.y + r;
        if (destRow < 0 || destRow >= j.dest.Rows()) {
            inside = false;
            continue;
        }
        // The image's top row is the last one in memory.
        const std::uint8_t* src = j.bits.data() + (j.header.height - 1 - r) * rowBytes;
        // Pixel c of the drawn row lies at column x + c of the section.
        std::uint8_t* dst = j.dest.pixels + destRow * j.dest.pitch;
        const std::int64_t at = 3 * j.x;
        if (bitCount == 24) {
            if (key == kNoKey) {
                std::memcpy(dst + (at + 3 * cols.first), src + 3 * cols.first,
                            static_cast<std::size_t>(3 * (cols.end - cols.first)));
                continue;
            }
            for (std::int64_t c = cols.first; c < cols.end; ++c) {
                const std::uint8_t* p = src + 3 * c;
                if (p[0] == kb && p[1] == kg && p[2] == kr)
                    continue;
                std::memcpy(dst + (at + 3 * c), p, 3);
            }
            continue;
        }
        for (std::int64_t c = cols.first; c < cols.end; ++c) {
            const int index = IndexAt(src, c, bitCount);
            if (index == keyIndex)
                continue;
            const std::uint32_t v = colors.entry[static_cast<std::size_t>(index)];
            std::uint8_t* p = dst + (at + 3 * c);
            p[0] = static_cast<std::uint8_t>(v);
            p[1] = static_cast<std::uint8_t>(v >> 8);
            p[2] = static_cast<std::uint8_t>(v >> 16);
        }
    }
    return inside;
}

int ColorCount(int bitCount) {
    switch (bitCount) {
    case 1:
        return 2;
    case 4:
        return 16;
    case 8:
        return 256;
    default:
        return 0;
    }
}

} // namespace

int DrawDibTo24(Engine& e, const std::string& name, std::span<const std::uint8_t> header,
                std::span<const std::uint8_t> bits, int slot, int key, int /*posMode*/, int x,
                int y, std::int32_t& w, std::int32_t& h) {
    DibHeader hd;
    if (!ReadDibHeader(header, hd)) {
        ReportDamagedImage(e, name);
        return 0;
    }
    if (hd.compression != 0) {
        ScriptMessageBox2(e, name, Sjis("が 圧縮されています"), BoxButtons::Ok);
        return 0;
    }
    w = hd.width;
    h = hd.height;

    Surface* s = SurfaceAt(e, slot);
    if (!s)
        return 1;
    // Clipped at the right and bottom only, as the surface's size says.
    const std::int64_t dw = std::min<std::int64_t>(hd.width, std::int64_t{s->width} - x);
    const std::int64_t dh = std::min<std::int64_t>(hd.height, std::int64_t{s->height} - y);
    if (dw > 0 && dh > 0) {
        const int bitCount = hd.bitCount;
        if (bitCount != 1 && bitCount != 4 && bitCount != 8 && bitCount != 24) {
            ScriptMessageBox2(e, name,
                              Sjis(" は1/4/8/24bit以外です。1/4/8/24bit以外のSPIはロードできませ"
                                   "ん(命令:loadgrph)"),
                              BoxButtons::Ok);
            return 0;
        }
        if (!DibBitsFit(hd.width, hd.height, bitCount, bits.size())) {
            ReportDamagedImage(e, name);
            return 0;
        }
        DrawJob job;
        job.dest = GridOf(*s, s->pitch, 3);
        job.bits = bits;
        job.header = hd;
        job.x = x;
        job.y = y;
        job.dw = dw;
        job.dh = dh;
        if (!DrawRows(job, ReadColors(header, ColorCount(bitCount)), key))
            ReportOnce(e, kLogPixelRange, "picture outside its surface was clipped: " + name);
    }
    // Nothing drawn refreshes nothing.
    RefreshIfShown(e, slot, x, y, static_cast<int>(std::max<std::int64_t>(dw, 0)),
                   static_cast<int>(std::max<std::int64_t>(dh, 0)), 1);
    return 1;
}

} // namespace korva
