// The packed block that the chip pool and the sprite memory share: a
// directory of 20-byte entries in slot order followed by each entry's bytes
// in slot order, with nothing between them. Every change opens or closes a
// gap by moving the bytes behind it. Entry addresses are offsets from the
// block's start, so the block can be written to and read from files as it is.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace korva {

struct Engine;

constexpr int kSlotEntryBytes = 20;

// One directory entry: five 32-bit fields in this order.
struct SlotEntry {
    std::int32_t key = -1;
    std::int32_t width = 0; // 0 = empty
    std::int32_t height = 0;
    std::int32_t bytes = 0;    // size of its data
    std::uint32_t address = 0; // offset of its data in the block
};

struct SlotBlock {
    std::int32_t count = 0;    // entries: slots 0 to count - 1
    std::int32_t used = 0;     // bytes in use from the block's start
    std::int32_t capacity = 0; // bytes in the block; 0 = none
    std::vector<std::uint8_t> block;

    bool Allocated() const { return !block.empty(); }
    SlotEntry Entry(int slot) const;
    void SetEntry(int slot, const SlotEntry& entry);
    // The entry's data, or an empty span when it does not lie in the used area.
    std::span<const std::uint8_t> Data(const SlotEntry& entry) const;
};

// Frees the block; count, used and capacity become 0.
void FreeSlotBlock(SlotBlock& b);
// Replaces the block by a zeroed one of `bytes` (0 only frees): while the
// memory cannot be had, "メモリーが確保できません" with Retry and Cancel.
// False after Cancel, with no block.
bool AllocSlotBlock(Engine& e, SlotBlock& b, std::int64_t bytes);

// Removes the bytes [to, from): entries whose data lies at or after `from`
// move down with them. With no entries only used becomes 0.
void SlotCloseGap(SlotBlock& b, std::uint32_t to, std::uint32_t from);
// Opens n bytes at `at`: entries first to last - 1 move up by n, and the used
// bytes from `at` on move up (their old content stays in the gap).
void SlotOpenGap(SlotBlock& b, std::uint32_t at, std::uint32_t n, int first, int last);
// Removes slot n's data: the last entry goes whole, any other becomes empty
// (key and address kept). Nothing for a slot outside the directory or an
// empty one.
void SlotClear(SlotBlock& b, int slot);

// Makes room for `filled.bytes` of data in slot n after the slot was cleared:
// creates the empty entries up to n, writes the entry (its address is set
// here) and opens the gap for its data. Refused (false, nothing changed)
// when used + new entries + the data would reach the capacity, or the slot
// or size is negative.
bool SlotReserve(SlotBlock& b, int slot, SlotEntry filled);

// Whether the directory and data obey the packing rules within `used`
// bytes: each address where the previous entry's data ends, the first right
// after the directory, sizes and extents not negative.
bool SlotBlockIsPacked(std::span<const std::uint8_t> block, std::int32_t count, std::int32_t used);

} // namespace korva
