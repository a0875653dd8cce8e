// The records of the image loaders: where a picture was asked to go and
// where it landed, the palette the packed-to-24-bit loader decodes into, and
// the colour channels a one-channel pt1 image is written to, and the image
// plug-ins held.
#pragma once

#include "graphics/image_plugin_abi.h"
#include "graphics/surface.h"
#include "platform/shared_module.h"

#include <cstdint>
#include <vector>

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

// One held image plug-in: its module and the exports looked up in it.
struct ImagePlugin {
    SharedModule module;
    SpiGetPluginInfoFn getPluginInfo = nullptr; // looked up, not used
    SpiIsSupportedFn isSupported = nullptr;
    SpiGetPictureInfoFn getPictureInfo = nullptr; // required, not used
    SpiGetPictureFn getPicture = nullptr;
};

struct ImageLoadState {
    // LoadGrph24 and everything it calls (DIB, JPEG, pt1, plug-ins).
    ImagePlacement placement;
    // LoadGrph256To24 only.
    ImagePlacement packedTo24;
    ColorTable packedTo24Palette{};
    // Bit 0 blue, bit 1 green, bit 2 red; set by _load_grph24b before each load.
    int pt1ChannelMask = 7;
    // The image plug-ins held, in the order they were found.
    std::vector<ImagePlugin> plugins;
};

} // namespace korva
