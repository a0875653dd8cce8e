// How windows follow the main window's scaled full-screen picture: a real
// screen point is origin + engine point x scale.
#pragma once

namespace korva {

struct ScreenTransform {
    double scale = 1.0;
    double originX = 0, originY = 0;
};

} // namespace korva
