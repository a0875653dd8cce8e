// CopyRect: a rectangle copied between surfaces of 8 or 24 bits, opaque or
// with a colour key, at once or, into a shown surface, as a timed dissolve
// that the engine ticks of VmState 3 paint. Also the copies straight into
// windows and the processor test of the 8-pixel keyed copy.
#pragma once

#include "graphics/fill_copy_state.h"
#include "graphics/rect_paint.h"

namespace korva {

struct Engine;

// Copies (sx, sy, w, h) of the source to (dx, dy) of the destination. The
// key is a palette index in key mode 0 and 0x00BBGGRR in any other mode; -1
// copies opaque. 24 bits into 8 are refused with a box (result 0). Into an
// off-screen destination (type 0) or with effect 0 the copy happens at once;
// a shown destination with refresh exactly 1 then has the rectangle
// refreshed, or, with an effect, gets a timed copy set up instead: the
// result is then 1 and the caller pushes VmState 3. Otherwise 0.
int CopyRect(Engine& e, int effect, int key, int keyMode, int source, int sx, int sy, int width,
             int height, int destination, int dx, int dy, int refresh);

// Paints the selected pixels of the copy that `d` describes; false when part
// of either rectangle lies outside its section.
bool PaintCopy(Engine& e, const DissolveState& d, PixelSelection selection);

// The window refresh of the rectangle into the surface's window, whatever
// its type.
void RedrawRect(Engine& e, int slot, int x, int y, int width, int height);
// Copies (sx, sy, w, h) of the source's DIB into the destination's window at
// (dx, dy); the destination's DIB is left as it is.
void BlitToWindow(Engine& e, int source, int sx, int sy, int width, int height, int destination,
                  int dx, int dy);

// MmxAvailable = 1 when the processor reports MMX, else 0.
void DetectMmx(Engine& e);

} // namespace korva
