// One character or one whole string drawn into a surface with the text
// attributes of the moment (R1017 to R1022: colours, style, spacing), and
// measured the same way. Styles: plain, bold, shadow, bold and shadow, each
// with an optional box behind and either growing the cell or kept inside it.
#pragma once

#include "platform/glyph_fonts.h"

#include <string_view>

namespace korva {

struct Engine;

// The byte length of the character at the start of `text`: 2 for a lead
// byte followed by a byte, else 1; 0 at the end of the text (empty or NUL).
int CharLength(std::string_view text);

// The character cell of the character at the start of `text`: its extent
// with the current font, widened by R1021, heightened by R1022 and grown by
// the style; (0, 0) at the end of the text, `length` then untouched.
TextExtent MeasureChar(Engine& e, std::string_view text, int& length);
// The size a string is drawn at by DrawTextStringH, or in vertical writing
// by DrawTextStringV.
TextExtent MeasureTextString(Engine& e, std::string_view text);

// Draws the character whose cell starts at (x, y) (vertical: x is the
// column's right edge); blitNow 1 shows it in a shown surface's window at
// once. The bytes used: 0 at the end of the text, else 1 or 2.
int DrawTextCharH(Engine& e, int slot, std::string_view text, int x, int y, int blitNow);
int DrawTextCharV(Engine& e, int slot, std::string_view text, int x, int y, int blitNow);

// Draws a whole string at (x, y), always shown when the surface is.
void DrawTextStringH(Engine& e, int slot, std::string_view text, int x, int y);
void DrawTextStringV(Engine& e, int slot, std::string_view text, int x, int y);

} // namespace korva
