// Blits from a surface's DIB into a window's framebuffer: 1:1 or stretched,
// 8-bit pixels through the DIB's colour table, 24-bit ones from their bytes
// B, G, R. Every blit is bracketed by SelectEnginePalette/RestoreOldPalette
// and presents the window after it. The source rectangle is clipped to the
// section and the destination to the framebuffer; nothing else is touched.
#pragma once

#include "platform/host.h"

namespace korva {

struct Engine;
struct Surface;

struct BlitRect {
    int x = 0, y = 0, width = 0, height = 0;
};

// Copies (sx, sy, w, h) of the surface to (dx, dy) of the window.
void BlitSurfaceToWindow(Engine& e, const Surface& s, int sx, int sy, int w, int h, WindowId window,
                         int dx, int dy);
void BlitSurfaceToWindow(Engine& e, int slot, int sx, int sy, int w, int h, WindowId window, int dx,
                         int dy);
// Stretches `src` of the surface onto `dst` of the window, each window pixel
// taking the source pixel its position maps onto (no blending).
void StretchSurfaceToWindow(Engine& e, const Surface& s, BlitRect src, WindowId window,
                            BlitRect dst);

// The window refresh of a rectangle: the same rectangle of the surface's DIB
// into its window (for an off-screen surface the window it was made with).
void RefreshWindowRect(Engine& e, int slot, int x, int y, int w, int h);
// What drawing routines do with their refresh argument: the window refresh
// now only when it is exactly 1 and the surface is shown; otherwise the
// window shows the change at its next paint.
void RefreshIfShown(Engine& e, int slot, int x, int y, int w, int h, int refresh);
// The paint handler of a surface's window: the whole surface 1:1 at (0, 0)
// when it has a DIB.
void PaintSurfaceWindow(Engine& e, int slot);

} // namespace korva
