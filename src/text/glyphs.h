// Glyph rasterising into the 1-bit work bitmap, the user glyphs that stand
// for the codes 0xEB9F to 0xEC9E, and the mask blitters that paint the
// work bitmap's set bits into a surface in one palette colour, bit for bit
// or, in anti-alias mode, blended from 2 x 2 cells.
#pragma once

#include "platform/glyph_fonts.h"

#include <cstdint>
#include <string_view>

namespace korva {

struct Engine;
struct Surface;

// Replaces the work bitmap with one of the width rounded up to 32 by the
// height; also makes DefaultFont, the first current font. 1 made; 0 when
// the size cannot be held or no face can be opened.
int CreateKanjiWindow(Engine& e, int width, int height);
void DeleteKanjiWindow(Engine& e);
// Every bit of the work bitmap to 0.
void ClearKanjiWindow(Engine& e);

// The user-glyph bitmap (4096 x 16), new and empty; 1 made, 0 not.
int GaijiDibCreate(Engine& e);
void GaijiDibFree(Engine& e);
// Fills the 188 cells from the surface: 16 x 16 cells left to right, top to
// bottom; a pixel is set when it is not 0. A surface without pixels copies
// nothing; cells outside it stay empty.
void SetGaiji(Engine& e, int slot);
// The user-glyph cell of a code, or -1 when the code has none.
int GaijiCell(std::uint16_t code);

// The font text is rendered with: the current font, else DefaultFont.
FontHandle TextFont(const Engine& e);

// Renders the text at (x, y) of the work bitmap as one horizontal run with
// `extra` pixels of spacing, or as a column with `extra` pixels between
// characters; the extent (the column's widest character and total height).
// In anti-alias mode positions and spacing are doubled and the extent halved.
TextExtent RenderGlyphsH(Engine& e, int x, int y, std::string_view text, int extra);
TextExtent RenderGlyphsV(Engine& e, int x, int y, std::string_view text, int extra);

// Clears what lies beyond a glyph of gw x gh inside its w x h mask at the
// work bitmap's top-left (doubled in anti-alias mode), so that spacing never
// shows what earlier, wider glyphs left there.
void ClearBeyondGlyph(Engine& e, int gw, int gh, int w, int h);

// The anti-alias weights by number of set bits (1 to 4) in 256ths of the old
// pixel: setting one sets every pattern with that many bits; another count
// changes nothing and reads false.
void SetGlyphBlendWeight(Engine& e, int bits, std::int32_t weight);
bool GetGlyphBlendWeight(const Engine& e, int bits, std::int32_t& weight);

// Paints the w x h mask at (sx, sy) of the work bitmap onto the surface at
// (x, y) in palette colour `color`; in anti-alias mode as PutGlyphMaskAA.
// Only what lies inside both the work bitmap and the surface is touched.
void PutGlyphMask(Engine& e, Surface& s, int sx, int sy, int color, int x, int y, int w, int h);
// The 2 x 2 form: the mask is 2w x 2h bits from (2sx, 2sy).
void PutGlyphMaskAA(Engine& e, Surface& s, int sx, int sy, int color, int x, int y, int w, int h);

// The work bitmap, user glyphs and fonts released (shutdown).
void FreeGlyphLayer(Engine& e);

} // namespace korva
