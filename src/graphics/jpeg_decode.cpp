// The JPEG decoder: baseline sequential DCT with Huffman coding (SOF0), one
// frame of 8-bit samples and one interleaved scan; greyscale (one component,
// one block per MCU) or YCbCr with Cb and Cr sampled 1 x 1 and Y 1 x 1,
// 2 x 1, 1 x 2 or 2 x 2; restart markers between MCUs. Refused: the other
// coding processes (progressive, lossless, arithmetic, hierarchical: 106),
// other component counts (CMYK among them) and sampling layouts, broken
// tables and segments (105), frames above 16384 pixels a side or 512 MiB of
// output (101). Its inverse DCT, level shift and colour conversion are this
// system's own integer arithmetic, so a picture decodes to the same pixels
// everywhere.
//
// Every read is bounded by the data: past its end the bit reader yields
// zeros and reports that the data ended, which ends the scan with the rows
// decoded so far (the rest stay zero).
#include "graphics/jpeg_decode.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <new>

namespace korva {

namespace {

constexpr int kBlock = 64;

// Natural index of each zig-zag position; positions past 63 map to 63.
constexpr std::array<std::uint8_t, 72> kZigzag = {
    0,  1,  8,  16, 9,  2,  3,  10, 17, 24, 32, 25, 18, 11, 4,  5,  12, 19, 26, 33, 40, 48, 41, 34,
    27, 20, 13, 6,  7,  14, 21, 28, 35, 42, 49, 56, 57, 50, 43, 36, 29, 22, 15, 23, 30, 37, 44, 51,
    58, 59, 52, 45, 38, 31, 39, 46, 53, 60, 61, 54, 47, 55, 62, 63, 63, 63, 63, 63, 63, 63, 63, 63};

// Markers.
constexpr int kSof0 = 0xC0, kDht = 0xC4, kJpg = 0xC8, kSoi = 0xD8, kEoi = 0xD9, kSos = 0xDA,
              kDqt = 0xDB, kRst0 = 0xD0, kRst7 = 0xD7;

// One entry per value of the next 16 bits: the code's length (0: no code
// starts so) and its symbol.
struct HuffEntry {
    std::uint8_t length = 0;
    std::uint8_t symbol = 0;
};
constexpr std::size_t kHuffEntries = 65536;
using HuffTable = std::vector<HuffEntry>;

const HuffEntry* EmptyTable() {
    static const HuffTable empty(kHuffEntries);
    return empty.data();
}

struct FrameComponent {
    std::uint8_t id = 0, h = 0, v = 0, tq = 0;
};
struct ScanComponent {
    std::uint8_t dc = 0, ac = 0;
};

// Sampling layouts.
enum Mode {
    kGrey = 0,
    kColor1x1 = 1,
    kColor2x1 = 2,
    kColor1x2 = 3,
    kColor2x2 = 4,
    kUnsupported = 99
};

struct Context {
    std::span<const std::uint8_t> data;
    std::size_t pos = 0;
    std::uint16_t width = 0, height = 0;
    int componentCount = 0;
    std::array<FrameComponent, 4> components{};
    std::array<ScanComponent, 3> scan{};
    std::array<std::array<std::uint16_t, kBlock>, 4> quant{};
    std::array<HuffTable, 8> huff; // 0-3 DC, 4-7 AC
    std::array<std::int16_t, 3> dcPred{};

    int Byte(std::size_t at) const { return at < data.size() ? data[at] : 0; }
    const HuffEntry* Table(int n) const {
        return huff[static_cast<std::size_t>(n)].empty() ? EmptyTable()
                                                         : huff[static_cast<std::size_t>(n)].data();
    }
};

// A segment's body [begin, end); false when its length runs past the data.
struct Segment {
    std::size_t begin = 0, end = 0;
};
bool ReadSegment(Context& c, Segment& s) {
    if (c.data.size() - std::min(c.pos, c.data.size()) < 2)
        return false;
    const std::size_t length = static_cast<std::size_t>(c.Byte(c.pos) << 8 | c.Byte(c.pos + 1));
    if (length < 2 || length > c.data.size() - c.pos)
        return false;
    s.begin = c.pos + 2;
    s.end = c.pos + length;
    c.pos = s.end;
    return true;
}

int ReadFrame(Context& c, const Segment& s) {
    if (s.end - s.begin < 6)
        return kJpegMalformed;
    c.height = static_cast<std::uint16_t>(c.Byte(s.begin + 1) << 8 | c.Byte(s.begin + 2));
    c.width = static_cast<std::uint16_t>(c.Byte(s.begin + 3) << 8 | c.Byte(s.begin + 4));
    const int count = c.Byte(s.begin + 5);
    if (count > 4 || s.end - s.begin < 6 + 3 * static_cast<std::size_t>(count))
        return kJpegMalformed;
    c.componentCount = count;
    for (int i = 0; i < count; ++i) {
        const std::size_t at = s.begin + 6 + 3 * static_cast<std::size_t>(i);
        FrameComponent& f = c.components[static_cast<std::size_t>(i)];
        f.id = static_cast<std::uint8_t>(c.Byte(at));
        f.h = static_cast<std::uint8_t>(c.Byte(at + 1) >> 4);
        f.v = static_cast<std::uint8_t>(c.Byte(at + 1) & 0x0F);
        f.tq = static_cast<std::uint8_t>(c.Byte(at + 2));
        if (f.tq > 3)
            return kJpegMalformed;
    }
    return kJpegDecoded;
}

// Canonical codes (T.81 Annex C) spread over the 16-bit lookup table.
int ReadHuffmanTables(Context& c, const Segment& s) {
    std::size_t p = s.begin;
    while (p < s.end) {
        const int classAndNumber = c.Byte(p++);
        const int cls = classAndNumber >> 4, number = classAndNumber & 0x0F;
        if (cls > 1 || number > 3)
            return kJpegMalformed;
        HuffTable& table = c.huff[static_cast<std::size_t>(cls * 4 + number)];
        try {
            table.assign(kHuffEntries, HuffEntry{});
        } catch (const std::bad_alloc&) {
            table = {};
            return kJpegNoMemory;
        }
        if (s.end - p < 16)
            return kJpegMalformed;
        std::array<int, 17> counts{};
        int total = 0;
        for (int len = 1; len <= 16; ++len)
            total += counts[static_cast<std::size_t>(len)] = c.Byte(p++);
        if (total > 256 || s.end - p < static_cast<std::size_t>(total))
            return kJpegMalformed;
        std::uint32_t code = 0;
        for (int len = 1; len <= 16; ++len) {
            for (int k = 0; k < counts[static_cast<std::size_t>(len)]; ++k, ++code) {
                if (code >= (1u << len))
                    return kJpegMalformed; // more codes than the length can hold
                const auto symbol = static_cast<std::uint8_t>(c.Byte(p++));
                const std::uint32_t first = code << (16 - len);
                const std::uint32_t span = 1u << (16 - len);
                for (std::uint32_t e = first; e < first + span; ++e)
                    table[e] = {static_cast<std::uint8_t>(len), symbol};
            }
            code <<= 1;
        }
    }
    return kJpegDecoded;
}

std::int16_t PredictorStart(std::uint16_t q0) {
    return static_cast<std::int16_t>(q0 == 0 ? 1024 : 1024 / q0);
}

int ReadQuantTables(Context& c, const Segment& s) {
    std::size_t p = s.begin;
    while (p < s.end) {
        const int precisionAndNumber = c.Byte(p++);
        const int precision = precisionAndNumber >> 4, number = precisionAndNumber & 0x0F;
        if (precision > 1 || number > 3)
            return kJpegMalformed;
        const std::size_t bytes = precision == 0 ? 64 : 128;
        if (s.end - p < bytes)
            return kJpegMalformed;
        std::array<std::uint16_t, kBlock>& q = c.quant[static_cast<std::size_t>(number)];
        for (int k = 0; k < kBlock; ++k) {
            std::uint16_t v = static_cast<std::uint16_t>(c.Byte(p++));
            if (precision == 1)
                v = static_cast<std::uint16_t>(v << 8 | c.Byte(p++));
            q[kZigzag[static_cast<std::size_t>(k)]] = v;
        }
        c.dcPred = {PredictorStart(c.quant[0][0]), 0, 0};
    }
    return kJpegDecoded;
}

// The scan header; the scan data starts where it ends. The first three
// entries give the tables of the frame's first three components.
int ReadScanHeader(Context& c, const Segment& s) {
    if (s.end - s.begin < 1)
        return kJpegMalformed;
    const int count = c.Byte(s.begin);
    if (s.end - s.begin < 1 + 2 * static_cast<std::size_t>(count) + 3)
        return kJpegMalformed;
    for (int i = 0; i < count; ++i) {
        const int tables = c.Byte(s.begin + 2 + 2 * static_cast<std::size_t>(i));
        const int dc = tables >> 4, ac = tables & 0x0F;
        if (dc > 3 || ac > 3)
            return kJpegMalformed;
        if (i < 3)
            c.scan[static_cast<std::size_t>(i)] = {static_cast<std::uint8_t>(dc),
                                                   static_cast<std::uint8_t>(4 + ac)};
    }
    c.pos = s.begin + 1 + 2 * static_cast<std::size_t>(count) + 3;
    return kJpegDecoded;
}

Mode ChooseMode(const Context& c) {
    if (c.componentCount == 1)
        return kGrey;
    if (c.componentCount != 3)
        return kUnsupported;
    const FrameComponent &y = c.components[0], &cb = c.components[1], &cr = c.components[2];
    if (cb.h != 1 || cb.v != 1 || cr.h != 1 || cr.v != 1)
        return kUnsupported;
    if (y.h == 1 && y.v == 1)
        return kColor1x1;
    if (y.h == 2 && y.v == 1)
        return kColor2x1;
    if (y.h == 1 && y.v == 2)
        return kColor1x2;
    if (y.h == 2 && y.v == 2)
        return kColor2x2;
    return kUnsupported;
}

// Entropy-coded data, most significant bit first, a 0x00 after 0xFF skipped.
class ScanBits {
  public:
    ScanBits(std::span<const std::uint8_t> data, std::size_t pos) : data_(data), pos_(pos) {}

    std::uint32_t Peek16() const {
        // Most of the time no 0xFF is among the bytes: no stuffing to skip.
        if (pos_ + 2 < data_.size() && data_[pos_] != 0xFF && data_[pos_ + 1] != 0xFF) {
            const std::uint32_t v = static_cast<std::uint32_t>(data_[pos_]) << 16 |
                                    static_cast<std::uint32_t>(data_[pos_ + 1]) << 8 |
                                    data_[pos_ + 2];
            return (v >> (8 - bitPos_)) & 0xFFFF;
        }
        std::size_t p = pos_;
        const std::uint32_t b0 = Byte(p);
        p = Next(p);
        const std::uint32_t b1 = Byte(p);
        p = Next(p);
        const std::uint32_t b2 = Byte(p);
        return ((b0 << 16 | b1 << 8 | b2) >> (8 - bitPos_)) & 0xFFFF;
    }
    void Advance(int n) {
        const int total = bitPos_ + n;
        for (int i = 0; i < total / 8; ++i)
            pos_ = Next(pos_);
        bitPos_ = total % 8;
        if (pos_ > data_.size() || (pos_ == data_.size() && bitPos_ > 0))
            ended_ = true;
    }
    // A corrupt code ends the scan like the end of the data.
    void Stop() { ended_ = true; }
    bool Ended() const { return ended_; }

    // After an MCU: a restart marker at the next byte boundary is stepped
    // over (true: the predictors restart); the end marker or stepping past
    // the data ends the scan.
    bool RestartMarker() {
        // A stuffed 0xFF whose last bits were padding before a marker.
        if (Byte(pos_) == 0xFF && Byte(pos_ + 1) == 0x00 && Byte(pos_ + 2) == 0xFF &&
            IsScanMarker(Byte(pos_ + 3))) {
            pos_ += 2;
            bitPos_ = 0;
        }
        const std::size_t q = bitPos_ == 0 ? pos_ : pos_ + 1;
        if (Byte(q) != 0xFF)
            return false;
        const int m = Byte(q + 1);
        if (m == kEoi) {
            ended_ = true;
            return false;
        }
        if (m < kRst0 || m > kRst7)
            return false;
        pos_ = q + 2;
        bitPos_ = 0;
        if (pos_ > data_.size())
            ended_ = true;
        return true;
    }

  private:
    static bool IsScanMarker(int m) { return (m >= kRst0 && m <= kRst7) || m == kEoi; }
    std::uint32_t Byte(std::size_t at) const { return at < data_.size() ? data_[at] : 0; }
    std::size_t Next(std::size_t p) const {
        return Byte(p) == 0xFF && Byte(p + 1) == 0x00 ? p + 2 : p + 1;
    }

    std::span<const std::uint8_t> data_;
    std::size_t pos_ = 0;
    int bitPos_ = 0;
    bool ended_ = false;
};

// A Huffman code's symbol; a code no table entry starts ends the scan.
int DecodeSymbol(ScanBits& in, const HuffEntry* table) {
    const HuffEntry& e = table[in.Peek16()];
    if (e.length == 0) {
        in.Stop();
        return 0;
    }
    in.Advance(e.length);
    return e.symbol;
}

// The EXTEND rule of T.81 on the next s bits; sizes above 16 end the scan.
std::int16_t ReceiveExtend(ScanBits& in, int s) {
    if (s == 0)
        return 0;
    if (s > 16) {
        in.Stop();
        return 0;
    }
    const std::int32_t v = static_cast<std::int32_t>(in.Peek16() >> (16 - s));
    in.Advance(s);
    if ((v & (1 << (s - 1))) == 0)
        return static_cast<std::int16_t>(v - (1 << s) + 1);
    return static_cast<std::int16_t>(v);
}

using Block = std::array<std::int16_t, kBlock>;

void DecodeBlock(ScanBits& in, const HuffEntry* dc, const HuffEntry* ac,
                 const std::array<std::uint16_t, kBlock>& q, std::int16_t& pred, Block& block) {
    block.fill(0);
    const std::int16_t diff = ReceiveExtend(in, DecodeSymbol(in, dc));
    pred = static_cast<std::int16_t>(pred + diff);
    block[0] = static_cast<std::int16_t>(pred * q[0]);
    int k = 1;
    while (k < kBlock && !in.Ended()) {
        const int symbol = DecodeSymbol(in, ac);
        const int run = symbol >> 4, size = symbol & 0x0F;
        if (run == 0 && size == 0)
            return; // end of block: the rest stays 0
        const std::int16_t value = ReceiveExtend(in, size);
        k = std::min(k + run, kBlock);
        const int at = kZigzag[static_cast<std::size_t>(k)];
        block[static_cast<std::size_t>(at)] =
            static_cast<std::int16_t>(q[static_cast<std::size_t>(at)] * value);
        ++k;
    }
}

// A shifted copy reduced to a signed 16-bit value.
inline std::int32_t Shifted(std::int32_t x, int n) {
    return static_cast<std::int16_t>(static_cast<std::uint32_t>(x) << n);
}

// The one-dimensional inverse DCT of eight values `stride` apart, shifted
// right by `shift` and kept as their low 16 bits.
void Idct8(std::int16_t* v, int stride, int shift) {
    const std::int32_t x0 = v[0], x1 = v[stride], x2 = v[2 * stride], x3 = v[3 * stride],
                       x4 = v[4 * stride], x5 = v[5 * stride], x6 = v[6 * stride],
                       x7 = v[7 * stride];
    auto m44 = [](std::int32_t x) { return Shifted(x, 5) + Shifted(x, 3) + Shifted(x, 2); };
    auto m42 = [](std::int32_t x) { return Shifted(x, 5) + Shifted(x, 3) + Shifted(x, 1); };
    auto m38 = [](std::int32_t x) { return Shifted(x, 5) + Shifted(x, 2) + Shifted(x, 1); };
    auto m25 = [](std::int32_t x) { return Shifted(x, 4) + Shifted(x, 3) + x; };
    auto m17 = [](std::int32_t x) { return Shifted(x, 4) + x; };
    auto m9 = [](std::int32_t x) { return Shifted(x, 3) + x; };
    const std::int32_t m = (x0 + x4) * 32, f = (x0 - x4) * 32;
    const std::int32_t l = m42(x2) + m17(x6), e = m17(x2) - m42(x6);
    const std::int32_t b = m44(x1) + m38(x3) + m25(x5) + m9(x7);
    const std::int32_t r = m38(x1) - m9(x3) - m44(x5) - m25(x7);
    const std::int32_t u = m25(x1) - m44(x3) + m9(x5) + m38(x7);
    const std::int32_t o = m9(x1) - m25(x3) + m38(x5) - m44(x7);
    const std::int32_t y[8] = {m + l + b, f + e + r, f - e + u, m - l + o,
                               m - l - o, f - e - u, f + e - r, m + l - b};
    for (int i = 0; i < 8; ++i)
        v[i * stride] = static_cast<std::int16_t>(y[i] >> shift);
}

// Whether the seven values after the first (`stride` apart) are all zero.
bool OnlyFirst(const std::int16_t* v, int stride) {
    for (int i = 1; i < 8; ++i)
        if (v[i * stride] != 0)
            return false;
    return true;
}

// With only x0 set all eight outputs are (32 x0) >> shift. The same numbers
// as the full routine, without its work.
void Idct8OrFlat(std::int16_t* v, int stride, int shift) {
    if (!OnlyFirst(v, stride)) {
        Idct8(v, stride, shift);
        return;
    }
    const auto out = static_cast<std::int16_t>((std::int32_t{v[0]} * 32) >> shift);
    for (int i = 0; i < 8; ++i)
        v[i * stride] = out;
}

void InverseDct(Block& block) {
    for (int row = 0; row < 8; ++row)
        Idct8OrFlat(block.data() + 8 * row, 1, 5);
    for (int col = 0; col < 8; ++col)
        Idct8OrFlat(block.data() + col, 8, 8);
}

// v < 0 gives 0, v > 255 gives 255.
inline std::uint8_t ClampGrey(std::int32_t v) {
    return static_cast<std::uint8_t>(std::clamp(v, 0, 255));
}
// s < 0 gives 0, s >= 4096 gives 255, else s >> 4 (4095 >> 4 is 255).
inline std::uint8_t ClampScaled(std::int32_t s) {
    return static_cast<std::uint8_t>(std::clamp(s, 0, 4095) >> 4);
}

struct Output {
    std::uint8_t* bits = nullptr; // the first stored row (the image's bottom row)
    std::int64_t rowBytes = 0;
    int height = 0;
    std::uint8_t* Pixel(int r, int c) const {
        return bits + static_cast<std::int64_t>(height - 1 - r) * rowBytes + 3 * c;
    }
};

// Writes `rows` x `cols` pixels of an MCU whose top-left is (top, left).
// H x V Y blocks (row by row), chroma by nearest neighbour.
template <int H, int V, bool Color>
void WriteMcu(const Output& out, const std::array<Block, 6>& blocks, int top, int left, int rows,
              int cols) {
    for (int i = 0; i < rows; ++i) {
        std::uint8_t* p = out.Pixel(top + i, left);
        const Block* lumaRow = blocks.data() + (i / 8) * H;
        const int at = (i % 8) * 8;
        const std::int16_t* cbRow = blocks[H * V].data() + (i / V) * 8;
        const std::int16_t* crRow = blocks[H * V + 1].data() + (i / V) * 8;
        for (int j = 0; j < cols; ++j, p += 3) {
            const std::int32_t y = lumaRow[j / 8][static_cast<std::size_t>(at + j % 8)];
            if constexpr (!Color) {
                p[0] = p[1] = p[2] = ClampGrey(y);
            } else {
                const std::int32_t cb = cbRow[j / H], cr = crRow[j / H];
                p[0] = ClampScaled(16 * y + 24 * cb);
                p[1] = ClampScaled(16 * y - 9 * cb - 12 * cr);
                p[2] = ClampScaled(16 * y + 20 * cr);
            }
        }
    }
}

using McuWriter = void (*)(const Output&, const std::array<Block, 6>&, int, int, int, int);

McuWriter WriterFor(Mode mode) {
    switch (mode) {
    case kGrey:
        return &WriteMcu<1, 1, false>;
    case kColor1x1:
        return &WriteMcu<1, 1, true>;
    case kColor2x1:
        return &WriteMcu<2, 1, true>;
    case kColor1x2:
        return &WriteMcu<1, 2, true>;
    default:
        return &WriteMcu<2, 2, true>;
    }
}

void WriteHeader(std::vector<std::uint8_t>& dib, int width, int height, std::uint32_t imageBytes) {
    auto put32 = [&](std::size_t at, std::uint32_t v) {
        for (int i = 0; i < 4; ++i)
            dib[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(v >> (8 * i));
    };
    put32(0, 40);
    put32(4, static_cast<std::uint32_t>(width));
    put32(8, static_cast<std::uint32_t>(height));
    dib[12] = 1;  // biPlanes
    dib[14] = 24; // biBitCount
    put32(20, imageBytes);
}

int DecodeScan(Context& c, Mode mode, std::vector<std::uint8_t>& dib) {
    const int width = c.width, height = c.height;
    if (width > kJpegMaxSide || height > kJpegMaxSide)
        return kJpegNoMemory;
    const std::int64_t rowBytes = (3 * static_cast<std::int64_t>(width) + 3) / 4 * 4;
    const std::uint64_t imageBytes =
        static_cast<std::uint64_t>(rowBytes) * static_cast<std::uint64_t>(height);
    if (imageBytes > kJpegMaxOutputBytes)
        return kJpegNoMemory;
    try {
        dib.assign(40 + static_cast<std::size_t>(imageBytes), 0);
    } catch (const std::bad_alloc&) {
        dib = {};
        return kJpegNoMemory;
    }
    WriteHeader(dib, width, height, static_cast<std::uint32_t>(imageBytes));
    const Output out{dib.data() + 40, rowBytes, height};

    const bool color = mode != kGrey;
    const int h = color ? c.components[0].h : 1, v = color ? c.components[0].v : 1;
    const int mcuWidth = 8 * h, mcuHeight = 8 * v;
    const int mcuCols = (width + mcuWidth - 1) / mcuWidth;
    const int mcuRows = (height + mcuHeight - 1) / mcuHeight;
    const int lumaBlocks = h * v;
    const McuWriter write = WriterFor(mode);

    // Per block of an MCU: the component it belongs to.
    std::array<int, 6> componentOf{};
    int blockCount = lumaBlocks;
    if (color) {
        componentOf[static_cast<std::size_t>(blockCount++)] = 1;
        componentOf[static_cast<std::size_t>(blockCount++)] = 2;
    }
    ScanBits in(c.data, c.pos);
    std::array<Block, 6> blocks{};
    for (int my = 0; my < mcuRows; ++my) {
        const int rows = std::min(mcuHeight, height - my * mcuHeight);
        for (int mx = 0; mx < mcuCols; ++mx) {
            const int cols = std::min(mcuWidth, width - mx * mcuWidth);
            for (int b = 0; b < blockCount; ++b) {
                const auto comp =
                    static_cast<std::size_t>(componentOf[static_cast<std::size_t>(b)]);
                DecodeBlock(in, c.Table(c.scan[comp].dc), c.Table(c.scan[comp].ac),
                            c.quant[c.components[comp].tq], c.dcPred[comp],
                            blocks[static_cast<std::size_t>(b)]);
                if (in.Ended())
                    return kJpegDecoded;
            }
            for (int b = 0; b < blockCount; ++b)
                InverseDct(blocks[static_cast<std::size_t>(b)]);
            write(out, blocks, my * mcuHeight, mx * mcuWidth, rows, cols);
            if (in.RestartMarker())
                c.dcPred = {PredictorStart(c.quant[c.components[0].tq][0]), 0, 0};
            if (in.Ended())
                return kJpegDecoded;
        }
    }
    return kJpegDecoded;
}

// Finds SOI: markers before it are stepped over.
int FindStart(Context& c) {
    const std::size_t size = c.data.size();
    for (;;) {
        while (c.pos < size && c.data[c.pos] != 0xFF)
            ++c.pos;
        if (c.pos + 1 >= size)
            return kJpegMalformed;
        const int m = c.data[c.pos + 1];
        if (m == 0xFF) {
            ++c.pos; // a fill byte
            continue;
        }
        c.pos += 2;
        if (m == kEoi)
            return kJpegMalformed;
        if (m == kSoi && c.Byte(c.pos) == 0xFF && c.pos < size)
            return kJpegDecoded;
    }
}

bool OtherProcess(int m) {
    return (m >= 0xC1 && m <= 0xC3) || (m >= 0xC5 && m <= 0xC7) || (m >= 0xC9 && m <= 0xCF);
}

int DecodeSegments(Context& c, std::vector<std::uint8_t>& dib) {
    const std::size_t size = c.data.size();
    for (;;) {
        while (c.pos < size && c.data[c.pos] != 0xFF)
            ++c.pos;
        // Fill bytes (0xFF) may stand before a marker.
        while (c.pos + 1 < size && c.data[c.pos + 1] == 0xFF)
            ++c.pos;
        if (c.pos + 1 >= size)
            return kJpegMalformed;
        const int m = c.data[c.pos + 1];
        c.pos += 2;
        if (OtherProcess(m))
            return kJpegOtherProcess;
        Segment s;
        switch (m) {
        case kSof0:
        case kDht:
        case kDqt:
        case kSos: {
            if (!ReadSegment(c, s))
                return kJpegMalformed;
            int code = m == kSof0  ? ReadFrame(c, s)
                       : m == kDht ? ReadHuffmanTables(c, s)
                       : m == kDqt ? ReadQuantTables(c, s)
                                   : ReadScanHeader(c, s);
            if (code != kJpegDecoded)
                return code;
            if (m == kSos) {
                const Mode mode = ChooseMode(c);
                if (mode == kUnsupported)
                    return kJpegMalformed;
                return DecodeScan(c, mode, dib);
            }
            break;
        }
        case kSoi:
            break;
        case kEoi:
            return kJpegMalformed; // no scan was decoded
        default:
            if (m == kJpg || m >= 0xDC) {
                if (!ReadSegment(c, s))
                    return kJpegMalformed;
            }
            break; // RSTn and the like: nothing
        }
    }
}

} // namespace

int JpegDecode(std::span<const std::uint8_t> data, std::vector<std::uint8_t>& dib) {
    dib.clear();
    Context c;
    c.data = data;
    int code = FindStart(c);
    if (code == kJpegDecoded)
        code = DecodeSegments(c, dib);
    if (code != kJpegDecoded)
        dib = {};
    return code;
}

} // namespace korva
