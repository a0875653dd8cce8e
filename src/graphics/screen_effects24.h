// The 24-bit mask transitions (types above 100): the source holds four
// screen-sized frames one above the other (0 a plain picture, 1 the start
// picture, 2 the target or rule image, 3 the mask whose blue byte is the
// share of the old picture a pixel keeps).
#pragma once

#include "platform/host.h"

#include <cstdint>

namespace korva {

struct Engine;

// Called by ScreenEffect for every type it does not draw itself. Surfaces
// that are not both 24-bit with one width and pitch, or a source too short
// for four frames, get frame 0 copied at once (clipped).
void ScreenEffect24(Engine& e, WindowId window, int screen, int source, std::int32_t type);

} // namespace korva
