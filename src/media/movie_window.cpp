// The movie window's rectangles.
#include "media/movie_window.h"

#include <algorithm>
#include <cstdint>

namespace korva {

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
    if (width > areaWidth) {
        width = areaWidth;
        height = std::int64_t{movieHeight} * areaWidth / movieWidth;
    }
    const int w = static_cast<int>(std::max<std::int64_t>(width, 1));
    const int h = static_cast<int>(std::max<std::int64_t>(height, 1));
    return {(areaWidth - w) / 2, (areaHeight - h) / 2, w, h};
}

} // namespace korva
