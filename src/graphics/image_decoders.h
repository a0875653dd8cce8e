// The image decoders that the loaders of image_load.h choose between and
// that later parts of the graphics library provide: packed 16- and
// 256-colour images, pt1 images, JPEG and image plug-ins. Until a decoder
// is built its entry reads nothing it cannot bound, draws nothing, writes
// one debug-log line and answers through the loader's own failure path
// (see each entry).
#pragma once

#include "graphics/bmp_reader.h"
#include "graphics/image_records.h"
#include "graphics/palette_destination.h"

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace korva {

struct Engine;

// JPEG (KORVA only): 0 and, in `dib`, a bottom-up 24-bit DIB (its
// BITMAPINFOHEADER, then the rows at biSize); any other code makes the load
// fail without a box. Not built yet: answers 1.
int JpegDecode(Engine& e, std::span<const std::uint8_t> data, std::vector<std::uint8_t>& dib);

// pt1: decodes the whole file into the 24-bit surface at the main
// placement by the placement mode, writes the placement back and refreshes
// the window. Its result is not used: a pt1 load always counts as done. Not
// built yet: draws nothing, changes no placement.
int LoadPt1(Engine& e, const std::string& name, int slot, std::span<const std::uint8_t> data,
            int key, int posMode);

// Where a packed 256-colour image landed and its own transparent index
// (0xFFFF for none); placed is false when nothing was decoded.
struct PackedPlacement {
    bool placed = false;
    std::int32_t x = 0, y = 0, w = 0, h = 0;
    std::int32_t key = 0xFFFF;
};

// A packed 256-colour image into index rows; `place` is the command's
// placement mode plus 1. Not built yet: decodes nothing (placed false).
PackedPlacement DecodeGrph256(Engine& e, std::span<const std::uint8_t> data, int palMode,
                              const PaletteDestination& palette, int palBase, IndexImage target,
                              int transKey, int place, int x, int y);

// A packed 16-colour image file into 8-bit surface `slot`: the whole-file
// read (its boxes included), the decode, 1; 0 when the file cannot be read.
// Not built yet: reads the file, decodes nothing, 1.
int LoadGrph16(Engine& e, const std::string& name, int slot, int palMode,
               const PaletteDestination& palette, int transKey, int posMode, int x, int y,
               int palBase);

// A file of any other extension through the first image plug-in that takes
// it, drawn with DrawDibTo24 at the placement's x, y; w, h set. No plug-in
// taking the file: the box name + " をロードすることは出来ません(命令:loadgrph)"
// and 0. Not built yet: no plug-in is ever held, so every such file gets
// that box after its whole-file read.
int LoadImageViaPlugin(Engine& e, const std::string& name, int slot, int key, int posMode,
                       ImagePlacement& placement);

} // namespace korva
