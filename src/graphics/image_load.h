// The image loaders that the image commands call: each reads the whole file
// (disk file or archive member) through the file layer, picks the decoder
// and draws into a surface.
#pragma once

#include "graphics/palette_destination.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace korva {

struct Engine;

// The largest image file a loader holds; a bigger one is treated like an
// allocation that fails (the memory box).
constexpr std::size_t kMaxImageFileBytes = std::size_t{1} << 28;

// Reads the whole file into `buffer`, `spare` zero bytes after its `size`
// bytes. The open and read boxes are the file layer's; while the buffer
// cannot be had, name + " の memory が確保できません" asks Retry/Cancel; a
// file shorter than the size it was opened with gets the damaged-file box.
// False on any failure (the file is closed in every case).
bool ReadWholeImageFile(Engine& e, const std::string& name, std::size_t spare,
                        std::vector<std::uint8_t>& buffer, std::size_t& size);

// Any picture into 24-bit surface `slot` at the main placement's x, y;
// sets its w, h. By the name's extension (from its last dot, case
// ignored): none or ".jpg" JPEG; ".bmp" or ".pt1" a BMP when the file
// begins with "BM", else a pt1 image (which always counts as loaded); any
// other extension the image plug-ins. The removal program reads every name
// as a BMP or pt1 image. 1, or 0 after the failure's box (a JPEG that does
// not decode fails without one).
int LoadGrph24(Engine& e, const std::string& name, int slot, int key, int posMode);

// An 8-bit BMP (LoadBmp8 at (0, 0), its palette to `palette` unless
// palMode is 1) or a packed 256-colour image into 8-bit surface `slot`. No
// window is refreshed. 1, or 0 after the failure's box.
int LoadGrph256(Engine& e, const std::string& name, int slot, int palMode,
                const PaletteDestination& palette, int transKey, int posMode, int x, int y,
                int palBase);

// A packed 16-colour image file into 8-bit surface `slot`: the whole-file
// read (its boxes included), the decode, 1; 0 when the file cannot be read
// or is shorter than its header (the damaged-file box).
int LoadGrph16(Engine& e, const std::string& name, int slot, int palMode,
               const PaletteDestination& palette, int transKey, int posMode, int x, int y,
               int palBase);

// A packed 256-colour image (or an 8-bit BMP, at (0, 0) without a key) into
// 24-bit surface `slot` through its own palette, at and into the
// packed-to-24-bit placement. Key -2 none, -1 the image's own key, any
// other value a palette index (its low 8 bits). 1, or 0 after the box.
int LoadGrph256To24(Engine& e, const std::string& name, int slot, int key, int posMode);

} // namespace korva
