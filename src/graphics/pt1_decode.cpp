// pt1 images (Pt1Image): a 32-byte header (version, colour key, position,
// size) and the pixels of a 24-bit picture, top row first, as version 0 an
// LZSS stream of the bytes B, G, R, version 1 an LZSS stream of one byte per
// pixel into the channels of Pt1ChannelMask, or version 2 a predictive bit
// stream. Supported: versions 2 and below (negative ones read as version 0);
// refused: versions above 2, with their box. Decoding stops where the data
// stops and keeps the rows drawn; rows are clipped to the surface after the
// placement has been computed from the header.
#include "core/engine.h"
#include "core/log_kinds.h"
#include "core/message_box.h"
#include "core/sjis_text.h"
#include "files/lzss.h"
#include "graphics/image_decoders.h"
#include "graphics/lsb_bit_reader.h"
#include "graphics/pt1_codes.h"
#include "graphics/rect_paint.h"
#include "graphics/window_blit.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace korva {

namespace {

constexpr std::size_t kHeaderBytes = 32;
constexpr std::int32_t kNoKey = -1;
constexpr int kAllChannels = -1;

std::int32_t Field(std::span<const std::uint8_t> data, std::size_t at) {
    return static_cast<std::int32_t>(ReadLe32(data, at).value_or(0));
}

// The surface rows that image rows land on, clipped to the section. A row
// is decoded whole into `row` and then put down.
class Pt1Rows {
  public:
    Pt1Rows(PixelGrid grid, std::int64_t x, std::int64_t y, std::int64_t width)
        : grid_(grid), x_(x), y_(y), width_(width) {
        first_ = std::max<std::int64_t>(0, -x);
        end_ = std::min<std::int64_t>(width, grid.Columns() - x);
    }
    // The first byte of image pixel `first` in row r, or null when nothing
    // of the row is inside.
    std::uint8_t* Row(std::int64_t r) const {
        const std::int64_t row = y_ + r;
        if (row < 0 || row >= grid_.Rows() || end_ <= first_)
            return nullptr;
        return grid_.pixels + row * grid_.pitch + 3 * (x_ + first_);
    }
    std::int64_t First() const { return first_; }
    std::int64_t Count() const { return end_ - first_; }
    bool Below(std::int64_t r) const { return y_ + r >= grid_.Rows(); }
    bool Clipped(std::int64_t height) const {
        return first_ > 0 || end_ < width_ || y_ < 0 || y_ + height > grid_.Rows();
    }

  private:
    PixelGrid grid_;
    std::int64_t x_, y_, width_, first_ = 0, end_ = 0;
};

// Puts the first `decoded` pixels of a row of B, G, R bytes down, leaving
// out the pixels whose B | G << 8 | R << 16 equals the key (kNoKey: none; a
// key with a top byte never matches).
void PutRow(const Pt1Rows& rows, std::int64_t r, const std::uint8_t* row, std::int64_t decoded,
            std::int64_t key) {
    std::uint8_t* dst = rows.Row(r);
    const std::int64_t n = std::min(rows.Count(), decoded - rows.First());
    if (!dst || n <= 0)
        return;
    const std::uint8_t* src = row + 3 * rows.First();
    if (key == kNoKey) {
        std::memcpy(dst, src, static_cast<std::size_t>(3 * n));
        return;
    }
    for (std::int64_t i = 0; i < n; ++i, src += 3, dst += 3) {
        const std::int64_t v = src[0] | src[1] << 8 | src[2] << 16;
        if (v != key)
            std::memcpy(dst, src, 3);
    }
}

// One byte per pixel into the channels the mask names (1 blue, 2 green, 4
// red, anything else all three); the other bytes keep their values.
void PutChannelRow(const Pt1Rows& rows, std::int64_t r, const std::uint8_t* row,
                   std::int64_t decoded, int mask) {
    std::uint8_t* dst = rows.Row(r);
    const std::int64_t n = std::min(rows.Count(), decoded - rows.First());
    if (!dst || n <= 0)
        return;
    const std::uint8_t* src = row + rows.First();
    const int channel = mask == 1 ? 0 : mask == 2 ? 1 : mask == 4 ? 2 : kAllChannels;
    for (std::int64_t i = 0; i < n; ++i, dst += 3) {
        if (channel == kAllChannels)
            dst[0] = dst[1] = dst[2] = src[i];
        else
            dst[channel] = src[i];
    }
}

// The LZSS coding of PackedBlock data without its size header, read until
// `sink` says it has all it wants or the data ends.
template <typename Sink> void DecodeLzssBytes(std::span<const std::uint8_t> in, Sink&& sink) {
    LzssRing ring;
    FillLzssRing(ring);
    std::uint32_t r = kLzssRingStart;
    std::size_t i = 0;
    constexpr std::uint32_t kMask = kLzssRingSize - 1;
    while (i < in.size()) {
        unsigned flags = in[i++];
        for (int bit = 0; bit < 8; ++bit, flags >>= 1) {
            if (flags & 1) {
                if (i >= in.size())
                    return;
                const std::uint8_t c = in[i++];
                ring[r] = c;
                r = (r + 1) & kMask;
                if (!sink(c))
                    return;
                continue;
            }
            if (in.size() - i < 2)
                return;
            std::uint32_t p = in[i] | (in[i + 1] & 0xF0u) << 4;
            const int n = (in[i + 1] & 0x0F) + 3;
            i += 2;
            for (int k = 0; k < n; ++k) {
                const std::uint8_t c = ring[p];
                p = (p + 1) & kMask;
                ring[r] = c;
                r = (r + 1) & kMask;
                if (!sink(c))
                    return;
            }
        }
    }
}

// Versions 0 and 1: `bytesPerPixel` decoded bytes a pixel, row by row; a
// row the data ends in is put down as far as it got.
void DecodePt1Lzss(std::span<const std::uint8_t> in, const Pt1Rows& rows, std::int64_t width,
                   std::int64_t height, int bytesPerPixel, std::int64_t key, int mask) {
    const std::int64_t rowBytes = width * bytesPerPixel;
    // A row buffer no longer than what the stream can produce (18 bytes for
    // every 2), so an absurd width costs no more memory than the data.
    const std::int64_t limit = 9 * static_cast<std::int64_t>(in.size()) + 18;
    std::vector<std::uint8_t> row(static_cast<std::size_t>(std::min(rowBytes, limit)));
    std::int64_t filled = 0, r = 0;
    auto put = [&]() {
        const std::int64_t pixels = filled / bytesPerPixel;
        if (bytesPerPixel == 3)
            PutRow(rows, r, row.data(), pixels, key);
        else
            PutChannelRow(rows, r, row.data(), pixels, mask);
    };
    bool complete = false;
    DecodeLzssBytes(in, [&](std::uint8_t c) {
        row[static_cast<std::size_t>(filled)] = c;
        if (++filled < rowBytes)
            return true;
        put();
        filled = 0;
        ++r;
        complete = r >= height || rows.Below(r);
        return !complete;
    });
    if (!complete && filled > 0)
        put();
}

constexpr int kDeltaBits = 15;

// Indexed by the next 15 bits (the first bit read lowest): the code's
// length and delta.
struct DeltaEntry {
    std::uint8_t length = 0;
    std::int8_t delta = 0;
};
const std::array<DeltaEntry, 1u << kDeltaBits>& DeltaTable() {
    static const auto table = [] {
        std::array<DeltaEntry, 1u << kDeltaBits> t{};
        for (const Pt1DeltaCode& code : kPt1DeltaCodes) {
            const std::size_t n = std::strlen(code.bits);
            std::uint32_t v = 0;
            for (std::size_t i = 0; i < n; ++i)
                v |= static_cast<std::uint32_t>(code.bits[i] - '0') << i;
            for (std::uint32_t rest = 0; rest < (1u << (kDeltaBits - n)); ++rest)
                t[v | rest << n] = {static_cast<std::uint8_t>(n),
                                    static_cast<std::int8_t>(code.delta)};
        }
        return t;
    }();
    return table;
}

struct Pixel {
    std::uint8_t b = 0, g = 0, r = 0;
};

class PredictiveReader {
  public:
    explicit PredictiveReader(std::span<const std::uint8_t> bits) : in_(bits) {}

    int Delta() {
        const DeltaEntry& d = DeltaTable()[in_.Peek(kDeltaBits)];
        in_.Skip(d.length);
        return d.delta;
    }
    Pixel PlusDeltas(Pixel p) {
        p.b = static_cast<std::uint8_t>(p.b + Delta());
        p.g = static_cast<std::uint8_t>(p.g + Delta());
        p.r = static_cast<std::uint8_t>(p.r + Delta());
        return p;
    }
    Pixel Raw() {
        const std::uint32_t v = in_.Bits(24);
        return {static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 8),
                static_cast<std::uint8_t>(v >> 16)};
    }
    // 1 -> copy, 01 -> plus deltas, 00 -> raw: the first pixel of a row and
    // the pixels of row 0, from the pixel given.
    Pixel Simple(Pixel from) {
        if (in_.Bit())
            return from;
        return in_.Bit() ? PlusDeltas(from) : Raw();
    }
    Pixel Inner(Pixel left, Pixel above, Pixel aboveLeft) {
        const Pixel grad{static_cast<std::uint8_t>(left.b + above.b - aboveLeft.b),
                         static_cast<std::uint8_t>(left.g + above.g - aboveLeft.g),
                         static_cast<std::uint8_t>(left.r + above.r - aboveLeft.r)};
        if (in_.Bit())
            return PlusDeltas(grad); // 1
        if (in_.Bit())
            return grad; // 01
        if (in_.Bit()) {
            // 001x: 0011 left, 0010 left + deltas
            return in_.Bit() ? left : PlusDeltas(left);
        }
        if (in_.Bit())
            return Raw(); // 0001
        if (in_.Bit())
            return in_.Bit() ? PlusDeltas(above) : PlusDeltas(aboveLeft); // 00001x
        return in_.Bit() ? above : aboveLeft;                             // 00000x
    }
    bool Exhausted() const { return in_.Exhausted(); }

  private:
    LsbBitReader in_;
};

// Version 2: the first pixel as three bytes, then the codes. Rows are
// decoded into a pair of buffers (this row, the row above) and put down; a
// row the data ends in is put down as far as it got.
void DecodePt1Predictive(std::span<const std::uint8_t> data, const Pt1Rows& rows,
                         std::int64_t width, std::int64_t height, std::int64_t key) {
    if (data.size() < 3)
        return;
    PredictiveReader in(data.subspan(3));
    // Every pixel after the first takes a bit at least, so no row gets
    // further than this.
    const std::int64_t reach = 8 * static_cast<std::int64_t>(data.size()) + 1;
    const auto columns = static_cast<std::size_t>(std::min(width, reach));
    std::vector<Pixel> above(columns), row(columns);
    std::vector<std::uint8_t> bytes(3 * columns);
    auto put = [&](std::int64_t r, std::size_t decoded) {
        for (std::size_t i = 0; i < decoded; ++i) {
            bytes[3 * i] = row[i].b;
            bytes[3 * i + 1] = row[i].g;
            bytes[3 * i + 2] = row[i].r;
        }
        PutRow(rows, r, bytes.data(), static_cast<std::int64_t>(decoded), key);
    };
    for (std::int64_t r = 0; r < height && !rows.Below(r); ++r) {
        for (std::size_t c = 0; c < columns; ++c) {
            Pixel p;
            if (r == 0 && c == 0)
                p = {data[0], data[1], data[2]};
            else if (r == 0)
                p = in.Simple(row[c - 1]);
            else if (c == 0)
                p = in.Simple(above[0]);
            else
                p = in.Inner(row[c - 1], above[c], above[c - 1]);
            if (in.Exhausted()) {
                put(r, c);
                return;
            }
            row[c] = p;
        }
        put(r, columns);
        if (static_cast<std::int64_t>(columns) < width)
            return; // the data ended within this row
        std::swap(row, above);
    }
}

} // namespace

int LoadPt1(Engine& e, const std::string& name, int slot, std::span<const std::uint8_t> data,
            int key, int posMode) {
    const std::int32_t version = Field(data, 0);
    if (version > 2) {
        ScriptMessageBox2(e, name, Sjis(" の .pt1 version が違います"), BoxButtons::Ok);
        return 0;
    }
    if (data.size() < kHeaderBytes) {
        ReportDamagedImage(e, name);
        return 0;
    }
    std::int64_t useKey = key == -2 ? kNoKey : key == -1 ? Field(data, 4) : key;
    if (useKey == -1)
        useKey = kNoKey;
    // The 32-bit key as it is compared with B | G << 8 | R << 16.
    if (useKey != kNoKey)
        useKey = static_cast<std::uint32_t>(useKey);

    ImagePlacement& p = e.images.placement;
    const std::int32_t hx = Field(data, 8), hy = Field(data, 12);
    auto add = [](std::int32_t a, std::int32_t b) {
        return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) +
                                         static_cast<std::uint32_t>(b));
    };
    if (posMode == -1) {
        p.x = hx;
        p.y = hy;
    } else if (posMode == 1) {
        p.x = add(p.x, hx);
        p.y = add(p.y, hy);
    }
    const std::int32_t w = Field(data, 16), h = Field(data, 20);
    p.w = w;
    p.h = h;

    Surface* s = SurfaceAt(e, slot);
    if (!s || w <= 0 || h <= 0)
        return 1;
    const Pt1Rows rows(GridOf(*s, s->pitch, 3), p.x, p.y, w);
    const std::span<const std::uint8_t> coded = data.subspan(kHeaderBytes);
    if (version == 2) {
        // This coding compares only the key's low three bytes.
        DecodePt1Predictive(coded, rows, w, h, useKey == kNoKey ? kNoKey : useKey & 0xFFFFFF);
    } else if (version == 1) {
        DecodePt1Lzss(coded, rows, w, h, 1, kNoKey, e.images.pt1ChannelMask);
    } else {
        DecodePt1Lzss(coded, rows, w, h, 3, useKey, 0);
    }
    if (rows.Clipped(h))
        ReportOnce(e, kLogPixelRange, "pt1 picture outside its surface was clipped: " + name);
    RefreshIfShown(e, slot, p.x, p.y, w, h, 1);
    return 1;
}

} // namespace korva
