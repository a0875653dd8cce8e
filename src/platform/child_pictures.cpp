// Child window pictures over their parents' pixels.
#include "platform/child_pictures.h"

#include <algorithm>

namespace korva {

namespace {

// Negative sizes are ruled out before the cast, which would turn them into huge counts.
bool Consistent(const Framebuffer& fb) {
    return fb.width >= 0 && fb.height >= 0 &&
           fb.pixels.size() >= static_cast<std::size_t>(fb.width) * fb.height;
}

} // namespace

void ChildPictures::Show(WindowId parent, std::uint32_t child, const ChildPicture& picture) {
    // A replaced picture keeps its place in the list, so showing it again does not raise it above
    // its siblings.
    for (Entry& e : entries_) {
        if (e.parent == parent && e.child == child) {
            e.picture = picture; // reuses the kept pixels' room
            return;
        }
    }
    entries_.push_back(Entry{parent, child, picture});
}

void ChildPictures::Hide(WindowId parent, std::uint32_t child) {
    std::erase_if(entries_, [&](const Entry& e) { return e.parent == parent && e.child == child; });
}

void ChildPictures::ForgetWindow(WindowId parent) {
    std::erase_if(entries_, [&](const Entry& e) { return e.parent == parent; });
}

void ChildPictures::DrawOver(WindowId parent, Framebuffer& pixels) const {
    for (const Entry& e : entries_) {
        if (e.parent != parent)
            continue;
        const ChildPicture& c = e.picture;
        // This also blackens whatever earlier children drew outside this picture's rectangle.
        if (c.blackAround)
            BlackenAround(pixels, c.x, c.y, c.pixels.width, c.pixels.height);
        DrawPictureAt(pixels, c.pixels, c.x, c.y);
    }
}

void DrawPictureAt(Framebuffer& target, const Framebuffer& picture, int x, int y) {
    // The four bounds are in the picture's own coordinates. With x = -3, a picture 10 wide and a
    // target 5 wide, left is 3 and right is 8, so five columns land at target column 0. The 64-bit
    // arithmetic keeps extreme positions from overflowing.
    const std::int64_t left = std::max<std::int64_t>(0, -std::int64_t{x});
    const std::int64_t top = std::max<std::int64_t>(0, -std::int64_t{y});
    const std::int64_t right =
        std::min<std::int64_t>(picture.width, std::int64_t{target.width} - x);
    const std::int64_t bottom =
        std::min<std::int64_t>(picture.height, std::int64_t{target.height} - y);
    // The pixel buffers are checked against their stated sizes because the copy below trusts width
    // and height alone.
    if (left >= right || top >= bottom || !Consistent(picture) || !Consistent(target))
        return;
    for (std::int64_t row = top; row < bottom; ++row) {
        const std::uint32_t* from = picture.pixels.data() + row * picture.width;
        std::uint32_t* to = target.pixels.data() + (row + y) * target.width + (x + left);
        std::copy(from + left, from + right, to);
    }
}

void BlackenAround(Framebuffer& target, int x, int y, int width, int height) {
    if (!Consistent(target))
        return;
    const std::int64_t top = y, bottom = std::int64_t{y} + height;
    // Both edges are clamped to the row, so a rectangle wholly off one side leaves an empty gap
    // and the row turns entirely black. At x = 2 and width 3 in a row of 10, columns 0-1 and 5-9
    // are filled.
    const int from = static_cast<int>(std::clamp<std::int64_t>(x, 0, target.width));
    const int to =
        static_cast<int>(std::clamp<std::int64_t>(std::int64_t{x} + width, 0, target.width));
    for (int row = 0; row < target.height; ++row) {
        std::uint32_t* line = target.pixels.data() + static_cast<std::size_t>(row) * target.width;
        if (row < top || row >= bottom) {
            std::fill(line, line + target.width, 0u);
            continue;
        }
        std::fill(line, line + from, 0u);
        std::fill(line + to, line + target.width, 0u);
    }
}

} // namespace korva
