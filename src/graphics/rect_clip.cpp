/*
 * Intersects a rectangle with the grids it is placed on, and cuts one out of a grid by handing
 * PaintRect a copy into a packed buffer.
 */
#include "graphics/rect_clip.h"

#include <algorithm>
#include <cstring>

namespace korva {

RectSpan ClipToGrids(std::initializer_list<PlacedRect> places, std::int64_t w, std::int64_t h) {
    RectSpan s{0, std::max<std::int64_t>(h, 0), 0, std::max<std::int64_t>(w, 0)};
    for (const PlacedRect& p : places) {
        // Rectangle row r lands on grid row p.y + r, so with y = -3 the first usable row is 3.
        s.firstRow = std::max(s.firstRow, -p.y);
        s.endRow = std::min(s.endRow, p.grid->Rows() - p.y);
        s.firstCol = std::max(s.firstCol, -p.x);
        s.endCol = std::min(s.endCol, p.grid->Columns() - p.x);
    }
    return s;
}

bool CutRect(const PixelGrid& source, int x, int y, int w, int h, std::uint8_t* out) {
    const std::int64_t rowBytes = std::int64_t{w} * source.bytes;
    // PaintRect writes only the pixels inside the source, so the zeros must be there first.
    std::memset(out, 0, static_cast<std::size_t>(rowBytes * h));
    PaintOp op;
    op.kind = source.bytes == 3 ? PaintKind::Copy24 : PaintKind::Copy8;
    op.destination = {out, rowBytes * h, static_cast<int>(rowBytes), source.bytes};
    op.source = source;
    op.width = w;
    op.height = h;
    op.sourceX = x;
    op.sourceY = y;
    return PaintRect(op);
}

} // namespace korva
