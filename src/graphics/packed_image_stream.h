// What the packed 16- and 256-colour images share: the pixel stream of
// literal pairs and copies from 12 fixed positions through a 4096-pixel
// ring, its prefix codes, the header placement and the clipped row output.
// Each format supplies its literal pair and its row output.
//
// Bounds: the stream is read through an LsbBitReader, and decoding stops at
// the first code that runs past the data, at a run length longer than 24
// bits, after the last row, or once the rows land below the target; what was
// drawn stays. Rows are clipped to the target after the placement has been
// computed from the unclipped header values.
#pragma once

#include "graphics/bmp_reader.h"
#include "graphics/lsb_bit_reader.h"
#include "graphics/palette_destination.h"

#include <array>
#include <cstdint>

namespace korva {

struct Engine;

constexpr std::size_t kPixelRingSize = 4096;
constexpr int kPositionCodes = 12;
constexpr int kNoLastCopy = -1;
constexpr int kMaxRunLengthBits = 24;

using PixelRing = std::array<std::uint8_t, kPixelRingSize>;

// Header bytes and little-endian 16-bit fields; 0 past the end.
std::uint8_t PackedByte(std::span<const std::uint8_t> data, std::size_t at);
std::uint16_t PackedField(std::span<const std::uint8_t> data, std::size_t at);

// Stores palette entry i at place (palBase + i) mod 256 by the palette mode
// (kPackedPaletteToVars: bytes red, green, blue; otherwise blue, green, red).
void StorePackedEntry(Engine& e, const PaletteDestination& palette, int palMode, int palBase, int i,
                      std::uint8_t r, std::uint8_t g, std::uint8_t b);

// The 12 copy sources as pixel distances back from the write position.
std::array<std::int64_t, kPositionCodes> CopyDistances(std::int64_t rowLength);

// 00 0; 10 1; 01 b 2 + b; 11 b0 b1 4 + v (v < 3); 11 11 b0 b1 7 + v (v < 3);
// 11 11 11 b 10 + b (bits in reading order).
int ReadPositionCode(LsbBitReader& in);

// In pixel pairs: 1 gives 1; else N zero bits up to a 1 bit (N counting the
// first), then N bits k: 2^N + sum bit_k 2^k. 0 when N is above 24.
std::uint32_t ReadRunLength(LsbBitReader& in);

// Where an image goes by the place argument (the placement mode plus 1): 0
// the header position, 1 the given one, any other their sum.
struct PackedOrigin {
    std::int32_t x = 0, y = 0;
};
PackedOrigin PlacePackedImage(int place, std::int32_t x, std::int32_t y, std::int32_t headerX,
                              std::int32_t headerY);

// The target rows that image row r lands on, clipped.
struct PackedRowTarget {
    std::uint8_t* row = nullptr;     // the target byte of image column `first`
    std::int64_t first = 0, end = 0; // image columns inside the target
};
class PackedRowClip {
  public:
    PackedRowClip(IndexImage target, std::int64_t x, std::int64_t y, std::int64_t width);
    // Nothing of row r is inside when row is null.
    PackedRowTarget Row(std::int64_t r) const;
    // Rows from r on all lie below the target.
    bool Below(std::int64_t r) const { return y_ + r >= rows_; }
    // Some pixel of the image fell outside the target.
    bool Clipped(std::int64_t height) const;

  private:
    IndexImage target_;
    std::int64_t x_, y_, width_, rows_;
};

// Decodes the pixel stream: one literal pair, then position codes, each a
// literal run (the code of the last copy) or a copy of a run of pairs. After
// each completed row `output(r)` gets it (ring positions r * rowLength on,
// modulo the ring size). literal(ring, t) writes the pair at ring position t.
template <typename Literal, typename Output>
void DecodePackedPixels(LsbBitReader& in, PixelRing& ring, std::int64_t rowLength,
                        std::int64_t rows, const PackedRowClip& clip, Literal&& literal,
                        Output&& output) {
    if (rowLength <= 0 || rows <= 0)
        return;
    const std::array<std::int64_t, kPositionCodes> distance = CopyDistances(rowLength);
    constexpr std::uint64_t kMask = kPixelRingSize - 1;
    std::uint64_t t = 0; // pixels written
    std::int64_t done = 0;
    std::uint64_t rowEnd = static_cast<std::uint64_t>(rowLength);
    // False once the last row (or the last row inside the target) is out.
    auto rowsAfterPair = [&]() {
        while (t >= rowEnd) {
            output(done);
            ++done;
            rowEnd += static_cast<std::uint64_t>(rowLength);
            if (done == rows || clip.Below(done))
                return false;
        }
        return true;
    };
    auto literalPair = [&]() {
        literal(ring, t);
        if (in.Exhausted())
            return false;
        t += 2;
        return rowsAfterPair();
    };

    if (!literalPair())
        return;
    int lastCopy = 0;
    for (;;) {
        const int p = ReadPositionCode(in);
        if (in.Exhausted())
            return;
        if (p == lastCopy) {
            lastCopy = kNoLastCopy;
            do {
                if (!literalPair())
                    return;
            } while (in.Bit() != 0 && !in.Exhausted());
            if (in.Exhausted())
                return;
            continue;
        }
        lastCopy = p;
        const std::uint32_t pairs = ReadRunLength(in);
        if (pairs == 0 || in.Exhausted())
            return;
        const std::uint64_t back =
            static_cast<std::uint64_t>(distance[static_cast<std::size_t>(p)]);
        for (std::uint32_t i = 0; i < pairs; ++i) {
            const std::uint64_t from = t - back;
            ring[t & kMask] = ring[from & kMask];
            ring[(t + 1) & kMask] = ring[(from + 1) & kMask];
            t += 2;
            if (!rowsAfterPair())
                return;
        }
    }
}

} // namespace korva
