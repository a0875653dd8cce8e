/*
 * Stores the palette, surface and window-paint functions in the engine's hooks, so that callers
 * need only the Engine; CreateDIB goes through a wrapper that supplies the colour table itself.
 */
#include "graphics/graphics_hooks.h"

#include "core/engine.h"
#include "graphics/palette.h"
#include "graphics/surface.h"
#include "graphics/window_blit.h"

namespace korva {

namespace {

// Start-up makes surface 0 with the faded colour table.
int CreateDibHook(Engine& e, int slot, int bits) {
    return CreateDIB(e, slot, e.palette.dibColorTable, bits);
}

} // namespace

void InstallGraphicsHooks(Engine& e) {
    e.hooks.InitPalette = &InitPalette;
    e.hooks.CreateDIB = &CreateDibHook;
    e.hooks.ApplyPendingPalette = &ApplyPendingPalette;
    e.hooks.PaletteFadeStep = &PaletteFadeStep;
    e.hooks.OnPaint = &PaintSurfaceWindow;
}

} // namespace korva
