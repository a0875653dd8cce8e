// The display zoom: a percentage per axis, 100 or more. Surfaces keep their
// size in pixels; only window sizes grow. Most refreshes are plain 1:1 blits;
// ZoomBlt is the blit that honours the zoom (screen transitions and the gauge
// panel use it).
#pragma once

#include "platform/host.h"

namespace korva {

struct Engine;
struct Surface;
struct BlitRect;

// How one axis scales: mode 0 exactly 100%, 1 a multiple of 100 (factor =
// percent / 100), 2 any other percentage. The granule is the smallest number
// of source pixels that maps onto a whole number of window pixels.
struct ZoomState {
    int percentX = 100, percentY = 100;
    int modeX = 0, factorX = 0, granuleX = 0;
    int modeY = 0, factorY = 0, granuleY = 0;
};

// Sets the zoom and resizes every surface window. 0 for a percentage below
// 100 (a bad X stores nothing; a bad Y leaves X stored and the modes as they
// were) and when a window move was cancelled (the zoom is then stored).
int SetWindowPar(Engine& e, int percentX, int percentY);

// The source rectangle and the window rectangle of a zoomed blit of (x, y,
// w, h) in surface pixels from (sx, sy).
struct ZoomBltRects {
    int srcX, srcY, srcWidth, srcHeight;
    int dstX, dstY, dstWidth, dstHeight;
    bool stretch; // false: a plain 1:1 blit
};
ZoomBltRects ComputeZoomBlt(const ZoomState& z, int x, int y, int w, int h, int sx, int sy);

// A blit whose destination rectangle is given in surface pixels, scaled into
// the window by the zoom.
void ZoomBlt(Engine& e, WindowId window, int x, int y, int w, int h, const Surface& source, int sx,
             int sy);

} // namespace korva
