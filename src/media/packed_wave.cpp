// Packed wave decoding: mode table, the two ADPCM steps, the code readers.
#include "media/packed_wave.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace korva {

namespace {

// Sixty-fourths, by the low three bits of the code.
constexpr std::array<std::uint32_t, 8> kYamahaMultiplier{57, 57, 57, 57, 77, 102, 128, 153};

// The Dialogic ADPCM step table and its index adjustments.
constexpr std::array<int, kOkiLastIndex + 1> kOkiStepTable{
    16,  17,  19,  21,  23,  25,  28,  31,  34,  37,  41,   45,   50,   55,   60,  66,  73,
    80,  88,  97,  107, 118, 130, 143, 157, 173, 190, 209,  230,  253,  279,  307, 337, 371,
    408, 449, 494, 544, 598, 658, 724, 796, 876, 963, 1060, 1166, 1282, 1411, 1552};
// Small codes (0 to 3) move one entry down the step table, large ones (4 to 7) move 2 to 8 entries
// up, so the step follows the loudness of the signal.
constexpr std::array<int, 8> kOkiIndexAdjust{-1, -1, -1, -1, 2, 4, 6, 8};

// Puts the value together byte by byte, lowest first, whatever the machine's byte order. There is
// no range check: the caller must have made sure that four bytes exist at the offset.
std::uint32_t ReadU32(std::span<const std::uint8_t> b, std::size_t at) {
    return static_cast<std::uint32_t>(b[at]) | static_cast<std::uint32_t>(b[at + 1]) << 8 |
           static_cast<std::uint32_t>(b[at + 2]) << 16 |
           static_cast<std::uint32_t>(b[at + 3]) << 24;
}
std::uint16_t ReadU16(std::span<const std::uint8_t> b, std::size_t at) {
    return static_cast<std::uint16_t>(b[at] | b[at + 1] << 8);
}
void WriteU32(std::span<std::uint8_t> b, std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i)
        b[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(v >> (8 * i));
}
// Compares four bytes without looking at the span's length, so callers test the size first.
bool TagAt(std::span<const std::uint8_t> b, std::size_t at, const char* tag) {
    return std::memcmp(b.data() + at, tag, 4) == 0;
}

// Two codes a byte; past the payload's end the codes read as 0.
class NibbleReader {
  public:
    // The position counts half bytes, hence the doubling of the start byte.
    NibbleReader(std::span<const std::uint8_t> payload, std::size_t startByte, bool lowFirst)
        : payload_(payload), nibble_(startByte * 2), lowFirst_(lowFirst) {}
    unsigned Next() {
        std::size_t byte = nibble_ / 2;
        bool first = nibble_ % 2 == 0;
        ++nibble_;
        // The mark is set only by a read beyond the end; the payload's last code is still returned
        // as a good one.
        if (byte >= payload_.size()) {
            exhausted_ = true;
            return 0;
        }
        unsigned b = payload_[byte];
        // Byte A3 gives 3 and then A when the low half comes first, otherwise A and then 3.
        return first == lowFirst_ ? (b & 15u) : (b >> 4);
    }
    bool Exhausted() const { return exhausted_; }

  private:
    std::span<const std::uint8_t> payload_;
    std::size_t nibble_;
    bool lowFirst_;
    bool exhausted_ = false;
};

// The prefix-code bit stream, least significant bit of each byte first.
// Refills past the payload's end append zero bits; a code that needed them
// marks the stream exhausted.
class PrefixCodeReader {
  public:
    explicit PrefixCodeReader(std::span<const std::uint8_t> payload) : payload_(payload) {}
    unsigned Next() {
        // The longest code is 8 bits, so with at least 8 held a code can be read whole without
        // another refill. At most 15 bits are ever held, well inside the 32-bit buffer.
        while (held_ < 8) {
            std::uint32_t b = next_ < payload_.size() ? payload_[next_] : 0;
            ++next_;
            bits_ |= b << held_;
            held_ += 8;
        }
        int ones = 0;
        while (ones < 7 && Bit(ones))
            ++ones;
        unsigned code;
        int length;
        // The bits 1, 1, 0, 1 in reading order are two ones, the zero and a plus: code 2, length
        // 4. With a final 0 the same prefix gives code 10, as 8 is the sign bit of a code.
        if (ones <= 5) {
            // k ones, a zero, then 1 for plus and 0 for minus.
            code = Bit(ones + 1) ? static_cast<unsigned>(ones) : static_cast<unsigned>(ones) + 8;
            length = ones + 2;
        } else if (ones == 6) {
            code = Bit(7) ? 7u : 15u;
            length = 8;
        } else {
            // After seven ones no zero follows, and the last bit has the opposite sense: 1 is
            // minus here. The whole byte FF gives 14 and 7F gives 6, while BF and 3F, with six
            // ones, give 7 and 15.
            code = Bit(7) ? 14u : 6u;
            length = 8;
        }
        bits_ >>= length;
        held_ -= length;
        // Counts the bits that codes used, not those loaded. Zero bits waiting in the buffer do no
        // harm until a code reaches into them.
        consumed_ += static_cast<std::size_t>(length);
        if (consumed_ > payload_.size() * 8)
            exhausted_ = true;
        return code;
    }
    bool Exhausted() const { return exhausted_; }

  private:
    bool Bit(int n) const { return (bits_ >> n) & 1u; }
    std::span<const std::uint8_t> payload_;
    std::size_t next_ = 0;
    std::uint32_t bits_ = 0;
    int held_ = 0;
    std::size_t consumed_ = 0;
    bool exhausted_ = false;
};

// Lets one decoding loop serve mono and interleaved stereo. The right channel of 16-bit stereo has
// offset 2 and stride 4.
struct ChannelLayout {
    std::size_t offset; // of the channel's first sample after the header
    std::size_t stride; // bytes from one of its samples to the next
    int bitsPerSample;
};

void StoreSample(std::span<std::uint8_t> pcm, std::size_t at, std::int16_t sample, int bits) {
    auto u = static_cast<std::uint16_t>(sample);
    if (bits == 16) {
        // A sample that does not fit whole is dropped without notice, so a destination shorter
        // than the data size is filled as far as it goes.
        if (at + 2 <= pcm.size()) {
            pcm[at] = static_cast<std::uint8_t>(u);
            pcm[at + 1] = static_cast<std::uint8_t>(u >> 8);
        }
    } else if (at < pcm.size()) {
        // 8-bit wave samples are unsigned around 0x80: a sample of 0 becomes 80, -32768 becomes 00
        // and 32767 becomes FF.
        pcm[at] = static_cast<std::uint8_t>((u >> 8) + 0x80);
    }
}

// Decodes up to n codes of one channel; returns how many came from the payload.
template <class Reader, class State, class Step>
std::size_t DecodeChannel(Reader& reader, State state, Step step, std::size_t n,
                          std::span<std::uint8_t> pcm, const ChannelLayout& layout) {
    std::size_t decoded = 0;
    for (std::size_t i = 0; i < n; ++i) {
        unsigned code = reader.Next();
        // Tested after the read and before the step, so that the filler code of an exhausted
        // reader never becomes a sample.
        if (reader.Exhausted())
            break;
        std::int16_t sample = step(state, code);
        StoreSample(pcm, layout.offset + i * layout.stride, sample, layout.bitsPerSample);
        ++decoded;
    }
    return decoded;
}

// Decodes the whole left channel and then the whole right one. That order matters for prefix
// codes, where both references name the same reader and the right channel takes up the stream
// after the left. Each channel starts from a fresh state.
template <class Reader, class State, class Step>
std::size_t DecodeStereo(Reader& left, Reader& right, Step step, std::size_t n,
                         std::span<std::uint8_t> pcm, int bits) {
    std::size_t bytes = static_cast<std::size_t>(bits / 8);
    std::size_t l = DecodeChannel(left, State{}, step, n, pcm, {0, 2 * bytes, bits});
    std::size_t r = DecodeChannel(right, State{}, step, n, pcm, {bytes, 2 * bytes, bits});
    // Only frames with both samples count: 100 left and 80 right samples of 16 bits make 80
    // frames, or 320 bytes.
    return std::min(l, r) * 2 * bytes;
}

} // namespace

PackedWaveMode PackedWaveModeOf(std::uint32_t mode) {
    switch (mode) {
    case 1:
        return {WaveCoding::YamahaNibbles, 1, 8};
    case 2:
        return {WaveCoding::OkiNibbles, 1, 16};
    case 3:
        return {WaveCoding::OkiNibbles, 1, 8};
    case 4:
        return {WaveCoding::YamahaPrefix, 1, 16};
    case 8:
        return {WaveCoding::YamahaNibbles, 2, 16};
    case 9:
        return {WaveCoding::YamahaNibbles, 2, 8};
    case 12:
        return {WaveCoding::YamahaPrefix, 2, 16};
    default:
        return {WaveCoding::YamahaNibbles, 1, 16};
    }
}

std::int16_t YamahaStep(YamahaState& s, unsigned code) {
    // The code's low three bits m give a change of (2m + 1) / 8 steps. From the initial step 127,
    // code 3 adds 7 * 127 / 8 = 111, and code 11 subtracts the same.
    std::uint32_t d = ((2 * (code & 7) + 1) * s.step) >> 3;
    std::int32_t p = (code & 8) ? s.predictor - static_cast<std::int32_t>(d)
                                : s.predictor + static_cast<std::int32_t>(d);
    s.predictor = std::clamp(p, -32768, 32767);
    // Code 7 takes the step from 127 to 127 * 153 / 64 = 303. Code 3 would lower it to 113, which
    // the clamp brings back to 127, so the step never falls to a size where it stays 0.
    s.step =
        std::clamp((s.step * kYamahaMultiplier[code & 7]) >> 6, kYamahaInitialStep, kYamahaMaxStep);
    return static_cast<std::int16_t>(s.predictor);
}

std::int16_t OkiStep(OkiState& s, unsigned code) {
    // Uses the step of the index before this code; the index moves afterwards. Code 7 at index 0
    // gives 15 * 16 / 8 = 30 and then moves to index 8.
    int d =
        ((2 * static_cast<int>(code & 7) + 1) * kOkiStepTable[static_cast<std::size_t>(s.index)]) >>
        3;
    int v = (code & 8) ? s.sample - d : s.sample + d;
    s.sample = std::clamp(v, kOkiMinSample, kOkiMaxSample);
    s.index = std::clamp(s.index + kOkiIndexAdjust[code & 7], 0, kOkiLastIndex);
    // The sample lies in -512 to 511, so times 64 it spans -32768 to 32704 and fits 16 bits.
    return static_cast<std::int16_t>(s.sample * 64);
}

std::size_t DecodePackedWave(std::uint32_t mode, std::span<std::uint8_t> destination,
                             std::span<const std::uint8_t> source) {
    if (source.size() < kWaveHeaderSize || destination.size() < kWaveHeaderSize)
        return 0;
    std::copy_n(source.begin(), kWaveHeaderSize, destination.begin());
    std::uint32_t dataSize = ReadU32(source, kWaveDataSizeOffset);
    std::span<const std::uint8_t> payload = source.subspan(kWaveHeaderSize);
    std::span<std::uint8_t> pcm = destination.subspan(kWaveHeaderSize);
    // Destination bytes beyond the header's data size are left as they were.
    if (pcm.size() > dataSize)
        pcm = pcm.first(dataSize);

    PackedWaveMode m = PackedWaveModeOf(mode);
    std::size_t sampleBytes = static_cast<std::size_t>(m.bitsPerSample / 8);
    // The number of codes for each channel: a data size of 1000 in 16-bit stereo gives 250. Bytes
    // left over from an incomplete frame are not decoded.
    std::size_t n = dataSize / (sampleBytes * static_cast<std::size_t>(m.channels));
    auto yamaha = [](YamahaState& s, unsigned c) { return YamahaStep(s, c); };
    auto oki = [](OkiState& s, unsigned c) { return OkiStep(s, c); };
    int bits = m.bitsPerSample;
    ChannelLayout mono{0, sampleBytes, bits};

    std::size_t written = 0;
    if (m.channels == 1) {
        if (m.coding == WaveCoding::YamahaPrefix) {
            PrefixCodeReader r(payload);
            written = DecodeChannel(r, YamahaState{}, yamaha, n, pcm, mono) * sampleBytes;
        } else if (m.coding == WaveCoding::OkiNibbles) {
            // The Oki modes take the low half of each byte first, the Yamaha nibble modes the high
            // half.
            NibbleReader r(payload, 0, true);
            written = DecodeChannel(r, OkiState{}, oki, n, pcm, mono) * sampleBytes;
        } else {
            NibbleReader r(payload, 0, false);
            written = DecodeChannel(r, YamahaState{}, yamaha, n, pcm, mono) * sampleBytes;
        }
    } else if (m.coding == WaveCoding::YamahaPrefix) {
        // The right channel reads on where the left one's last code ended.
        PrefixCodeReader r(payload);
        // State appears in no parameter of DecodeStereo, so it cannot be deduced and has to be
        // named, and the reader type before it.
        written = DecodeStereo<PrefixCodeReader, YamahaState>(r, r, yamaha, n, pcm, bits);
    } else {
        // The right channel starts again with a high nibble at byte n / 2.
        NibbleReader left(payload, 0, false);
        NibbleReader right(payload, n / 2, false);
        written = DecodeStereo<NibbleReader, YamahaState>(left, right, yamaha, n, pcm, bits);
    }
    // The decoders also count samples that StoreSample dropped; the cap brings the result back to
    // bytes really present.
    return std::min(written, pcm.size());
}

std::optional<std::vector<std::uint8_t>> UnpackWaveImage(std::span<const std::uint8_t> file,
                                                         std::string* reason) {
    auto fail = [&](const char* why) -> std::optional<std::vector<std::uint8_t>> {
        if (reason)
            *reason = why;
        return std::nullopt;
    };
    if (file.size() >= 4 && TagAt(file, 0, "RIFF"))
        return std::vector<std::uint8_t>(file.begin(), file.end());
    if (file.size() < kPackedWaveHeadSize)
        return fail("packed wave shorter than its header");
    std::span<const std::uint8_t> header = file.subspan(4, kWaveHeaderSize);
    // These offsets hold only for a 16-byte format chunk directly followed by the data chunk: 20 +
    // 16 = 36. Any extra chunk between them is refused.
    if (!TagAt(header, 0, "RIFF") || !TagAt(header, 8, "WAVE") || !TagAt(header, 12, "fmt ") ||
        ReadU32(header, 16) != 16 || !TagAt(header, 36, "data"))
        return fail("packed wave without a canonical wave header");
    std::uint32_t mode = ReadU32(file, 0);
    PackedWaveMode m = PackedWaveModeOf(mode);
    if (ReadU16(header, 20) != 1 || ReadU16(header, 22) != m.channels ||
        ReadU16(header, 34) != m.bitsPerSample)
        return fail("packed wave header does not describe its mode's output");

    // Every code takes at least 4 bits of payload as nibbles and 2 as prefix
    // codes, so the payload bounds the image whatever the header claims.
    std::uint64_t payloadBytes = file.size() - kPackedWaveHeadSize;
    // 100 payload bytes hold at most 200 nibble codes or 400 prefix codes, which is 400 or 800
    // bytes of 16-bit output. A huge data size in the header thus cannot cause a huge allocation.
    std::uint64_t maxCodes = payloadBytes * (m.coding == WaveCoding::YamahaPrefix ? 4 : 2);
    std::uint64_t dataSize = ReadU32(header, kWaveDataSizeOffset);
    std::uint64_t bound =
        std::min(dataSize, maxCodes * static_cast<std::uint64_t>(m.bitsPerSample / 8));

    std::vector<std::uint8_t> image(kWaveHeaderSize + static_cast<std::size_t>(bound));
    // Skipping the mode word puts the wave header at offset 0, where DecodePackedWave expects it.
    std::size_t written = DecodePackedWave(mode, image, file.subspan(4));
    std::uint64_t frameBytes = static_cast<std::uint64_t>(m.channels * m.bitsPerSample / 8);
    // Compared in whole frames, so a data size of 1001 with 4-byte frames is complete at 1000 and
    // its odd byte is no early end.
    if (written < dataSize / frameBytes * frameBytes) {
        image.resize(kWaveHeaderSize + written);
        WriteU32(image, kWaveDataSizeOffset, static_cast<std::uint32_t>(written));
        // The RIFF size leaves out its own tag and size field, so it is 36 plus the PCM bytes.
        WriteU32(image, 4, static_cast<std::uint32_t>(kWaveHeaderSize - 8 + written));
        // Here the reason comes along with an image, so a filled reason alone does not mean
        // failure.
        if (reason)
            *reason = "packed wave payload ends early";
    }
    return image;
}

} // namespace korva
