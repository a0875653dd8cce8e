// The image decoders that the loaders of image_load.h choose between:
// packed 16- and 256-colour images, pt1 images, JPEG and image plug-ins.
// Each bounds every read by its input; a stream that ends early stops the
// decode and keeps what was drawn.
#pragma once

#include "graphics/bmp_reader.h"
#include "graphics/image_records.h"
#include "graphics/jpeg_decode.h"
#include "graphics/palette_destination.h"

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace korva {

struct Engine;

// Palette modes of the packed decoders: the bytes blue, green, red (the
// base colours' layout); nothing stored; the bytes red, green, blue (a
// 0x00BBGGRR value, the layout of palettes kept in variables).
constexpr int kPackedPaletteToTable = 0;
constexpr int kPackedPaletteDropped = 1;
constexpr int kPackedPaletteToVars = 2;

// The fixed header of each packed format (the 16-colour palette block
// follows its header).
constexpr std::size_t kGrph16HeaderBytes = 12;
constexpr std::size_t kGrph256HeaderBytes = 13 + 1024;

// pt1: decodes the whole file into the 24-bit surface at the main
// placement by the placement mode, writes the placement back and refreshes
// the window. A version above 2 gets its box and draws nothing. The result
// is not used: a pt1 load always counts as done.
int LoadPt1(Engine& e, const std::string& name, int slot, std::span<const std::uint8_t> data,
            int key, int posMode);

// Where a packed image landed (x, y after the placement mode, the header's
// width and height in pixels) and its own transparent index (0xFF or 0xFFFF
// for none).
struct PackedPlacement {
    bool placed = false;
    std::int32_t x = 0, y = 0, w = 0, h = 0;
    std::int32_t key = 0xFFFF;
};

// A packed image into index rows; `place` is the command's placement mode
// plus 1, transKey -1 the image's own key, -2 none, else an index. The
// palette goes to palBase + i by the palette mode, the 16-colour pixels get
// palBase added. Rows are clipped to the target.
PackedPlacement DecodeGrph256(Engine& e, std::span<const std::uint8_t> data, int palMode,
                              const PaletteDestination& palette, int palBase, IndexImage target,
                              int transKey, int place, int x, int y);
PackedPlacement DecodeGrph16(Engine& e, std::span<const std::uint8_t> data, int palMode,
                             const PaletteDestination& palette, int palBase, IndexImage target,
                             int transKey, int place, int x, int y);

// The place argument of the packed decoders: the placement mode plus 1, in
// the system's wrapping arithmetic.
int PackedPlace(int posMode);

} // namespace korva
