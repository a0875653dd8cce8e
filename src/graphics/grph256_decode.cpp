// Packed 256-colour images (Grph256Image): a 13-byte header (flags, key,
// position, size), 256 palette entries of present flag, G, R, B, then the
// pixel stream with literal pairs of two plain index bytes. Supported: every
// header value; refused: nothing. A file shorter than its header is left to
// the loader; a stream that ends early keeps the rows it completed.
#include "core/engine.h"
#include "core/log_kinds.h"
#include "graphics/image_decoders.h"
#include "graphics/packed_image_stream.h"

#include <cstring>

namespace korva {

namespace {

constexpr std::size_t kKeyAt = 1, kXAt = 3, kYAt = 5, kWidthAt = 9, kHeightAt = 11;
constexpr std::size_t kPaletteAt = 13;
constexpr int kEntries = 256;
constexpr int kNoKey = 0xFFFF;

// Entries whose present flag is set, by the palette mode, at palBase + i.
void StorePalette(Engine& e, std::span<const std::uint8_t> data, int palMode,
                  const PaletteDestination& palette, int palBase) {
    if (palMode == kPackedPaletteDropped || !palette.Given() || !palette.Fits(e, kEntries))
        return;
    for (int i = 0; i < kEntries; ++i) {
        const std::size_t at = kPaletteAt + 4 * static_cast<std::size_t>(i);
        if ((PackedByte(data, at) & 1) == 0)
            continue;
        const std::uint8_t g = PackedByte(data, at + 1), r = PackedByte(data, at + 2),
                           b = PackedByte(data, at + 3);
        StorePackedEntry(e, palette, palMode, palBase, i, r, g, b);
    }
}

} // namespace

PackedPlacement DecodeGrph256(Engine& e, std::span<const std::uint8_t> data, int palMode,
                              const PaletteDestination& palette, int palBase, IndexImage target,
                              int transKey, int place, int x, int y) {
    PackedPlacement out;
    const int headerKey = PackedField(data, kKeyAt);
    int key = transKey == -1 ? headerKey : transKey == -2 ? kNoKey : (transKey & 0xFFFF);
    if (key != kNoKey)
        key = (key & 0xFF00) | ((key + palBase) & 0xFF);
    const PackedOrigin at =
        PlacePackedImage(place, x, y, static_cast<std::int16_t>(PackedField(data, kXAt)),
                         static_cast<std::int16_t>(PackedField(data, kYAt)));
    const std::int64_t width = PackedField(data, kWidthAt), height = PackedField(data, kHeightAt);
    out.placed = true;
    out.x = at.x;
    out.y = at.y;
    out.w = static_cast<std::int32_t>(width);
    out.h = static_cast<std::int32_t>(height);
    out.key = headerKey;
    StorePalette(e, data, palMode, palette, palBase);
    if (width == 0 || height == 0)
        return out;

    const std::size_t streamAt = kPaletteAt + 4 * kEntries;
    LsbBitReader in(streamAt <= data.size() ? data.subspan(streamAt)
                                            : std::span<const std::uint8_t>());
    const PackedRowClip clip(target, at.x, at.y, width);
    // The pixel ring starts cleared, so a stream that copies from pixels it
    // has not written reads zeros.
    PixelRing ring{};
    const auto base = static_cast<std::uint8_t>(palBase);
    const bool keyed = key != kNoKey;
    const auto keyIndex = static_cast<std::uint8_t>(key);
    auto literal = [&](PixelRing& ring, std::uint64_t t) {
        const std::uint32_t pair = in.Bits(16);
        ring[t & (kPixelRingSize - 1)] = static_cast<std::uint8_t>(pair + base);
        ring[(t + 1) & (kPixelRingSize - 1)] = static_cast<std::uint8_t>((pair >> 8) + base);
    };
    auto output = [&](std::int64_t r) {
        const PackedRowTarget row = clip.Row(r);
        if (!row.row)
            return;
        std::uint64_t from = static_cast<std::uint64_t>(r * width + row.first);
        const std::int64_t n = row.end - row.first;
        const std::size_t start = from & (kPixelRingSize - 1);
        if (!keyed && start + static_cast<std::size_t>(n) <= kPixelRingSize) {
            std::memcpy(row.row, ring.data() + start, static_cast<std::size_t>(n));
            return;
        }
        for (std::int64_t i = 0; i < n; ++i, ++from) {
            const std::uint8_t v = ring[from & (kPixelRingSize - 1)];
            if (!keyed || v != keyIndex)
                row.row[i] = v;
        }
    };
    DecodePackedPixels(in, ring, width, height, clip, literal, output);
    if (clip.Clipped(height))
        ReportOnce(e, kLogPixelRange, "packed picture outside its surface was clipped");
    return out;
}

} // namespace korva
