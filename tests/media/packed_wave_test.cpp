// Packed wave decoding: the worked steps, saturation, the prefix codes, every
// mode round-tripped through the fixture packer, and damaged files.
#include "fixtures/packed_wave_writer.h"
#include "media/packed_wave.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

namespace korva {
namespace {

using fixtures::PcmSound;

// Lays out a packed file as a four-byte little-endian mode, a wave header, then the codes. Only
// the low mode byte is written, so mode must stay below 256. dataSize is the decoded size the
// header claims and is not checked against payload, which lets a test make the two disagree.
std::vector<std::uint8_t> PackedFile(std::uint32_t mode, int channels, int bits,
                                     std::uint32_t dataSize, std::vector<std::uint8_t> payload) {
    std::vector<std::uint8_t> file{static_cast<std::uint8_t>(mode), 0, 0, 0};
    auto header = fixtures::WaveHeader(channels, bits, 22050, dataSize);
    file.insert(file.end(), header.begin(), header.end());
    file.insert(file.end(), payload.begin(), payload.end());
    return file;
}

// The image must hold at least 2 * (index + 1) bytes after the header, as nothing here checks the
// bounds. The two bytes are joined as an int, and the cast restores the sign: FF FF gives -1.
std::int16_t Sample16(const std::vector<std::uint8_t>& image, std::size_t index) {
    std::size_t at = kWaveHeaderSize + 2 * index;
    return static_cast<std::int16_t>(image[at] | image[at + 1] << 8);
}

std::vector<std::uint8_t> Unpack(const std::vector<std::uint8_t>& file,
                                 std::string* reason = nullptr) {
    auto image = UnpackWaveImage(file, reason);
    // An ASSERT_ macro needs a void function, so a failure is recorded here and the caller carries
    // on with an empty image. Callers should check the size before indexing into it.
    EXPECT_TRUE(image.has_value()) << (reason ? *reason : "");
    return image.value_or(std::vector<std::uint8_t>{});
}

TEST(PackedWaveTest, WorkedYamahaAndOkiSteps) {
    // Yamaha, byte 0x70: code 7 then code 0.
    auto yamaha = Unpack(PackedFile(0, 1, 16, 4, {0x70}));
    ASSERT_EQ(yamaha.size(), kWaveHeaderSize + 4);
    EXPECT_EQ(Sample16(yamaha, 0), 238);
    // The second sample adds 37, which is 303 / 8 rounded down: the step that code 7 left behind
    // already applies to code 0.
    EXPECT_EQ(Sample16(yamaha, 1), 275);
    YamahaState s;
    YamahaStep(s, 7);
    EXPECT_EQ(s.step, 303u);
    YamahaStep(s, 0);
    EXPECT_EQ(s.step, 269u);

    // OKI, byte 0x07: the low nibble 7 comes first.
    auto oki = Unpack(PackedFile(2, 1, 16, 2, {0x07}));
    // A data size of 2 asks for one 16-bit sample, so only the low nibble matters here. 1920 is 30
    // * 64, because the OKI output is scaled up by 64.
    EXPECT_EQ(Sample16(oki, 0), 1920);
    OkiState o;
    OkiStep(o, 7);
    EXPECT_EQ(o.index, 8);
}

TEST(PackedWaveTest, DecoderStatesSaturate) {
    // Code 15 is code 7 with the sign bit (8) set, so the first two states run to opposite limits.
    // Code 0 can only shrink the step, which shows that the initial step is also the floor.
    YamahaState up, down, quiet;
    for (int i = 0; i < 200; ++i) {
        YamahaStep(up, 7);
        YamahaStep(down, 15);
        YamahaStep(quiet, 0);
    }
    EXPECT_EQ(up.predictor, 32767);
    EXPECT_EQ(up.step, kYamahaMaxStep);
    EXPECT_EQ(down.predictor, -32768);
    EXPECT_EQ(quiet.step, kYamahaInitialStep);

    OkiState high, low, still;
    std::int16_t highOut = 0, lowOut = 0;
    for (int i = 0; i < 200; ++i) {
        highOut = OkiStep(high, 7);
        lowOut = OkiStep(low, 15);
        OkiStep(still, 0);
    }
    // The range is lopsided: 511 * 64 is 32704, short of the 16-bit maximum, while -512 * 64 is
    // exactly -32768.
    EXPECT_EQ(highOut, 511 * 64);
    EXPECT_EQ(lowOut, -512 * 64);
    EXPECT_EQ(high.index, kOkiLastIndex);
    EXPECT_EQ(still.index, 0);
}

TEST(PackedWaveTest, PlainFilesOtherModesAndEmptySounds) {
    auto plain = fixtures::PlainWaveFile(PcmSound{1, 16, 22050, {1, -2, 3}});
    EXPECT_EQ(Unpack(plain), plain);

    auto mode0 = Unpack(PackedFile(0, 1, 16, 8, {0x70, 0x9F, 0x31, 0xC4}));
    auto mode5 = Unpack(PackedFile(5, 1, 16, 8, {0x70, 0x9F, 0x31, 0xC4}));
    EXPECT_EQ(std::vector<std::uint8_t>(mode0.begin() + 44, mode0.end()),
              std::vector<std::uint8_t>(mode5.begin() + 44, mode5.end()));

    // No data is a valid sound, not an error: the result is the header alone.
    auto empty = Unpack(PackedFile(0, 1, 16, 0, {}));
    EXPECT_EQ(empty, fixtures::WaveHeader(1, 16, 22050, 0));
}

// Each prefix code by its bits in reading order; the stream is read from the
// least significant bit of each byte upward.
struct PrefixCase {
    const char* bits;
    unsigned code;
};
class PrefixCodeTest : public ::testing::TestWithParam<PrefixCase> {};

// Checks the table against both the packer and the decoder, so a mistake the two share cannot
// cancel out. The bits fill each byte from bit 0: "1101" sets bits 0, 1 and 3, giving 0x0B. The
// longest code has eight bits, and the data size of 2 stops decoding after one sample, so the zero
// padding is not taken for more codes.
TEST_P(PrefixCodeTest, DecodesToItsCode) {
    const PrefixCase& c = GetParam();
    EXPECT_EQ(fixtures::PrefixCodeBits(c.code), c.bits);
    std::vector<std::uint8_t> payload(2, 0);
    for (std::size_t i = 0; c.bits[i]; ++i)
        if (c.bits[i] == '1')
            payload[i / 8] |= static_cast<std::uint8_t>(1u << (i % 8));
    auto image = Unpack(PackedFile(4, 1, 16, 2, payload));
    YamahaState fresh;
    // The expected value comes from the plain Yamaha step, since mode 4 differs in how codes are
    // stored and not in what they do.
    EXPECT_EQ(Sample16(image, 0), YamahaStep(fresh, c.code));
}

// Codes 0 to 5 are that many ones, a zero, then a sign bit where 1 means positive. After six ones,
// two bits pick the code, and 6 and 14 turn the sign round: "10" is 6 and "11" is 14, but "01" is
// 7 and "00" is 15.
INSTANTIATE_TEST_SUITE_P(Table, PrefixCodeTest,
                         ::testing::Values(PrefixCase{"01", 0}, PrefixCase{"00", 8},
                                           PrefixCase{"101", 1}, PrefixCase{"100", 9},
                                           PrefixCase{"1101", 2}, PrefixCase{"1100", 10},
                                           PrefixCase{"11101", 3}, PrefixCase{"11100", 11},
                                           PrefixCase{"111101", 4}, PrefixCase{"111100", 12},
                                           PrefixCase{"1111101", 5}, PrefixCase{"1111100", 13},
                                           PrefixCase{"11111110", 6}, PrefixCase{"11111111", 14},
                                           PrefixCase{"11111101", 7}, PrefixCase{"11111100", 15}));

// A slow tone on the left, a different one on the right, so a channel read
// from the wrong place cannot pass.
PcmSound Tones(int channels, int bits, std::size_t frames, double amplitude) {
    PcmSound sound{channels, bits, 22050, {}};
    for (std::size_t i = 0; i < frames; ++i) {
        double t = static_cast<double>(i);
        sound.samples.push_back(static_cast<std::int16_t>(amplitude * std::sin(t / 9.0)));
        if (channels == 2)
            sound.samples.push_back(static_cast<std::int16_t>(amplitude * std::cos(t / 5.0) * 0.6));
    }
    return sound;
}

struct RoundTripCase {
    std::uint32_t mode;
    std::size_t frames;
    int maxError; // in 16-bit units
};
class PackedWaveRoundTripTest : public ::testing::TestWithParam<RoundTripCase> {};

// The mode alone decides channels and sample width, so a case gives just a mode, a length and a
// tolerance. Odd lengths matter because four-bit codes can then end halfway through a byte: 401 of
// them take 200 and a half.
TEST_P(PackedWaveRoundTripTest, DecodesCloseToTheSource) {
    const RoundTripCase& c = GetParam();
    PackedWaveMode m = PackedWaveModeOf(c.mode);
    PcmSound sound = Tones(m.channels, m.bitsPerSample, c.frames, 12000);
    auto file = fixtures::PackedWaveFile(c.mode, sound);
    ASSERT_TRUE(file.has_value());
    std::string reason;
    auto image = Unpack(*file, &reason);
    // An image can come back together with a reason when the payload ends early, so an empty
    // reason is what shows a complete decode.
    EXPECT_EQ(reason, "");

    // The image is the plain file of the decoded sound: same header and size.
    auto expectedHeader = fixtures::WaveHeader(
        m.channels, m.bitsPerSample, 22050,
        static_cast<std::uint32_t>(sound.samples.size() * (m.bitsPerSample / 8)));
    // This has to stop the test on a mismatch, because the header comparison below reads from the
    // image without checking its length.
    ASSERT_EQ(image.size(), kWaveHeaderSize + sound.samples.size() * (m.bitsPerSample / 8));
    EXPECT_TRUE(std::equal(expectedHeader.begin(), expectedHeader.end(), image.begin()));
    auto decoded = fixtures::ReadPlainWave(image);
    ASSERT_TRUE(decoded.has_value());
    ASSERT_EQ(decoded->samples.size(), sound.samples.size());
    // The decoders start from silence with their smallest step: the first
    // frames only ramp up to the tone.
    int worst = 0;
    // Samples are interleaved, so skipping 16 frames means skipping 32 entries in stereo.
    for (std::size_t i = 16 * static_cast<std::size_t>(m.channels); i < sound.samples.size(); ++i)
        worst = std::max(worst, std::abs(decoded->samples[i] - sound.samples[i]));
    EXPECT_LE(worst, c.maxError);
}

INSTANTIATE_TEST_SUITE_P(EveryMode, PackedWaveRoundTripTest,
                         ::testing::Values(RoundTripCase{0, 400, 1500}, RoundTripCase{1, 401, 1500},
                                           RoundTripCase{2, 400, 2500}, RoundTripCase{3, 401, 2500},
                                           RoundTripCase{4, 399, 1500}, RoundTripCase{8, 400, 1500},
                                           RoundTripCase{8, 401, 1500}, RoundTripCase{9, 301, 1500},
                                           RoundTripCase{12, 400, 1500},
                                           RoundTripCase{12, 401, 1500}));

TEST(PackedWaveTest, PayloadEndingEarlyKeepsWhatWasDecoded) {
    auto file = *fixtures::PackedWaveFile(0, Tones(1, 16, 100, 8000));
    auto whole = Unpack(file);
    file.resize(kPackedWaveHeadSize + 10); // 20 of 100 codes
    std::string reason;
    auto cut = Unpack(file, &reason);
    EXPECT_FALSE(reason.empty());
    // Ten bytes hold 20 four-bit codes, each giving a 16-bit sample: 40 bytes, not the 200 the
    // header promised.
    ASSERT_EQ(cut.size(), kWaveHeaderSize + 40);
    EXPECT_TRUE(std::equal(cut.begin() + 44, cut.end(), whole.begin() + 44));
    auto asPlain = fixtures::ReadPlainWave(cut);
    ASSERT_TRUE(asPlain.has_value());
    EXPECT_EQ(asPlain->samples.size(), 20u);

    // A header claiming 4 GB over four payload bytes allocates by the payload.
    auto huge = Unpack(PackedFile(0, 1, 16, 0xFFFFFFF0u, {1, 2, 3, 4}), &reason);
    // Four bytes are eight codes, hence 16 bytes of samples.
    EXPECT_EQ(huge.size(), kWaveHeaderSize + 16);
}

TEST(PackedWaveTest, HeadersThatDoNotFitTheModeAreRefused) {
    struct Case {
        std::vector<std::uint8_t> file;
        const char* what;
    };
    auto badTag = PackedFile(0, 1, 16, 4, {0x11, 0x22});
    // Skips the four mode bytes, then eight bytes into the wave header, to spoil the first letter
    // of its WAVE tag.
    badTag[4 + 8] = 'X';
    const Case cases[] = {
        {{0, 0, 0, 0, 'R', 'I'}, "shorter than its header"},
        {badTag, "not a wave header"},
        {PackedFile(8, 1, 16, 4, {0x11, 0x22}), "stereo mode, mono header"},
        {PackedFile(1, 1, 16, 4, {0x11, 0x22}), "8-bit mode, 16-bit header"},
    };
    for (const Case& c : cases) {
        std::string reason;
        // Calls the decoder directly because the Unpack helper counts a missing image as a
        // failure. The reason is new for each case, so text left by an earlier one cannot satisfy
        // the next check.
        EXPECT_FALSE(UnpackWaveImage(c.file, &reason).has_value()) << c.what;
        EXPECT_FALSE(reason.empty()) << c.what;
    }
}

} // namespace
} // namespace korva
