// The records of the image loaders: where a picture was asked to go and
// where it landed, the palette the packed-to-24-bit loader decodes into, and
// the colour channels a one-channel pt1 image is written to.
#pragma once

#include "graphics/surface.h"

#include <cstdint>

namespace korva {

// The requested position (written by the command before a load, possibly
// moved by a decoder whose file carries a position) and the size of the
// image as loaded (written by the loader). A loader that sets no size leaves
// the previous one.
struct ImagePlacement {
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::int32_t w = 0;
    std::int32_t h = 0;
};

struct ImageLoadState {
    // LoadGrph24 and everything it calls (DIB, JPEG, pt1, plug-ins).
    ImagePlacement placement;
    // LoadGrph256To24 only.
    ImagePlacement packedTo24;
    ColorTable packedTo24Palette{};
    // Bit 0 blue, bit 1 green, bit 2 red; set by _load_grph24b before each load.
    int pt1ChannelMask = 7;
};

} // namespace korva
