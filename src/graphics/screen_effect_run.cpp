/*
 * Holds the state of one transition: its slots, window and size, fixed at construction, and the
 * deadline and stop flag that pass between Begin and Finish. Copies change the screen surface and
 * blits show it in the window, so a piece must be copied before it is blitted.
 */
#include "graphics/screen_effect_run.h"

#include "core/engine.h"
#include "graphics/copy.h"
#include "graphics/screen_effects.h"
#include "graphics/zoom.h"

#include <algorithm>
#include <limits>

namespace korva {

int PieceInt(std::int64_t v) {
    return static_cast<int>(std::clamp<std::int64_t>(v, std::numeric_limits<int>::min(),
                                                     std::numeric_limits<int>::max()));
}

namespace {

WindowId DrawingWindow(Engine& e, WindowId given, int screen) {
    const Surface* s = SurfaceAt(e, screen);
    if (s && s->window != 0)
        return s->window;
    return given;
}

} // namespace

// The size comes from e.effects.screen, not from the screen surface, so it must have been set
// before a run is constructed.
EffectRun::EffectRun(Engine& e, WindowId window, int screen, int source)
    : e_(e), screen_(screen), source_(source), window_(DrawingWindow(e, window, screen)),
      width_(e.effects.screen.width), height_(e.effects.screen.height) {}

void EffectRun::Copy(std::int64_t x, std::int64_t y, std::int64_t w, std::int64_t h) {
    CopyFrom(x, y, w, h, x, y);
}

void EffectRun::CopyFrom(std::int64_t sx, std::int64_t sy, std::int64_t w, std::int64_t h,
                         std::int64_t dx, std::int64_t dy) {
    if (w <= 0 || h <= 0)
        return;
    CopyRect(e_, 0, -1, 0, source_, PieceInt(sx), PieceInt(sy), PieceInt(w), PieceInt(h), screen_,
             PieceInt(dx), PieceInt(dy), 0);
}

void EffectRun::Blit(std::int64_t x, std::int64_t y, std::int64_t w, std::int64_t h) {
    const Surface* s = SurfaceAt(e_, screen_);
    if (!s || w <= 0 || h <= 0)
        return;
    ZoomBlt(e_, window_, PieceInt(x), PieceInt(y), PieceInt(w), PieceInt(h), *s, PieceInt(x),
            PieceInt(y));
}

void EffectRun::BlitColumns() {
    // The last column may reach past the width: 650 gives 21 columns, ending at 672.
    for (int x = 0; x < width_; x += 32)
        Blit(x, 0, 32, height_);
}

void EffectRun::Begin(std::uint32_t periodMs) {
    deadline_ = e_.host.TimeGetTime() + periodMs;
}

bool EffectRun::Finish() {
    e_.host.BusyWaitUntil(deadline_);
    // The flag is set but never cleared, so once input has arrived every later Finish of this run
    // returns true.
    if (InputArrived(e_))
        stopped_ = true;
    return stopped_;
}

void EffectRun::Drain() {
    DrainInput(e_, window_);
}

} // namespace korva
