#include "files/lzss.h"

#include <cstring>

namespace korva {

namespace {

constexpr LzssRing MakePrefill() {
    LzssRing ring{};
    std::size_t i = 0;
    for (int v = 0; v < 256; ++v)
        for (int k = 0; k < 13; ++k)
            ring[i++] = static_cast<std::uint8_t>(v);
    for (int v = 0; v < 256; ++v)
        ring[i++] = static_cast<std::uint8_t>(v);
    for (int v = 255; v >= 0; --v)
        ring[i++] = static_cast<std::uint8_t>(v);
    for (int k = 0; k < 128; ++k)
        ring[i++] = 0x00;
    for (int k = 0; k < 110; ++k)
        ring[i++] = 0x20;
    while (i < kLzssRingSize)
        ring[i++] = 0x00;
    return ring;
}

constexpr LzssRing kPrefill = MakePrefill();
static_assert(kPrefill[13 * 255 + 12] == 255 && kPrefill[3328] == 0 && kPrefill[3584] == 255);
static_assert(kPrefill[3968] == 0x20 && kPrefill[4077] == 0x20 && kPrefill[4078] == 0);

std::uint32_t ReadU32(const std::uint8_t* p) {
    return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
           static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

// The decoder works on the output buffer instead of a ring: ring position q,
// when t bytes have been written, holds output byte t - d with
// d = ((0xFEE + t - q - 1) mod 4096) + 1, or the pre-fill when t - d < 0. The
// distance d stays the same through a reference, since the read and write
// positions advance together; d < n is the overlapping copy.

// A reference whose source starts before the output: byte by byte, taking
// the pre-fill where the ring has not been written yet.
inline void CopyFromRingStart(std::uint8_t* out, std::size_t t, std::size_t d, std::uint32_t q,
                              std::size_t n) {
    for (std::size_t i = 0; i < n; ++i) {
        std::size_t pos = t + i;
        out[pos] = pos >= d ? out[pos - d] : kPrefill[(q + i) & (kLzssRingSize - 1)];
    }
}

// Writes n (3..18) bytes of a reference at out + t. `room` tells that 18
// bytes may be written past t (later items overwrite the excess).
inline void CopyReference(std::uint8_t* out, std::size_t t, std::uint32_t q, std::size_t n,
                          bool room) {
    std::size_t d = ((kLzssRingStart + t - q - 1) & (kLzssRingSize - 1)) + 1;
    if (t < d) {
        CopyFromRingStart(out, t, d, q, n);
        return;
    }
    const std::uint8_t* src = out + t - d;
    std::uint8_t* dst = out + t;
    if (d >= kLzssMaxMatch && room) {
        std::memcpy(dst, src, kLzssMaxMatch);
    } else if (d >= n) {
        std::memcpy(dst, src, n);
    } else {
        for (std::size_t i = 0; i < n; ++i)
            dst[i] = src[i];
    }
}

} // namespace

const LzssRing& LzssPrefill() {
    return kPrefill;
}

void FillLzssRing(LzssRing& ring) {
    ring = kPrefill;
}

std::optional<PackedHeader> ReadPackedHeader(std::span<const std::uint8_t> block) {
    if (block.size() < kPackedHeaderSize)
        return std::nullopt;
    return PackedHeader{ReadU32(block.data()), ReadU32(block.data() + 4)};
}

bool IsStoredAsPacked(std::span<const std::uint8_t> block) {
    auto h = ReadPackedHeader(block);
    return h && block.size() == static_cast<std::uint64_t>(h->lengthWord) + kPackedHeaderSize;
}

bool UnpackedSizePlausible(std::span<const std::uint8_t> block) {
    auto h = ReadPackedHeader(block);
    if (!h)
        return false;
    std::uint64_t stream = block.size() - kPackedHeaderSize;
    return h->unpackedSize <= kMaxUnpackedSize && h->unpackedSize <= 9 * stream;
}

bool LzssDecodeStream(std::span<const std::uint8_t> stream, std::span<std::uint8_t> dest) {
    const std::uint8_t* in = stream.data();
    const std::uint8_t* const inEnd = in + stream.size();
    std::uint8_t* const out = dest.data();
    const std::size_t length = dest.size();
    std::size_t t = 0;

    constexpr std::size_t kGroupIn = 17;   // flag byte + 8 references
    constexpr std::size_t kGroupOut = 144; // 8 references of 18 bytes
    while (t < length) {
        if (static_cast<std::size_t>(inEnd - in) >= kGroupIn && length - t >= kGroupOut) {
            // A whole group fits in both buffers: no bounds to test.
            unsigned flags = *in++;
            if (flags == 0xFF) { // eight literals: one copy
                std::memcpy(out + t, in, 8);
                in += 8;
                t += 8;
                continue;
            }
            for (int bit = 0; bit < 8; ++bit, flags >>= 1) {
                if (flags & 1) {
                    out[t++] = *in++;
                } else {
                    std::uint32_t q = in[0] | (in[1] & 0xF0u) << 4;
                    std::size_t n = (in[1] & 0x0Fu) + 3;
                    in += 2;
                    CopyReference(out, t, q, n, true);
                    t += n;
                }
            }
            continue;
        }
        // Near either end: every item is tested.
        if (in == inEnd)
            return false;
        unsigned flags = *in++;
        for (int bit = 0; bit < 8 && t < length; ++bit, flags >>= 1) {
            if (flags & 1) {
                if (in == inEnd)
                    return false;
                out[t++] = *in++;
            } else {
                if (inEnd - in < 2)
                    return false;
                std::uint32_t q = in[0] | (in[1] & 0xF0u) << 4;
                std::size_t n = (in[1] & 0x0Fu) + 3;
                in += 2;
                if (n > length - t)
                    n = length - t; // a reference is cut at the end
                CopyReference(out, t, q, n, length - t >= kLzssMaxMatch);
                t += n;
            }
        }
    }
    return true;
}

bool LzssDecode(std::span<const std::uint8_t> block, std::span<std::uint8_t> dest,
                std::uint32_t limit) {
    auto h = ReadPackedHeader(block);
    if (!h)
        return false;
    std::uint32_t length = h->unpackedSize > limit ? limit : h->unpackedSize;
    if (length > dest.size())
        return false;
    return LzssDecodeStream(block.subspan(kPackedHeaderSize), dest.first(length));
}

} // namespace korva
