// The in-memory StateSnapshot record held in the Engine.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

namespace korva {

// One GameState image taken by a script, or none. Scripts address it in
// 32-bit values: address x is the value at image index x - 1000.
struct StateSnapshot {
    std::optional<std::vector<std::uint8_t>> image;
};

} // namespace korva
