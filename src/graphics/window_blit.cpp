/*
 * Moves pixels from a surface's DIB into the framebuffer of a window and has the host present the
 * result. Both blits first check the surface, the sizes and the framebuffer, and return before the
 * palette is selected if one of them is unusable. The 1:1 path clips once per axis and converts
 * whole row runs, while the stretched path builds a source index per window column and row and
 * copies pixel by pixel. The refresh and paint helpers at the end choose a rectangle and feed the
 * 1:1 path.
 */
#include "graphics/window_blit.h"

#include "core/engine.h"
#include "core/log_kinds.h"
#include "graphics/palette.h"
#include "graphics/pixel_rows.h"
#include "graphics/surface.h"

#include <algorithm>
#include <vector>

namespace korva {

namespace {

// Null unless the buffer really holds width times height pixels. The blits clip against width and
// height alone, so their row pointers rely on this check.
Framebuffer* TargetPixels(Engine& e, WindowId window) {
    Framebuffer* fb = e.host.WindowPixels(window);
    if (!fb || fb->width < 0 || fb->height < 0 ||
        static_cast<std::int64_t>(fb->pixels.size()) < std::int64_t{fb->width} * fb->height)
        return nullptr;
    return fb;
}

// The part [first, first + count) of a run of `length` positions that lands
// inside both [0, srcLimit) from `src` on and [0, dstLimit) from `dst` on.
struct Span {
    // Positions count from the start of the run, so the same `first` is added to both the source
    // and the destination start.
    std::int64_t first = 0, count = 0;
};
// With src = -2, dst = 5, length 10, srcLimit 100 and dstLimit 12, positions below 2 miss the
// source and those from 7 on miss the destination, which gives first 2 and count 5. Without an
// overlap the count is 0, never negative.
Span Clip(std::int64_t src, std::int64_t dst, std::int64_t length, std::int64_t srcLimit,
          std::int64_t dstLimit) {
    std::int64_t lo = std::max<std::int64_t>({0, -src, -dst});
    std::int64_t hi = std::min<std::int64_t>({length, srcLimit - src, dstLimit - dst});
    return {lo, std::max<std::int64_t>(0, hi - lo)};
}

// The bytes 10, 20, 30 in hex become 0x302010, with the top byte zero.
std::uint32_t Pixel24(const std::uint8_t* p) {
    return std::uint32_t{p[2]} << 16 | std::uint32_t{p[1]} << 8 | p[0];
}

// `count` pixels of DIB row y from column x into the framebuffer row.
void ConvertRow(const Dib& dib, const WindowColors& colors, std::int64_t y, std::int64_t x,
                std::int64_t count, std::uint32_t* out) {
    // Rows are stepped by the pitch in bytes, not by the width in pixels. A depth other than 8 is
    // read as three bytes per pixel.
    const std::uint8_t* row = dib.pixels.data() + y * dib.pitch;
    if (dib.bits == 8)
        Row8To32(row + x, count, colors, out);
    else
        Row24To32(row + 3 * x, count, out);
}

// Does no range check of its own; the caller passes coordinates that StretchMap has found inside
// the section.
std::uint32_t PixelAt(const Dib& dib, std::int64_t x, std::int64_t y) {
    const std::uint8_t* row = dib.pixels.data() + y * dib.pitch;
    return dib.bits == 8 ? dib.colorTable[row[x]] & 0x00FFFFFFu : Pixel24(row + 3 * x);
}

// Only logs. The blit goes on with the part that Clip leaves.
void ReportSourceOutside(Engine& e, const Dib& dib, std::int64_t x, std::int64_t y, std::int64_t w,
                         std::int64_t h) {
    if (x < 0 || y < 0 || x + w > dib.width || y + h > dib.height)
        ReportOnce(e, kLogPixelRange, "blit rectangle outside its surface");
}

// Where the source pixels for window positions [0, length) of a stretch
// from `srcStart` over `srcLength` come from; -1 where that lies outside.
std::vector<std::int64_t> StretchMap(std::int64_t srcStart, std::int64_t srcLength,
                                     std::int64_t dstStart, std::int64_t dstLength,
                                     std::int64_t srcLimit, std::int64_t dstLimit) {
    std::vector<std::int64_t> map;
    const std::int64_t lo = std::max<std::int64_t>(0, -dstStart);
    const std::int64_t hi = std::min<std::int64_t>(dstLength, dstLimit - dstStart);
    // Starts at the first position inside the window but still computes from the start of the
    // stretch, so clipping does not shift the picture. Four source pixels over six window pixels
    // map to 0, 0, 1, 2, 2, 3. The division needs a dstLength above zero, which the caller checks.
    for (std::int64_t i = lo; i < hi; ++i) {
        std::int64_t s = srcStart + i * srcLength / dstLength;
        // The -1 keeps a place in the map, so that an index into it still matches its window
        // column or row.
        map.push_back(s >= 0 && s < srcLimit ? s : -1);
    }
    return map;
}

} // namespace

void BlitSurfaceToWindow(Engine& e, const Surface& s, int sx, int sy, int w, int h, WindowId window,
                         int dx, int dy) {
    if (!s.HasDib() || w <= 0 || h <= 0)
        return;
    Framebuffer* fb = TargetPixels(e, window);
    if (!fb)
        return;
    const Dib& dib = s.dib;
    ReportSourceOutside(e, dib, sx, sy, w, h);
    // Selected after the last early return, so each selection meets its RestoreOldPalette below.
    SelectEnginePalette(e, window);
    const Span cols = Clip(sx, dx, w, dib.width, fb->width);
    const Span rows = Clip(sy, dy, h, dib.height, fb->height);
    WindowColors colors; // the colour table, prepared once for the whole blit
    if (dib.bits == 8)
        MakeWindowColors(dib.colorTable.data(), colors);
    for (std::int64_t r = rows.first; r < rows.first + rows.count; ++r) {
        // Clip keeps dy + r and dx + cols.first from going negative even when dx or dy is. The
        // 64-bit r also widens the multiplication.
        std::uint32_t* out = fb->pixels.data() + (dy + r) * fb->width + dx + cols.first;
        ConvertRow(dib, colors, sy + r, sx + cols.first, cols.count, out);
    }
    RestoreOldPalette(e, window);
    e.host.PresentWindow(window);
}

void BlitSurfaceToWindow(Engine& e, int slot, int sx, int sy, int w, int h, WindowId window, int dx,
                         int dy) {
    if (const Surface* s = SurfaceAt(e, slot))
        BlitSurfaceToWindow(e, *s, sx, sy, w, h, window, dx, dy);
}

void StretchSurfaceToWindow(Engine& e, const Surface& s, BlitRect src, WindowId window,
                            BlitRect dst) {
    if (!s.HasDib() || src.width <= 0 || src.height <= 0 || dst.width <= 0 || dst.height <= 0)
        return;
    Framebuffer* fb = TargetPixels(e, window);
    if (!fb)
        return;
    const Dib& dib = s.dib;
    SelectEnginePalette(e, window);
    // A source reaching past the surface is not logged here, unlike in the 1:1 blit:
    // ComputeZoomBlt adds two granules and can run over the edge in normal use.
    const auto cols = StretchMap(src.x, src.width, dst.x, dst.width, dib.width, fb->width);
    const auto rows = StretchMap(src.y, src.height, dst.y, dst.height, dib.height, fb->height);
    // The window column of map entry 0. It uses the same lower bound as StretchMap, and the two
    // must stay in step or the image shifts.
    const std::int64_t firstCol = std::max<std::int64_t>(0, -std::int64_t{dst.x}) + dst.x;
    const std::int64_t firstRow = std::max<std::int64_t>(0, -std::int64_t{dst.y}) + dst.y;
    for (std::size_t r = 0; r < rows.size(); ++r) {
        // Window pixels with no source behind them keep their old contents.
        if (rows[r] < 0)
            continue;
        std::uint32_t* out =
            fb->pixels.data() + (firstRow + static_cast<std::int64_t>(r)) * fb->width + firstCol;
        for (std::size_t c = 0; c < cols.size(); ++c) {
            if (cols[c] >= 0)
                out[c] = PixelAt(dib, cols[c], rows[r]);
        }
    }
    RestoreOldPalette(e, window);
    e.host.PresentWindow(window);
}

// Does not ask whether the surface is shown, in contrast to RefreshIfShown.
void RefreshWindowRect(Engine& e, int slot, int x, int y, int w, int h) {
    if (const Surface* s = SurfaceAt(e, slot))
        BlitSurfaceToWindow(e, *s, x, y, w, h, s->window, x, y);
}

void RefreshIfShown(Engine& e, int slot, int x, int y, int w, int h, int refresh) {
    const Surface* s = SurfaceAt(e, slot);
    if (s && refresh == 1 && s->Shown())
        BlitSurfaceToWindow(e, *s, x, y, w, h, s->window, x, y);
}

void PaintSurfaceWindow(Engine& e, int slot) {
    const Surface* s = SurfaceAt(e, slot);
    if (!s || !s->HasDib())
        return;
    // The whole surface is its pixels: after a display mode change the main
    // screen's base size is the mode's, and its pixels stay at the size they
    // were made with, so the client area beyond them stays as it is.
    const int w = std::min(s->width, s->dib.width), h = std::min(s->height, s->dib.height);
    // The smaller of the two sizes also keeps the rectangle inside the section, so a normal
    // repaint does not log a blit outside its surface.
    BlitSurfaceToWindow(e, *s, 0, 0, w, h, s->window, 0, 0);
}

} // namespace korva
