// Window geometry in 32 bits: sums and products are worked out exactly, then
// a value outside the int range wraps as 32-bit arithmetic does, so a size
// near the limits gives the same odd result on every host and is never
// undefined behaviour.
#pragma once

#include <cstdint>

namespace korva {

inline int Wrap32(std::int64_t v) {
    return static_cast<int>(static_cast<std::uint32_t>(v));
}

// An extent at a zoom percentage: size * percent / 100.
inline int ScalePercent(int size, int percent) {
    return Wrap32(std::int64_t{size} * percent / 100);
}

} // namespace korva
