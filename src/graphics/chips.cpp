/*
 * Cuts rectangles out of surfaces into slots of a shared memory pool and paints them back, singly
 * or as tiled frames. GetChip empties the slot, reserves room for the packed pixels and copies
 * them in; the key it stores also records whether the chip has one or three bytes per pixel.
 * PutChip and PutChipAt both end in DrawChipPart, which turns chip, key and surface into one
 * PaintOp. PutChipFrame draws its tiles through PutChipAt, skips those that cannot show and
 * refreshes once at the end.
 */
#include "graphics/chips.h"

#include "core/engine.h"
#include "core/log_kinds.h"
#include "graphics/rect_clip.h"
#include "graphics/window_blit.h"

#include <algorithm>
#include <cstring>

namespace korva {

namespace {

// The stored key doubles as the depth mark. The keyless value 0x80000000 needs its own test
// because it is negative as a signed number and would fail the comparison.
bool IsChip24(std::int32_t storedKey) {
    return static_cast<std::uint32_t>(storedKey) == kChip24NoKey || storedKey >= 0x1000000;
}

// What a draw does with the key argument against the stored key.
struct ChipKey {
    bool keyed = false;
    std::uint32_t value = 0; // a palette index (low byte) or a colour 0x00BBGGRR
};

// Argument -2 forces an opaque draw, -1 takes the chip's stored key and other values replace it. A
// 24-bit chip stored without a key is opaque for any negative argument.
ChipKey EffectiveKey(std::int32_t stored, int argument) {
    if (argument == -2)
        return {};
    if (static_cast<std::uint32_t>(stored) == kChip24NoKey) {
        if (argument < 0)
            return {};
        return {true, static_cast<std::uint32_t>(argument)};
    }
    if (IsChip24(stored)) {
        // Taking the base off restores the colour: 0x10000FF gives 0xFF, which is pure red in this
        // byte order.
        if (argument == -1)
            return {true, static_cast<std::uint32_t>(stored) - kChip24KeyBase};
        return {true, static_cast<std::uint32_t>(argument)};
    }
    const std::int32_t key = argument == -1 ? stored : argument;
    if (key == -1)
        return {};
    // Palette keys keep only their low byte, so an argument of 300 selects index 44.
    return {true, static_cast<std::uint32_t>(key) & 0xFFu};
}

// Draws (sx, sy, w, h) of the chip at (x, y); only pixels inside the chip
// and the surface's section are touched.
void DrawChipPart(Engine& e, const SlotEntry& chip, Surface& dst, int x, int y, int key, int sx,
                  int sy, std::int64_t w, std::int64_t h) {
    // The slot's data must be present in full, and the sizes must fit an int because they are
    // narrowed below.
    if (e.chips.Data(chip).size() != static_cast<std::size_t>(chip.bytes) || w > INT32_MAX ||
        h > INT32_MAX)
        return;
    const bool chip24 = IsChip24(chip.key);
    PaintOp op;
    op.destination = GridOf(dst);
    const bool dst24 = op.destination.bytes == 3;
    if (chip24 && !dst24)
        return; // a 24-bit chip is never drawn onto an 8-bit surface
    const int pixelBytes = chip24 ? 3 : 1;
    op.source.pixels = e.chips.block.data() + chip.address;
    // The source ends at the smaller of the reserved bytes and what the picture's dimensions need,
    // so painting cannot read on into a neighbouring chip.
    op.source.size =
        std::min<std::int64_t>(chip.bytes, std::int64_t{chip.width} * pixelBytes * chip.height);
    // Chip rows are packed without padding, matching the rowBytes that GetChip reserves, unlike
    // the rows of a surface.
    op.source.pitch = chip.width * pixelBytes;
    op.source.bytes = pixelBytes;
    op.kind = chip24 ? PaintKind::Copy24 : dst24 ? PaintKind::Copy8To24 : PaintKind::Copy8;
    op.x = x;
    op.y = y;
    op.width = static_cast<int>(w);
    op.height = static_cast<int>(h);
    op.sourceX = sx;
    op.sourceY = sy;
    const ChipKey k = EffectiveKey(chip.key, key);
    op.keyed = k.keyed;
    op.keyIndex = static_cast<std::uint8_t>(k.value);
    if (k.keyed && chip24) {
        // An argument such as -5 on a chip with a stored key arrives here as 0xFFFFFFFB; it
        // matches no colour, so the draw becomes opaque.
        if (k.value > 0xFFFFFFu) {
            op.keyed = false; // no pixel has such a colour
        } else {
            op.blue = static_cast<std::uint8_t>(k.value >> 16);
            op.green = static_cast<std::uint8_t>(k.value >> 8);
            op.red = static_cast<std::uint8_t>(k.value);
        }
    }
    op.baseColors = &e.palette.baseColorTable;
    op.eightAtATime = e.fillCopy.mmxAvailable == 1;
    if (!PaintRect(op))
        ReportOnce(e, kLogPixelRange, "PutChip: rectangle outside its chip or surface");
}

// A slot outside the pool is reported, while an empty slot is only refused. The entry is copied
// out in the second case too, so the caller must go by the result.
bool ChipInPool(Engine& e, int slot, SlotEntry& chip) {
    if (slot < 0 || slot >= e.chips.count) {
        ReportOnce(e, kLogPixelRange, "PutChip: no chip in slot " + std::to_string(slot));
        return false;
    }
    chip = e.chips.Entry(slot);
    return chip.width > 0 && chip.height > 0;
}

} // namespace

void ChipFree(Engine& e) {
    FreeSlotBlock(e.chips);
}

int ChipAlloc(Engine& e, std::int64_t bytes) {
    return AllocSlotBlock(e, e.chips, bytes) ? 1 : 0;
}

void ChipClear(Engine& e, int slot) {
    SlotClear(e.chips, slot);
}

void ChipCloseGap(Engine& e, std::uint32_t to, std::uint32_t from) {
    SlotCloseGap(e.chips, to, from);
}

void ChipOpenGap(Engine& e, std::uint32_t at, std::uint32_t bytes, int firstEntry, int lastEntry) {
    SlotOpenGap(e.chips, at, bytes, firstEntry, lastEntry);
}

int GetChip(Engine& e, int surface, int slot, int key, int x, int y, int w, int h) {
    Surface* s = SurfaceAt(e, surface);
    if (!s)
        return 0;
    const PixelGrid g = GridOf(*s);
    const bool surface24 = g.bytes == 3;
    // The old chip goes before the new size is checked, so a later failure leaves the slot empty.
    // Only a missing surface returns early enough to spare it.
    ChipClear(e, slot);
    if (slot < 0 || w <= 0 || h <= 0) {
        ReportOnce(e, kLogPixelRange, "GetChip: negative slot or empty rectangle");
        return 0;
    }
    const std::int64_t rowBytes = std::int64_t{w} * g.bytes;
    const std::int64_t bytes = rowBytes * h;
    // The pool keeps a chip's byte count in 32 bits, so larger cuts are refused before the
    // narrowing below.
    if (bytes > INT32_MAX)
        return 0;
    SlotEntry chip;
    // Shifting 24-bit keys up by the base keeps them apart from palette keys: colour 0 is stored
    // as 0x1000000, palette index 0 as 0.
    if (surface24)
        chip.key =
            key == -1 ? static_cast<std::int32_t>(kChip24NoKey)
                      : static_cast<std::int32_t>(static_cast<std::uint32_t>(key) + kChip24KeyBase);
    else
        chip.key = key;
    chip.width = w;
    chip.height = h;
    chip.bytes = static_cast<std::int32_t>(bytes);
    if (!SlotReserve(e.chips, slot, chip))
        return 0;
    // The entry is read back because the address must be the one the pool holds after the reserve;
    // the local copy was never given one.
    chip = e.chips.Entry(slot);
    std::uint8_t* out = e.chips.block.data() + chip.address;
    // A rectangle that leaves the surface is reported but still counts as a success, and the chip
    // keeps its full requested size.
    if (!CutRect(g, x, y, w, h, out))
        ReportOnce(e, kLogPixelRange, "GetChip: rectangle outside its surface");
    return 1;
}

void PutChip(Engine& e, int slot, int surface, int x, int y, int key, int sx, int sy, int w, int h,
             int refresh) {
    Surface* dst = SurfaceAt(e, surface);
    SlotEntry chip;
    if (!dst || !ChipInPool(e, slot, chip))
        return;
    // With -1 a chip 32 pixels wide and sx 8 gives 24. The subtraction runs in 64 bits so that an
    // extreme sx cannot overflow it.
    const std::int64_t width = w == -1 ? std::int64_t{chip.width} - sx : w;
    const std::int64_t height = h == -1 ? std::int64_t{chip.height} - sy : h;
    if (width <= 0 || height <= 0)
        return;
    DrawChipPart(e, chip, *dst, x, y, key, sx, sy, width, height);
    RefreshIfShown(e, surface, x, y, static_cast<int>(width), static_cast<int>(height), refresh);
}

// The sizes are delivered even when nothing gets painted, for instance a 24-bit chip on an 8-bit
// surface. A bad slot is passed over without a report, and no refresh happens here, which lets
// PutChipFrame call this per tile.
void PutChipAt(Engine& e, int slot, int surface, int x, int y, int key, int& outWidth,
               int& outHeight) {
    outWidth = 0;
    outHeight = 0;
    Surface* dst = SurfaceAt(e, surface);
    if (slot < 0 || slot >= e.chips.count || !dst)
        return;
    const SlotEntry chip = e.chips.Entry(slot);
    outWidth = chip.width;
    outHeight = chip.height;
    if (chip.width > 0 && chip.height > 0)
        DrawChipPart(e, chip, *dst, x, y, key, 0, 0, chip.width, chip.height);
}

namespace {

// Rounds down where plain division would round toward zero: -5 by 4 gives -2, not -1. The divisor
// must be positive.
std::int64_t FloorDiv(std::int64_t a, std::int64_t b) {
    return a >= 0 ? a / b : -((-a + b - 1) / b);
}

// Calls draw(k) for the k of 0 to n - 1 whose tile at start + k * step, as
// the int position it is drawn at (wrapping at 32 bits), can show on a
// surface `extent` long: the tiles outside draw nothing, so a frame of a
// billion tiles costs the tiles the surface can show. Tiles that all lie on
// one spot (step 0) draw the same pixels each time: one draw stands for them.
template <class Draw>
void ForShowableTiles(std::int64_t start, std::int64_t step, std::int64_t span, std::int64_t n,
                      std::int64_t extent, Draw draw) {
    if (n <= 0)
        return;
    if (step <= 0) {
        draw(0);
        return;
    }
    constexpr std::int64_t kWrap = std::int64_t{1} << 32;
    // A tile 10 long at -9 still shows its last pixel, so positions start counting at 1 - span.
    const std::int64_t lo = 1 - span, hi = extent; // shown when lo <= position < hi
    const std::int64_t last = start + (n - 1) * step;
    // Each c stands for one stretch of 64-bit positions that lands on the surface once cut to 32
    // bits. Ordinary frames find their tiles at c = 0, and the neighbouring passes come out empty.
    for (std::int64_t c = FloorDiv(start - hi, kWrap); c <= FloorDiv(last - lo, kWrap) + 1; ++c) {
        const std::int64_t a = lo + c * kWrap - start, b = hi + c * kWrap - start;
        // Both bounds are divisions rounded up. Start -20, step and span 10, n 100 and extent 30
        // give a = 11 and b = 50, so k runs from 2 to 4 and draws at 0, 10 and 20.
        const std::int64_t kA = std::max<std::int64_t>(0, FloorDiv(a + step - 1, step));
        const std::int64_t kB = std::min<std::int64_t>(n, FloorDiv(b + step - 1, step));
        for (std::int64_t k = kA; k < kB; ++k)
            draw(k);
    }
}

struct ChipSize {
    int width = 0, height = 0;
};

// A slot outside the pool measures 0 by 0, so a missing part takes up no room in the frame.
ChipSize SizeOf(const Engine& e, int slot) {
    if (slot < 0 || slot >= e.chips.count)
        return {};
    const SlotEntry chip = e.chips.Entry(slot);
    return {chip.width, chip.height};
}

} // namespace

void PutChipFrame(Engine& e, int surface, int x, int y, int columns, int rows,
                  const ChipFrameParts& parts, int refresh) {
    Surface* dst = SurfaceAt(e, surface);
    if (!dst)
        return;
    std::int64_t totalWidth = 0, totalHeight = 0;
    // One or two columns leave no middle: a single column uses only the first chip, and the last
    // one appears from two columns on.
    const std::int64_t middleColumns = std::max(0, columns - 2);
    // One row of the frame from its first, middle and last chip at `top`:
    // every chip's width counts into the frame's width, the first one's
    // height into its height.
    auto drawRow = [&](std::int64_t top, const ChipFramePart& first, const ChipFramePart& middle,
                       const ChipFramePart& last, bool draw) {
        // Positions are kept in 64 bits and cut to int only in put, which is the wrap that
        // ForShowableTiles reckons with.
        std::int64_t left = x;
        auto put = [&](const ChipFramePart& part, std::int64_t at) {
            int w = 0, h = 0;
            PutChipAt(e, part.slot, surface, static_cast<int>(at), static_cast<int>(top), part.key,
                      w, h);
        };
        if (columns >= 1) {
            if (draw)
                put(first, left);
            left += SizeOf(e, first.slot).width;
        }
        const ChipSize m = SizeOf(e, middle.slot);
        if (draw)
            ForShowableTiles(left, m.width, m.width, middleColumns, dst->width,
                             [&](std::int64_t k) { put(middle, left + k * m.width); });
        // The full middle stretch is added whether or not its tiles were drawn. Chips 8, 16 and 8
        // wide in four columns put the last one at x + 40.
        left += middleColumns * m.width;
        if (columns >= 2) {
            if (draw)
                put(last, left);
            left += SizeOf(e, last.slot).width;
        }
        totalWidth += left - x;
    };
    // The leftmost chip alone sets a row's height; taller chips beside it overlap the row below.
    auto rowHeight = [&](const ChipFramePart& first) {
        return columns >= 1 ? SizeOf(e, first.slot).height : 0;
    };
    if (rows >= 1) {
        drawRow(y + totalHeight, parts[0], parts[1], parts[2], true);
        totalHeight += rowHeight(parts[0]);
    }
    const std::int64_t middleRows = std::max(0, rows - 2);
    if (middleRows > 0) {
        const std::int64_t step = rowHeight(parts[3]);
        // Rows advance by the left chip, but visibility goes by the tallest of the three.
        // Otherwise a row above the surface whose centre or right chip still hangs into it would
        // be skipped.
        const std::int64_t tallest =
            std::max({SizeOf(e, parts[3].slot).height, SizeOf(e, parts[4].slot).height,
                      SizeOf(e, parts[5].slot).height});
        const std::int64_t top = y + totalHeight;
        ForShowableTiles(top, step, tallest, middleRows, dst->height, [&](std::int64_t k) {
            drawRow(top + k * step, parts[3], parts[4], parts[5], true);
        });
        // Every middle row counts, shown or not.
        const std::int64_t widthBefore = totalWidth;
        drawRow(top, parts[3], parts[4], parts[5], false);
        const std::int64_t rowWidth = totalWidth - widthBefore;
        totalWidth = widthBefore + middleRows * rowWidth;
        // With five rows of heights 8, 16 and 8, the three middle rows bring the height from 8 to
        // 56, which is where the bottom row starts.
        totalHeight += middleRows * step;
    }
    if (rows >= 2) {
        drawRow(y + totalHeight, parts[6], parts[7], parts[8], true);
        totalHeight += rowHeight(parts[6]);
    }
    if (totalWidth != 0 && totalHeight != 0)
        RefreshIfShown(e, surface, x, y,
                       static_cast<int>(std::min<std::int64_t>(totalWidth, INT32_MAX)),
                       static_cast<int>(std::min<std::int64_t>(totalHeight, INT32_MAX)), refresh);
}

} // namespace korva
