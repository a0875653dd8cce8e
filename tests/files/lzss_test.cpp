#include "files/lzss.h"

#include "asm/pack_script.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

namespace korva {
namespace {

using Bytes = std::vector<std::uint8_t>;

void PutU32(Bytes& b, std::uint32_t v) {
    for (int i = 0; i < 4; ++i)
        b.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

// A block in the archive packer's form around a hand-made stream.
Bytes Block(std::uint32_t unpacked, const Bytes& stream) {
    Bytes b;
    PutU32(b, static_cast<std::uint32_t>(stream.size()));
    PutU32(b, unpacked);
    b.insert(b.end(), stream.begin(), stream.end());
    return b;
}

// The decoder as the format describes it, on a real ring: the reference the
// fast decoder is checked against.
Bytes RingDecode(const Bytes& block, std::uint32_t length) {
    LzssRing ring;
    FillLzssRing(ring);
    std::uint32_t r = kLzssRingStart;
    Bytes out;
    std::size_t in = kPackedHeaderSize;
    while (out.size() < length) {
        unsigned flags = block.at(in++);
        for (int bit = 0; bit < 8 && out.size() < length; ++bit, flags >>= 1) {
            if (flags & 1) {
                std::uint8_t c = block.at(in++);
                ring[r] = c;
                r = (r + 1) & 0xFFF;
                out.push_back(c);
            } else {
                std::uint32_t p = block.at(in) | (block.at(in + 1) & 0xF0u) << 4;
                std::uint32_t n = (block.at(in + 1) & 0x0Fu) + 3;
                in += 2;
                for (std::uint32_t k = 0; k < n && out.size() < length; ++k) {
                    std::uint8_t c = ring[p];
                    p = (p + 1) & 0xFFF;
                    ring[r] = c;
                    r = (r + 1) & 0xFFF;
                    out.push_back(c);
                }
            }
        }
    }
    return out;
}

TEST(LzssTest, PrefillPattern) {
    const LzssRing& ring = LzssPrefill();
    struct Case {
        std::size_t pos;
        std::uint8_t value;
    };
    for (Case c : {Case{0, 0},
                   {12, 0},
                   {13, 1},
                   {13 * 200 + 5, 200},
                   {3327, 255},
                   {3328, 0},
                   {3583, 255},
                   {3584, 255},
                   {3839, 0},
                   {3840, 0},
                   {3967, 0},
                   {3968, 0x20},
                   {4077, 0x20},
                   {4078, 0},
                   {4095, 0}}) {
        SCOPED_TRACE(c.pos);
        EXPECT_EQ(ring[c.pos], c.value);
    }
}

TEST(LzssTest, HandMadeStreams) {
    struct Case {
        const char* what;
        Bytes block;
        std::uint32_t limit;
        Bytes expected;
    };
    const std::vector<Case> cases = {
        // P = 0, N = 18 into the pre-fill: 13 zeros, then 5 ones.
        {"prefill reference",
         Block(18, {0x00, 0x00, 0x0F}),
         kLzssNoLimit,
         {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 1}},
        // A literal, then a reference to it one byte back: the copy overlaps
        // the bytes it produces.
        {"overlap",
         Block(6, {0x01, 'A', 0xEE, 0xF2}),
         kLzssNoLimit,
         {'A', 'A', 'A', 'A', 'A', 'A'}},
        // A reference crossing the end is cut there.
        {"cut at end", Block(4, {0x03, 'x', 'y', 0xEE, 0xFF}), kLzssNoLimit, {'x', 'y', 'x', 'y'}},
        // A limit below U writes exactly the limit's bytes.
        {"limit", Block(4, {0x0F, 'a', 'b', 'c', 'd'}), 2, {'a', 'b'}},
        {"limit above U", Block(2, {0x03, 'a', 'b'}), 100, {'a', 'b'}},
        {"empty", Block(0, {}), kLzssNoLimit, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Bytes dest(c.expected.size() + 8, 0xCC);
        ASSERT_TRUE(LzssDecode(c.block, dest, c.limit));
        EXPECT_EQ(Bytes(dest.begin(), dest.begin() + static_cast<long>(c.expected.size())),
                  c.expected);
        // Nothing is written past the output length.
        EXPECT_EQ(Bytes(dest.end() - 8, dest.end()), Bytes(8, 0xCC));
    }
}

TEST(LzssTest, StreamsThatEndTooSoonFail) {
    const std::vector<Bytes> blocks = {
        Block(9, {0xFF, 1, 2, 3, 4, 5, 6, 7, 8}), // no flag byte for the ninth item
        Block(3, {0x07, 1, 2}),                   // a literal missing
        Block(20, {0x00, 0x00}),                  // half a reference
        Block(1, {}),                             // no stream at all
        Bytes{1, 0, 0, 0, 0},                     // no header
    };
    for (const Bytes& b : blocks) {
        Bytes dest(32);
        EXPECT_FALSE(LzssDecode(b, dest));
    }
    Bytes small(2);
    EXPECT_FALSE(LzssDecode(Block(4, {0x0F, 1, 2, 3, 4}), small)); // destination too small
}

// One group of random items under `flags`; returns the bytes it decodes to.
std::uint32_t AppendRandomGroup(Bytes& stream, std::uint8_t flags, std::mt19937& rng) {
    std::uint32_t produced = 0;
    stream.push_back(flags);
    for (int bit = 0; bit < 8; ++bit) {
        if (flags >> bit & 1) {
            stream.push_back(static_cast<std::uint8_t>(rng()));
            produced += 1;
        } else {
            std::uint32_t b1 = rng() & 0xFF;
            stream.push_back(static_cast<std::uint8_t>(rng()));
            stream.push_back(static_cast<std::uint8_t>(b1));
            produced += (b1 & 0x0F) + 3;
        }
    }
    return produced;
}

// The stream decoded to `unpacked` bytes equals the ring decoder's output.
void ExpectAgreesWithTheRingDecoder(const Bytes& stream, std::uint32_t unpacked) {
    Bytes block = Block(unpacked, stream);
    Bytes dest(unpacked);
    ASSERT_TRUE(LzssDecode(block, dest));
    ASSERT_EQ(dest, RingDecode(block, unpacked));
}

TEST(LzssTest, AgreesWithTheRingDecoderOnRandomStreams) {
    // Random items exercise both the group-at-a-time path and the careful
    // path near the ends, and references into the pre-fill and the output.
    std::mt19937 rng(1234);
    for (int round = 0; round < 40; ++round) {
        Bytes stream;
        std::uint32_t produced = 0;
        std::uint32_t target = 1 + rng() % 20000;
        while (produced < target)
            produced += AppendRandomGroup(stream, static_cast<std::uint8_t>(rng()), rng);
        std::uint32_t cut = rng() % 10; // often ends inside a reference
        SCOPED_TRACE(round);
        ExpectAgreesWithTheRingDecoder(stream, produced > cut ? produced - cut : produced);
    }
}

// Streams made mostly of whole literal groups (flag byte 0xFF), which the
// decoder copies eight bytes at once, mixed with references and ending at
// every distance from a group's end.
TEST(LzssTest, WholeLiteralGroupsAgreeWithTheRingDecoder) {
    std::mt19937 rng(99);
    for (int round = 0; round < 60; ++round) {
        Bytes stream;
        std::uint32_t produced = 0;
        const std::uint32_t groups = 1 + rng() % 60;
        for (std::uint32_t g = 0; g < groups; ++g) {
            const auto flags = static_cast<std::uint8_t>(rng() % 4 ? 0xFF : rng());
            produced += AppendRandomGroup(stream, flags, rng);
        }
        SCOPED_TRACE(round);
        ExpectAgreesWithTheRingDecoder(stream,
                                       produced - std::min<std::uint32_t>(produced, rng() % 12));
    }
}

TEST(LzssTest, HeaderChecks) {
    Bytes packed = PackScript(Bytes{1, 2, 3});
    EXPECT_TRUE(IsStoredAsPacked(packed));
    Bytes encoderStyle = packed;
    encoderStyle[0] = static_cast<std::uint8_t>(packed.size()); // A = total size
    EXPECT_FALSE(IsStoredAsPacked(encoderStyle));
    EXPECT_FALSE(IsStoredAsPacked(Bytes{0, 0, 0, 0}));
    EXPECT_TRUE(UnpackedSizePlausible(packed));
    // 2 stream bytes can never give more than 18 bytes.
    EXPECT_TRUE(UnpackedSizePlausible(Block(18, {0x00, 0x00})));
    EXPECT_FALSE(UnpackedSizePlausible(Block(19, {0x00, 0x00})));
    EXPECT_FALSE(UnpackedSizePlausible(Block(kMaxUnpackedSize + 1, Bytes(30000000, 0))));
}

} // namespace
} // namespace korva
