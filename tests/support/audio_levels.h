// Levels of what the mixer recorded: 44100 Hz stereo frames.
#pragma once

#include "fixtures/packed_wave_writer.h"

#include <algorithm>
#include <cstdlib>

namespace korva::test {

// The loudest left sample between two virtual times (milliseconds).
inline long PeakBetween(const fixtures::PcmSound& sound, std::size_t fromMs, std::size_t toMs) {
    long peak = 0;
    for (std::size_t f = fromMs * 441 / 10; f < toMs * 441 / 10 && 2 * f < sound.samples.size();
         ++f)
        peak = std::max(peak, std::labs(sound.samples[2 * f]));
    return peak;
}

} // namespace korva::test
