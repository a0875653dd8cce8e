/*
 * Keeps the zoom percentages with the values derived from them, and turns surface rectangles into
 * window rectangles. SetWindowPar classifies each axis and then has the windows resized; ZoomBlt
 * later reads that state to choose between a plain and a stretched blit.
 */
#include "graphics/zoom.h"

#include "core/engine.h"
#include "graphics/surface_window.h"
#include "graphics/window_blit.h"

namespace korva {

namespace {

// References into ZoomState, so that one routine can fill the fields of either axis.
struct Axis {
    int& mode;
    int& factor;
    int& granule;
};

// Expects a percentage of at least 100, which SetWindowPar ensures. In mode 2 the factor keeps its
// earlier value and is not read.
void SetAxis(int percent, Axis a) {
    a.mode = 2;
    a.granule = 1;
    if (percent % 100 != 0) {
        // Add the percentage until the sum is a whole number of hundreds;
        // the remainder alone decides, so no sum can overflow.
        int n = 1;
        // For 125 the remainder runs 25, 50, 75, 0 and n ends at 4: four source pixels fill five
        // window pixels. The loop ends with n at 100 or less.
        int rest = percent % 100;
        do {
            rest = (rest + percent % 100) % 100;
            ++n;
        } while (rest != 0);
        a.granule = n;
    } else {
        a.factor = percent / 100;
        a.mode = 1;
        if (percent == 100)
            a.mode = 0;
    }
}

int Wrap(std::int64_t v) {
    return static_cast<int>(static_cast<std::uint32_t>(v));
}

} // namespace

int SetWindowPar(Engine& e, int percentX, int percentY) {
    ZoomState& z = e.zoom;
    if (percentX < 100)
        return 0;
    z.percentX = percentX;
    if (percentY < 100)
        return 0;
    z.percentY = percentY;
    SetAxis(percentX, {z.modeX, z.factorX, z.granuleX});
    SetAxis(percentY, {z.modeY, z.factorY, z.granuleY});
    // Comes last because the resize reads the stored percentages.
    return ResizeWin0(e) ? 1 : 0;
}

ZoomBltRects ComputeZoomBlt(const ZoomState& z, int x, int y, int w, int h, int sx, int sy) {
    if (z.modeX == 0 && z.modeY == 0)
        return {sx, sy, w, h, x, y, w, h, false};
    // An axis at exactly 100% has factor 1 here, set by SetAxis, so it can be paired with an
    // enlarged one.
    if (z.modeX != 2 && z.modeY != 2) {
        const std::int64_t fx = z.factorX, fy = z.factorY;
        return {sx, sy, w, h, Wrap(x * fx), Wrap(y * fy), Wrap(w * fx), Wrap(h * fy), true};
    }
    // Whole granules on both sides, so that neighbouring blits meet without
    // seams; the two extra granules cover what the alignment and the
    // truncation cut off.
    const std::int64_t gx = z.granuleX > 0 ? z.granuleX : 1;
    const std::int64_t gy = z.granuleY > 0 ? z.granuleY : 1;
    const std::int64_t px = z.percentX, py = z.percentY;
    ZoomBltRects r{};
    // At 150% the granule is 2. With x = sx = 5 and w = 5, source 4 to 11 is stretched onto window
    // 6 to 17: 8 pixels onto 12, with no rounding.
    r.srcX = Wrap(sx / gx * gx);
    r.srcY = Wrap(sy / gy * gy);
    r.srcWidth = Wrap(gx * (w / gx + 2));
    r.srcHeight = Wrap(gy * (h / gy + 2));
    r.dstX = Wrap(x / gx * gx * px / 100);
    r.dstY = Wrap(y / gy * gy * py / 100);
    r.dstWidth = Wrap((w / gx + 2) * px * gx / 100);
    r.dstHeight = Wrap((h / gy + 2) * py * gy / 100);
    r.stretch = true;
    return r;
}

void ZoomBlt(Engine& e, WindowId window, int x, int y, int w, int h, const Surface& source, int sx,
             int sy) {
    const ZoomBltRects r = ComputeZoomBlt(e.zoom, x, y, w, h, sx, sy);
    if (!r.stretch) {
        BlitSurfaceToWindow(e, source, r.srcX, r.srcY, r.srcWidth, r.srcHeight, window, r.dstX,
                            r.dstY);
        return;
    }
    StretchSurfaceToWindow(e, source, {r.srcX, r.srcY, r.srcWidth, r.srcHeight}, window,
                           {r.dstX, r.dstY, r.dstWidth, r.dstHeight});
}

} // namespace korva
