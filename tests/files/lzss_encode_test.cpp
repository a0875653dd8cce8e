#include "files/lzss_encode.h"

#include "asm/assembler.h"
#include "asm/pack_script.h"
#include "files/lzss.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

namespace korva {
namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes Encode(const Bytes& source) {
    Bytes block(LzssEncodeBound(source.size()));
    std::uint32_t total = LzssEncode(source, block);
    EXPECT_NE(total, 0u);
    block.resize(total);
    return block;
}

Bytes Decode(const Bytes& block) {
    auto header = ReadPackedHeader(block);
    EXPECT_TRUE(header.has_value());
    Bytes out(header ? header->unpackedSize : 0);
    EXPECT_TRUE(LzssDecode(block, out));
    return out;
}

Bytes Repeat(std::uint8_t value, std::size_t n) {
    return Bytes(n, value);
}

// The encoder's worked examples: whole blocks, header included.
TEST(LzssEncodeTest, WorkedExamples) {
    // An empty source still codes one literal: ring[0xFEE] of the pre-fill.
    EXPECT_EQ(Encode({}), (Bytes{10, 0, 0, 0, 0, 0, 0, 0, 0x01, 0x00}));
    // 18 spaces: one reference of 18 into the pre-filled spaces (position
    // 0xFDC, the last of the 18 spaces inserted before the first byte).
    EXPECT_EQ(Encode(Repeat(0x20, 18)), (Bytes{11, 0, 0, 0, 18, 0, 0, 0, 0x00, 0xDC, 0xFF}));
    // 13 zeros then 13 ones: the literal 0 (no zero of the pre-fill is in a
    // tree), then 12 zeros from the byte just written at 0xFEE.
    Bytes zerosOnes = Repeat(0, 13);
    zerosOnes.insert(zerosOnes.end(), 13, 1);
    Bytes block = Encode(zerosOnes);
    ASSERT_GE(block.size(), 12u);
    EXPECT_EQ(block[8] & 0x03, 0x01); // item 1 a literal, item 2 a reference
    EXPECT_EQ(Bytes(block.begin() + 9, block.begin() + 12), (Bytes{0x00, 0xEE, 0xF9}));
    EXPECT_EQ(Decode(block), zerosOnes);
}

TEST(LzssEncodeTest, RoundTrips) {
    std::mt19937 rng(12345);
    auto random = [&](std::size_t n) {
        Bytes b(n);
        for (auto& c : b)
            c = static_cast<std::uint8_t>(rng());
        return b;
    };
    auto cycle = [](std::string_view unit, std::size_t n) {
        Bytes b(n);
        for (std::size_t i = 0; i < n; ++i)
            b[i] = static_cast<std::uint8_t>(unit[i % unit.size()]);
        return b;
    };
    // A script as a game's look: the same instructions over and over.
    std::string source;
    for (int i = 0; i < 400; ++i)
        source += "_wait " + std::to_string(i % 7 * 55) + "\n_wait_click 0\n";
    source += "_end\n";
    const Bytes farUnit = random(4090);
    const std::string farText(farUnit.begin(), farUnit.end());
    struct Case {
        std::string what;
        Bytes data;
        bool repetitive; // then mostly references of 18 bytes
    };
    const std::vector<Case> cases = {
        {"one byte", random(1), false},
        {"17 bytes", random(17), false},
        {"18 bytes", random(18), false},
        {"19 bytes", random(19), false},
        {"one ring", random(4096), false},
        {"past the ring", random(4097 + 18), false},
        {"random 200000", random(200000), false},
        {"zeros", Repeat(0, 100000), true},
        {"spaces", Repeat(0x20, 5000), true},
        {"abc", cycle("abc", 70001), true},
        // Every match lies at the far end of the ring.
        {"period 4090", cycle(farText, 20000), false},
        {"script", AssembleOrDie(source), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Bytes block = Encode(c.data);
        EXPECT_EQ(Decode(block), c.data);
        EXPECT_LE(block.size(), LzssEncodeBound(c.data.size()));
        if (c.repetitive) {
            EXPECT_LE(block.size(), c.data.size() / 8 + 64);
        }
    }
}

TEST(LzssEncodeTest, LimitIsExact) {
    std::string text;
    for (int i = 0; i < 50; ++i)
        text += "message line " + std::to_string(i % 5) + "\n";
    const Bytes source(text.begin(), text.end());
    const Bytes block = Encode(source);
    ASSERT_LT(block.size(), source.size());

    // A limit of the block's size fits; one byte less does not.
    Bytes exact(block.size());
    EXPECT_EQ(LzssEncode(source, exact), block.size());
    EXPECT_EQ(exact, block);
    Bytes shortBy1(block.size() - 1);
    EXPECT_EQ(LzssEncode(source, shortBy1), 0u);

    // The block decodes into exactly its unpacked size; its stream one byte
    // short does not decode.
    Bytes out(source.size());
    EXPECT_TRUE(LzssDecode(block, out));
    EXPECT_EQ(out, source);
    Bytes cut(block.begin(), block.end() - 1);
    EXPECT_FALSE(LzssDecode(cut, out));
    Bytes smaller(source.size() - 1);
    EXPECT_FALSE(LzssDecode(block, smaller));
    // With a limit one byte short it stops there.
    EXPECT_TRUE(LzssDecode(block, smaller, static_cast<std::uint32_t>(smaller.size())));
    EXPECT_TRUE(std::equal(smaller.begin(), smaller.end(), source.begin()));

    // Incompressible data grows: a limit of its own size fails, which tells
    // the state writer to store it unpacked.
    std::mt19937 rng(99);
    Bytes noise(3000);
    for (auto& c : noise)
        c = static_cast<std::uint8_t>(rng());
    Bytes room(noise.size());
    EXPECT_EQ(LzssEncode(noise, room), 0u);
    EXPECT_EQ(Encode(noise).size(), LzssEncodeBound(noise.size()));
}

TEST(LzssEncodeTest, ScriptsArePackedInTheArchivePackersForm) {
    const Bytes text = AssembleOrDie("_wait 100\n_wait 100\n_wait 100\n_end");
    const Bytes block = PackScript(text);
    Bytes own = Encode(text);
    // The same stream; only the length word differs.
    ASSERT_EQ(block.size(), own.size());
    EXPECT_TRUE(std::equal(block.begin() + 4, block.end(), own.begin() + 4));
    EXPECT_TRUE(IsStoredAsPacked(block));
    EXPECT_FALSE(IsStoredAsPacked(own));
    EXPECT_LT(block.size(), text.size() + 8);
}

} // namespace
} // namespace korva
