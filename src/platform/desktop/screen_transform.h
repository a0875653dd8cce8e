// How windows follow the main window's scaled full-screen picture: a real
// screen point is origin + engine point x scale. Plain arithmetic, without
// SDL, so that the placement can be checked without a display.
#pragma once

#include <algorithm>
#include <cmath>

namespace korva {

struct ScreenTransform {
    double scale = 1.0;
    double originX = 0, originY = 0;
    bool operator==(const ScreenTransform&) const = default;
};

// A rectangle in real pixels.
struct RealRect {
    int x = 0, y = 0, w = 0, h = 0;
    bool operator==(const RealRect&) const = default;
};

// Where a full-screen window of windowW x windowH shows a picture of
// width x height below a bar `top` pixels high: a whole multiple when one
// fits well, else the largest size that does, the aspect kept either way,
// centred in what the bar leaves.
inline RealRect FullScreenPicture(int windowW, int windowH, int top, int width, int height) {
    const int areaW = windowW, areaH = std::max(1, windowH - top);
    if (width <= 0 || height <= 0)
        return RealRect{0, top, 0, 0};
    double scale =
        std::min(static_cast<double>(areaW) / width, static_cast<double>(areaH) / height);
    const double whole = std::floor(scale);
    if (whole >= 1.0 && whole >= 0.85 * scale)
        scale = whole;
    const int dw = static_cast<int>(width * scale), dh = static_cast<int>(height * scale);
    return RealRect{(areaW - dw) / 2, top + (areaH - dh) / 2, dw, dh};
}

// The transform a main window at real (windowX, windowY) gives the other
// windows when it shows its client area, whose corner lies at engine screen
// point (clientX, clientY) and which is `width` pixels wide, at `picture`
// inside the window: the picture's corner is the client corner.
inline ScreenTransform PictureTransform(int windowX, int windowY, RealRect picture, int clientX,
                                        int clientY, int width) {
    ScreenTransform t;
    t.scale = width > 0 ? static_cast<double>(picture.w) / width : 1.0;
    t.originX = windowX + picture.x - clientX * t.scale;
    t.originY = windowY + picture.y - clientY * t.scale;
    return t;
}

// Where a window whose client corner lies at engine screen point (x, y) and
// whose client area is width x height goes on the real screen.
inline RealRect PlaceOnScreen(const ScreenTransform& t, int x, int y, int width, int height) {
    return RealRect{static_cast<int>(t.originX + x * t.scale),
                    static_cast<int>(t.originY + y * t.scale),
                    std::max(1, static_cast<int>(width * t.scale)),
                    std::max(1, static_cast<int>(height * t.scale))};
}

} // namespace korva
