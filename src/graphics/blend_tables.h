// The two lookup tables behind every tint and blend: FadeTable[level][value]
// darkens below level 128, keeps the value at 128 and lightens above it;
// ProductTable[alpha][d + 256] is the low byte of alpha * d / 256 (d itself
// at alpha 255), so x + entry[y - x] moves x toward y by alpha / 256.
#pragma once

#include <cstdint>
#include <vector>

namespace korva {

struct Engine;

constexpr int kFadeLevels = 256;
constexpr int kProductRow = 512; // differences -256 to 255

struct BlendTables {
    std::vector<std::uint8_t> fade;    // 256 x 256, empty until the first reset
    std::vector<std::uint8_t> product; // 256 x 512

    std::uint8_t Tint(unsigned level, std::uint8_t v) const { return fade[level * 256 + v]; }
    // x moved toward y by alpha: (x + ProductTable[alpha][y - x]) mod 256.
    std::uint8_t Blend(unsigned alpha, std::uint8_t x, std::uint8_t y) const {
        return static_cast<std::uint8_t>(x + product[alpha * kProductRow + 256 + y - x]);
    }
};

// Fills both tables; every engine reset calls it.
void InitBlendTables(Engine& e);

} // namespace korva
