// Where a movie's pictures go: its window inside the parent's client area
// (at the placement put, else at its own size at the top left), or over the
// whole client area of the main window, scaled with its aspect kept.
#pragma once

#include "platform/host.h"

namespace korva {

struct MovieRect {
    int x = 0, y = 0, width = 0, height = 0;
    bool Empty() const { return width <= 0 || height <= 0; }
};

// The movie window of a device: a child of `parent` (0: none).
struct MovieWindow {
    WindowId parent = 0;
    bool placed = false;
    MovieRect placement;
};

// The movie window's rectangle in its parent: the placement, else the
// movie's own size at (0, 0). Sizes are bounded as window sizes are.
MovieRect MovieWindowRect(const MovieWindow& w, int movieWidth, int movieHeight);
// The largest rectangle of the movie's aspect inside an area, centred.
MovieRect FullScreenRect(int areaWidth, int areaHeight, int movieWidth, int movieHeight);

// Copies the picture into the framebuffer at (x, y), clipped to it.
void DrawMoviePicture(Framebuffer& target, const Framebuffer& picture, int x, int y);
// Fills the framebuffer black except for the rectangle.
void BlackenAround(Framebuffer& target, MovieRect keep);

} // namespace korva
