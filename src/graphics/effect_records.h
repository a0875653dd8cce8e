// The state of the screen transitions: the transition screen size and the
// two tables the softened transitions read, all set by the preparing
// sub-command and kept until it runs again.
#pragma once

#include <array>
#include <cstdint>

namespace korva {

constexpr int kWaveRows = 32, kWaveColumns = 128;
constexpr int kRuleFadeRows = 256;

struct EffectScreen {
    int width = 0, height = 0; // 0 until the transitions are prepared
};

struct EffectTables {
    EffectScreen screen;
    // Row r, entry j: trunc(128 + 4 r sin(2 pi j / 128)).
    std::array<std::array<std::uint8_t, kWaveColumns>, kWaveRows> wave{};
    // Row r, entry c: clamp(c - 2 r + 255, 0, 255).
    std::array<std::array<std::uint8_t, 256>, kRuleFadeRows> ruleFade{};
};

} // namespace korva
