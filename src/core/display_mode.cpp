/*
 * Keeps the main window's size, frame and emulated display mode in step while the engine enters
 * and leaves full screen. Going full screen saves surface 0, records the new mode, lays the
 * surface out again and places the window; restore_display_setting goes back from
 * e.display.savedSurface0 and e.display.desktop. LayOutMainSurface derives sizes from the surface
 * and zoom, SnapMainWindowSize rounds them, and PlaceMainWindow moves the window and reports the
 * client size. The mode itself is only a record, and the host is told of the change through
 * SetFullScreen.
 */
#include "core/display_mode.h"
#include "core/wrap_arith.h"

#include "core/engine.h"
#include "core/frame_metrics.h"
#include "core/message_box.h"
#include "core/script_error.h"
#include "core/sjis_text.h"
#include "core/wheel_map.h"
#include "core/window_proc.h"
#include "graphics/palette.h"
#include "graphics/surface_window.h"
#include "graphics/zoom.h"

#include <cstdio>

namespace korva {

namespace {

int FrameW(const Surface& s) {
    return GetFrameWidth(s.style, s.exStyle);
}
int FrameH(const Surface& s) {
    return GetFrameHeight(s.style, s.exStyle);
}
int TopH(const Engine& e, const Surface& s) {
    return GetTopNonClientHeight(e, s.style, s.exStyle);
}

// One axis of the size snapping: the client extent on a whole percentage of
// the base, never below the base.
std::int64_t SnapClient(std::int64_t client, std::int64_t base) {
    // A base of 0 has no percentages and would divide by zero, so only negative sizes are
    // corrected.
    if (base <= 0)
        return client < 0 ? 0 : client;
    if (client < base)
        return base;
    // Both divisions cut downwards: for base 640 a client of 1000 is 156 percent and becomes 998,
    // 1280 stays, and 300 was already raised to 640.
    if (client * 100 % base != 0)
        client = base * (client * 100 / base) / 100;
    return client;
}

// The fields of surface 0 that a return from full screen keeps as they are
// now: depth, text cursor and area, tab, line start, wrap reserve, clear
// mode, colour and source, palette flag; and its window and pixels.
void RestoreSurface0(Engine& e) {
    Surface& s0 = e.surfaces[0];
    // Starts from a copy of the saved surface and carries the live fields over, so whatever is not
    // listed, such as style and width, goes back to its saved value. The pixels are moved, not
    // copied, before s0 is overwritten.
    Surface kept = e.display.savedSurface0;
    kept.bitsPerPixel = s0.bitsPerPixel;
    kept.cursorX = s0.cursorX;
    kept.cursorY = s0.cursorY;
    kept.textAreaLeft = s0.textAreaLeft;
    kept.textAreaTop = s0.textAreaTop;
    kept.textAreaWidth = s0.textAreaWidth;
    kept.textAreaHeight = s0.textAreaHeight;
    kept.tabWidth = s0.tabWidth;
    kept.lineStart = s0.lineStart;
    kept.wrapReserve = s0.wrapReserve;
    kept.clearMode = s0.clearMode;
    kept.clearColor = s0.clearColor;
    kept.clearSource = s0.clearSource;
    kept.clearSourceX = s0.clearSourceX;
    kept.clearSourceY = s0.clearSourceY;
    kept.clearSourceKey = s0.clearSourceKey;
    kept.paletteFlag = s0.paletteFlag;
    kept.window = s0.window;
    kept.windowX = s0.windowX;
    kept.windowY = s0.windowY;
    kept.dib = std::move(s0.dib);
    s0 = std::move(kept);
}

void SetEmulatedMode(Engine& e, const DisplayMode& mode) {
    e.display.current = mode;
}

} // namespace

void UpdateMenuHeight(Engine& e) {
    if (e.app.mainWindow == 0) {
        e.menuHeight = ClassicMetrics::CyMenu;
        return;
    }
    // The bar is one row of the metrics table's height while the window has
    // a menu; the window's outer size counts it.
    e.menuHeight = e.menuTable[0] != 0 ? ClassicMetrics::CyMenu : 0;
}

void UpdateCaptionBand(Engine& e) {
    UpdateMenuHeight(e);
    const Surface& s0 = e.surfaces[0];
    FrameMetrics& f = e.frameMetrics;
    // Distances from the client area's top, negative upwards. With 42 above the client, a caption
    // of 19 and a frame of 3 the band runs from -39 to -20. The menu height is refreshed first
    // because the window's outer size counts it.
    f.captionTop = -TopH(e, s0);
    f.captionBottom = ClassicMetrics::CyCaption + f.captionTop;
    int frame = FrameH(s0);
    f.captionTop += frame;
    f.captionBottom += frame;
}

// The outer size is the unzoomed one, the window size the zoomed one, and the frame is not scaled:
// width 640 at 150 percent with a 3 pixel frame gives 646 and 966. The sums are done in 64 bits
// and narrowed last.
void LayOutMainSurface(Engine& e) {
    Surface& s0 = e.surfaces[0];
    s0.zoomWidth = Wrap32(std::int64_t{s0.width} * e.zoom.percentX / 100);
    s0.zoomHeight = Wrap32(std::int64_t{s0.height} * e.zoom.percentY / 100);
    const int frameW = FrameW(s0), frameH = FrameH(s0), top = TopH(e, s0);
    s0.outerWidth = Wrap32(std::int64_t{s0.width} + 2 * frameW);
    s0.outerHeight = Wrap32(std::int64_t{s0.height} + top + frameH);
    s0.windowWidth = Wrap32(std::int64_t{s0.zoomWidth} + 2 * frameW);
    s0.windowHeight = Wrap32(std::int64_t{s0.zoomHeight} + top + frameH);
}

void CentreMainSurface(Engine& e) {
    Surface& s0 = e.surfaces[0];
    // Negative x stays (the window is wider than the screen); y not above 0.
    int x = Wrap32((std::int64_t{FullScreenWidth(e)} - s0.windowWidth) / 2);
    int y = Wrap32((std::int64_t{FullScreenHeight(e)} - s0.windowHeight) / 2);
    s0.windowX = x;
    s0.windowY = y < 0 ? 0 : y;
}

// Takes and returns whole-window sizes; the frame is removed before snapping and added back, since
// the percentages count the client only. With a 3 pixel frame and base 640, 1006 becomes 1004.
void SnapMainWindowSize(const Engine& e, int& width, int& height) {
    const Surface& s0 = e.surfaces[0];
    const std::int64_t sides = 2 * std::int64_t{FrameW(s0)};
    const std::int64_t ends = std::int64_t{FrameH(s0)} + TopH(e, s0);
    width = Wrap32(SnapClient(width - sides, s0.width) + sides);
    height = Wrap32(SnapClient(height - ends, s0.height) + ends);
}

void OnMainWindowSizeRequest(Engine& e, int width, int height) {
    if (width == 0 && height == 0)
        return;
    Surface& s0 = e.surfaces[0];
    SnapMainWindowSize(e, width, height);
    s0.windowWidth = width;
    s0.windowHeight = height;
    MoveSurfaceWindow(e, 0, s0.windowX, s0.windowY);
    const int clientW = Wrap32(std::int64_t{width} - 2 * FrameW(s0));
    const int clientH = Wrap32(std::int64_t{height} - TopH(e, s0) - FrameH(s0));
    // Packed as a size message carries it, width low and height high: 640 by 480 is 0x01E00280.
    // The mask keeps a negative width out of the height.
    OnMainWindowSize(e, static_cast<std::int32_t>((static_cast<std::uint32_t>(clientW) & 0xFFFF) |
                                                  (static_cast<std::uint32_t>(clientH) << 16)));
}

int SetWindowParChecked(Engine& e, WindowId window, int percentX, int percentY) {
    UnmaximizeWindow(e, window);
    while (!SetWindowPar(e, percentX, percentY)) {
        if (!AskRetry(e, Sjis("SetWindowParに失敗しました"))) {
            QuitEngine(e);
            return 0;
        }
    }
    SetPalette(e);
    return 1;
}

void UnmaximizeWindow(Engine&, WindowId) {}

int PlaceMainWindow(Engine& e, WindowId window, bool topmost, int x, int y, int width, int height) {
    e.app.menuRevealed = 0;
    e.display.topmost = topmost;
    Surface& s0 = e.surfaces[0];
    // The window position change snaps the size as the player's resizing does.
    SnapMainWindowSize(e, width, height);
    while (true) {
        // The gate is a counter raised just around the move and lowered on success and failure
        // alike, before the retry box opens.
        ++e.app.zOrderGate;
        s0.windowWidth = width;
        s0.windowHeight = height;
        bool placed = s0.window == window && MoveSurfaceWindow(e, 0, x, y);
        --e.app.zOrderGate;
        if (placed) {
            e.host.SetWindowTopmost(window, topmost);
            break;
        }
        if (!AskRetry(
                e, Sjis("画面のサイズの変更ができません(SetWindowPos/ChangeDisplaySettingsSub)")))
            return 0;
    }
    const int clientW = Wrap32(std::int64_t{width} - 2 * FrameW(s0));
    const int clientH = Wrap32(std::int64_t{height} - TopH(e, s0) - FrameH(s0));
    OnMainWindowSize(e, static_cast<std::int32_t>((static_cast<std::uint32_t>(clientW) & 0xFFFF) |
                                                  (static_cast<std::uint32_t>(clientH) << 16)));
    return ResizeWin1(e, window);
}

int TestDisplayMode(int width, int height, int bits) {
    for (const DisplayMode& m : EmulatedDisplayModes())
        if (m.width == width && m.height == height && m.bits == bits)
            return kDispChangeSuccessful;
    return kDispChangeBadMode;
}

int ChangeDisplaySettingsSub(Engine& e, WindowId window, int width, int height, int bits, int ask,
                             int keep) {
    e.app.keptMenuMode = keep;
    int result = 0;
    // A full screen in force is left first, so the surface and mode saved below are the windowed
    // ones. When the new mode is then refused, the window stays in that windowed state.
    restore_display_setting(e, window, 1);
    SaveSurfaceWindowOffsets(e, window);
    UnmaximizeWindow(e, window);
    SetWindowPar(e, 100, 100);

    const DisplayMode request{width, height, bits};
    const DisplayMode now = e.display.current;
    if (!(request == now)) {
        int test = TestDisplayMode(width, height, bits);
        if (!e.app.fullScreen)
            e.display.desktop = now;
        if (test != kDispChangeSuccessful && test != kDispChangeRestart) {
            char text[160];
            std::snprintf(text, sizeof text,
                          "ChangeDisplaySettings error !!: %d x %d : %d bit : status %d)", width,
                          height, bits, test);
            ScriptMessageBox(e, text, BoxButtons::Ok, BoxIcon::None);
            return 3;
        }
        if (test == kDispChangeRestart) {
            // A depth that needs a restart: asked, kept, or written for the
            // next start; the emulated system restarts nothing.
            bool restart = ask == 2;
            if (ask == 1)
                restart = AppMessageBox(e, Sjis("window を再スタートしてよいでしょうか"),
                                        BoxButtons::YesNo) == IdYes;
            if (restart)
                return 2;
            if (ask == 0 || ask == 1) {
                SetEmulatedMode(e, {width, height, now.bits});
                result = 1;
            }
        } else {
            SetEmulatedMode(e, request);
        }
    }

    Surface& s0 = e.surfaces[0];
    e.display.savedSurface0 = s0;
    e.display.savedSurface0.dib = Dib{};
    s0.width = width;
    s0.height = height;
    LayOutMainSurface(e);
    const Surface& saved = e.display.savedSurface0;
    // Puts the client's top at the screen's top. With the system menu style and keep 0 the window
    // sits lower by the menu: a top of 42 with a menu of 20 gives -22, so the client starts at 20.
    int y = -TopH(e, s0);
    if ((s0.style & kWsSysMenu) && keep == 0)
        y += e.menuHeight;
    // The saved client size is passed as the outer size, and snapping raises it when the new
    // surface needs more: 640 with a 3 pixel frame is a client of 634, which becomes 640 and so
    // 646 outside.
    if (!PlaceMainWindow(e, window, true, -FrameW(s0), y, saved.width, saved.height))
        return -1;
    e.app.fullScreen = 1;
    e.host.SetFullScreen(window, true, e.display.current.width, e.display.current.height);
    SetPalette(e);
    e.palette.palettePending = 1;
    return result;
}

int restore_display_setting(Engine& e, WindowId window, int /*reason*/) {
    if (e.app.fullScreen != 1)
        return 0;
    e.app.fullScreen = 0;
    // The offsets are saved before surface 0 changes, and the layout below precedes the centring,
    // which reads the window size it sets.
    SaveSurfaceWindowOffsets(e, window);
    RestoreSurface0(e);
    SetEmulatedMode(e, e.display.desktop);
    e.host.SetFullScreen(window, false, 0, 0);
    SetWindowPar(e, 100, 100);
    LayOutMainSurface(e);
    CentreMainSurface(e);
    Surface& s0 = e.surfaces[0];
    const bool topmost = (s0.exStyle & kWsExTopmost) != 0;
    if (!PlaceMainWindow(e, window, topmost, s0.windowX, s0.windowY, s0.width, s0.height))
        return -1;
    return 1;
}

// Only the mode and the host's full-screen state are put back; the window is not laid out or moved
// again, unlike in restore_display_setting.
int RestoreDisplayModeAtExit(Engine& e, WindowId window) {
    if (e.app.fullScreen != 1)
        return 0;
    e.app.fullScreen = 0;
    SetEmulatedMode(e, e.display.desktop);
    e.host.SetFullScreen(window, false, 0, 0);
    return 1;
}

namespace {

int RestoreDisplayHook(Engine& e, int reason) {
    return restore_display_setting(e, e.app.mainWindow, reason);
}

} // namespace

void InstallDisplayHooks(Engine& e) {
    e.hooks.RestoreDisplaySetting = &RestoreDisplayHook;
    e.hooks.UpdateMenuHeight = &UpdateMenuHeight;
    e.hooks.OnMouseWheel = &OnMouseWheelHook;
}

} // namespace korva
