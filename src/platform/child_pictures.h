// The pictures of child windows (movie windows) inside the program's
// windows, kept by a backend and drawn over a window's pixels at each of its
// presents, so that a child stays on top of whatever its parent draws.
#pragma once

#include "platform/host.h"

#include <cstdint>
#include <vector>

namespace korva {

class ChildPictures {
  public:
    // Replaces the picture `child` of `parent` (or adds it).
    void Show(WindowId parent, std::uint32_t child, const ChildPicture& picture);
    void Hide(WindowId parent, std::uint32_t child);
    // Forgets everything inside a destroyed window.
    void ForgetWindow(WindowId parent);
    // Draws the window's child pictures over its pixels, in the order shown.
    void DrawOver(WindowId parent, Framebuffer& pixels) const;

  private:
    struct Entry {
        WindowId parent;
        std::uint32_t child;
        ChildPicture picture;
    };
    std::vector<Entry> entries_;
};

// Copies `picture` into `target` at (x, y), clipped to it.
void DrawPictureAt(Framebuffer& target, const Framebuffer& picture, int x, int y);
// Fills `target` black except for the rectangle x, y, width, height.
void BlackenAround(Framebuffer& target, int x, int y, int width, int height);

} // namespace korva
