// ClsRect: a rectangle of a surface filled with one colour, at once or, on a
// shown surface, as a timed dissolve that the engine ticks of VmState 2 paint.
#pragma once

#include "graphics/fill_copy_state.h"
#include "graphics/rect_paint.h"

namespace korva {

struct Engine;

// Fills the rectangle. The colour is 0x00BBGGRR in colour mode 1 and a
// palette index in any other mode (drawn into 24 bits as its base colour).
// Off-screen (type 0) or with effect 0 the fill happens at once; a shown
// surface with refresh exactly 1 then has the rectangle refreshed, or, with
// an effect, gets a timed fill set up instead: the result is then 1 and the
// caller pushes VmState 2. Any other case returns 0.
int ClsRect(Engine& e, int effect, int color, int colorMode, int slot, int x, int y, int width,
            int height, int refresh);

// Paints the selected pixels of the fill that `d` describes into its
// destination; false when part of the rectangle lies outside the section.
bool PaintFill(Engine& e, const DissolveState& d, PixelSelection selection);

} // namespace korva
