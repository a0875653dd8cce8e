/*
 * Draws tinted, shadowed, blended, compared and stretched rectangles from one or more source
 * surfaces into an output surface. A typical Grad call first leaves if a surface has no pixels,
 * then picks rows from the blend tables kept in the Engine, and hands Run24 its rectangles with a
 * small function for one pixel. Run24 checks depths, clips, loops and refreshes, and takes the
 * last rectangle as the output, so the order of the list matters. CmpCopy and StretchCopyRect run
 * loops of their own because they also accept 8-bit surfaces and convert through colour tables.
 */
#include "graphics/gradation.h"

#include "core/engine.h"
#include "core/log_kinds.h"
#include "core/message_box.h"
#include "core/sjis_text.h"
#include "graphics/copy.h"
#include "graphics/rect_clip.h"
#include "graphics/window_blit.h"

#include <algorithm>
#include <array>
#include <initializer_list>

namespace korva {

namespace {

// A rectangle's corner on a surface given by number.
struct At {
    int slot;
    int x, y;
};

// The channel levels or alphas of a word, in pixel byte order B, G, R.
struct ByteLevels {
    unsigned b, g, r;
};
// Bits 24 to 31 are dropped. For example, 0x00FF8000 gives b 255, g 128 and r 0.
ByteLevels LevelsOf(std::uint32_t word) {
    return {word >> 16 & 0xFFu, word >> 8 & 0xFFu, word & 0xFFu};
}

// The key is compared as a full 32-bit word without masking, so stray bits in its top byte take
// part in the test.
bool KeyMatches(const std::uint8_t* p, std::int32_t key) {
    return ColorWordAt(p) == static_cast<std::uint32_t>(key);
}

// The tables as plain pointers, so that the pixel loops keep them in
// registers across their byte stores.
struct Tables {
    const std::uint8_t* fade;
    const std::uint8_t* product;

    // A fade row, and a product row with the entry for a difference of 0.
    const std::uint8_t* FadeRow(unsigned level) const { return fade + (level << 8); }
    // A product row is 512 bytes with its centre at 256, because the index is a signed difference
    // from -255 to 255. With x 200 and y 100 the index is -100, which is byte 156 of the row.
    const std::uint8_t* ProductRow(unsigned alpha) const { return product + (alpha << 9) + 256; }
    // x moved toward y by a per-pixel alpha.
    std::uint8_t Blend(unsigned alpha, std::uint8_t x, std::uint8_t y) const {
        // The cast keeps the low byte of the sum, so a table byte can act as a step down: 200 plus
        // an entry of 206 is 406, which is stored as 150.
        return static_cast<std::uint8_t>(x + ProductRow(alpha)[y - x]);
    }
};

// Builds the tables on first need. Only the fade table is tested, so both must be filled together.
// The pointers returned hold only while the Engine's tables keep their storage, so they are
// fetched anew in each call and not kept.
Tables TablesOf(Engine& e) {
    if (e.blend.fade.empty())
        InitBlendTables(e);
    return {e.blend.fade.data(), e.blend.product.data()};
}

// x moved toward y along one product row.
std::uint8_t Along(const std::uint8_t* row, std::uint8_t x, std::uint8_t y) {
    // The row must come from ProductRow, already moved to its centre, since y - x is computed as
    // int and may be negative.
    return static_cast<std::uint8_t>(x + row[y - x]);
}

// The fade rows of the three channels of a levels word.
struct FadeRows {
    const std::uint8_t *b, *g, *r;
};
// Resolves the three rows once per call, which leaves a single table lookup per byte for the pixel
// loop.
FadeRows FadeRowsOf(const Tables& t, std::uint32_t levels) {
    const ByteLevels l = LevelsOf(levels);
    return {t.FadeRow(l.b), t.FadeRow(l.g), t.FadeRow(l.r)};
}

// A channel is used directly as a byte offset in a pixel (0 blue, 1 green, 2 red), so a value
// outside 0 to 2 would reach into a neighbouring pixel.
bool ChannelOk(Engine& e, int channel) {
    if (channel >= 0 && channel <= 2)
        return true;
    ReportOnce(e, kLogPixelRange, "gradation: channel " + std::to_string(channel) + " refused");
    return false;
}

// The common frame of the 24-bit primitives: the depth test, then `pixel`
// on every pixel of the rectangles in step (rows from the top, pixels from
// the left), then the refresh of the written rectangle, the last one given.
template <std::size_t N, class Pixel>
void Run24(Engine& e, const std::array<At, N>& at, int w, int h, int refresh, Pixel pixel) {
    // Every surface is resolved before anything is drawn; one bad number ends the call with the
    // output untouched.
    std::array<Surface*, N> surfaces{};
    for (std::size_t k = 0; k < N; ++k) {
        surfaces[k] = SurfaceAt(e, at[k].slot);
        if (!surfaces[k])
            return;
    }
    // A single 8-bit surface among the N stops the call, because the loop below steps three bytes
    // per pixel on each of them.
    for (Surface* s : surfaces) {
        if (s->bitsPerPixel == 8) {
            ScriptMessageBox(e, Sjis("8 bit window へ gradationt copy を実行しようとしました。"),
                             BoxButtons::Ok, BoxIcon::None);
            return;
        }
    }
    if (w < 1 || h < 1) {
        ReportOnce(e, kLogPixelRange, "gradation: empty rectangle refused");
        return;
    }
    std::array<PixelGrid, N> grids;
    for (std::size_t k = 0; k < N; ++k)
        grids[k] = GridOf(*surfaces[k], surfaces[k]->pitch, 3);
    // The span counts rows and columns from the rectangles' corners, with the ends excluded, and
    // shrinks to what fits on every surface. With w 100, one rectangle at x -10 and another at x
    // 600 on a surface 640 wide, columns 10 to 39 remain. Using the same offsets for all surfaces
    // keeps their pixels paired after clipping.
    RectSpan span{0, h, 0, w};
    for (std::size_t k = 0; k < N; ++k) {
        const RectSpan one = ClipToGrids({{&grids[k], at[k].x, at[k].y}}, w, h);
        span.firstRow = std::max(span.firstRow, one.firstRow);
        span.endRow = std::min(span.endRow, one.endRow);
        span.firstCol = std::max(span.firstCol, one.firstCol);
        span.endCol = std::min(span.endCol, one.endCol);
    }
    // Clipping is only logged; the part that fits is still drawn.
    if (!span.Whole(w, h))
        ReportOnce(e, kLogPixelRange, "gradation: rectangle outside its surface");
    if (!span.Empty()) {
        // Each pixel is written before the next is read. When source and output overlap on one
        // surface, a pixel written earlier can therefore be read again as source, so changing the
        // direction of the loops would change the picture.
        for (std::int64_t r = span.firstRow; r < span.endRow; ++r) {
            std::array<std::uint8_t*, N> p;
            for (std::size_t k = 0; k < N; ++k)
                p[k] = PixelAt(grids[k], at[k].x + span.firstCol, at[k].y + r);
            // A fresh pointer set per pixel keeps the byte stores from
            // making the compiler reload the row's pointers.
            const std::int64_t bytes = 3 * (span.endCol - span.firstCol);
            for (std::int64_t off = 0; off < bytes; off += 3) {
                std::array<std::uint8_t*, N> q;
                for (std::size_t k = 0; k < N; ++k)
                    q[k] = p[k] + off;
                pixel(q);
            }
        }
    }
    // The refresh is given the full rectangle, not the clipped span, and is reached even when the
    // span was empty.
    const At& out = at[N - 1];
    RefreshIfShown(e, out.slot, out.x, out.y, w, h, refresh);
}

// Here the destination is its own source: each byte is replaced by its entry in the fade row of
// its channel.
void TintInPlace(const FadeRows& f, std::uint8_t* d) {
    d[0] = f.b[d[0]];
    d[1] = f.g[d[1]];
    d[2] = f.r[d[2]];
}

} // namespace

// Sends every source byte through the fade row of its channel; what the destination held before
// has no influence.
void GradTintCopy(Engine& e, std::uint32_t levels, int src, int sx, int sy, int w, int h, int dst,
                  int dx, int dy, int refresh) {
    if (SkipsSurfaceWithoutPixels(e, {src, dst}))
        return;
    const FadeRows f = FadeRowsOf(TablesOf(e), levels);
    Run24<2>(e, {{{src, sx, sy}, {dst, dx, dy}}}, w, h, refresh, [f](auto& p) {
        const std::uint8_t b = p[0][0], g = p[0][1], r = p[0][2];
        p[1][0] = f.b[b];
        p[1][1] = f.g[g];
        p[1][2] = f.r[r];
    });
}

// A source pixel equal to shadowKey is not copied but fades the destination pixel beneath it;
// other pixels are copied unchanged.
void GradShadowCopy(Engine& e, std::uint32_t levels, std::int32_t shadowKey, int src, int sx,
                    int sy, int w, int h, int dst, int dx, int dy, int refresh) {
    if (SkipsSurfaceWithoutPixels(e, {src, dst}))
        return;
    // With no shadow key, levels changes its role: it tints the whole source instead of fading the
    // destination under the shadow.
    if (shadowKey == -1) {
        GradTintCopy(e, levels, src, sx, sy, w, h, dst, dx, dy, refresh);
        return;
    }
    const FadeRows f = FadeRowsOf(TablesOf(e), levels);
    Run24<2>(e, {{{src, sx, sy}, {dst, dx, dy}}}, w, h, refresh, [f, shadowKey](auto& p) {
        if (KeyMatches(p[0], shadowKey)) {
            TintInPlace(f, p[1]);
        } else {
            const std::uint8_t b = p[0][0], g = p[0][1], r = p[0][2];
            p[1][0] = b;
            p[1][1] = g;
            p[1][2] = r;
        }
    });
}

// Gives each source pixel one of three outcomes: shadow the destination, leave it alone, or
// overwrite it.
void GradShadowKeyCopy(Engine& e, std::uint32_t levels, std::int32_t shadowKey,
                       std::int32_t transKey, int src, int sx, int sy, int w, int h, int dst,
                       int dx, int dy, int refresh) {
    if (SkipsSurfaceWithoutPixels(e, {src, dst}))
        return;
    // This test comes first, so with both keys at -1 the call passes through GradShadowCopy and
    // ends as a plain tinted copy.
    if (transKey == -1) {
        GradShadowCopy(e, levels, shadowKey, src, sx, sy, w, h, dst, dx, dy, refresh);
        return;
    }
    // Without a shadow key there is nothing to fade, so levels goes unused and a keyed copy does
    // the work.
    if (shadowKey == -1) {
        CopyRect(e, 0, transKey, 1, src, sx, sy, w, h, dst, dx, dy, refresh);
        return;
    }
    const FadeRows f = FadeRowsOf(TablesOf(e), levels);
    Run24<2>(e, {{{src, sx, sy}, {dst, dx, dy}}}, w, h, refresh, [=](auto& p) {
        // The shadow key is tested before the transparent one, so a pixel matching both casts a
        // shadow.
        if (KeyMatches(p[0], shadowKey)) {
            TintInPlace(f, p[1]);
        } else if (!KeyMatches(p[0], transKey)) {
            const std::uint8_t b = p[0][0], g = p[0][1], r = p[0][2];
            p[1][0] = b;
            p[1][1] = g;
            p[1][2] = r;
        }
    });
}

// Works like GradShadowKeyCopy but reads the background from a surface of its own and writes every
// output pixel, so the output needs no earlier contents. Neither key has a special case for -1
// here; both go straight into the comparison.
void GradShadowCompose(Engine& e, std::uint32_t levels, std::int32_t shadowKey,
                       std::int32_t transKey, int back, int bx, int by, int sprite, int px, int py,
                       int w, int h, int out, int ox, int oy, int refresh) {
    if (SkipsSurfaceWithoutPixels(e, {back, sprite, out}))
        return;
    const FadeRows f = FadeRowsOf(TablesOf(e), levels);
    Run24<3>(e, {{{back, bx, by}, {sprite, px, py}, {out, ox, oy}}}, w, h, refresh, [=](auto& p) {
        const std::uint8_t* from = p[1];
        std::uint8_t b, g, r;
        if (KeyMatches(from, shadowKey)) {
            b = f.b[p[0][0]];
            g = f.g[p[0][1]];
            r = f.r[p[0][2]];
        } else {
            // A transparent sprite pixel only redirects the source pointer, so background and
            // sprite share the copy below.
            if (KeyMatches(from, transKey))
                from = p[0];
            b = from[0];
            g = from[1];
            r = from[2];
        }
        p[2][0] = b;
        p[2][1] = g;
        p[2][2] = r;
    });
}

// Moves a toward b with one fixed alpha per channel. As the alphas do not vary by pixel, the three
// product rows are chosen once, outside the loop.
void GradBlend(Engine& e, std::uint32_t alpha, int a, int ax, int ay, int b, int bx, int by, int w,
               int h, int out, int ox, int oy, int refresh) {
    if (SkipsSurfaceWithoutPixels(e, {a, b, out}))
        return;
    const Tables t = TablesOf(e);
    const ByteLevels l = LevelsOf(alpha);
    const std::uint8_t *rb = t.ProductRow(l.b), *rg = t.ProductRow(l.g), *rr = t.ProductRow(l.r);
    Run24<3>(e, {{{a, ax, ay}, {b, bx, by}, {out, ox, oy}}}, w, h, refresh, [=](auto& p) {
        const std::uint8_t vb = Along(rb, p[0][0], p[1][0]);
        const std::uint8_t vg = Along(rg, p[0][1], p[1][1]);
        const std::uint8_t vr = Along(rr, p[0][2], p[1][2]);
        p[2][0] = vb;
        p[2][1] = vg;
        p[2][2] = vr;
    });
}

// Each mask byte is the alpha for the same channel of its pixel, so a coloured mask can blend
// blue, green and red by different amounts.
void GradMaskBlend(Engine& e, int a, int ax, int ay, int b, int bx, int by, int mask, int mx,
                   int my, int w, int h, int out, int ox, int oy, int refresh) {
    if (SkipsSurfaceWithoutPixels(e, {a, b, mask, out}))
        return;
    const Tables t = TablesOf(e);
    Run24<4>(e, {{{a, ax, ay}, {b, bx, by}, {mask, mx, my}, {out, ox, oy}}}, w, h, refresh,
             [t](auto& p) {
                 const std::uint8_t vb = t.Blend(p[2][0], p[0][0], p[1][0]);
                 const std::uint8_t vg = t.Blend(p[2][1], p[0][1], p[1][1]);
                 const std::uint8_t vr = t.Blend(p[2][2], p[0][2], p[1][2]);
                 p[3][0] = vb;
                 p[3][1] = vg;
                 p[3][2] = vr;
             });
}

// One channel of the mask supplies the alpha for all three colour channels.
void GradMaskBlendChannel(Engine& e, int channel, int a, int ax, int ay, int b, int bx, int by,
                          int mask, int mx, int my, int w, int h, int out, int ox, int oy,
                          int refresh) {
    if (SkipsSurfaceWithoutPixels(e, {a, b, mask, out}) || !ChannelOk(e, channel))
        return;
    const Tables t = TablesOf(e);
    Run24<4>(e, {{{a, ax, ay}, {b, bx, by}, {mask, mx, my}, {out, ox, oy}}}, w, h, refresh,
             [t, channel](auto& p) {
                 // Held in a local, so the alpha stays the same for all three channels even if the
                 // output is the mask itself.
                 const unsigned alpha = p[2][channel];
                 const std::uint8_t vb = t.Blend(alpha, p[0][0], p[1][0]);
                 const std::uint8_t vg = t.Blend(alpha, p[0][1], p[1][1]);
                 const std::uint8_t vr = t.Blend(alpha, p[0][2], p[1][2]);
                 p[3][0] = vb;
                 p[3][1] = vg;
                 p[3][2] = vr;
             });
}

// Writes a single byte per pixel and leaves the output's other two channels as they were. With chA
// 2 and chB 0, a red of 120 in a and a blue of 80 in b store 80 in channel chOut.
void GradChannelMin(Engine& e, int chA, int a, int ax, int ay, int chB, int b, int bx, int by,
                    int w, int h, int chOut, int out, int ox, int oy, int refresh) {
    if (SkipsSurfaceWithoutPixels(e, {a, b, out}) || !ChannelOk(e, chA) || !ChannelOk(e, chB) ||
        !ChannelOk(e, chOut))
        return;
    Run24<3>(e, {{{a, ax, ay}, {b, bx, by}, {out, ox, oy}}}, w, h, refresh,
             [=](auto& p) { p[2][chOut] = std::min(p[0][chA], p[1][chB]); });
}

// Surface b is both second input and output, so its channel can only stay or fall. Note that w and
// h stand between the two surfaces in the argument list.
void GradChannelMinInPlace(Engine& e, int chA, int a, int ax, int ay, int w, int h, int chB, int b,
                           int bx, int by, int refresh) {
    if (SkipsSurfaceWithoutPixels(e, {a, b}) || !ChannelOk(e, chA) || !ChannelOk(e, chB))
        return;
    Run24<2>(e, {{{a, ax, ay}, {b, bx, by}}}, w, h, refresh,
             [=](auto& p) { p[1][chB] = std::min(p[0][chA], p[1][chB]); });
}

// Each byte of a is both the starting value and its own alpha. An a of 200 and a b of 100 read
// product row 200 at difference -100.
void GradSelfBlend(Engine& e, int a, int ax, int ay, int b, int bx, int by, int w, int h, int out,
                   int ox, int oy, int refresh) {
    if (SkipsSurfaceWithoutPixels(e, {a, b, out}))
        return;
    const Tables t = TablesOf(e);
    Run24<3>(e, {{{a, ax, ay}, {b, bx, by}, {out, ox, oy}}}, w, h, refresh, [t](auto& p) {
        const std::uint8_t vb = t.Blend(p[0][0], p[0][0], p[1][0]);
        const std::uint8_t vg = t.Blend(p[0][1], p[0][1], p[1][1]);
        const std::uint8_t vr = t.Blend(p[0][2], p[0][2], p[1][2]);
        p[2][0] = vb;
        p[2][1] = vg;
        p[2][2] = vr;
    });
}

// As GradSelfBlend, with d as both the target colour and the output. Each channel depends only on
// its own bytes, so it can be written back at once.
void GradSelfBlendInPlace(Engine& e, int a, int ax, int ay, int w, int h, int d, int dx, int dy,
                          int refresh) {
    if (SkipsSurfaceWithoutPixels(e, {a, d}))
        return;
    const Tables t = TablesOf(e);
    Run24<2>(e, {{{a, ax, ay}, {d, dx, dy}}}, w, h, refresh, [t](auto& p) {
        for (int i = 0; i < 3; ++i)
            p[1][i] = t.Blend(p[0][i], p[0][i], p[1][i]);
    });
}

// Copies only the source pixels that differ from the same pixel of cmp; where they are equal, the
// destination keeps its contents.
void CmpCopy(Engine& e, int src, int sx, int sy, int cmp, int cx, int cy, int w, int h, int dst,
             int dx, int dy, int refresh) {
    if (SkipsSurfaceWithoutPixels(e, {src, cmp, dst}))
        return;
    Surface* s = SurfaceAt(e, src);
    Surface* c = SurfaceAt(e, cmp);
    Surface* d = SurfaceAt(e, dst);
    if (!s || !c || !d)
        return;
    const bool src8 = s->bitsPerPixel == 8, dst8 = d->bitsPerPixel == 8;
    // Source and cmp must share a depth because their pixels are compared byte by byte, without
    // conversion.
    if (src8 != (c->bitsPerPixel == 8)) {
        ScriptMessageBox(e, Sjis("CmpCopy source と cmp の colorbit が違います。"), BoxButtons::Ok,
                         BoxIcon::None);
        return;
    }
    // Going from 24 to 8 bits would need a colour search, which this function does not do; 8 to 24
    // is handled through a table.
    if (!src8 && dst8) {
        ScriptMessageBox(
            e, Sjis("CmpCopy source の colorbit が 24bit で dist の colorbit が 8bit です。"),
            BoxButtons::Ok, BoxIcon::None);
        return;
    }
    if (w < 1 || h < 1)
        return;
    const int sb = src8 ? 1 : 3;
    const PixelGrid sg = GridOf(*s, s->pitch, sb), cg = GridOf(*c, c->pitch, sb);
    const PixelGrid dg = GridOf(*d, d->pitch, dst8 ? 1 : 3);
    const RectSpan span = ClipToGrids({{&sg, sx, sy}, {&cg, cx, cy}, {&dg, dx, dy}}, w, h);
    if (!span.Whole(w, h))
        ReportOnce(e, kLogPixelRange, "CmpCopy: rectangle outside its surface");
    // 8-bit sources are widened through the engine's base table, not through the colour table of
    // the source surface.
    const ColorTable& base = e.palette.baseColorTable;
    for (std::int64_t r = span.firstRow; r < span.endRow; ++r) {
        for (std::int64_t col = span.firstCol; col < span.endCol; ++col) {
            const std::uint8_t* ps = PixelAt(sg, sx + col, sy + r);
            const std::uint8_t* pc = PixelAt(cg, cx + col, cy + r);
            std::uint8_t* pd = PixelAt(dg, dx + col, dy + r);
            if (src8) {
                // Indexes are compared, not colours, so two entries holding the same colour still
                // count as different.
                if (*ps == *pc)
                    continue;
                if (dst8) {
                    *pd = *ps;
                } else {
                    // Table words are 0x00RRGGBB, the reverse of key words, so writing the low
                    // byte first gives B, G, R: 0x00112233 is stored as 33, 22, 11.
                    const std::uint32_t v = base[*ps];
                    pd[0] = static_cast<std::uint8_t>(v);
                    pd[1] = static_cast<std::uint8_t>(v >> 8);
                    pd[2] = static_cast<std::uint8_t>(v >> 16);
                }
            } else if (ps[0] != pc[0] || ps[1] != pc[1] || ps[2] != pc[2]) {
                const std::uint8_t b = ps[0], g = ps[1], rr = ps[2];
                pd[0] = b;
                pd[1] = g;
                pd[2] = rr;
            }
        }
    }
    RefreshIfShown(e, dst, dx, dy, w, h, refresh);
}

namespace {

// The destination table entry nearest to a colour 0x00RRGGBB (the first of
// equals).
std::uint8_t NearestEntry(const ColorTable& table, std::uint32_t c) {
    int best = 0;
    std::int64_t bestDistance = INT64_MAX;
    for (int i = 0; i < 256; ++i) {
        const std::uint32_t t = table[static_cast<std::size_t>(i)];
        // Widened to signed 64 bits before subtracting, since an unsigned difference would wrap
        // when the entry is the brighter one.
        const std::int64_t db = std::int64_t(c & 0xFF) - (t & 0xFF);
        const std::int64_t dg = std::int64_t(c >> 8 & 0xFF) - (t >> 8 & 0xFF);
        const std::int64_t dr = std::int64_t(c >> 16 & 0xFF) - (t >> 16 & 0xFF);
        const std::int64_t distance = db * db + dg * dg + dr * dr;
        // The strict comparison keeps the lowest index on a tie. The largest possible distance is
        // 3 * 255 * 255 = 195075, so entry 0 replaces the starting value.
        if (distance < bestDistance) {
            bestDistance = distance;
            best = i;
        }
    }
    return static_cast<std::uint8_t>(best);
}

} // namespace

void StretchCopyRect(Engine& e, int src, int sx, int sy, int sw, int sh, int dst, int dx, int dy,
                     int dw, int dh, int refresh) {
    if (SkipsSurfaceWithoutPixels(e, {src, dst}))
        return;
    Surface* s = SurfaceAt(e, src);
    Surface* d = SurfaceAt(e, dst);
    if (!s || !d || !s->HasDib() || !d->HasDib())
        return;
    if (sw <= 0 || sh <= 0 || dw <= 0 || dh <= 0) {
        ReportOnce(e, kLogPixelRange, "StretchCopyRect: empty or mirrored rectangle refused");
        return;
    }
    // The sections' own layout: the platform stretches between DIBs.
    const Dib& sd = s->dib;
    Dib& dd = d->dib;
    // Any depth other than 24 is handled as one byte per pixel.
    const int sb = sd.bits == 24 ? 3 : 1, db = dd.bits == 24 ? 3 : 1;
    std::array<std::uint8_t, 256> indexMap{};
    // Between two 8-bit surfaces the colour search runs once per table entry rather than once per
    // pixel. Equal tables map each index to itself; a search would merge entries of the same
    // colour into the first of them.
    if (sb == 1 && db == 1)
        for (int i = 0; i < 256; ++i)
            indexMap[static_cast<std::size_t>(i)] =
                sd.colorTable == dd.colorTable
                    ? static_cast<std::uint8_t>(i)
                    : NearestEntry(dd.colorTable, sd.colorTable[static_cast<std::size_t>(i)]);
    // Starts at the first row on the destination, so dy -5 begins at r 5. As r still counts from
    // the unclipped top, clipping does not alter the scale.
    for (std::int64_t r = std::max(0, -dy); r < dh && dy + r < dd.height; ++r) {
        // Integer division picks the source row: with sh 2 and dh 5, rows 0 to 4 read 0, 0, 0, 1,
        // 1. The 64-bit r keeps the product from overflowing int.
        const std::int64_t fromRow = sy + r * sh / dh;
        // Destination pixels whose source falls outside its surface keep their old contents.
        if (fromRow < 0 || fromRow >= sd.height)
            continue;
        for (std::int64_t c = std::max(0, -dx); c < dw && dx + c < dd.width; ++c) {
            const std::int64_t fromCol = sx + c * sw / dw;
            if (fromCol < 0 || fromCol >= sd.width)
                continue;
            const std::uint8_t* ps = sd.pixels.data() + fromRow * sd.pitch + fromCol * sb;
            std::uint8_t* pd = dd.pixels.data() + (dy + r) * dd.pitch + (dx + c) * db;
            if (sb == 1 && db == 1) {
                *pd = indexMap[*ps];
            } else if (sb == 1) {
                // Uses the source section's own colour table, unlike CmpCopy.
                const std::uint32_t v = sd.colorTable[*ps];
                pd[0] = static_cast<std::uint8_t>(v);
                pd[1] = static_cast<std::uint8_t>(v >> 8);
                pd[2] = static_cast<std::uint8_t>(v >> 16);
            } else if (db == 1) {
                *pd = NearestEntry(dd.colorTable,
                                   std::uint32_t{ps[2]} << 16 | std::uint32_t{ps[1]} << 8 | ps[0]);
            } else {
                pd[0] = ps[0];
                pd[1] = ps[1];
                pd[2] = ps[2];
            }
        }
    }
    RefreshIfShown(e, dst, dx, dy, dw, dh, refresh);
}

} // namespace korva
