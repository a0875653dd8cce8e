/*
 * Captures rectangles of surfaces into slots of the sprite memory and draws them back, keyed or
 * opaque. A capture cuts the rectangle into packed rows, runs the coder once to measure, reserves
 * that size in the slot and runs the coder again to write. Drawing looks the slot up, hands plain
 * rows to PaintRect or interprets the run code, depending on the key stored with the sprite, and
 * then asks for a refresh. Captures and draws share e.sprites, and a capture takes its address
 * there only after the reserve.
 */
#include "graphics/sprites.h"

#include "core/engine.h"
#include "core/log_kinds.h"
#include "core/message_box.h"
#include "core/sjis_text.h"
#include "graphics/rect_clip.h"
#include "graphics/window_blit.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace korva {

namespace {

void PutRunHeader(std::uint8_t*& out, std::uint8_t code, std::uint32_t n) {
    out[0] = code;
    out[1] = static_cast<std::uint8_t>(n);
    out[2] = static_cast<std::uint8_t>(n >> 8);
    out[3] = static_cast<std::uint8_t>(n >> 16);
    out[4] = static_cast<std::uint8_t>(n >> 24);
    out += 5;
}

// One row of the keyed run code; returns its size.
std::int64_t EncodeKeyedRow(const std::uint8_t* row, std::int64_t rowBytes, std::uint8_t key,
                            std::uint8_t*& out) {
    // With key 5 the row 5 5 7 7 5 gives a skip of 2 (5 bytes) and a copy of 2 (5 + 2 bytes), 12
    // in all. The size is counted outside the tests of `out`, so the measuring and the writing
    // pass arrive at the same figure.
    std::int64_t size = 0;
    std::int64_t i = 0;
    while (i < rowBytes) {
        std::int64_t j = i;
        if (row[i] == key) {
            while (j < rowBytes && row[j] == key)
                ++j;
            // Nothing is lost by this, because DrawKeyed returns to the left column at each row
            // change.
            if (j < rowBytes) { // a skip that reaches the row's end is left out
                size += 5;
                if (out)
                    PutRunHeader(out, kRunSkip, static_cast<std::uint32_t>(j - i));
            }
        } else {
            while (j < rowBytes && row[j] != key)
                ++j;
            size += 5 + (j - i);
            if (out) {
                PutRunHeader(out, kRunCopy, static_cast<std::uint32_t>(j - i));
                std::memcpy(out, row + i, static_cast<std::size_t>(j - i));
                out += j - i;
            }
        }
        i = j;
    }
    return size;
}

// The w x h rectangle at (x, y) as packed rows; pixels outside the section
// read as 0.
std::vector<std::uint8_t> CaptureRows(Engine& e, Surface& s, int x, int y, int w, int h,
                                      int bytes) {
    const std::int64_t rowBytes = std::int64_t{w} * bytes;
    // The buffer starts as zeros and a failed cut is only logged, so the capture goes on; with a
    // key whose low byte is 0, those zero bytes become transparent.
    std::vector<std::uint8_t> rows(static_cast<std::size_t>(rowBytes * h));
    if (!CutRect(GridOf(s, s.pitch, bytes), x, y, w, h, rows.data()))
        ReportOnce(e, kLogPixelRange, "GetSprite: rectangle outside its surface");
    return rows;
}

// Largest rectangle a capture codes, in bytes: far above any surface the
// engine makes, and small enough that the rows it cuts first are no burden.
constexpr std::int64_t kMaxSpriteBytes = std::int64_t{1} << 26;

int Capture(Engine& e, int surface, int n, int key, int x, int y, int w, int h, int bytes) {
    Surface* s = SurfaceAt(e, surface);
    if (!s)
        return 0;
    SpriteClear(e, n);
    if (n < 0 || w <= 0 || h <= 0 || std::int64_t{w} * bytes * h > kMaxSpriteBytes) {
        ReportOnce(e, kLogPixelRange, "GetSprite: negative slot, empty or oversized rectangle");
        return 0;
    }
    const std::vector<std::uint8_t> rows = CaptureRows(e, *s, x, y, w, h, bytes);
    auto code = bytes == 3 ? &EncodeSprite24 : &EncodeSprite8;
    const std::int64_t measured = code(w, h, key, nullptr, rows.data(), 0, false);
    // 13 coded bytes take 16 in the memory. In a keyed sprite the spare bytes lie after kRunEnd,
    // where DrawKeyed has already stopped.
    const std::int64_t coded = (measured + 3) & ~std::int64_t{3};
    SlotEntry entry;
    entry.key = key;
    entry.width = w;
    entry.height = h;
    entry.bytes = static_cast<std::int32_t>(coded);
    // At the size limit the worst case is one-byte rows that differ from the key, 7 coded bytes
    // for each: 7 x 2^26 = 469,762,048, still within the 32-bit size field.
    if (coded > INT32_MAX || !SlotReserve(e.sprites, n, entry)) {
        ScriptMessageBox(e, Sjis("sprite memory が足らないので、GetSprite は出来ません"),
                         BoxButtons::Ok, BoxIcon::None);
        return 0;
    }
    // The address is read back from the table, since the local entry was filled in without one.
    entry = e.sprites.Entry(n);
    code(w, h, key, e.sprites.block.data() + entry.address, rows.data(), 0, true);
    return 1;
}

// Whether slot n holds a sprite whose data lies in the memory.
bool SpriteAt(Engine& e, int n, SlotEntry& sprite) {
    if (n < 0 || n >= e.sprites.count)
        return false;
    sprite = e.sprites.Entry(n);
    // A width of 0 counts as no sprite. Comparing the span's length with the recorded size turns
    // away an entry whose bytes Data does not supply in full, since DrawOpaque goes on to use the
    // address directly.
    return sprite.width != 0 &&
           e.sprites.Data(sprite).size() == static_cast<std::size_t>(sprite.bytes);
}

// Draws an opaque sprite of `pixelBytes` per pixel with `kind`.
void DrawOpaque(Engine& e, const SlotEntry& sprite, Surface& dst, int x, int y, int pixelBytes,
                PaintKind kind) {
    PaintOp op;
    op.kind = kind;
    op.destination = GridOf(dst);
    op.source.pixels = e.sprites.block.data() + sprite.address;
    op.source.size = sprite.bytes;
    // Worked out in 64 bits and capped: a width of 1,000,000,000 at 3 bytes would give
    // 3,000,000,000, more than an int holds.
    op.source.pitch = static_cast<int>(
        std::min<std::int64_t>(std::int64_t{sprite.width} * pixelBytes, INT32_MAX));
    op.source.bytes = pixelBytes;
    op.x = x;
    op.y = y;
    op.width = sprite.width;
    op.height = sprite.height;
    op.baseColors = &e.palette.baseColorTable;
    if (!PaintRect(op))
        ReportOnce(e, kLogPixelRange, "PutSprite: sprite outside its surface or data");
}

// Reads the unaligned 32-bit count after a run code; false past the data.
bool ReadCount(std::span<const std::uint8_t> data, std::size_t& at, std::uint32_t& n) {
    // `at` must not be past the end, or the unsigned subtraction would wrap; DrawKeyed keeps to
    // that. The bytes 2C 01 00 00 give 300.
    if (data.size() - at < 4)
        return false;
    n = std::uint32_t{data[at]} | std::uint32_t{data[at + 1]} << 8 |
        std::uint32_t{data[at + 2]} << 16 | std::uint32_t{data[at + 3]} << 24;
    at += 4;
    return true;
}

// Interprets the run code. Units are bytes, or with `lookUp` 8-bit indices
// drawn as three bytes of their base colour. Only units inside the
// destination's rows are written.
void DrawKeyed(Engine& e, const SlotEntry& sprite, Surface& dst, int x, int y, bool lookUp) {
    const std::span<const std::uint8_t> data = e.sprites.Data(sprite);
    PixelGrid g = GridOf(dst);
    const int unitBytes = lookUp ? 3 : 1;
    // Units of a row, and where unit 0 of the sprite's row lands, in units.
    const std::int64_t rowUnits = g.pitch > 0 ? g.pitch / unitBytes : 0;
    const std::int64_t rows = g.Rows();
    // For x = 10 on a 24-bit surface, byte units start at 30, while looked-up units start at 10
    // and are multiplied by 3 when the address is formed.
    const std::int64_t left = std::int64_t{x} * (g.bytes == 3 && !lookUp ? 3 : 1);
    const ColorTable& base = e.palette.baseColorTable;
    std::int64_t row = y, col = left;
    std::size_t at = 0;
    bool clipped = false;
    while (at < data.size()) {
        const std::uint8_t code = data[at++];
        std::uint32_t n = 0;
        if (code == kRunNextRow) {
            ++row;
            col = left;
            continue;
        }
        // kRunEnd leaves the loop here, and so does an unknown code, which has no known length to
        // step over.
        if (code != kRunCopy && code != kRunSkip)
            break;
        if (!ReadCount(data, at, n))
            break;
        if (code == kRunSkip) {
            col += n;
            continue;
        }
        if (data.size() - at < n)
            break;
        // The part of the run inside the destination row, then the rest skipped.
        const std::int64_t first = std::clamp<std::int64_t>(-col, 0, n);
        // With rowUnits 16, a run of 10 at column -3 keeps units 3 to 9, and one at column 12
        // keeps units 0 to 3. Using `first` as the lower bound makes a run wholly to the left come
        // out empty. The limit comes from the pitch, so padding columns beyond the width count as
        // inside.
        const std::int64_t end = std::clamp<std::int64_t>(rowUnits - col, first, n);
        if (row < 0 || row >= rows || first != 0 || end != n)
            clipped = true;
        if (row >= 0 && row < rows && end > first) {
            std::uint8_t* p = g.pixels + row * g.pitch + (col + first) * unitBytes;
            const std::uint8_t* from = data.data() + at + first;
            if (!lookUp) {
                std::memcpy(p, from, static_cast<std::size_t>(end - first));
            } else {
                for (std::int64_t i = 0; i < end - first; ++i, p += 3) {
                    const std::uint32_t c = base[from[i]];
                    p[0] = static_cast<std::uint8_t>(c);
                    p[1] = static_cast<std::uint8_t>(c >> 8);
                    p[2] = static_cast<std::uint8_t>(c >> 16);
                }
            }
        }
        // Both move by the full run even when it was clipped, so that the next code is found and
        // later runs keep their columns.
        col += n;
        at += n;
    }
    if (clipped)
        ReportOnce(e, kLogPixelRange, "PutSprite: sprite outside its surface");
}

} // namespace

int SpriteAlloc(Engine& e, std::int64_t size) {
    return AllocSlotBlock(e, e.sprites, size) ? 1 : 0;
}

void FreeSpriteMemory(Engine& e) {
    FreeSlotBlock(e.sprites);
}

void SpriteClear(Engine& e, int n) {
    SlotClear(e.sprites, n);
}

void SpriteInsertGap(Engine& e, std::uint32_t at, std::uint32_t bytes, int firstEntry,
                     int endEntry) {
    SlotOpenGap(e.sprites, at, bytes, firstEntry, endEntry);
}

void SpriteRemoveGap(Engine& e, std::uint32_t to, std::uint32_t from) {
    SlotCloseGap(e.sprites, to, from);
}

std::int64_t EncodeSprite(std::int64_t rowBytes, std::int64_t height, int key,
                          const std::uint8_t* source, std::int64_t pitch, std::uint8_t* out) {
    if (rowBytes <= 0 || height <= 0)
        return 0;
    // The full value is tested before the key is cut to a byte: -1 means opaque, while 255 makes
    // bytes of 0xFF transparent. Opaque data has no headers or row marks, so 4 x 3 pixels of 3
    // bytes take 36.
    if (key == -1) {
        if (out)
            for (std::int64_t r = 0; r < height; ++r)
                std::memcpy(out + r * rowBytes, source + r * pitch,
                            static_cast<std::size_t>(rowBytes));
        return rowBytes * height;
    }
    std::int64_t size = 0;
    for (std::int64_t r = 0; r < height; ++r) {
        size += EncodeKeyedRow(source + r * pitch, rowBytes, static_cast<std::uint8_t>(key), out);
        size += 1;
        if (out)
            *out++ = r + 1 < height ? kRunNextRow : kRunEnd;
    }
    return size;
}

int GetSprite(Engine& e, int surface, int n, int key, int x, int y, int w, int h) {
    Surface* s = SurfaceAt(e, surface);
    if (!s)
        return 0;
    if (s->bitsPerPixel == 24) {
        ScriptMessageBox(e, Sjis("24bit window から GetSprite は出来ません"), BoxButtons::Ok,
                         BoxIcon::None);
        return 0;
    }
    return Capture(e, surface, n, key, x, y, w, h, 1);
}

int GetSprite24(Engine& e, int surface, int n, int key, int x, int y, int w, int h) {
    Surface* s = SurfaceAt(e, surface);
    if (!s)
        return 0;
    if (s->bitsPerPixel == 8) {
        ScriptMessageBox(e, Sjis("8bit window から GetSprite24 は出来ません"), BoxButtons::Ok,
                         BoxIcon::None);
        return 0;
    }
    // The coder compares bytes, not whole pixels, so with a key a 24-bit pixel can be transparent
    // in one channel and copied in another.
    return Capture(e, surface, n, key, x, y, w, h, 3);
}

void PutSprite(Engine& e, int n, int surface, int x, int y, int update) {
    Surface* dst = SurfaceAt(e, surface);
    SlotEntry sprite;
    if (!dst || !SpriteAt(e, n, sprite))
        return;
    const bool dst8 = dst->bitsPerPixel == 8;
    // The stored key tells how the data was coded, so it decides which routine can read it. On the
    // keyed path, any destination depth other than 8 has the indices looked up as colours.
    if (sprite.key == -1)
        DrawOpaque(e, sprite, *dst, x, y, 1, dst8 ? PaintKind::Copy8 : PaintKind::Copy8To24);
    else
        DrawKeyed(e, sprite, *dst, x, y, !dst8);
    RefreshIfShown(e, surface, x, y, sprite.width, sprite.height, update);
}

void PutSprite24(Engine& e, int n, int surface, int x, int y, int update) {
    Surface* dst = SurfaceAt(e, surface);
    if (!dst)
        return;
    // The depth is tested before the slot, so the box appears even when slot n holds no sprite.
    if (dst->bitsPerPixel == 8) {
        ScriptMessageBox(e, Sjis("8bit window から PutSprite24 は出来ません"), BoxButtons::Ok,
                         BoxIcon::None);
        return;
    }
    SlotEntry sprite;
    if (!SpriteAt(e, n, sprite))
        return;
    if (sprite.key == -1)
        DrawOpaque(e, sprite, *dst, x, y, 3, PaintKind::Copy24);
    else
        DrawKeyed(e, sprite, *dst, x, y, false);
    RefreshIfShown(e, surface, x, y, sprite.width, sprite.height, update);
}

} // namespace korva
