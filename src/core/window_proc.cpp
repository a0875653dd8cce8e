// The main window procedure: the interpreter's timer, painting, the keys and
// polled mouse buttons of surface 0, menu commands and the script events they
// raise, activation, the zoom grid, palette and media notices.
#include "core/window_proc.h"

#include "core/about_box.h"
#include "core/debug_windows.h"
#include "core/dialog.h"
#include "core/display_mode.h"
#include "core/engine.h"
#include "core/events.h"
#include "core/input.h"
#include "core/interpreter.h"
#include "core/message_box.h"
#include "core/script_error.h"
#include "core/sjis_text.h"
#include "core/startup.h"
#include "core/wheel_map.h"
#include "graphics/palette.h"
#include "graphics/surface_window.h"
#include "graphics/zoom.h"

namespace korva {

namespace {

void OnCommand(Engine& e, std::uint32_t id) {
    if (id == kCommandAbout) {
        // Opened outside any handler and without mode 1: the script runs on
        // behind it, and the release wait holds it once the box is closed.
        OpenMenuAboutBox(e);
        return;
    }
    RaiseMenuEvent(e, id);
}

// The close and maximise boxes reach the script as menu commands, so the
// window closes only when the script ends the program.
void OnSysCommand(Engine& e, std::uint32_t command) {
    if (command == static_cast<std::uint32_t>(SysCmd::Close))
        e.host.PostMessage(Message{e.app.mainWindow, Msg::Command, kCommandCloseBox, 0});
    else if (command == static_cast<std::uint32_t>(SysCmd::Maximize))
        e.host.PostMessage(Message{e.app.mainWindow, Msg::Command, kCommandMaximizeBox, 0});
    else if (command == static_cast<std::uint32_t>(SysCmd::About))
        OnCommand(e, kCommandAbout);
}

// A failed restore of the display mode leaves no usable window.
void RestoreDisplayOrQuit(Engine& e, int reason) {
    if (!e.hooks.RestoreDisplaySetting || e.hooks.RestoreDisplaySetting(e, reason) != -1)
        return;
    ScriptMessageBox(e, Sjis("window の作り替えに失敗しました(restore_display_setting)"),
                     BoxButtons::Ok);
    QuitEngineAfterError(e);
}

void OnActivateApp(Engine& e, bool active) {
    if (!e.app.engineReady)
        return;
    if (!active) {
        e.app.activeFlag = 0;
        --e.app.zOrderGate;
        e.input.focusWindow = 0;
        if (!e.app.closingFlag)
            RestoreDisplayOrQuit(e, 1);
        if (e.hooks.VolumeSuspend)
            e.hooks.VolumeSuspend(e);
        return;
    }
    // The click that brought the program back is not taken as a click.
    WaitUntilKeyUp(e, e.app.primaryButtonKey);
    WaitUntilKeyUp(e, e.app.secondaryButtonKey);
    WaitUntilKeyUp(e, vk::MButton);
    e.app.activeFlag = 1;
    ++e.app.zOrderGate;
    e.input.focusWindow = e.app.mainWindow;
    if (e.hooks.VolumeResume)
        e.hooks.VolumeResume(e);
    SortSurfaceZOrder(e);
}

} // namespace

// The client size decides the zoom, so the window stays on the zoom grid.
void OnMainWindowSize(Engine& e, std::int32_t size) {
    if (e.input.sizeSeen && size == e.input.lastSize)
        return;
    e.input.sizeSeen = true;
    e.input.lastSize = size;
    const Surface& s0 = e.surfaces[0];
    if (s0.width <= 0 || s0.height <= 0)
        return;
    auto bits = static_cast<std::uint32_t>(size);
    std::int64_t width = bits & 0xFFFF, height = bits >> 16;
    SetWindowPar(e, static_cast<int>(width * 100 / s0.width),
                 static_cast<int>(height * 100 / s0.height));
    e.palette.palettePending = 1;
}

namespace {

void OnDisplayChange(Engine& e) {
    if (e.app.fullScreen)
        RestoreDisplayOrQuit(e, 0);
}

// A double-click on the caption is the maximise box.
void OnNcDoubleClick(Engine& e, const Message& m) {
    if (!e.app.activeFlag)
        return;
    ClientPoint c = MessagePoint(m);
    ClientPoint p = ToSurfacePixels(e, c);
    if (p.x < 0 || p.x >= e.surfaces[0].width)
        return;
    if (InCaptionBand(e, c.y))
        e.host.PostMessage(Message{e.app.mainWindow, Msg::Command, kCommandMaximizeBox, 0});
}

void OnMainMouse(Engine& e, const Message& m) {
    HitResult hit = MainWindowHitTest(e, m);
    if (m.id != Msg::MouseMove || hit != HitResult::Client || !e.app.activeFlag ||
        e.app.closingFlag)
        return;
    ClientPoint p = ToSurfacePixels(e, MessagePoint(m));
    OnMouseMove(e, 0, p.x, p.y);
}

void OnMciNotify(Engine& e, const Message& m) {
    if (e.hooks.CdNotify)
        e.hooks.CdNotify(e, m.wparam, m.lparam);
    if (e.hooks.OnMidiNotify)
        e.hooks.OnMidiNotify(e, m.wparam, m.lparam);
    if (e.hooks.OnVideoNotify)
        e.hooks.OnVideoNotify(e, m.wparam, m.lparam);
}

} // namespace

void MainWndProc(Engine& e, const Message& m) {
    switch (m.id) {
    case Msg::Timer:
        if (m.wparam == kMovieTimerId) {
            // A movie's pictures keep their own pace, apart from the script's.
            if (e.hooks.OnMovieTimer && !e.app.closingFlag)
                e.hooks.OnMovieTimer(e);
            break;
        }
        ServiceMenuAboutBox(e); // a box the host closed since the last tick
        DeliverHeldEvent(e);
        if (!e.app.closingFlag)
            OnEngineTimer(e);
        break;
    case Msg::Paint:
        if (e.hooks.OnPaint)
            e.hooks.OnPaint(e, 0);
        e.host.PresentWindow(m.window);
        break;
    case Msg::Size:
        OnMainWindowSize(e, m.lparam);
        break;
    case Msg::SizeRequest: {
        auto bits = static_cast<std::uint32_t>(m.lparam);
        OnMainWindowSizeRequest(e, static_cast<int>(bits & 0xFFFF), static_cast<int>(bits >> 16));
        break;
    }
    case Msg::WheelRoll:
        // Taken only where the system registers the message.
        if (e.app.wheelMessageId != 0)
            OnWheelRollMsg(e, m.window, m.wparam);
        break;
    case Msg::ActivateApp:
        OnActivateApp(e, m.wparam != 0);
        break;
    case Msg::Activate:
        if (m.wparam)
            e.input.focusWindow = m.window;
        break;
    case Msg::DisplayChange:
        OnDisplayChange(e);
        break;
    case Msg::MouseMove:
    case Msg::ButtonDown:
    case Msg::ButtonUp:
        OnMainMouse(e, m);
        break;
    case Msg::NcDoubleClick:
        OnNcDoubleClick(e, m);
        break;
    case Msg::KeyDown:
        OnKeyDown(e, m.window, static_cast<int>(m.wparam));
        break;
    case Msg::KeyUp:
        OnKeyUp(e, m.window, static_cast<int>(m.wparam));
        break;
    case Msg::Command:
        OnCommand(e, m.wparam);
        break;
    case Msg::SysCommand:
        OnSysCommand(e, m.wparam);
        break;
    case Msg::Wheel:
        if (e.hooks.OnMouseWheel)
            e.hooks.OnMouseWheel(e, m.window, static_cast<std::int32_t>(m.wparam));
        break;
    case Msg::ImeNotify:
        // Only an input dialog may have the input method editor on.
        if (!e.app.imeGuard && m.wparam == kImnOpenStatusWindow)
            e.host.EnableIme(false);
        break;
    case Msg::QueryNewPalette:
        OnQueryNewPalette(e, 0, FocusWindow(e));
        break;
    case Msg::PaletteChanged:
        OnPaletteChanged(e, 0);
        break;
    case Msg::MciNotify:
        OnMciNotify(e, m);
        break;
    case Msg::Close:
        // A close request from outside takes the default path: the window
        // is destroyed without running any script.
        e.app.closingFlag = 1;
        e.host.DestroyWindow(e.app.mainWindow);
        e.app.destroyPending = 1;
        break;
    default:
        break;
    }
}

WindowId FocusWindow(const Engine& e) {
    if (e.input.focusWindow != 0)
        return e.input.focusWindow;
    return e.app.activeFlag ? e.app.mainWindow : 0;
}

void OnMainWindowDestroyed(Engine& e) {
    e.app.destroyPending = 0;
    e.app.mainWindow = 0;
    AppTerm(e);
    e.host.PostQuitMessage(0);
}

void DispatchMessage(Engine& e, const Message& m) {
    if (e.app.mainWindow != 0 && !ContinueSurfaceDrag(e, m)) {
        if (m.window == e.app.mainWindow) {
            MainWndProc(e, m);
        } else if (int kind = DebugWindowKindOf(e, m.window); kind >= 0) {
            DebugWndProc(e, static_cast<DebugWindowKind>(kind), m);
        } else {
            int slot = SlotOfWindow(e, m.window);
            if (slot > 0)
                SubWndProc(e, slot, m);
        }
    }
    // The destroy message of the main window runs once the message that
    // destroyed it has unwound, so no handler's state is freed under it.
    if (e.app.destroyPending)
        OnMainWindowDestroyed(e);
}

} // namespace korva
