// A surface moves between windowed and off-screen by being rebuilt in the
// transit slot and back, so that its image and text fields survive.
#include "core/engine.h"
#include "core/log_kinds.h"
#include "core/message_box.h"
#include "core/script_error.h"
#include "core/sjis_text.h"
#include "graphics/palette.h"
#include "graphics/surface_window.h"
#include "graphics/window_blit.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace korva {

namespace {

bool ValidSlot(Engine& e, int slot) {
    if (slot >= 0 && slot < kSurfaceCount)
        return true;
    ReportOnce(e, kLogSurfaceRange, "surface number out of range: " + std::to_string(slot));
    return false;
}

// Has to run after CreateDIB, whose text defaults would otherwise replace these values.
void CopyTextFields(Surface& dst, const Surface& src) {
    dst.clearMode = src.clearMode;
    dst.clearSource = src.clearSource;
    dst.clearSourceX = src.clearSourceX;
    dst.clearSourceY = src.clearSourceY;
    dst.clearSourceKey = src.clearSourceKey;
    dst.dragMarginLeft = src.dragMarginLeft;
    dst.dragMarginTop = src.dragMarginTop;
    dst.dragMarginRight = src.dragMarginRight;
    dst.dragMarginBottom = src.dragMarginBottom;
    dst.wrapReserve = src.wrapReserve;
    dst.tabWidth = src.tabWidth;
    dst.lineStart = src.lineStart;
    dst.indentChar = src.indentChar;
    dst.textAreaLeft = src.textAreaLeft;
    dst.textAreaTop = src.textAreaTop;
    dst.textAreaWidth = src.textAreaWidth;
    dst.textAreaHeight = src.textAreaHeight;
    dst.cursorX = src.cursorX;
    dst.cursorY = src.cursorY;
}

// The opaque copy of the whole image at the same depth; rows that do not
// lie inside either section are left out.
void CopyImage(Engine& e, int dstSlot, const Surface& src) {
    Surface& dst = e.surfaces[static_cast<std::size_t>(dstSlot)];
    // A 24-bit image 13 pixels wide copies 39 bytes a row and leaves out the padding up to the
    // pitch of 48. A negative width counts as 0.
    const int rowBytes = std::max(0, src.width) * src.BytesPerPixel();
    for (int y = 0; y < src.height; ++y) {
        const std::uint8_t* from = src.PixelBytes(0, y, rowBytes);
        std::uint8_t* to = dst.PixelBytes(0, y, rowBytes);
        // The length is tested against both sections. The loop ends at the first row that fails,
        // and the refresh below still follows.
        if (!from || !to) {
            ReportOnce(e, kLogPixelRange, "change_window: image rows outside the surface");
            break;
        }
        std::memcpy(to, from, static_cast<std::size_t>(rowBytes));
    }
    RefreshIfShown(e, dstSlot, 0, 0, src.width, src.height, 1);
}

} // namespace

int change_window(Engine& e, int destSlot, int srcSlot, WindowId window, int x, int y, int type) {
    // Unusable or equal slots leave everything as it is and return 1; 0 is kept for the failure
    // that ends the engine.
    if (!ValidSlot(e, destSlot) || !ValidSlot(e, srcSlot) || destSlot == srcSlot)
        return 1;
    Surface& dst = e.surfaces[static_cast<std::size_t>(destSlot)];
    Surface& src = e.surfaces[static_cast<std::size_t>(srcSlot)];
    // These fields go in first because CreateDIB sizes the section from them and paints only a
    // surface of type 1.
    dst.type = type;
    dst.width = src.width;
    dst.height = src.height;
    dst.style = src.style;
    dst.exStyle = src.exStyle;

    const int bits = src.bitsPerPixel == 24 ? 24 : 8;
    if (!OpenSurfaceWindow(e, window, destSlot, src.zOrder, x, y) ||
        !CreateDIB(e, destSlot, e.palette.dibColorTable, bits)) {
        ScriptMessageBox(e, Sjis("初期化に失敗しました(change_window)"), BoxButtons::Ok);
        QuitEngineAfterError(e);
        return 0;
    }
    CopyTextFields(dst, src);
    CopyImage(e, destSlot, src);
    // The source goes last, once its text fields and image have been read.
    FreeSurface(e, srcSlot);
    return 1;
}

int SetSurfaceWindowed(Engine& e, int slot, WindowId window, int on) {
    // The transit slot cannot pass through itself.
    if (!ValidSlot(e, slot) || slot == kTransitSlot)
        return 1;
    Surface& s = e.surfaces[static_cast<std::size_t>(slot)];
    if (!s.HasDib())
        return 1;
    if (on == 0 ? s.type == 0 : s.type == 1)
        return 1;
    // A section still in the transit slot is freed before the slot is used again.
    if (e.surfaces[kTransitSlot].HasDib())
        FreeSurface(e, kTransitSlot);

    WindowPoint at{s.locateX, s.locateY};
    // Going off-screen, the position comes from the windows as they stand, so it must be worked
    // out before the first change_window frees the slot: corners (300, 200) and (100, 50) give
    // (200, 150).
    if (on == 0) {
        WindowPoint own = ClientCorner(e, s);
        WindowPoint main = ClientCorner(e, e.surfaces[0]);
        at = {own.x - main.x, own.y - main.y};
    }
    // change_window does nothing for equal slots, so the rebuild takes two passes: first into the
    // transit slot as type 0, then back into the slot with the wanted type.
    if (!change_window(e, kTransitSlot, slot, window, at.x, at.y, 0))
        return 0;
    if (!change_window(e, slot, kTransitSlot, window, at.x, at.y, on == 0 ? 0 : 1))
        return 0;
    return 1;
}

} // namespace korva
