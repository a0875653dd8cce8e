/*
 * Fills a rectangle with one colour, at once or by setting up a timed fill. ClsRect has
 * DescribeFill turn the arguments into a DissolveState, then passes that record either to
 * PaintFill or to StartTimedFill. PaintFill takes geometry and colour from the record alone and
 * looks the surface up again, so it depends on no other argument of ClsRect.
 */
#include "graphics/fill.h"

#include "core/engine.h"
#include "core/log_kinds.h"
#include "core/message_box.h"
#include "core/sjis_text.h"
#include "graphics/timed_rect.h"
#include "graphics/window_blit.h"

namespace korva {

namespace {

// The fill's geometry and colour bytes, as the timed fill keeps them.
DissolveState DescribeFill(Engine& e, Surface& s, int slot, int color, int colorMode, int x, int y,
                           int width, int height) {
    DissolveState d;
    d.destination = slot;
    d.destinationDib = s.dib.handle;
    d.x = x;
    d.y = y;
    d.width = width;
    d.height = height;
    const PixelGrid grid = GridOf(s);
    d.destinationPitch = grid.pitch;
    d.destinationBytes = grid.bytes;
    d.value = color;
    const auto c = static_cast<std::uint32_t>(color);
    if (grid.bytes == 1) {
        // The box does not stop the fill, which goes on with the low byte: 0x000000FF fills with
        // index 255.
        if (colorMode == 1)
            ScriptMessageBox(e, Sjis("8 bit window へ 24bit cls を実行しようとしました。"),
                             BoxButtons::Ok);
        d.blue = static_cast<std::uint8_t>(c); // the low byte is the index
    } else if (colorMode == 1) {
        // The two setters read opposite byte orders; exchanging them would swap red and blue.
        SetColorFromBbggrr(d, c);
    } else {
        SetColorFromRrggbb(d, BaseColorAt(e, color));
    }
    return d;
}

} // namespace

bool PaintFill(Engine& e, const DissolveState& d, PixelSelection selection) {
    Surface* s = SurfaceAt(e, d.destination);
    if (!s)
        return false;
    PaintOp op;
    op.destination = GridOf(*s, d.destinationPitch, d.destinationBytes);
    op.kind = op.destination.bytes == 3 ? PaintKind::Fill24 : PaintKind::Fill8;
    op.x = d.x;
    op.y = d.y;
    op.width = d.width;
    op.height = d.height;
    // In 8 bits the palette index travels in the blue byte, where DescribeFill put it.
    op.fill = d.blue;
    op.blue = d.blue;
    op.green = d.green;
    op.red = d.red;
    return PaintRect(op, selection);
}

int ClsRect(Engine& e, int effect, int color, int colorMode, int slot, int x, int y, int width,
            int height, int refresh) {
    Surface* s = SurfaceAt(e, slot);
    if (!s || SkipsSurfaceWithoutPixels(e, {slot}))
        return 0;
    if (!s->HasDib())
        ReportOnce(e, kLogPixelRange, "ClsRect: surface without pixels");
    const DissolveState d = DescribeFill(e, *s, slot, color, colorMode, x, y, width, height);

    // With an effect, a surface of another type is not painted here; unless it is shown and
    // refresh is 1, its pixels stay as they are.
    if (s->type == 0 || effect == 0) {
        if (!PaintFill(e, d, PixelSelection::All()))
            ReportOnce(e, kLogPixelRange, "ClsRect: rectangle outside its surface");
    }
    if (!s->Shown() || refresh != 1)
        return 0;
    if (effect == 0) {
        // The refresh comes after the painting so that the window receives the new pixels.
        RefreshWindowRect(e, slot, x, y, width, height);
        return 0;
    }
    if (!s->HasDib())
        return 0; // nothing to dissolve into
    return StartTimedFill(e, d, effect);
}

} // namespace korva
