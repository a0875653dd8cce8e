/*
 * Composes the gauge panel from picture strips onto the target surface and, if that surface is
 * shown, copies the panel to its window. Each GaugeDraw first moves the level, knob and pointer a
 * step toward their targets in e.gauge, then paints back to front: bar, knob, pointer, marker,
 * intro. The advance flag governs just the pointer and marker animation.
 */
#include "text/gauge.h"

#include "core/engine.h"
#include "graphics/copy.h"
#include "graphics/gradation.h"
#include "graphics/palette.h"
#include "graphics/zoom.h"

#include <algorithm>
#include <cstdlib>

namespace korva {

namespace {

constexpr int kBarSurface = 32, kMarkSurface = 33, kPointerSurface = 34, kIntroSurface = 35;
constexpr int kPanelX = 348, kPanelY = 4, kPanelWidth = 452, kPanelHeight = 51;

struct MarkerLook {
    int imageX, imageY, maskY, height, y;
};

// In phases 0 to 3 more of the image shows from its bottom up, at a fixed y of 4, as if sliding in
// from above; phases 4 and 5 move the whole image down. The mask lies 32 rows below the image
// throughout.
MarkerLook MarkerAt(int phase) {
    switch (phase) {
    case 0:
        return {39, 29, 61, 3, 4};
    case 1:
        return {39, 22, 54, 10, 4};
    case 2:
        return {39, 14, 46, 18, 4};
    case 3:
        return {39, 2, 34, 30, 4};
    case 4:
        return {39, 0, 32, 32, 9};
    case 5:
        return {39, 0, 32, 32, 16};
    // Phases 7 to 11 step through the image columns and back; 12 falls to the default.
    case 7:
    case 11:
        return {39, 0, 32, 32, 23};
    case 8:
    case 10:
        return {78, 0, 32, 32, 23};
    case 9:
        return {117, 0, 32, 32, 23};
    default:
        return {0, 0, 32, 32, 23};
    }
}

void Bar(Engine& e, int target, int sx, int sy, int w, int dx) {
    CopyRect(e, 0, -1, 0, kBarSurface, sx, sy, w, kPanelHeight, target, dx, kPanelY, 0);
}

// Blends the image at (ix, iy) of `parts` whose mask lies at (ix, my) onto
// the target at (x, y).
void Blend(Engine& e, int target, int parts, int ix, int iy, int my, int w, int h, int x, int y) {
    GradMaskBlend(e, parts, ix, iy, target, x, y, parts, ix, my, w, h, target, x, y, 0);
}

} // namespace

int GaugeApproach(int current, int target) {
    if (current == target)
        return current;
    // A distance of 100 steps by 6, 30 by 3, and 1 by 2, which the min or max below cuts to 1.
    const int step = std::clamp(std::abs(target - current) >> 3, 2, 6);
    if (current < target)
        return std::min(current + step, target);
    return std::max(current - step, target);
}

void GaugeInit(Engine& e) {
    e.gauge.hidden = -1;
    e.gauge.animate = 0;
}

void GaugeReset(Engine& e) {
    GaugeState& g = e.gauge;
    // -1 means no split and no knob; level and pointer keep their positions.
    g.split = g.knobCurrent = g.knobTarget = -1;
    g.frame = g.marker = g.introStep = 0;
}

void GaugeResetIfZero(Engine& e, int v) {
    if (v == 0)
        GaugeReset(e);
}

void GaugeRedraw(Engine& e, int advance) {
    if (e.gauge.hidden == 0)
        GaugeDraw(e, advance);
}

void GaugeTick(Engine& e) {
    if (e.gauge.animate != 0 && e.gauge.hidden == 0)
        GaugeDraw(e, 1);
}

void GaugeDraw(Engine& e, int advance) {
    GaugeState& g = e.gauge;
    Surface* out = g.target >= 0 ? SurfaceAt(e, g.target) : nullptr;
    if (!out)
        return;
    const int t = g.target;

    g.levelCurrent = GaugeApproach(g.levelCurrent, g.levelTarget);
    const int level = g.levelCurrent;
    // With split 200 and level 250, 213 pixels go to x = 348, 50 to 561 and the remaining 179 to
    // 611. The strips end at 790 for any level.
    if (g.split == -1 || level <= g.split) {
        Bar(e, t, 0, 51, level + 13, kPanelX);
    } else {
        Bar(e, t, 0, 51, g.split + 13, kPanelX);
        Bar(e, t, g.split + 13, 0, level - g.split, g.split + 361);
    }
    Bar(e, t, level + 13, 102, 429 - level, level + 361);

    if (g.knobCurrent != -1) {
        g.knobCurrent = GaugeApproach(g.knobCurrent, g.knobTarget);
        Blend(e, t, kMarkSurface, 156, 0, 26, 2, 26, g.knobCurrent + 360, 13);
    }

    g.pointerCurrent = GaugeApproach(g.pointerCurrent, g.pointerTarget);
    Blend(e, t, kPointerSurface, 36 * g.frame, 0, 51, 36, 51, std::max(g.pointerCurrent + 348, 348),
          kPanelY);
    if (advance)
        g.frame = (g.frame + 1) & 3;

    if (g.marker != 0) {
        const MarkerLook m = MarkerAt(g.blinkPhase);
        Blend(e, t, kMarkSurface, m.imageX, m.imageY, m.maskY, 39, m.height,
              std::max(g.marker + 339, 348), m.y);
        // Phases 0 to 6 play once, then 7 to 12 repeat.
        if (advance)
            g.blinkPhase = (g.blinkPhase == 6 || g.blinkPhase >= 12) ? 7 : g.blinkPhase + 1;
    }

    if (g.introStep > 0) {
        // Steps 1 to 4 show stage 0, 5 to 8 stage 1, 9 to 12 stage 2; step 13 holds stage 3.
        const int stage = g.introStep >= 13 ? 3 : (g.introStep - 1) / 4;
        Blend(e, t, kIntroSurface, 0, 84 * stage, 84 * stage + 42, 434, 41, 358, kPanelY);
        if (g.introStep < 13)
            ++g.introStep;
    }

    if (out->Shown())
        ZoomBlt(e, out->window, kPanelX, kPanelY, kPanelWidth, kPanelHeight, *out, kPanelX,
                kPanelY);
}

} // namespace korva
