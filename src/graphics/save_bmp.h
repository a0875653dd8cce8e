// SaveBmp: a rectangle of a surface written as an uncompressed bottom-up
// BMP file, 8-bit with the base colours as its palette or 24-bit.
#pragma once

#include <string>

namespace korva {

struct Engine;

// Writes (x, y, w, h) of surface `slot` to `path` through the file layer
// (a temporary name renamed into place once every byte is written). prompt
// 1 lets the file layer ask Retry/Cancel when the file cannot be created or
// written; 0 fails silently. Bytes of the rectangle outside the surface's
// pixels are written as 0. 1 success, 0 failure; a negative size or a file
// of more than 256 MiB is refused. The removal program saves nothing from
// a surface without pixels and answers 1.
int SaveBmp(Engine& e, int slot, int x, int y, int w, int h, const std::string& path, int prompt);

} // namespace korva
