#include "graphics/rect_clip.h"

#include <algorithm>

namespace korva {

RectSpan ClipToGrids(std::initializer_list<PlacedRect> places, std::int64_t w, std::int64_t h) {
    RectSpan s{0, std::max<std::int64_t>(h, 0), 0, std::max<std::int64_t>(w, 0)};
    for (const PlacedRect& p : places) {
        s.firstRow = std::max(s.firstRow, -p.y);
        s.endRow = std::min(s.endRow, p.grid->Rows() - p.y);
        s.firstCol = std::max(s.firstCol, -p.x);
        s.endCol = std::min(s.endCol, p.grid->Columns() - p.x);
    }
    return s;
}

} // namespace korva
