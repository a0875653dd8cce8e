// Packed 16-colour images (Grph16Image): a 12-byte header (flags, key,
// position in units of 8 pixels, size), an optional palette block of 16
// entries of 4-bit G, R, B (bytes or nibbles, with an optional mask of the
// entries stored), then the pixel stream, whose literal colours are
// move-to-front codes over a list per preceding colour. Supported: every
// header value; refused: nothing. A stream that ends early keeps the rows it
// completed.
#include "core/engine.h"
#include "core/log_kinds.h"
#include "graphics/image_decoders.h"
#include "graphics/packed_image_stream.h"

#include <algorithm>

namespace korva {

namespace {

constexpr std::size_t kKeyAt = 1, kXAt = 2, kYAt = 4, kWidthAt = 8, kHeightAt = 10;
constexpr std::size_t kPaletteAt = 12;
constexpr int kColors = 16;
constexpr int kNoKey = 0xFF;
constexpr std::uint8_t kNoPalette = 0x10;
constexpr std::uint8_t kNibbles = 0x20;
constexpr std::uint8_t kMasked = 0x40;

// Reads the palette block; returns where the bit stream starts.
std::size_t ReadPalette(Engine& e, std::span<const std::uint8_t> data, int palMode,
                        const PaletteDestination& palette, int palBase) {
    const std::uint8_t flags = PackedByte(data, 0);
    if (flags & kNoPalette)
        return kPaletteAt;
    std::size_t at = kPaletteAt;
    std::uint32_t mask = 0xFFFF;
    if (flags & kMasked) {
        mask = PackedField(data, at);
        at += 2;
    }
    // Component k (entry k / 3, in the order G, R, B) as a 4-bit value.
    const bool nibbles = (flags & kNibbles) != 0;
    auto component = [&](int k) -> std::uint8_t {
        if (!nibbles)
            return PackedByte(data, at + static_cast<std::size_t>(k));
        const std::uint8_t b = PackedByte(data, at + static_cast<std::size_t>(k) / 2);
        return k % 2 == 0 ? (b & 0x0F) : (b >> 4);
    };
    const bool store =
        palMode != kPackedPaletteDropped && palette.Given() && palette.Fits(e, kColors);
    for (int i = 0; i < kColors && store; ++i) {
        if ((mask >> i & 1) == 0)
            continue;
        const auto g = static_cast<std::uint8_t>(component(3 * i) * 17);
        const auto r = static_cast<std::uint8_t>(component(3 * i + 1) * 17);
        const auto b = static_cast<std::uint8_t>(component(3 * i + 2) * 17);
        StorePackedEntry(e, palette, palMode, palBase, i, r, g, b);
    }
    return at + (nibbles ? 24 : 48);
}

// The 16 move-to-front lists: list c starts as (16 - c - j) mod 16 at place j.
struct ColorLists {
    std::array<std::array<std::uint8_t, kColors>, kColors> list;
    ColorLists() {
        for (int c = 0; c < kColors; ++c)
            for (int j = 0; j < kColors; ++j)
                list[static_cast<std::size_t>(c)][static_cast<std::size_t>(j)] =
                    static_cast<std::uint8_t>((32 - c - j) % kColors);
    }

    // 00 0; 01 1; 10 b 2 + b; 11 0 b0 b1 4 + v; 11 1 b0 b1 b2 8 + v; the
    // colour at that place moves to the front.
    std::uint8_t Read(LsbBitReader& in, int previous) {
        std::array<std::uint8_t, kColors>& l = list[static_cast<std::size_t>(previous & 0x0F)];
        const std::uint32_t first = in.Bit();
        const std::uint32_t second = in.Bit();
        int k = 0;
        if (first == 0)
            k = static_cast<int>(second);
        else if (second == 0)
            k = 2 + static_cast<int>(in.Bit());
        else if (in.Bit() == 0)
            k = 4 + static_cast<int>(in.Bits(2));
        else
            k = 8 + static_cast<int>(in.Bits(3));
        const std::uint8_t color = l[static_cast<std::size_t>(k)];
        std::copy_backward(l.begin(), l.begin() + k, l.begin() + k + 1);
        l[0] = color;
        return color;
    }
};

} // namespace

PackedPlacement DecodeGrph16(Engine& e, std::span<const std::uint8_t> data, int palMode,
                             const PaletteDestination& palette, int palBase, IndexImage target,
                             int transKey, int place, int x, int y) {
    PackedPlacement out;
    const int headerKey = PackedByte(data, kKeyAt);
    const int key = transKey == -1 ? headerKey : transKey == -2 ? kNoKey : (transKey & 0xFF);
    const auto headerX = static_cast<std::int32_t>(
        static_cast<std::uint32_t>(static_cast<std::int16_t>(PackedField(data, kXAt))) * 8u);
    const PackedOrigin at =
        PlacePackedImage(place, x, y, headerX, static_cast<std::int16_t>(PackedField(data, kYAt)));
    const std::int64_t width = std::int64_t{PackedField(data, kWidthAt)} * 8;
    const std::int64_t height = PackedField(data, kHeightAt);
    out.placed = true;
    out.x = at.x;
    out.y = at.y;
    out.w = static_cast<std::int32_t>(width);
    out.h = static_cast<std::int32_t>(height);
    out.key = headerKey;
    const std::size_t streamAt = ReadPalette(e, data, palMode, palette, palBase);
    if (width == 0 || height == 0)
        return out;

    LsbBitReader in(streamAt <= data.size() ? data.subspan(streamAt)
                                            : std::span<const std::uint8_t>());
    const PackedRowClip clip(target, at.x, at.y, width);
    PixelRing ring{};
    ColorLists lists;
    bool first = true;
    auto literal = [&](PixelRing& ring, std::uint64_t t) {
        constexpr std::uint64_t kMask = kPixelRingSize - 1;
        std::uint8_t c1;
        if (first) {
            c1 = static_cast<std::uint8_t>(in.Bits(4));
            first = false;
        } else {
            c1 = lists.Read(in, ring[(t - 1) & kMask]);
        }
        ring[t & kMask] = c1;
        ring[(t + 1) & kMask] = lists.Read(in, c1);
    };
    const auto base = static_cast<std::uint8_t>(palBase);
    auto output = [&](std::int64_t r) {
        const PackedRowTarget row = clip.Row(r);
        if (!row.row)
            return;
        std::uint64_t from = static_cast<std::uint64_t>(r * width + row.first);
        const std::int64_t n = row.end - row.first;
        for (std::int64_t i = 0; i < n; ++i, ++from) {
            const std::uint8_t v = ring[from & (kPixelRingSize - 1)];
            if (key == kNoKey || v != key)
                row.row[i] = static_cast<std::uint8_t>(v + base);
        }
    };
    DecodePackedPixels(in, ring, width, height, clip, literal, output);
    if (clip.Clipped(height))
        ReportOnce(e, kLogPixelRange, "packed picture outside its surface was clipped");
    return out;
}

} // namespace korva
