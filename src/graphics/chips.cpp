#include "graphics/chips.h"

#include "core/engine.h"
#include "core/log_kinds.h"
#include "graphics/rect_clip.h"
#include "graphics/window_blit.h"

#include <algorithm>
#include <cstring>

namespace korva {

namespace {

bool IsChip24(std::int32_t storedKey) {
    return static_cast<std::uint32_t>(storedKey) == kChip24NoKey || storedKey >= 0x1000000;
}

// What a draw does with the key argument against the stored key.
struct ChipKey {
    bool keyed = false;
    std::uint32_t value = 0; // a palette index (low byte) or a colour 0x00BBGGRR
};

ChipKey EffectiveKey(std::int32_t stored, int argument) {
    if (argument == -2)
        return {};
    if (static_cast<std::uint32_t>(stored) == kChip24NoKey) {
        if (argument < 0)
            return {};
        return {true, static_cast<std::uint32_t>(argument)};
    }
    if (IsChip24(stored)) {
        if (argument == -1)
            return {true, static_cast<std::uint32_t>(stored) - kChip24KeyBase};
        return {true, static_cast<std::uint32_t>(argument)};
    }
    const std::int32_t key = argument == -1 ? stored : argument;
    if (key == -1)
        return {};
    return {true, static_cast<std::uint32_t>(key) & 0xFFu};
}

// Draws (sx, sy, w, h) of the chip at (x, y); only pixels inside the chip
// and the surface's section are touched.
void DrawChipPart(Engine& e, const SlotEntry& chip, Surface& dst, int x, int y, int key, int sx,
                  int sy, std::int64_t w, std::int64_t h) {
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
    op.source.size =
        std::min<std::int64_t>(chip.bytes, std::int64_t{chip.width} * pixelBytes * chip.height);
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
    ChipClear(e, slot);
    if (slot < 0 || w <= 0 || h <= 0) {
        ReportOnce(e, kLogPixelRange, "GetChip: negative slot or empty rectangle");
        return 0;
    }
    const std::int64_t rowBytes = std::int64_t{w} * g.bytes;
    const std::int64_t bytes = rowBytes * h;
    if (bytes > INT32_MAX)
        return 0;
    SlotEntry chip;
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
    chip = e.chips.Entry(slot);
    std::uint8_t* out = e.chips.block.data() + chip.address;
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
    const std::int64_t width = w == -1 ? std::int64_t{chip.width} - sx : w;
    const std::int64_t height = h == -1 ? std::int64_t{chip.height} - sy : h;
    if (width <= 0 || height <= 0)
        return;
    DrawChipPart(e, chip, *dst, x, y, key, sx, sy, width, height);
    RefreshIfShown(e, surface, x, y, static_cast<int>(width), static_cast<int>(height), refresh);
}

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

void PutChipFrame(Engine& e, int surface, int x, int y, int columns, int rows,
                  const ChipFrameParts& parts, int refresh) {
    Surface* dst = SurfaceAt(e, surface);
    if (!dst)
        return;
    std::int64_t totalWidth = 0, totalHeight = 0;
    // One row of the frame from its first, middle and last chip.
    auto drawRow = [&](const ChipFramePart& first, const ChipFramePart& middle,
                       const ChipFramePart& last) {
        const std::int64_t top = y + totalHeight;
        std::int64_t left = x;
        auto put = [&](const ChipFramePart& part, bool isFirst) {
            int w = 0, h = 0;
            PutChipAt(e, part.slot, surface, static_cast<int>(left), static_cast<int>(top),
                      part.key, w, h);
            left += w;
            totalWidth += w;
            if (isFirst)
                totalHeight += h;
        };
        if (columns >= 1)
            put(first, true);
        for (int k = 0; k < columns - 2; ++k)
            put(middle, false);
        if (columns >= 2)
            put(last, false);
    };
    if (rows >= 1)
        drawRow(parts[0], parts[1], parts[2]);
    for (int k = 0; k < rows - 2; ++k)
        drawRow(parts[3], parts[4], parts[5]);
    if (rows >= 2)
        drawRow(parts[6], parts[7], parts[8]);
    if (totalWidth != 0 && totalHeight != 0)
        RefreshIfShown(e, surface, x, y,
                       static_cast<int>(std::min<std::int64_t>(totalWidth, INT32_MAX)),
                       static_cast<int>(std::min<std::int64_t>(totalHeight, INT32_MAX)), refresh);
}

} // namespace korva
