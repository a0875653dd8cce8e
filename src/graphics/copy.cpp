/*
 * Copies a rectangle from one surface to another, either at once or as a timed effect. CopyRect
 * checks the pair and has DescribeCopy pack geometry, pixel layout and key into a DissolveState.
 * PaintCopy paints from that record through a PixelSelection, and StartTimedCopy receives the same
 * record when an effect is to run. BlitToWindow bypasses all this and goes straight to a window.
 */
#include "graphics/copy.h"

#include "core/engine.h"
#include "core/log_kinds.h"
#include "core/message_box.h"
#include "core/sjis_text.h"
#include "graphics/timed_rect.h"
#include "graphics/window_blit.h"

namespace korva {

namespace {

// The copy's geometry and key bytes, as the timed copy keeps them.
DissolveState DescribeCopy(Engine& e, Surface& src, int srcSlot, int sx, int sy, int width,
                           int height, Surface& dst, int dstSlot, int dx, int dy, int key,
                           int keyMode) {
    DissolveState d;
    d.destination = dstSlot;
    d.source = srcSlot;
    d.destinationDib = dst.dib.handle;
    d.sourceDib = src.dib.handle;
    d.x = dx;
    d.y = dy;
    d.width = width;
    d.height = height;
    d.sourceX = sx;
    d.sourceY = sy;
    const PixelGrid dg = GridOf(dst);
    const PixelGrid sg = GridOf(src);
    // Pitch and pixel size are recorded here because PaintCopy builds its grids from these values
    // rather than from the surface's current layout.
    d.destinationPitch = dg.pitch;
    d.destinationBytes = dg.bytes;
    d.sourcePitch = sg.pitch;
    d.sourceBytes = sg.bytes;
    d.value = key;
    // Only a 24-bit source needs the key as a colour; 8-bit sources are compared by index, which
    // PaintCopy takes from value.
    if (sg.bytes == 3 && key != -1) {
        if (keyMode == 0) // a palette index
            SetColorFromRrggbb(d, BaseColorAt(e, key));
        else
            SetColorFromBbggrr(d, static_cast<std::uint32_t>(key));
    }
    return d;
}

} // namespace

// Surfaces are looked up by slot on each call, so a record whose surface has gone yields false.
// Reporting is left to the caller.
bool PaintCopy(Engine& e, const DissolveState& d, PixelSelection selection) {
    Surface* dst = SurfaceAt(e, d.destination);
    Surface* src = SurfaceAt(e, d.source);
    if (!dst || !src)
        return false;
    PaintOp op;
    op.destination = GridOf(*dst, d.destinationPitch, d.destinationBytes);
    op.source = GridOf(*src, d.sourcePitch, d.sourceBytes);
    if (op.source.bytes == 1)
        op.kind = op.destination.bytes == 1 ? PaintKind::Copy8 : PaintKind::Copy8To24;
    else if (op.destination.bytes == 3)
        op.kind = PaintKind::Copy24;
    else
        return false; // 24 into 8 bits is never painted
    op.x = d.x;
    op.y = d.y;
    op.width = d.width;
    op.height = d.height;
    op.sourceX = d.sourceX;
    op.sourceY = d.sourceY;
    // The test uses the whole value, so -1 means no key while 255, which has the same low byte, is
    // a valid index.
    op.keyed = d.value != -1;
    op.keyIndex = static_cast<std::uint8_t>(d.value); // any key mode: the low byte
    op.blue = d.blue;
    op.green = d.green;
    op.red = d.red;
    op.baseColors = &e.palette.baseColorTable;
    op.eightAtATime = e.fillCopy.mmxAvailable == 1;
    return PaintRect(op, selection);
}

int CopyRect(Engine& e, int effect, int key, int keyMode, int source, int sx, int sy, int width,
             int height, int destination, int dx, int dy, int refresh) {
    Surface* dst = SurfaceAt(e, destination);
    Surface* src = SurfaceAt(e, source);
    if (!dst || !src || SkipsSurfaceWithoutPixels(e, {destination, source}))
        return 0;
    // Refused up front with a box; PaintCopy would merely return false for this pair.
    if (GridOf(*dst).bytes == 1 && GridOf(*src).bytes == 3) {
        ScriptMessageBox(e, Sjis("24bit から 8bit への copy は出来ません"), BoxButtons::Ok);
        return 0;
    }
    if (!dst->HasDib() || !src->HasDib())
        ReportOnce(e, kLogPixelRange, "CopyRect: surface without pixels");
    const DissolveState d = DescribeCopy(e, *src, source, sx, sy, width, height, *dst, destination,
                                         dx, dy, key, keyMode);

    // With an effect, a destination of nonzero type is not painted here. Its copy is left to
    // StartTimedCopy, which is reached only for a shown destination with refresh 1.
    if (dst->type == 0 || effect == 0) {
        if (!PaintCopy(e, d, PixelSelection::All()))
            ReportOnce(e, kLogPixelRange, "CopyRect: rectangle outside its surface");
    }
    if (!dst->Shown() || refresh != 1)
        return 0;
    if (effect == 0) {
        RefreshWindowRect(e, destination, dx, dy, width, height);
        return 0;
    }
    if (!dst->HasDib() || !src->HasDib())
        return 0; // nothing to dissolve from or into
    // The only path whose result can differ from 0.
    return StartTimedCopy(e, d, effect);
}

void RedrawRect(Engine& e, int slot, int x, int y, int width, int height) {
    RefreshWindowRect(e, slot, x, y, width, height);
}

// Only the destination's window is used, so the pixels of its surface stay as they were.
void BlitToWindow(Engine& e, int source, int sx, int sy, int width, int height, int destination,
                  int dx, int dy) {
    const Surface* src = SurfaceAt(e, source);
    const Surface* dst = SurfaceAt(e, destination);
    if (src && dst)
        BlitSurfaceToWindow(e, *src, sx, sy, width, height, dst->window, dx, dy);
}

void DetectMmx(Engine& e) {
    // Cleared first, so processors other than x86 keep 0. Both PaintCopy and the chip drawing read
    // this flag to set eightAtATime.
    e.fillCopy.mmxAvailable = 0;
#if defined(__i386__) || defined(__x86_64__)
    // Must come before the feature query whenever this could run ahead of static constructors.
    __builtin_cpu_init();
    if (__builtin_cpu_supports("mmx"))
        e.fillCopy.mmxAvailable = 1;
#endif
}

} // namespace korva
