// The palette window (Shift+P): surface 259 showing the 256 entries as
// 16 by 16 swatches of 10 by 10 pixels.
#include "core/engine.h"
#include "core/message_box.h"
#include "core/script_error.h"
#include "core/sjis_text.h"
#include "graphics/palette.h"
#include "graphics/surface_window.h"

namespace korva {

namespace {

constexpr int kSwatch = 10;
constexpr int kSwatchesPerRow = 16;
constexpr int kPaletteWindowSize = kSwatch * kSwatchesPerRow;
constexpr std::uint32_t kPaletteWindowStyle = kWsPopup | kWsCaption;

void DrawSwatches(Surface& s) {
    for (int y = 0; y < kPaletteWindowSize; ++y) {
        std::uint8_t* row = s.PixelBytes(0, y, kPaletteWindowSize);
        if (!row)
            return;
        for (int x = 0; x < kPaletteWindowSize; ++x)
            row[x] = static_cast<std::uint8_t>(y / kSwatch * kSwatchesPerRow + x / kSwatch);
    }
}

} // namespace

int TogglePaletteWindow(Engine& e, WindowId mainWindow) {
    Surface& s = e.surfaces[kPaletteWindowSlot];
    if (s.HasDib()) {
        // Closing keeps the client position, so it reopens where it was.
        WindowPoint own = ClientCorner(e, s);
        WindowPoint main = ClientCorner(e, e.surfaces[0]);
        e.palette.windowPosX = own.x - main.x;
        e.palette.windowPosY = own.y - main.y;
        FreeSurface(e, kPaletteWindowSlot);
        return 0;
    }
    s.width = s.height = kPaletteWindowSize;
    s.type = 1;
    s.style = kPaletteWindowStyle;
    s.exStyle = 0;
    if (!OpenSurfaceWindow(e, mainWindow, kPaletteWindowSlot, 0, e.palette.windowPosX,
                           e.palette.windowPosY) ||
        !CreateDIB(e, kPaletteWindowSlot, e.palette.dibColorTable, 8)) {
        ScriptMessageBox(e, Sjis("palette window の初期化に失敗しました"), BoxButtons::Ok);
        QuitEngineAfterError(e);
        return -1;
    }
    DrawSwatches(s);
    // The swatches show with the window's next paint.
    e.host.InvalidateWindow(s.window);
    return 0;
}

} // namespace korva
