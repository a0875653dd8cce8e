// The PackedBlock container and its LZSS decoder.
//
// A PackedBlock is u32 A, u32 U (little-endian), then an LZSS stream that
// decodes to U bytes. A is the stream length in blocks made by the archive
// packer and the total size in blocks made by the engine's own encoder, so a
// file counts as packed by A only when its size is A + 8.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

namespace korva {

constexpr std::size_t kLzssRingSize = 4096;
constexpr std::uint32_t kLzssRingStart = 0xFEE; // first write position
constexpr std::size_t kLzssMaxMatch = 18;
constexpr std::size_t kPackedHeaderSize = 8;
constexpr std::uint32_t kLzssNoLimit = 0xFFFFFFFF;
// No packed file of this system unpacks to more; a larger size is corruption.
constexpr std::uint32_t kMaxUnpackedSize = 256u << 20;

using LzssRing = std::array<std::uint8_t, kLzssRingSize>;

// The fixed pattern every decode starts from (the encoder and the pt1
// decoder use it too): each byte value 13 times, 0..255, 255..0, 128 zeros,
// 110 spaces, 18 zeros.
const LzssRing& LzssPrefill();
void FillLzssRing(LzssRing& ring);

struct PackedHeader {
    std::uint32_t lengthWord = 0;   // A
    std::uint32_t unpackedSize = 0; // U
};

// The header, or none when the block is shorter than 8 bytes.
std::optional<PackedHeader> ReadPackedHeader(std::span<const std::uint8_t> block);

// True when the block's size equals A + 8 (a block shorter than the header
// is not packed).
bool IsStoredAsPacked(std::span<const std::uint8_t> block);

// True when U could come from this block: at most kMaxUnpackedSize and no
// more than the stream could produce (a reference gives at most 18 bytes for
// 2 stream bytes, so never more than 9 bytes per stream byte).
bool UnpackedSizePlausible(std::span<const std::uint8_t> block);

// Decodes min(U, limit) bytes of the block into `dest`. False, with `dest`
// holding garbage, when the block has no header, `dest` is too small, or the
// stream ends before that many bytes are produced. Never reads past `block`.
bool LzssDecode(std::span<const std::uint8_t> block, std::span<std::uint8_t> dest,
                std::uint32_t limit = kLzssNoLimit);

// The stream alone: decodes exactly `out.size()` bytes from `stream`.
bool LzssDecodeStream(std::span<const std::uint8_t> stream, std::span<std::uint8_t> out);

} // namespace korva
