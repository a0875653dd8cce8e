// The movie window's rectangles and the copy of a picture into a window.
#include "media/movie_window.h"

#include <algorithm>
#include <cstdint>

namespace korva {

// Works out where a movie's picture goes and puts pixels there. MovieWindowRect and FullScreenRect
// only calculate rectangles, while DrawMoviePicture and BlackenAround write into a framebuffer
// held row by row. Both of these return without drawing when the target's pixel vector is smaller
// than its width times its height.
MovieRect MovieWindowRect(const MovieWindow& w, int movieWidth, int movieHeight) {
    if (!w.placed)
        return {0, 0, BoundClientExtent(movieWidth), BoundClientExtent(movieHeight)};
    const MovieRect& p = w.placement;
    return {p.x, p.y, BoundClientExtent(p.width), BoundClientExtent(p.height)};
}

MovieRect FullScreenRect(int areaWidth, int areaHeight, int movieWidth, int movieHeight) {
    if (areaWidth <= 0 || areaHeight <= 0 || movieWidth <= 0 || movieHeight <= 0)
        return {};
    // The width that the full height gives; when it does not fit, the full
    // width decides the height instead.
    std::int64_t width = std::int64_t{movieWidth} * areaHeight / movieHeight;
    std::int64_t height = areaHeight;
    // A 640x480 movie in a 1920x1080 area gets width 1440, which fits and leaves 240 at each side.
    // In a 1000x1080 area 1440 is too wide, so the width becomes 1000 and the height 750.
    if (width > areaWidth) {
        width = areaWidth;
        height = std::int64_t{movieHeight} * areaWidth / movieWidth;
    }
    // The integer divisions give 0 for a very long or very tall movie; one pixel is the least
    // returned.
    const int w = static_cast<int>(std::max<std::int64_t>(width, 1));
    const int h = static_cast<int>(std::max<std::int64_t>(height, 1));
    return {(areaWidth - w) / 2, (areaHeight - h) / 2, w, h};
}

void DrawMoviePicture(Framebuffer& target, const Framebuffer& picture, int x, int y) {
    // The four bounds are in picture coordinates: x = -10 starts at picture column 10. The 64-bit
    // type keeps the negation and the subtractions from overflowing at extreme positions.
    const std::int64_t left = std::max<std::int64_t>(0, -std::int64_t{x});
    const std::int64_t top = std::max<std::int64_t>(0, -std::int64_t{y});
    const std::int64_t right =
        std::min<std::int64_t>(picture.width, std::int64_t{target.width} - x);
    const std::int64_t bottom =
        std::min<std::int64_t>(picture.height, std::int64_t{target.height} - y);
    if (left >= right || top >= bottom ||
        picture.pixels.size() < static_cast<std::size_t>(picture.width) * picture.height ||
        target.pixels.size() < static_cast<std::size_t>(target.width) * target.height)
        return;
    for (std::int64_t row = top; row < bottom; ++row) {
        const std::uint32_t* from = picture.pixels.data() + row * picture.width;
        std::uint32_t* to = target.pixels.data() + (row + y) * target.width + (x + left);
        std::copy(from + left, from + right, to);
    }
}

void BlackenAround(Framebuffer& target, MovieRect keep) {
    if (target.pixels.size() < static_cast<std::size_t>(target.width) * target.height)
        return;
    for (int row = 0; row < target.height; ++row) {
        std::uint32_t* line = target.pixels.data() + static_cast<std::size_t>(row) * target.width;
        if (row < keep.y || row >= keep.y + keep.height) {
            std::fill(line, line + target.width, 0u);
            continue;
        }
        // Clamping keeps both fills inside the row: x = -20 with width 100 gives 0 and 80, so only
        // columns from 80 on turn black.
        const int from = std::clamp(keep.x, 0, target.width);
        const int to = std::clamp(keep.x + keep.width, 0, target.width);
        std::fill(line, line + from, 0u);
        std::fill(line + to, line + target.width, 0u);
    }
}

} // namespace korva
