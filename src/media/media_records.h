// The sound records the engine keeps: the wave slots and the one wave sound
// the system's sound player is playing.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

namespace korva {

constexpr int kWaveSlots = 256;

struct WaveSlotTable {
    // Each a whole RIFF/WAVE image, or none.
    std::array<std::optional<std::vector<std::uint8_t>>, kWaveSlots> slots;
    std::uint32_t playingStream = 0; // the mixer's stream of the playing sound; 0 = none
};

} // namespace korva
