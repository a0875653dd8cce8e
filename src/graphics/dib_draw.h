// DrawDibTo24: a device-independent bitmap of 1, 4, 8 or 24 bits per pixel,
// uncompressed and bottom-up, drawn into a 24-bit surface. Used for BMP
// files, decoded JPEGs and plug-in pictures.
#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace korva {

struct Engine;

// Draws the DIB whose BITMAPINFOHEADER starts `header` (the colour table is
// read from 40 bytes in, whatever biSize says) and whose rows are `bits` at
// (x, y) of surface `slot`, clipped at the right and bottom edges of the
// surface's size; w and h receive the DIB's full size. A key other than -1
// leaves pixels transparent: for 24-bit sources a key B | G << 8 | R << 16
// matched against the pixels, for paletted ones a key 0x00BBGGRR matched
// against the colour table (the lowest matching index is transparent; no
// match draws the whole image). posMode is not used (a DIB carries no
// position). The shown surface's window gets the drawn rectangle. 1, or 0
// after the box for a compressed DIB, another depth or missing pixel data.
int DrawDibTo24(Engine& e, const std::string& name, std::span<const std::uint8_t> header,
                std::span<const std::uint8_t> bits, int slot, int key, int posMode, int x, int y,
                std::int32_t& w, std::int32_t& h);

} // namespace korva
