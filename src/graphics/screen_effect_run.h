// What every transition step does: copy pieces of the new picture into the
// screen surface, show rectangles of it in the window, keep the step's pace
// and notice input. Shared by the classic and the 24-bit mask transitions.
#pragma once

#include "platform/host.h"

#include <cstdint>

namespace korva {

struct Engine;
struct Surface;

class EffectRun {
  public:
    // The drawing window is the screen surface's own or, when it has none,
    // `window`.
    EffectRun(Engine& e, WindowId window, int screen, int source);

    Engine& engine() { return e_; }
    int Width() const { return width_; }
    int Height() const { return height_; }
    int ScreenSlot() const { return screen_; }
    int SourceSlot() const { return source_; }
    WindowId Window() const { return window_; }

    // Opaque copy of the source rectangle to the same place of the screen.
    void Copy(std::int64_t x, std::int64_t y, std::int64_t w, std::int64_t h);
    // Opaque copy of (sx, sy, w, h) of the source to (dx, dy) of the screen.
    void CopyFrom(std::int64_t sx, std::int64_t sy, std::int64_t w, std::int64_t h, std::int64_t dx,
                  std::int64_t dy);
    // Shows a rectangle of the screen surface in the window.
    void Blit(std::int64_t x, std::int64_t y, std::int64_t w, std::int64_t h);
    void BlitAll() { Blit(0, 0, width_, height_); }
    // The whole screen as 32-pixel-wide columns from x = 0.
    void BlitColumns();

    // A step's deadline is taken before it draws; Finish spins until it has
    // passed and then tests for input (true: stop, no further step).
    void Begin(std::uint32_t periodMs);
    bool Finish();
    bool Stopped() const { return stopped_; }
    void Drain();

  private:
    Engine& e_;
    int screen_, source_;
    WindowId window_;
    int width_, height_;
    std::uint32_t deadline_ = 0;
    bool stopped_ = false;
};

// Clamps a 64-bit piece coordinate into int for the drawing routines, which
// clip what lies outside their surfaces.
int PieceInt(std::int64_t v);

} // namespace korva
