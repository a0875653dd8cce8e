// The LZSS encoder behind saved game states: Okumura's binary-tree encoder
// (a 4096-byte ring, matches of 3 to 18 bytes) over the ring pre-fill the
// decoder starts from, writing a PackedBlock whose length word holds the
// block's total size, header included.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace korva {

// Packs `source` into `dest`: u32 total size, u32 source size, the stream.
// Returns the total size, or 0 when the block would not fit in `dest` (which
// then holds partial output) or the source is 4 GiB or more.
std::uint32_t LzssEncode(std::span<const std::uint8_t> source, std::span<std::uint8_t> dest);

// The largest block a source of n bytes can give: every byte a literal, one
// flag byte per eight, and the header (an empty source still codes one item).
constexpr std::size_t LzssEncodeBound(std::size_t n) {
    std::size_t items = n == 0 ? 1 : n;
    return 8 + items + (items + 7) / 8;
}

} // namespace korva
