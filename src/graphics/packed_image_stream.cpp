/*
 * Supplies the parts of the packed image decoder that do not depend on the format: header reads,
 * palette stores, prefix codes and row clipping. DecodePackedPixels takes the copy distances once,
 * then draws position codes and run lengths in turn from one LsbBitReader, so each code must be
 * read to its last bit. PackedRowClip tells it when the rows have left the target.
 */
#include "graphics/packed_image_stream.h"

#include "graphics/image_decoders.h"

#include <algorithm>

namespace korva {

namespace {

// GrphPositionTable: (dx, dy) of each copy source.
struct CopySource {
    int dx, dy;
};
constexpr CopySource kPositionTable[kPositionCodes] = {
    {0, 2},  {2, 0}, {0, 1}, {2, 2},  {0, 4}, {-2, 1},
    {-2, 2}, {2, 1}, {2, 4}, {-2, 4}, {4, 2}, {-4, 2},
};

} // namespace

std::uint8_t PackedByte(std::span<const std::uint8_t> data, std::size_t at) {
    return at < data.size() ? data[at] : 0;
}

std::uint16_t PackedField(std::span<const std::uint8_t> data, std::size_t at) {
    return ReadLe16(data, at).value_or(0);
}

void StorePackedEntry(Engine& e, const PaletteDestination& palette, int palMode, int palBase, int i,
                      std::uint8_t r, std::uint8_t g, std::uint8_t b) {
    // The sum is unsigned so that it wraps instead of overflowing: base 250 with entry 10 gives
    // 260 & 0xFF = 4.
    const std::int64_t place =
        (static_cast<std::uint32_t>(palBase) + static_cast<std::uint32_t>(i)) & 0xFF;
    if (palMode == kPackedPaletteToVars)
        palette.StoreLowBytes(e, place, r, g, b);
    else
        palette.StoreLowBytes(e, place, b, g, r);
}

std::array<std::int64_t, kPositionCodes> CopyDistances(std::int64_t rowLength) {
    std::array<std::int64_t, kPositionCodes> d{};
    // Distances count backwards, so a positive dx lies to the left: with rows of 100 pixels {2, 1}
    // is 102 back and {-2, 1} is 98.
    for (int i = 0; i < kPositionCodes; ++i)
        d[static_cast<std::size_t>(i)] = kPositionTable[i].dx + kPositionTable[i].dy * rowLength;
    return d;
}

int ReadPositionCode(LsbBitReader& in) {
    const std::uint32_t first = in.Bit();
    const std::uint32_t second = in.Bit();
    if (first == 0)
        return second == 0 ? 0 : 2 + static_cast<int>(in.Bit());
    if (second == 0)
        return 1;
    // Value 3 names no position but leads on to a longer code: this pair gives 4 to 6, the next 7
    // to 9, and a last bit 10 or 11.
    std::uint32_t v = in.Bits(2);
    if (v != 3)
        return 4 + static_cast<int>(v);
    v = in.Bits(2);
    if (v != 3)
        return 7 + static_cast<int>(v);
    return 10 + static_cast<int>(in.Bit());
}

std::uint32_t ReadRunLength(LsbBitReader& in) {
    if (in.Bit() != 0)
        return 1;
    // The bits 0 0 1 make n 2, and two more bits then give 4 to 7. No valid run is 0, so 0 can
    // tell the decoder to stop.
    int n = 1;
    while (in.Bit() == 0) {
        if (++n > kMaxRunLengthBits || in.Exhausted())
            return 0;
    }
    return (std::uint32_t{1} << n) + in.Bits(n);
}

PackedOrigin PlacePackedImage(int place, std::int32_t x, std::int32_t y, std::int32_t headerX,
                              std::int32_t headerY) {
    switch (place) {
    case 0:
        return {headerX, headerY};
    case 1:
        return {x, y};
    default:
        // The system's wrapping sums.
        return {static_cast<std::int32_t>(static_cast<std::uint32_t>(x) +
                                          static_cast<std::uint32_t>(headerX)),
                static_cast<std::int32_t>(static_cast<std::uint32_t>(y) +
                                          static_cast<std::uint32_t>(headerY))};
    }
}

PackedRowClip::PackedRowClip(IndexImage target, std::int64_t x, std::int64_t y, std::int64_t width)
    : target_(target), x_(x), y_(y), width_(width),
      rows_(target.rowPitch > 0 ? static_cast<std::int64_t>(target.pixels.size()) / target.rowPitch
                                : 0) {}

PackedRowTarget PackedRowClip::Row(std::int64_t r) const {
    PackedRowTarget out;
    const std::int64_t row = y_ + r;
    if (row < 0 || row >= rows_)
        return out;
    // With x -5, width 20 and pitch 10, columns 5 to 14 remain and column 5 lands on the row's
    // byte 0.
    out.first = std::max<std::int64_t>(0, -x_);
    out.end = std::min<std::int64_t>(width_, target_.rowPitch - x_);
    if (out.end <= out.first)
        return out;
    out.row = target_.pixels.data() + row * target_.rowPitch + x_ + out.first;
    return out;
}

bool PackedRowClip::Clipped(std::int64_t height) const {
    return x_ < 0 || y_ < 0 || x_ + width_ > target_.rowPitch || y_ + height > rows_;
}

} // namespace korva
