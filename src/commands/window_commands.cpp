/*
 * Implements the script commands for surfaces, their windows, the display and the cursor, and
 * enters them in the engine's opcode table. Each handler moves scriptIP on by 4, reads its
 * operands in script order, then acts on the surface or the host and stores answers through
 * SetVar. Operands are read before a missing surface is skipped, so that the script stays in step.
 * Handlers mostly return 0; -1 is returned when the engine is closing or a window operation fails,
 * and CmdChangeDisplay can return 1.
 */
#include "commands/window_commands.h"

#include "commands/command_conventions.h"
#include "core/debug_windows.h"
#include "core/display_mode.h"
#include "core/engine.h"
#include "core/frame_metrics.h"
#include "core/input.h"
#include "core/log_kinds.h"
#include "core/message_box.h"
#include "core/operands.h"
#include "core/script_error.h"
#include "core/script_vars.h"
#include "core/sjis_text.h"
#include "core/text_expansion.h"
#include "graphics/surface.h"
#include "graphics/surface_window.h"
#include "graphics/window_blit.h"
#include "graphics/zoom.h"
#include "platform/sjis.h"

#include <string>
#include <utility>

namespace korva {

namespace {

// A surface no window of the platform could show, or whose pixels no
// machine holds, is refused as a section the system cannot give.
constexpr int kMaxSurfaceExtent = 16384;
// Zoom percentages above this make windows no screen shows; they are capped.
constexpr int kMaxZoomPercent = 1600;

const char* const kCreateFailed = "初期化に失敗しました(create_window)";

// Added to a window's outer corner, FrameW and TopH give the corner of its client area. The
// position commands use them to change between the two.
int FrameW(const Surface& s) {
    return GetFrameWidth(s.style, s.exStyle);
}
int TopH(const Engine& e, const Surface& s) {
    return GetTopNonClientHeight(e, s.style, s.exStyle);
}

// Keeps the low 32 bits, so coordinate sums made in 64 bits wrap round instead of overflowing a
// signed int: 2147483648 becomes -2147483648.
int Wrap(std::int64_t v) {
    return static_cast<int>(static_cast<std::uint32_t>(v));
}

bool SizeAllowed(const Surface& s) {
    return s.width > 0 && s.height > 0 && s.width <= kMaxSurfaceExtent &&
           s.height <= kMaxSurfaceExtent;
}

// The surface-creation steps of both create commands.
template <bool WithZOrder> int CmdCreateWindow(Engine& e) {
    e.scriptIP += 4;
    std::int32_t n = EvalInt(e);
    Surface* s = SurfaceAt(e, n);
    // A surface that already has a bitmap is freed before the other operands are read. The closing
    // flag is tested right after, so that no new window is made for an engine that is shutting
    // down.
    if (s && s->HasDib())
        FreeSurface(e, n);
    if (e.app.closingFlag)
        return -1;
    std::int32_t type = EvalInt(e);
    std::int32_t zorder = WithZOrder ? EvalInt(e) : 0;
    std::int32_t x = EvalInt(e);
    std::int32_t y = EvalInt(e);
    std::int32_t w = EvalInt(e);
    std::int32_t h = EvalInt(e);
    auto style = static_cast<std::uint32_t>(EvalInt(e));
    auto exStyle = static_cast<std::uint32_t>(EvalInt(e));
    // This test waits until the last operand is read; returning sooner would leave scriptIP in the
    // middle of this command.
    if (!s)
        return 0;
    s->type = type;
    s->width = w;
    s->height = h;
    s->style = style | kWsPopup;
    s->exStyle = exStyle;
    // A size the engine cannot make fails as the section request does.
    while (!SizeAllowed(*s)) {
        ReportOnce(e, kLogSurfaceSize,
                   "surface size refused: " + std::to_string(w) + " x " + std::to_string(h));
        if (!AskRetry(e, Sjis("画面が確保できません(CreateDIB)")))
            return FatalCommandError(e, Sjis(kCreateFailed));
    }
    // The window comes first, and CreateDIB runs only if it opened. Both take the size and styles
    // from the surface's fields, not from arguments, so those must be set by now. New surfaces
    // start at 8 bits per pixel; CmdRecreateSurface can ask for another depth.
    if (!OpenSurfaceWindow(e, e.app.mainWindow, n, zorder, x, y) ||
        !CreateDIB(e, n, e.palette.dibColorTable, 8))
        return FatalCommandError(e, Sjis(kCreateFailed));
    SortSurfaceZOrder(e);
    return 0;
}

int CmdFreeWindow(Engine& e) {
    e.scriptIP += 4;
    std::int32_t n = EvalInt(e);
    Surface* s = SurfaceAt(e, n);
    // Freeing a surface that has no bitmap is not an error, so a script may free the same number
    // twice.
    if (!s || !s->HasDib())
        return 0;
    // The main window's screen going away is the end of the program, in the
    // order of every other end; nothing more of the script runs.
    if (n == 0 || (s->Shown() && s->window == e.app.mainWindow)) {
        QuitEngine(e);
        return -1;
    }
    FreeSurface(e, n);
    return e.app.closingFlag ? -1 : 0;
}

// Only the depth comes from the script; the surface's size and window fields are not touched here.
// Failure is as fatal as in the create commands.
int CmdRecreateSurface(Engine& e) {
    e.scriptIP += 4;
    std::int32_t n = EvalInt(e);
    std::int32_t bits = EvalInt(e);
    if (!SurfaceAt(e, n))
        return 0;
    if (!CreateDIB(e, n, e.palette.dibColorTable, bits))
        return FatalCommandError(e, Sjis(kCreateFailed));
    return 0;
}

int CmdSurfaceWindow(Engine& e) {
    e.scriptIP += 4;
    std::int32_t n = EvalInt(e);
    std::int32_t on = EvalInt(e);
    if (!SurfaceAt(e, n))
        return 0;
    return SetSurfaceWindowed(e, n, e.app.mainWindow, on) ? 0 : -1;
}

// Only the dib members change places. Fields such as width, height, style and window stay with
// their surface number. Nothing is swapped unless both surfaces are there.
int CmdSwapSurfaceBitmap(Engine& e) {
    e.scriptIP += 4;
    std::int32_t a = EvalInt(e);
    std::int32_t b = EvalInt(e);
    Surface* sa = SurfaceAt(e, a);
    Surface* sb = SurfaceAt(e, b);
    if (sa && sb)
        std::swap(sa->dib, sb->dib);
    return 0;
}

int CmdRedrawRect(Engine& e) {
    e.scriptIP += 4;
    std::int32_t n = EvalInt(e);
    std::int32_t x = EvalInt(e);
    std::int32_t y = EvalInt(e);
    std::int32_t w = EvalInt(e);
    std::int32_t h = EvalInt(e);
    if (SurfaceAt(e, n))
        RefreshWindowRect(e, n, x, y, w, h);
    return 0;
}

// A slot counts as existing only while it has a bitmap, the same test CmdFreeWindow makes before
// freeing.
int CmdSurfaceExists(Engine& e) {
    e.scriptIP += 4;
    std::int32_t var = EvalVarRef(e);
    std::int32_t n = EvalInt(e);
    const Surface* s = SurfaceAt(e, n);
    SetVar(e, var, s && s->HasDib() ? 1 : 0);
    return 0;
}

// A missing surface stores 0 here, whereas CmdGetSurfacePar leaves the variable alone.
int CmdGetSurfaceBits(Engine& e) {
    e.scriptIP += 4;
    std::int32_t var = EvalVarRef(e);
    std::int32_t n = EvalInt(e);
    const Surface* s = SurfaceAt(e, n);
    SetVar(e, var, s ? s->bitsPerPixel : 0);
    return 0;
}

int CmdGetSurfacePar(Engine& e) {
    e.scriptIP += 4;
    std::int32_t var = EvalVarRef(e);
    std::int32_t n = EvalInt(e);
    std::int32_t k = EvalInt(e);
    const Surface* s = SurfaceAt(e, n);
    std::int32_t value = 0;
    // The variable keeps its old value when the surface is missing or GetSurfaceField refuses the
    // field number k, so a script can preset a default.
    if (s && GetSurfaceField(*s, k, value))
        SetVar(e, var, value);
    return 0;
}

int CmdSetSurfacePar(Engine& e) {
    e.scriptIP += 4;
    std::int32_t n = EvalInt(e);
    std::int32_t k = EvalInt(e);
    std::int32_t v = EvalInt(e);
    if (Surface* s = SurfaceAt(e, n))
        SetSurfaceField(*s, k, v);
    return 0;
}

// The outer corner of the window a surface names (its own, or for an
// off-screen surface the main window it was made with).
WindowPoint CornerOfWindow(const Engine& e, WindowId w) {
    int slot = SlotOfWindow(e, w);
    return slot >= 0 ? WindowCorner(e.surfaces[static_cast<std::size_t>(slot)]) : WindowPoint{};
}

// Reports the client area's corner and the surface's size. With rel 0 the corner is relative to
// the client area of surface 0, otherwise it is on the screen. Say surface 0 has its corner at
// (100, 50), this window at (150, 120), and both have a frame of 4 and a top of 23: left is 150 -
// 104 + 4 = 50 and top is 120 - 73 + 23 = 70.
int CmdGetWindowPos(Engine& e) {
    e.scriptIP += 4;
    std::int32_t rel = EvalInt(e);
    std::int32_t n = EvalInt(e);
    std::int32_t vx = EvalVarRef(e);
    std::int32_t vy = EvalVarRef(e);
    std::int32_t vw = EvalVarRef(e);
    std::int32_t vh = EvalVarRef(e);
    const Surface* s = SurfaceAt(e, n);
    if (!s)
        return 0;
    const Surface& s0 = e.surfaces[0];
    WindowPoint corner = CornerOfWindow(e, s->window);
    std::int64_t left = corner.x, top = corner.y;
    if (rel == 0) {
        left -= std::int64_t{WindowCorner(s0).x} + FrameW(s0);
        top -= std::int64_t{WindowCorner(s0).y} + TopH(e, s0);
    }
    left += FrameW(*s);
    top += TopH(e, *s);
    SetVar(e, vx, Wrap(left));
    SetVar(e, vy, Wrap(top));
    SetVar(e, vw, s->width);
    SetVar(e, vh, s->height);
    return 0;
}

// The reverse of CmdGetWindowPos: the script gives the client corner and the window is moved by
// its outer corner. With that command's example numbers, x = 50 becomes 50 + 104 - 4 = 150 and y =
// 70 becomes 70 + 73 - 23 = 120. A surface that is not shown is left alone.
int CmdMoveWindow(Engine& e) {
    e.scriptIP += 4;
    std::int32_t rel = EvalInt(e);
    std::int32_t n = EvalInt(e);
    std::int64_t x = EvalInt(e);
    std::int64_t y = EvalInt(e);
    const Surface* s = SurfaceAt(e, n);
    if (!s || !s->Shown())
        return 0;
    const Surface& s0 = e.surfaces[0];
    if (rel == 0) {
        x += std::int64_t{WindowCorner(s0).x} + FrameW(s0);
        y += std::int64_t{WindowCorner(s0).y} + TopH(e, s0);
    }
    x -= FrameW(*s);
    y -= TopH(e, *s);
    MoveSurfaceWindow(e, n, Wrap(x), Wrap(y));
    return 0;
}

int CmdShowWindow(Engine& e) {
    e.scriptIP += 4;
    std::int32_t n = EvalInt(e);
    std::int32_t cmd = EvalInt(e);
    const Surface* s = SurfaceAt(e, n);
    if (s && s->window != 0)
        e.host.ShowWindow(s->window, cmd != 0); // SW_HIDE is 0; every other command shows
    return 0;
}

int CmdSetActiveWindow(Engine& e) {
    e.scriptIP += 4;
    std::int32_t n = EvalInt(e);
    const Surface* s = SurfaceAt(e, n);
    // The focus is recorded together with the activation, and only for a window the host still
    // knows, so that focusWindow is not set to one that has gone.
    if (s && s->window != 0 && e.host.WindowExists(s->window)) {
        e.host.ActivateWindow(s->window);
        e.input.focusWindow = s->window;
    }
    return 0;
}

int CmdSetWindowDrag(Engine& e) {
    e.scriptIP += 4;
    std::int32_t n = EvalInt(e);
    std::int32_t v = EvalInt(e);
    if (Surface* s = SurfaceAt(e, n))
        s->dragFlag = v;
    return 0;
}

// The array has the operands' order: left, top, right, bottom. Both margin commands go through
// here, so they share that order.
void SetMargins(Surface& s, const std::int32_t (&m)[4]) {
    s.dragMarginLeft = m[0];
    s.dragMarginTop = m[1];
    s.dragMarginRight = m[2];
    s.dragMarginBottom = m[3];
}

int CmdSetDragMargins(Engine& e) {
    e.scriptIP += 4;
    std::int32_t n = EvalInt(e);
    std::int32_t m[4];
    for (std::int32_t& v : m)
        v = EvalInt(e);
    if (Surface* s = SurfaceAt(e, n))
        SetMargins(*s, m);
    return 0;
}

int CmdSetDragMarginsAll(Engine& e) {
    e.scriptIP += 4;
    std::int32_t m[4];
    for (std::int32_t& v : m)
        v = EvalInt(e);
    // Every slot is written, including those without a bitmap, so the margins are also set on
    // surfaces that have not been created yet.
    for (Surface& s : e.surfaces)
        SetMargins(s, m);
    return 0;
}

int CmdSetDragTolerance(Engine& e) {
    e.scriptIP += 4;
    e.app.dragToleranceX = EvalInt(e);
    e.app.dragToleranceY = EvalInt(e);
    return 0;
}

// The top-level windows of this program, the only ones a script can find:
// the main window, the surface windows and the debug windows.
WindowId FindWindow(const Engine& e, const std::string& className, const std::string& title) {
    // An empty name matches anything. With both names empty the main window is returned if there
    // is one, since it is tested first.
    auto matches = [&](const std::string& cls, const std::string& caption) {
        return (className.empty() || SjisEqualNoCase(className, cls)) &&
               (title.empty() || SjisEqualNoCase(title, caption));
    };
    if (e.app.mainWindow && matches(e.app.mainClassName, e.config[1]))
        return e.app.mainWindow;
    // Slot 0 is left out, and so is any surface that uses the main window, so that window is found
    // only under its own class name. All surface windows share one class and caption, so the
    // lowest matching slot wins.
    for (int n = 1; n < kSurfaceCount; ++n) {
        const Surface& s = e.surfaces[static_cast<std::size_t>(n)];
        if (s.Shown() && s.window != 0 && s.window != e.app.mainWindow &&
            matches("VORDA_SubWin", e.config[1]))
            return s.window;
    }
    for (int k = 0; k < kDebugWindowKinds; ++k) {
        const DebugWindow& w = e.debugWindows.windows[static_cast<std::size_t>(k)];
        const char* name = DebugWindowTitle(static_cast<DebugWindowKind>(k));
        // A debug window's title serves as both its class name and its caption.
        if (w.window != 0 && matches(name, name))
            return w.window;
    }
    return 0;
}

int CmdFindWindow(Engine& e) {
    e.scriptIP += 4;
    std::int32_t var = EvalVarRef(e);
    std::string cls = ExpandText(e, GetStrOperand(e), kExpandPlain);
    std::string title = ExpandText(e, GetStrOperand(e), kExpandPlain);
    // The variable gets 0 when nothing matches.
    SetVar(e, var, static_cast<std::int32_t>(FindWindow(e, cls, title)));
    return 0;
}

int CmdGetDesktopSize(Engine& e) {
    e.scriptIP += 4;
    std::int32_t vw = EvalVarRef(e);
    std::int32_t vh = EvalVarRef(e);
    SetVar(e, vw, e.display.current.width);
    SetVar(e, vh, e.display.current.height);
    return 0;
}

int CmdGetSystemMetrics(Engine& e) {
    e.scriptIP += 4;
    std::int32_t var = EvalVarRef(e);
    std::int32_t index = EvalInt(e);
    SetVar(e, var, SystemMetric(e, index));
    return 0;
}

int CmdGetDeviceCaps(Engine& e) {
    e.scriptIP += 4;
    std::int32_t var = EvalVarRef(e);
    std::int32_t index = EvalInt(e);
    SetVar(e, var, DeviceCap(e, index));
    return 0;
}

// Only the upper end is limited: 2000 becomes 1600 and is reported, while 1600 and anything below,
// zero and negative values included, are passed on unchanged.
int CappedZoom(Engine& e, std::int32_t p) {
    if (p <= kMaxZoomPercent)
        return p;
    ReportOnce(e, kLogZoomCap,
               "zoom capped at " + std::to_string(kMaxZoomPercent) + "%: " + std::to_string(p));
    return kMaxZoomPercent;
}

int CmdSetWindowPar(Engine& e) {
    e.scriptIP += 4;
    int p = CappedZoom(e, EvalInt(e));
    return SetWindowParChecked(e, e.app.mainWindow, p, p) ? 0 : -1;
}

int CmdSetWindowPar2(Engine& e) {
    e.scriptIP += 4;
    int x = CappedZoom(e, EvalInt(e));
    int y = CappedZoom(e, EvalInt(e));
    return SetWindowParChecked(e, e.app.mainWindow, x, y) ? 0 : -1;
}

int CmdGetWindowPar(Engine& e) {
    e.scriptIP += 4;
    std::int32_t vx = EvalVarRef(e);
    std::int32_t vy = EvalVarRef(e);
    SetVar(e, vx, e.zoom.percentX);
    SetVar(e, vy, e.zoom.percentY);
    return 0;
}

int CmdChangeDisplay(Engine& e) {
    e.scriptIP += 4;
    std::int32_t w = EvalInt(e);
    std::int32_t h = EvalInt(e);
    std::int32_t bits = EvalInt(e);
    std::int32_t ask = EvalInt(e);
    std::int32_t keep = EvalInt(e);
    int result = ChangeDisplaySettingsSub(e, e.app.mainWindow, w, h, bits, ask, keep);
    // Closing is tested before the result, so an engine that is already shutting down is not sent
    // through QuitEngine again.
    if (e.app.closingFlag)
        return -1;
    if (result == -1) {
        QuitEngine(e);
        return -1;
    }
    // The new mode is painted before the script goes on.
    return result == 0 || result == 1 ? 1 : 0;
}

int CmdRestoreDisplaySetting(Engine& e) {
    e.scriptIP += 4;
    if (restore_display_setting(e, e.app.mainWindow, 1) == -1)
        return FatalCommandError(e,
                                 Sjis("window の作り替えに失敗しました(restore_display_setting)"));
    return e.app.closingFlag ? -1 : 0;
}

int CmdDisplayChanged(Engine& e) {
    e.scriptIP += 4;
    std::int32_t var = EvalVarRef(e);
    std::int32_t k = EvalInt(e);
    // Only k = 0 has an answer; for other values the variable is not written.
    if (k == 0)
        SetVar(e, var, e.app.fullScreen);
    return 0;
}

int CmdTestDisplayMode(Engine& e) {
    e.scriptIP += 4;
    std::int32_t var = EvalVarRef(e);
    std::int32_t w = EvalInt(e);
    std::int32_t h = EvalInt(e);
    std::int32_t bits = EvalInt(e);
    SetVar(e, var, TestDisplayMode(w, h, bits));
    return 0;
}

// The first variable is a failure flag: 0 when mode i exists, 1 when it does not. A script can
// therefore count i up from 0 until the flag turns 1. Past the end or for a negative i, the other
// three get the fields of a default DisplayMode.
int CmdEnumDisplayMode(Engine& e) {
    e.scriptIP += 4;
    std::int32_t vfail = EvalVarRef(e);
    std::int32_t vw = EvalVarRef(e);
    std::int32_t vh = EvalVarRef(e);
    std::int32_t vbits = EvalVarRef(e);
    std::int32_t i = EvalInt(e);
    const auto modes = EmulatedDisplayModes();
    DisplayMode m;
    bool found = i >= 0 && static_cast<std::size_t>(i) < modes.size();
    if (found)
        m = modes[static_cast<std::size_t>(i)];
    SetVar(e, vfail, found ? 0 : 1);
    SetVar(e, vw, m.width);
    SetVar(e, vh, m.height);
    SetVar(e, vbits, m.bits);
    return 0;
}

int CmdGetCursorPos(Engine& e) {
    e.scriptIP += 4;
    std::int32_t vx = EvalVarRef(e);
    std::int32_t vy = EvalVarRef(e);
    int x = 0, y = 0;
    e.host.GetCursorPos(x, y);
    SetVar(e, vx, x);
    SetVar(e, vy, y);
    return 0;
}

int CmdSetCursorPos(Engine& e) {
    e.scriptIP += 4;
    std::int32_t x = EvalInt(e);
    std::int32_t y = EvalInt(e);
    SetCursorPosChecked(e, x, y);
    return 0;
}

// Sign 1 turns client coordinates of surface 0 into screen coordinates, and -1 turns them back.
// With the client corner at (104, 73), the point (10, 20) becomes (114, 93), and Sign -1 gives
// (10, 20) again.
template <int Sign> int CmdClientScreen(Engine& e) {
    e.scriptIP += 4;
    std::int32_t vx = EvalVarRef(e);
    std::int32_t vy = EvalVarRef(e);
    std::int64_t x = EvalInt(e);
    std::int64_t y = EvalInt(e);
    WindowPoint origin = ClientCorner(e, e.surfaces[0]);
    SetVar(e, vx, Wrap(x + Sign * std::int64_t{origin.x}));
    SetVar(e, vy, Wrap(y + Sign * std::int64_t{origin.y}));
    return 0;
}

} // namespace

// The index is the command's opcode. The create and coordinate templates fill two entries each,
// and entries not named here are left as they were. Handlers are reachable only through this
// table, so a new one needs its line here.
void FillWindowCommands(Engine& e) {
    auto& t = e.opcodeTable;
    t[0x002] = &CmdCreateWindow<false>;
    t[0x003] = &CmdFreeWindow;
    t[0x018] = &CmdGetWindowPos;
    t[0x034] = &CmdSurfaceExists;
    t[0x03C] = &CmdSetDragTolerance;
    t[0x05A] = &CmdFindWindow;
    t[0x05B] = &CmdShowWindow;
    t[0x05C] = &CmdSetWindowPar;
    t[0x060] = &CmdGetDesktopSize;
    t[0x065] = &CmdGetCursorPos;
    t[0x066] = &CmdSetCursorPos;
    t[0x068] = &CmdClientScreen<1>;
    t[0x069] = &CmdClientScreen<-1>;
    t[0x06F] = &CmdSetActiveWindow;
    t[0x070] = &CmdSetDragMarginsAll;
    t[0x071] = &CmdSetWindowPar2;
    t[0x072] = &CmdGetSystemMetrics;
    t[0x073] = &CmdMoveWindow;
    t[0x074] = &CmdSetWindowDrag;
    t[0x075] = &CmdGetWindowPar;
    t[0x07E] = &CmdChangeDisplay;
    t[0x07F] = &CmdRestoreDisplaySetting;
    t[0x080] = &CmdTestDisplayMode;
    t[0x081] = &CmdEnumDisplayMode;
    t[0x082] = &CmdGetDeviceCaps;
    t[0x097] = &CmdSwapSurfaceBitmap;
    t[0x098] = &CmdRedrawRect;
    t[0x099] = &CmdSetDragMargins;
    t[0x09D] = &CmdGetSurfacePar;
    t[0x09E] = &CmdSetSurfacePar;
    t[0x09F] = &CmdDisplayChanged;
    t[0x0A0] = &CmdCreateWindow<true>;
    t[0x0A4] = &CmdRecreateSurface;
    t[0x0A5] = &CmdGetSurfaceBits;
    t[0x0B1] = &CmdSurfaceWindow;
}

} // namespace korva
