/*
 * Sizes, places and stacks the windows that show surfaces, and keeps the engine's own record of
 * where each one lies. Opening a window derives the frame-inclusive outer size from the surface,
 * adds the zoom growth, works out a position and passes both to the host. Later zoom changes reuse
 * that outer size, so a window must have been opened before it can be resized. A display-mode
 * change takes two calls in order: SaveSurfaceWindowOffsets makes positions relative to the main
 * window, and ResizeWin1 makes them absolute again.
 */
#include "graphics/surface_window.h"

#include "core/engine.h"
#include "core/frame_metrics.h"
#include "core/message_box.h"
#include "core/sjis_text.h"
#include "core/wrap_arith.h"
#include "graphics/window_blit.h"

#include <algorithm>
#include <climits>
#include <utility>
#include <vector>

namespace korva {

namespace {

int FrameWidth(const Surface& s) {
    return GetFrameWidth(s.style, s.exStyle);
}
int FrameHeight(const Surface& s) {
    return GetFrameHeight(s.style, s.exStyle);
}
int TopHeight(const Engine& e, const Surface& s) {
    return GetTopNonClientHeight(e, s.style, s.exStyle);
}

// The client size the system gives a window of the surface's `winsize`; the
// records keep what the zoom asks for, only the window is bounded.
int ClientWidth(const Surface& s) {
    // The frame counts twice here, left and right. In the height it counts once, for the bottom,
    // because the top height stands for the upper edge.
    return BoundClientExtent(std::int64_t{s.windowWidth} - 2 * FrameWidth(s));
}
int ClientHeight(const Engine& e, const Surface& s) {
    return BoundClientExtent(std::int64_t{s.windowHeight} - TopHeight(e, s) - FrameHeight(s));
}

// Writes the zoomed size beside the surface's own width and height, which stay as they are because
// the frame arithmetic subtracts them again.
void ComputeZoomSize(const Engine& e, Surface& s) {
    s.zoomWidth = ScalePercent(s.width, e.zoom.percentX);
    s.zoomHeight = ScalePercent(s.height, e.zoom.percentY);
}

// The window rectangle of a window the engine made: the shown surface that
// owns it (the main window is surface 0).
const Surface* SurfaceOfWindow(const Engine& e, WindowId w) {
    // Surfaces that have no window yet also hold 0, so a search for 0 could match one of them.
    if (w == 0)
        return nullptr;
    // An off-screen surface stores its parent's id in `window`, so the id alone may match several
    // surfaces; Shown() picks the one that owns the window.
    for (const Surface& s : e.surfaces)
        if (s.window == w && s.Shown())
            return &s;
    return nullptr;
}

// Both tests are needed: a shown surface may still lack a window, and an off-screen one carries
// the id of its parent's window.
bool HasShownWindow(const Surface& s) {
    return s.window != 0 && s.Shown();
}

// Tries the same move again for as long as the user asks for a retry. False means that the user
// gave up, and the recorded position is then unchanged.
bool MoveOrAsk(Engine& e, int slot, WindowPoint p, const char* failText) {
    while (!MoveSurfaceWindow(e, slot, p.x, p.y)) {
        if (!AskRetry(e, Sjis(failText)))
            return false;
    }
    return true;
}

} // namespace

WindowPoint WindowCorner(const Surface& s) {
    return {s.windowX, s.windowY};
}

WindowPoint ClientCorner(const Engine& e, const Surface& s) {
    return {s.windowX + FrameWidth(s), s.windowY + TopHeight(e, s)};
}

bool MoveSurfaceWindow(Engine& e, int slot, int x, int y) {
    if (slot < 0 || slot >= kSurfaceCount)
        return false;
    Surface& s = e.surfaces[static_cast<std::size_t>(slot)];
    if (!e.host.WindowExists(s.window))
        return false;
    // The size comes from the surface's record, so after a zoom change UpdateWinSize has to run
    // before this call.
    e.host.MoveWindow(s.window, x, y, s.windowWidth, s.windowHeight, ClientWidth(s),
                      ClientHeight(e, s));
    // WindowCorner and ClientCorner read this record instead of asking the host, so it has to
    // follow each successful move.
    s.windowX = x;
    s.windowY = y;
    PaintSurfaceWindow(e, slot);
    return true;
}

int OpenSurfaceWindow(Engine& e, WindowId parent, int slot, int zorder, int x, int y) {
    if (slot < 0 || slot >= kSurfaceCount)
        return 0;
    Surface& s = e.surfaces[static_cast<std::size_t>(slot)];
    if (!s.Shown()) {
        // No window is made here. The parent's id is kept so that refreshes of the off-screen
        // surface go to the parent's window.
        s.window = parent;
        s.zOrder = zorder;
        s.locateX = x;
        s.locateY = y;
        return 1;
    }
    ComputeZoomSize(e, s);
    const int frameW = FrameWidth(s);
    // The outer size is the unzoomed surface plus its frames. UpdateWinSize later subtracts the
    // surface size from it to get the frame share back. The sums run in 64 bits and are wrapped at
    // the end, which avoids signed overflow.
    s.outerWidth = Wrap32(std::int64_t{2} * frameW + s.width);
    s.outerHeight = Wrap32(std::int64_t{s.height} + FrameHeight(s) + TopHeight(e, s));
    // Only the client part grows with the zoom. With a width of 640, frames of 3 and a zoomed
    // width of 960, the outer width is 646 and the window width 646 - 640 + 960 = 966.
    s.windowWidth = Wrap32(std::int64_t{s.outerWidth} - s.width + s.zoomWidth);
    s.windowHeight = Wrap32(std::int64_t{s.outerHeight} - s.height + s.zoomHeight);

    const Surface& main = e.surfaces[0];
    const Surface* p = SurfaceOfWindow(e, parent);
    WindowPoint parentCorner = p ? WindowCorner(*p) : WindowPoint{};
    // The window's own frame is taken off so that its client area, not its outer edge, lands on
    // the wanted point. With a parent corner at 100, a main frame of 3, x = 10 and an own frame of
    // 5, the window goes to 108 and its client area starts at 113.
    WindowPoint at{
        Wrap32(std::int64_t{parentCorner.x} + FrameWidth(main) + x - frameW),
        Wrap32(std::int64_t{parentCorner.y} + TopHeight(e, main) + y - TopHeight(e, s)),
    };
    if (e.app.fullScreen == 1)
        at = ClampWinPos(at, s, FullScreenWidth(e), FullScreenHeight(e));
    return CreateWin(e, parent, slot, zorder, at.x, at.y);
}

int CreateWin(Engine& e, WindowId parent, int slot, int zorder, int x, int y) {
    if (slot < 0 || slot >= kSurfaceCount)
        return 0;
    Surface& s = e.surfaces[static_cast<std::size_t>(slot)];
    // A surface that already has a window skips the loop, so x and y have no effect on it; it is
    // just given the new z-order, shown and restacked.
    while (s.window == 0) {
        WindowDesc desc;
        desc.className = "VORDA_SubWin";
        desc.caption = e.config[1];
        desc.style = s.style;
        desc.exStyle = s.exStyle;
        desc.x = x;
        desc.y = y;
        desc.width = s.windowWidth;
        desc.height = s.windowHeight;
        desc.clientWidth = ClientWidth(s);
        desc.clientHeight = ClientHeight(e, s);
        desc.owner = parent;
        desc.hasMenu = false;
        s.window = e.host.CreateWindow(desc);
        if (s.window != 0) {
            // The place is recorded once the host has returned a window, so a failed attempt
            // leaves the old record alone.
            s.windowX = x;
            s.windowY = y;
            if (s.exStyle & kWsExTopmost)
                e.host.SetWindowTopmost(s.window, true);
        } else if (!AskRetry(e, Sjis("画面が作成できません(CreateWin)"))) {
            return 0;
        }
    }
    // Has to be stored before the sort below, which takes its keys from this field.
    s.zOrder = zorder;
    e.host.ShowWindow(s.window, true);
    SortSurfaceZOrder(e);
    return 1;
}

void SortSurfaceZOrder(Engine& e) {
    struct Key {
        int key;
        int slot;
    };
    std::vector<Key> order;
    order.reserve(kSurfaceCount);
    for (int n = 0; n < kSurfaceCount; ++n) {
        const Surface& s = e.surfaces[static_cast<std::size_t>(n)];
        // Surfaces without a shown window get the largest key and gather at the end for z-orders
        // below INT_MAX, so the walk further down can stop at the first of them.
        order.push_back({HasShownWindow(s) ? s.zOrder : INT_MAX, n});
    }
    // Stable: equal keys keep slot order, so the lower slot lies lower.
    std::stable_sort(order.begin(), order.end(),
                     [](const Key& a, const Key& b) { return a.key < b.key; });

    // Pair (a, b) puts a directly behind b while b is a shown window; the
    // chain from the bottom up is given to the platform top first.
    const Surface& bottom = e.surfaces[static_cast<std::size_t>(order[0].slot)];
    if (!HasShownWindow(bottom))
        return;
    std::vector<WindowId> chain{bottom.window};
    for (std::size_t i = 1; i < order.size(); ++i) {
        const Surface& b = e.surfaces[static_cast<std::size_t>(order[i].slot)];
        if (!HasShownWindow(b))
            break;
        chain.push_back(b.window);
    }
    if (chain.size() < 2)
        return;
    // The chain was built from the bottom up. Slots 0, 1 and 2 with z-orders 0, 5 and 5 are
    // collected as 0, 1, 2 and handed over as 2, 1, 0.
    std::reverse(chain.begin(), chain.end());
    // A counter instead of a flag, so that nested use keeps the gate raised until the outermost
    // call is done. The early returns above come before the increment and cannot unbalance it.
    ++e.app.zOrderGate;
    e.host.SetWindowOrder(chain);
    --e.app.zOrderGate;
}

// Reads the window size from the surface, so that size must already match the zoom. A window 400
// wide on a screen 640 wide is held between x = -300 and x = 540, which leaves 100 pixels of it on
// the screen at either end.
WindowPoint ClampWinPos(WindowPoint position, const Surface& s, int screenWidth, int screenHeight) {
    const std::int64_t w = s.windowWidth, h = s.windowHeight;
    std::int64_t x = position.x, y = position.y;
    x = std::min<std::int64_t>(x, screenWidth - w / 4);
    y = std::min<std::int64_t>(y, screenHeight - h / 4);
    // The lower bound comes last and wins when the two conflict.
    x = std::max<std::int64_t>(x, (-3 * w) / 4);
    y = std::max<std::int64_t>(y, (-3 * h) / 4);
    return {Wrap32(x), Wrap32(y)};
}

// Changes the recorded size and leaves the real window alone; the caller passes the returned
// corner on to a move. The outer size less the surface size is the frame share set by
// OpenSurfaceWindow.
WindowPoint UpdateWinSize(Engine& e, Surface& s) {
    ComputeZoomSize(e, s);
    s.windowWidth = Wrap32(std::int64_t{s.zoomWidth} + s.outerWidth - s.width);
    s.windowHeight = Wrap32(std::int64_t{s.outerHeight} - s.height + s.zoomHeight);
    return WindowCorner(s);
}

// Works in two passes: screen positions are stored first, then the main window's client origin is
// subtracted. A window at x = 300 with the origin at 103 is saved as 197.
int SaveSurfaceWindowOffsets(Engine& e, WindowId mainWindow) {
    for (int n = 1; n < kSurfaceCount; ++n) {
        Surface& s = e.surfaces[static_cast<std::size_t>(n)];
        // Slot n uses pair n - 1, because the main window in slot 0 has no offset.
        WindowOffset& pair = e.surfaceWindowOffsets[static_cast<std::size_t>(n - 1)];
        if (s.HasDib() && s.Shown()) {
            pair = {};
            if (s.window != 0) {
                WindowPoint p = UpdateWinSize(e, s);
                pair = {p.x, p.y};
            }
        }
    }
    const Surface* main = SurfaceOfWindow(e, mainWindow);
    // Without a main window the origin is (0, 0) and the pairs remain screen coordinates.
    WindowPoint origin = main ? ClientCorner(e, *main) : WindowPoint{};
    // Every pair, also those of surfaces that are not shown, loses the origin.
    for (WindowOffset& pair : e.surfaceWindowOffsets) {
        pair.x = Wrap32(std::int64_t{pair.x} - origin.x);
        pair.y = Wrap32(std::int64_t{pair.y} - origin.y);
    }
    return 1;
}

int ResizeWin0(Engine& e) {
    for (int n = 0; n < kSurfaceCount; ++n) {
        Surface& s = e.surfaces[static_cast<std::size_t>(n)];
        if (!s.HasDib() || !HasShownWindow(s))
            continue;
        // The new size must be in place before the clamp, whose limits depend on it.
        WindowPoint p = UpdateWinSize(e, s);
        p = ClampWinPos(p, s, FullScreenWidth(e), FullScreenHeight(e));
        if (!MoveOrAsk(e, n, p, "画面のサイズの変更ができません(MoveWindow/ResizeWin0)"))
            return 0;
    }
    return 1;
}

// Expects the main window's new position to be on record already, since the origin is computed
// from it.
int ResizeWin1(Engine& e, WindowId mainWindow) {
    const Surface* main = SurfaceOfWindow(e, mainWindow);
    WindowPoint origin = main ? ClientCorner(e, *main) : WindowPoint{};
    for (int n = 1; n < kSurfaceCount; ++n) {
        Surface& s = e.surfaces[static_cast<std::size_t>(n)];
        if (!s.HasDib() || !HasShownWindow(s))
            continue;
        WindowOffset& pair = e.surfaceWindowOffsets[static_cast<std::size_t>(n - 1)];
        // The sum is written back, so the pair holds a screen position from here on, and another
        // call needs a fresh SaveSurfaceWindowOffsets first. A saved 197 with the origin now at 3
        // gives 200. The clamped position goes to the window and not into the pair.
        pair.x = Wrap32(std::int64_t{pair.x} + origin.x);
        pair.y = Wrap32(std::int64_t{pair.y} + origin.y);
        WindowPoint p = ClampWinPos({pair.x, pair.y}, s, FullScreenWidth(e), FullScreenHeight(e));
        if (!MoveOrAsk(e, n, p, "画面のサイズの変更ができません(MoveWindow/ResizeWin1)"))
            return 0;
    }
    return 1;
}

} // namespace korva
