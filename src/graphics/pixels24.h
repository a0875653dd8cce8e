// The raw transfer of 24-bit pixels to and from the script variables: h rows
// of 3 x w bytes (B, G, R), top row first, with no padding, running across
// the variables from `firstVar` on as their little-endian bytes. The surface
// is addressed as 24-bit whatever its depth.
#pragma once

namespace korva {

struct Engine;

// Pixels outside the surface read as 0; bytes that would land in variables
// outside the table are dropped.
void ReadPixels24(Engine& e, int slot, int x, int y, int width, int height, int firstVar);
// Pixels outside the surface are left out; bytes from variables outside the
// table read as 0. Then the window refresh of the rectangle when the
// surface is shown and refresh is exactly 1.
void WritePixels24(Engine& e, int firstVar, int slot, int x, int y, int width, int height,
                   int refresh);

} // namespace korva
