// The copy patterns of the tile dissolves: 16 patterns of 8 tiles, their
// defaults (a diamond growing from a 2 x 2 seed to the full cell), and the
// reading and writing of a pattern as a 64 x 8 block of surface bytes.
#pragma once

#include <array>
#include <cstdint>

namespace korva {

struct Engine;

// The 8 bytes of tile `number` of the whole table (0 to 127), or nullptr
// for any other number: a tile past the table selects no pixels.
const std::uint8_t* CopyPatTile(const Engine& e, std::int64_t number);

// Sets the copy's step to 0 and every pattern to the default.
void InitCopyPat(Engine& e);

// Reads pattern p from the 64 x 8 bytes at byte column x, row y of the
// surface (one byte a pixel, whatever the depth): a byte that differs from
// the key byte sets its bit; block columns 8t to 8t + 7 make tile t.
// 0 for a surface without pixels or p outside 2 to 17, else 1.
int GetCopyPat(Engine& e, int slot, int key, int pattern, int x, int y);
// Adds the key byte plus the covering tile bit to each byte of the block
// (so a block of zeros shows the pattern in colours key and key + 1), then
// refreshes the block into the surface's window whatever its type.
// 0 or 1 as GetCopyPat.
int SetCopyPat(Engine& e, int slot, int key, int pattern, int x, int y);

// Pattern 2 from 16 values taken as little-endian 32-bit words in order.
void SetCopyPatWords(Engine& e, const std::array<std::int32_t, 16>& words);

} // namespace korva
