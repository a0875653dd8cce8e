// Packing an assembled text the way the system's scripts are stored.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace korva {

// A PackedBlock in the archive packer's form: u32 stream length, u32 unpacked
// size, then the LZSS stream, so that LoadFile takes it as packed (stored
// size = length word + 8). The stream holds literals only for now; a real
// encoder slots in here without changing callers.
std::vector<std::uint8_t> PackScript(std::span<const std::uint8_t> text);

} // namespace korva
