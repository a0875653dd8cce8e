// Packing an assembled text the way the system's scripts are stored.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace korva {

// A PackedBlock in the archive packer's form: u32 stream length, u32 unpacked
// size, then the LZSS stream, so that LoadFile takes it as packed in every
// mode (stored size = length word + 8). The stream is the engine's own
// encoder's; only the length word differs from what the encoder writes (the
// total size, which LoadFile mode 1 would take for raw data).
std::vector<std::uint8_t> PackScript(std::span<const std::uint8_t> text);

} // namespace korva
