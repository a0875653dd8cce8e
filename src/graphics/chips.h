// Chips: rectangles cut from 8- and 24-bit surfaces into one pool of fixed
// capacity and drawn back whole or in part, keyed or opaque, and frames
// tiled from nine of them.
#pragma once

#include "graphics/slot_block.h"

#include <array>
#include <cstdint>

namespace korva {

struct Engine;

// The pool: a chip cut from an 8-bit surface keeps its key (a palette index,
// -1 none); one from a 24-bit surface key + 0x1000000, or 0x80000000 for none.
using ChipPool = SlotBlock;

constexpr std::uint32_t kChip24NoKey = 0x80000000u;
constexpr std::uint32_t kChip24KeyBase = 0x1000000u;

void ChipFree(Engine& e);
// A new zeroed pool of `bytes` (0 only frees): 1, or 0 after Cancel.
int ChipAlloc(Engine& e, std::int64_t bytes);
void ChipClear(Engine& e, int slot);
// The two block moves behind every change of the pool.
void ChipCloseGap(Engine& e, std::uint32_t to, std::uint32_t from);
void ChipOpenGap(Engine& e, std::uint32_t at, std::uint32_t bytes, int firstEntry, int lastEntry);
// Cuts (x, y, w, h) of the surface into the slot: 1, or 0 when it does not
// fit (the slot's old chip is gone either way). Pixels outside the surface
// are cut as 0.
int GetChip(Engine& e, int surface, int slot, int key, int x, int y, int w, int h);
// Draws (sx, sy, w, h) of the chip at (x, y); w or h of -1 run to the
// chip's edge. Only what lies inside the chip and the surface is drawn.
void PutChip(Engine& e, int slot, int surface, int x, int y, int key, int sx, int sy, int w, int h,
             int refresh);
// Draws the whole chip with its top-left pixel at (x, y); its width and
// height go to the outputs first (0 for a slot without a chip).
void PutChipAt(Engine& e, int slot, int surface, int x, int y, int key, int& outWidth,
               int& outHeight);

// Slot and key of each of the nine chips of a frame: top-left, top,
// top-right, left, centre, right, bottom-left, bottom, bottom-right.
struct ChipFramePart {
    int slot = 0;
    int key = -1;
};
using ChipFrameParts = std::array<ChipFramePart, 9>;
void PutChipFrame(Engine& e, int surface, int x, int y, int columns, int rows,
                  const ChipFrameParts& parts, int refresh);

} // namespace korva
