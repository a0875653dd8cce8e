/*
 * Keeps a directory and the data it describes packed in one byte vector. To store data a caller
 * clears the slot, reserves it with the new size, then writes into the gap at the entry's address.
 * The directory grows and shrinks through the same two gap functions as the data, so adding or
 * removing an entry shifts all data by 20 bytes. Addresses read earlier are stale after such a
 * change.
 */
#include "graphics/slot_block.h"

#include "core/message_box.h"
#include "core/sjis_text.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace korva {

namespace {

// Built byte by byte, so the stored form is little-endian on every host and `p` needs no
// alignment.
std::int32_t ReadI32(const std::uint8_t* p) {
    std::uint32_t v = std::uint32_t{p[0]} | std::uint32_t{p[1]} << 8 | std::uint32_t{p[2]} << 16 |
                      std::uint32_t{p[3]} << 24;
    return static_cast<std::int32_t>(v);
}

void WriteI32(std::uint8_t* p, std::uint32_t v) {
    p[0] = static_cast<std::uint8_t>(v);
    p[1] = static_cast<std::uint8_t>(v >> 8);
    p[2] = static_cast<std::uint8_t>(v >> 16);
    p[3] = static_cast<std::uint8_t>(v >> 24);
}

SlotEntry EntryAt(const std::uint8_t* p) {
    SlotEntry s;
    s.key = ReadI32(p);
    s.width = ReadI32(p + 4);
    s.height = ReadI32(p + 8);
    s.bytes = ReadI32(p + 12);
    s.address = static_cast<std::uint32_t>(ReadI32(p + 16));
    return s;
}

// Checks the block's size as well as count, so a count too large for the block cannot lead Entry
// or SetEntry outside it.
bool InDirectory(const SlotBlock& b, int slot) {
    return slot >= 0 && slot < b.count &&
           std::int64_t{slot + 1} * kSlotEntryBytes <= static_cast<std::int64_t>(b.block.size());
}

} // namespace

SlotEntry SlotBlock::Entry(int slot) const {
    if (!InDirectory(*this, slot))
        return SlotEntry{};
    return EntryAt(block.data() + static_cast<std::size_t>(slot) * kSlotEntryBytes);
}

void SlotBlock::SetEntry(int slot, const SlotEntry& s) {
    if (!InDirectory(*this, slot))
        return;
    std::uint8_t* p = block.data() + static_cast<std::size_t>(slot) * kSlotEntryBytes;
    WriteI32(p, static_cast<std::uint32_t>(s.key));
    WriteI32(p + 4, static_cast<std::uint32_t>(s.width));
    WriteI32(p + 8, static_cast<std::uint32_t>(s.height));
    WriteI32(p + 12, static_cast<std::uint32_t>(s.bytes));
    WriteI32(p + 16, s.address);
}

std::span<const std::uint8_t> SlotBlock::Data(const SlotEntry& s) const {
    const std::int64_t start = s.address;
    // Added in 64 bits, so a large address plus the size cannot wrap round and pass the tests
    // below.
    const std::int64_t end = start + s.bytes;
    if (s.bytes < 0 || end > used || end > static_cast<std::int64_t>(block.size()))
        return {};
    return {block.data() + start, static_cast<std::size_t>(s.bytes)};
}

void FreeSlotBlock(SlotBlock& b) {
    b.block = {};
    b.count = 0;
    b.used = 0;
    b.capacity = 0;
}

bool AllocSlotBlock(Engine& e, SlotBlock& b, std::int64_t bytes) {
    // The old block goes first, so its content is lost even when the new request is cancelled.
    FreeSlotBlock(b);
    if (bytes == 0)
        return true;
    for (;;) {
        try {
            // A negative or oversized request fails like memory the system
            // cannot give.
            if (bytes < 0 || bytes > INT32_MAX)
                throw std::bad_alloc();
            b.block.assign(static_cast<std::size_t>(bytes), 0);
            b.capacity = static_cast<std::int32_t>(bytes);
            return true;
        } catch (const std::bad_alloc&) {
            if (!AskRetry(e, Sjis("メモリーが確保できません")))
                return false;
        }
    }
}

void SlotCloseGap(SlotBlock& b, std::uint32_t to, std::uint32_t from) {
    if (b.count == 0) {
        b.used = 0;
        return;
    }
    const auto used = static_cast<std::uint32_t>(b.used);
    if (to >= from || from > used)
        return;
    const std::uint32_t n = from - to;
    // Addresses are corrected before the bytes move, while the entries still stand at their old
    // places in the directory.
    for (int k = 0; k < b.count; ++k) {
        SlotEntry s = b.Entry(k);
        if (s.address >= from) {
            s.address -= n;
            b.SetEntry(k, s);
        }
    }
    std::memmove(b.block.data() + to, b.block.data() + from, used - from);
    b.used -= static_cast<std::int32_t>(n);
}

void SlotOpenGap(SlotBlock& b, std::uint32_t at, std::uint32_t n, int first, int last) {
    if (n == 0)
        return;
    const auto used = static_cast<std::uint32_t>(b.used);
    if (std::uint64_t{used} + n > b.block.size())
        return;
    if (b.count == 0) {
        b.used += static_cast<std::int32_t>(n);
        return;
    }
    if (at > used)
        return;
    // The entries to move are given by slot, not found by address: an empty entry shares its
    // address with the next one, so the address cannot tell which side of the gap it belongs to.
    for (int k = std::max(first, 0); k < std::min(last, b.count); ++k) {
        SlotEntry s = b.Entry(k);
        s.address += n;
        b.SetEntry(k, s);
    }
    std::memmove(b.block.data() + at + n, b.block.data() + at, used - at);
    b.used += static_cast<std::int32_t>(n);
}

void SlotClear(SlotBlock& b, int slot) {
    if (slot < 0 || slot >= b.count)
        return;
    SlotEntry s = b.Entry(slot);
    if (s.width == 0)
        return;
    if (slot == b.count - 1) {
        // The data goes first, then the directory entry. With data of 10 and 6 bytes at 40 and 50
        // and used = 56, clearing slot 1 makes used 50, then closes bytes 20 to 40, leaving slot 0
        // at address 20 and used = 30.
        SlotCloseGap(b, s.address, static_cast<std::uint32_t>(b.used));
        const auto entry = static_cast<std::uint32_t>(slot) * kSlotEntryBytes;
        SlotCloseGap(b, entry, entry + kSlotEntryBytes);
        b.count -= 1;
        return;
    }
    SlotCloseGap(b, s.address, b.Entry(slot + 1).address);
    s.width = 0;
    s.height = 0;
    s.bytes = 0;
    b.SetEntry(slot, s);
}

bool SlotReserve(SlotBlock& b, int slot, SlotEntry filled) {
    if (slot < 0 || filled.bytes < 0 || !b.Allocated())
        return false;
    const std::int64_t newEntries = std::max<std::int64_t>(std::int64_t{slot} - b.count + 1, 0);
    // Checked for the whole request before anything moves, so no gap below is refused halfway.
    // Reaching the capacity exactly is refused too.
    if (std::int64_t{b.used} + filled.bytes + kSlotEntryBytes * newEntries >= b.capacity)
        return false;
    while (b.count <= slot) {
        const int k = b.count;
        const auto at = static_cast<std::uint32_t>(k) * kSlotEntryBytes;
        // On an empty block, reserving slot 1 with 10 bytes first puts entry 0 at 20; adding entry
        // 1 moves it to 40, and entry 1 gets 40 as well. The data gap then brings used to 50.
        // Count must rise before SetEntry, which ignores slots beyond it.
        SlotOpenGap(b, at, kSlotEntryBytes, 0, k);
        b.count += 1;
        SlotEntry empty;
        if (k == 0) {
            empty.address = kSlotEntryBytes;
        } else {
            const SlotEntry before = b.Entry(k - 1);
            empty.address = before.address + static_cast<std::uint32_t>(before.bytes);
        }
        b.SetEntry(k, empty);
    }
    filled.address = b.Entry(slot).address;
    b.SetEntry(slot, filled);
    // Starts at slot + 1 so that this entry keeps pointing at the start of the gap while the later
    // ones move up.
    SlotOpenGap(b, filled.address, static_cast<std::uint32_t>(filled.bytes), slot + 1, b.count);
    return true;
}

bool SlotBlockIsPacked(std::span<const std::uint8_t> block, std::int32_t count, std::int32_t used) {
    if (count < 0 || used < 0 || static_cast<std::size_t>(used) > block.size())
        return false;
    // Two entries of 10 and 6 bytes must have addresses 40 and 50 and used = 56. Testing the
    // directory's size against used first keeps the entry reads inside the block.
    std::int64_t next = std::int64_t{count} * kSlotEntryBytes;
    if (next > used)
        return false;
    for (std::int32_t k = 0; k < count; ++k) {
        const SlotEntry s = EntryAt(block.data() + static_cast<std::size_t>(k) * kSlotEntryBytes);
        if (s.width < 0 || s.height < 0 || s.bytes < 0 || s.address != next)
            return false;
        next += s.bytes;
        if (next > used)
            return false;
    }
    return next == used;
}

} // namespace korva
