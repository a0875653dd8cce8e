// The procedure of the surface windows ("VORDA_SubWin"): painting from the
// surface's DIB, its keys and polled mouse buttons in its own surface pixels,
// the native drag by its drag band or as a whole, and palette messages.
#include "core/engine.h"
#include "core/input.h"
#include "core/wheel_map.h"
#include "core/window_proc.h"
#include "graphics/palette.h"
#include "graphics/surface_window.h"

namespace korva {

namespace {

void ActivateMainWindow(Engine& e) {
    e.host.ActivateWindow(e.app.mainWindow);
    e.input.focusWindow = e.app.mainWindow;
}

// The mouse is over the client area again after a native drag: the main
// window gets the focus back.
void EndNativeDragIfReleased(Engine& e, const Message& m) {
    if (e.app.nativeDragFlag == 1 && !PolledButtons(e, m)[kPrimary]) {
        ActivateMainWindow(e);
        e.app.nativeDragFlag = 0;
    }
}

// The default handling of a close: the window goes, the surface stays.
void DestroySurfaceWindow(Engine& e, Surface& s) {
    e.host.DestroyWindow(s.window);
    s.window = 0;
}

void OnMouseMessage(Engine& e, int slot, const Message& m) {
    const Surface& s = e.surfaces[static_cast<std::size_t>(slot)];
    HitResult hit = SurfaceWindowHitTest(e, slot, m);
    if (e.app.closingFlag)
        return;
    ClientPoint p = ToSurfacePixels(e, MessagePoint(m));
    switch (m.id) {
    case Msg::ButtonDown:
        if (hit == HitResult::Caption &&
            m.wparam == static_cast<std::uint32_t>(e.app.primaryButtonKey))
            BeginSurfaceDrag(e, slot, m);
        break;
    case Msg::ButtonUp:
        if (hit == HitResult::Client && e.app.activeFlag)
            EndNativeDragIfReleased(e, m);
        break;
    case Msg::MouseMove:
        if (hit == HitResult::Caption) {
            // A move over the non-client area: only whole-window handles
            // pass it on, and it is no longer a click.
            if (s.dragMarginLeft == -1) {
                OnMouseMove(e, slot, p.x, p.y);
                e.input.buttonOwner[kPrimary] = kOwnerFree;
            }
        } else if (e.app.activeFlag) {
            EndNativeDragIfReleased(e, m);
            OnMouseMove(e, slot, p.x, p.y);
        }
        break;
    default:
        break;
    }
}

} // namespace

void SubWndProc(Engine& e, int slot, const Message& m) {
    if (slot <= 0 || slot >= kSurfaceCount)
        return;
    Surface& s = e.surfaces[static_cast<std::size_t>(slot)];
    switch (m.id) {
    case Msg::Destroy:
        s.window = 0;
        break;
    case Msg::Close:
        DestroySurfaceWindow(e, s);
        break;
    case Msg::SysCommand:
        if (m.wparam == static_cast<std::uint32_t>(SysCmd::Close))
            DestroySurfaceWindow(e, s);
        break;
    case Msg::Activate:
        // The main window keeps the focus, except while the system drags
        // this one.
        if (m.wparam && e.app.nativeDragFlag == 0)
            ActivateMainWindow(e);
        else if (m.wparam)
            e.input.focusWindow = m.window;
        break;
    case Msg::Paint:
        if (e.hooks.OnPaint)
            e.hooks.OnPaint(e, slot);
        e.host.PresentWindow(m.window);
        break;
    case Msg::MouseMove:
    case Msg::ButtonDown:
    case Msg::ButtonUp:
        OnMouseMessage(e, slot, m);
        break;
    case Msg::KeyDown:
        OnKeyDown(e, m.window, static_cast<int>(m.wparam));
        break;
    case Msg::KeyUp:
        OnKeyUp(e, m.window, static_cast<int>(m.wparam));
        break;
    case Msg::Wheel:
        if (e.hooks.OnMouseWheel)
            e.hooks.OnMouseWheel(e, m.window, static_cast<std::int32_t>(m.wparam));
        break;
    case Msg::WheelRoll:
        if (e.app.wheelMessageId != 0)
            OnWheelRollMsg(e, m.window, m.wparam);
        break;
    case Msg::QueryNewPalette:
        OnQueryNewPalette(e, slot, FocusWindow(e));
        break;
    case Msg::PaletteChanged:
        OnPaletteChanged(e, slot);
        break;
    default:
        break;
    }
}

} // namespace korva
