// The hit tests of the main and surface windows, where the mouse buttons are
// polled, and the native drag of surface windows.
//
// The platform reports no non-client area of its own, so the engine plays the
// system's part: a hit test that answers Caption to a primary press starts a
// drag that moves the window with the cursor until the button is up, as the
// system's move loop would; the mouse messages of the drag reach no script.
#include "core/engine.h"
#include "core/frame_metrics.h"
#include "core/input.h"
#include "graphics/surface_window.h"

#include <cstdlib>

namespace korva {

namespace {

using ButtonFn = void (*)(Engine&, int, int, int);
constexpr ButtonFn kDownFn[3] = {&OnLButtonDown, &OnRButtonDown, &OnMButtonDown};
constexpr ButtonFn kUpFn[3] = {&OnLButtonUp, &OnRButtonUp, &OnMButtonUp};

int ScaledDown(int v, int percent) {
    if (percent <= 0)
        percent = 100;
    return static_cast<int>(std::int64_t{v} * 100 / percent);
}

WindowRect WindowRectOf(const Surface& s) {
    return {s.windowX, s.windowY, s.windowWidth, s.windowHeight};
}

// The caption band of the main window in client coordinates (inclusive).
struct Band {
    int top = 0, bottom = 0;
};
Band CaptionBand(const Engine& e) {
    const Surface& s0 = e.surfaces[0];
    Band b;
    b.top = -GetTopNonClientHeight(e, s0.style, s0.exStyle);
    b.bottom = ClassicMetrics::CyCaption + b.top;
    int frame = GetFrameHeight(s0.style, s0.exStyle);
    b.top += frame;
    b.bottom += frame;
    return b;
}

// The system's own answer for a point of the main window outside the game's
// area: the client area, the caption, or somewhere else.
HitResult DefaultMainHit(const Engine& e, ClientPoint c) {
    const Surface& s0 = e.surfaces[0];
    bool acrossClient = c.x >= 0 && c.x < s0.zoomWidth;
    if (acrossClient && c.y >= 0 && c.y < s0.zoomHeight)
        return HitResult::Client;
    Band band = CaptionBand(e);
    if (acrossClient && c.y >= band.top && c.y <= band.bottom)
        return HitResult::Caption;
    return HitResult::Outside;
}

// Full screen with the menu kept above the screen: touching the top edge
// brings the menu bar down, leaving it takes it away again.
void RevealFullScreenMenu(Engine& e, ClientPoint c) {
    Surface& s0 = e.surfaces[0];
    if (e.app.fullScreen != 1 || e.app.keptMenuMode != 2 || !(s0.style & kWsSysMenu))
        return;
    int frame = GetFrameWidth(s0.style, s0.exStyle);
    int top = GetTopNonClientHeight(e, s0.style, s0.exStyle);
    int screenY = ClientCorner(e, s0).y + c.y;
    if (e.app.menuRevealed == 0 && c.y == 0) {
        MoveSurfaceWindow(e, 0, -frame, e.menuHeight - top);
        e.app.menuRevealed = 1;
    } else if (e.app.menuRevealed == 1 && c.y > 0) {
        e.app.menuRevealed = 0;
        MoveSurfaceWindow(e, 0, -frame, -top);
    } else if (e.app.menuRevealed == 1 && c.y == 0 && screenY == 0) {
        e.app.menuRevealed = 0;
    }
}

// The drag band of a surface with margins: margins that take more than half
// the surface shrink to a quarter each.
bool InDragBand(const Surface& s, ClientPoint p) {
    const int w = s.width, h = s.height;
    int left = s.dragMarginLeft, right = s.dragMarginRight;
    int top = s.dragMarginTop, bottom = s.dragMarginBottom;
    if (std::int64_t{left} + right > w / 2)
        left = right = w / 4;
    if (std::int64_t{top} + bottom > h / 2)
        top = bottom = h / 4;
    return p.x < left || p.x > w - right || p.y < top || p.y > h - bottom;
}

// A press and a release seen by this window; `claimRect` keeps PressRect.
void PollButton(Engine& e, int button, bool down, ButtonOwnerCell self, int slot, ClientPoint p,
                const Surface* claimRect) {
    ButtonOwnerCell& owner = e.input.buttonOwner[static_cast<std::size_t>(button)];
    if (down) {
        if (owner != kOwnerFree)
            return;
        owner = self;
        kDownFn[button](e, slot, p.x, p.y);
        if (claimRect)
            e.input.pressRect = WindowRectOf(*claimRect);
        return;
    }
    // Any release seen inside a window frees the cell, also one whose press
    // began elsewhere (that one is not a click).
    ButtonOwnerCell was = owner;
    owner = kOwnerFree;
    if (was == self)
        kUpFn[button](e, slot, p.x, p.y);
}

void StartNativeDrag(Engine& e) {
    e.app.nativeDragFlag = 1;
    SortSurfaceZOrder(e);
}

} // namespace

std::array<bool, 3> PolledButtons(Engine& e, const Message& m) {
    const int keys[3] = {e.app.primaryButtonKey, e.app.secondaryButtonKey, vk::MButton};
    std::array<bool, 3> down{};
    for (int b = 0; b < 3; ++b) {
        down[static_cast<std::size_t>(b)] = (e.host.GetAsyncKeyState(keys[b]) & 0x8000) != 0;
        if ((m.id == Msg::ButtonDown || m.id == Msg::ButtonUp) &&
            m.wparam == static_cast<std::uint32_t>(keys[b]))
            down[static_cast<std::size_t>(b)] = m.id == Msg::ButtonDown;
    }
    return down;
}

ClientPoint MessagePoint(const Message& m) {
    auto bits = static_cast<std::uint32_t>(m.lparam);
    return {static_cast<std::int16_t>(bits & 0xFFFF), static_cast<std::int16_t>(bits >> 16)};
}

ClientPoint ToSurfacePixels(const Engine& e, ClientPoint p) {
    return {ScaledDown(p.x, e.zoom.percentX), ScaledDown(p.y, e.zoom.percentY)};
}

int SlotOfWindow(const Engine& e, WindowId w) {
    if (w == 0)
        return -1;
    if (w == e.app.mainWindow)
        return 0;
    for (int n = 1; n < kSurfaceCount; ++n) {
        const Surface& s = e.surfaces[static_cast<std::size_t>(n)];
        if (s.window == w && s.Shown())
            return n;
    }
    return -1;
}

ClientPoint ScreenPoint(const Engine& e, const Message& m) {
    ClientPoint p = MessagePoint(m);
    int slot = SlotOfWindow(e, m.window);
    if (slot < 0)
        return p;
    WindowPoint corner = ClientCorner(e, e.surfaces[static_cast<std::size_t>(slot)]);
    return {corner.x + p.x, corner.y + p.y};
}

HitResult MainWindowHitTest(Engine& e, const Message& m) {
    ClientPoint c = MessagePoint(m);
    if (!e.app.activeFlag)
        return DefaultMainHit(e, c);
    RevealFullScreenMenu(e, c);
    const Surface& s0 = e.surfaces[0];
    ClientPoint p = ToSurfacePixels(e, c);
    if (p.x >= 0 && p.y >= 0 && p.x < s0.width && p.y < s0.height) {
        std::array<bool, 3> down = PolledButtons(e, m);
        const ButtonOwnerCell self = m.window;
        for (int b = kPrimary; b <= kMiddle && !e.app.closingFlag; ++b) {
            bool wasFree = e.input.buttonOwner[static_cast<std::size_t>(b)] == kOwnerFree;
            PollButton(e, b, down[static_cast<std::size_t>(b)], self, 0, p, nullptr);
            // Press-click: a primary press is its own release at once.
            if (b == kPrimary && down[kPrimary] && wasFree && e.input.pressClick &&
                !e.app.closingFlag) {
                OnLButtonUp(e, 0, p.x, p.y);
                e.input.buttonOwner[kPrimary] = kOwnerFree;
            }
        }
        return HitResult::Client;
    }
    HitResult hit = DefaultMainHit(e, c);
    // Without its drag flag the main window cannot be dragged by its caption.
    if (s0.dragFlag == 0 && hit == HitResult::Caption)
        return HitResult::Client;
    e.input.buttonOwner.fill(kOwnerOutside);
    return hit;
}

HitResult SurfaceWindowHitTest(Engine& e, int slot, const Message& m) {
    if (!e.app.activeFlag || slot <= 0 || slot >= kSurfaceCount)
        return HitResult::Client;
    const Surface& s = e.surfaces[static_cast<std::size_t>(slot)];
    const ClientPoint p = ToSurfacePixels(e, MessagePoint(m));
    const std::array<bool, 3> down = PolledButtons(e, m);
    const ButtonOwnerCell self = m.window;

    if (down[kPrimary] && e.input.buttonOwner[kPrimary] == kOwnerFree && s.dragMarginLeft != -1 &&
        s.dragFlag == 1 && InDragBand(s, p)) {
        // The system drags the window; the press does not reach the script.
        StartNativeDrag(e);
        return HitResult::Caption;
    }
    for (int b = kPrimary; b <= kMiddle && !e.app.closingFlag; ++b)
        PollButton(e, b, down[static_cast<std::size_t>(b)], self, slot, p, &s);
    if (e.app.closingFlag)
        return HitResult::Client;
    if (s.dragMarginLeft == -1 && s.dragFlag == 1) {
        // The whole window is the drag handle; clicks still reach the script.
        StartNativeDrag(e);
        return HitResult::Caption;
    }
    return HitResult::Client;
}

void BeginSurfaceDrag(Engine& e, int slot, const Message& m) {
    if (slot <= 0 || slot >= kSurfaceCount)
        return;
    const Surface& s = e.surfaces[static_cast<std::size_t>(slot)];
    if (!e.host.WindowExists(s.window))
        return;
    ClientPoint cursor = ScreenPoint(e, m);
    e.input.drag = SurfaceDrag{slot, cursor.x, cursor.y, s.windowX, s.windowY};
    // The system activates the window it drags (NativeDragFlag keeps it so).
    e.host.ActivateWindow(s.window);
    e.input.focusWindow = s.window;
}

bool ContinueSurfaceDrag(Engine& e, const Message& m) {
    SurfaceDrag& drag = e.input.drag;
    if (drag.slot < 0)
        return false;
    if (m.id != Msg::MouseMove && m.id != Msg::ButtonDown && m.id != Msg::ButtonUp)
        return false;
    if (!PolledButtons(e, m)[kPrimary]) {
        // The drag is over; the message goes on to its window.
        drag.slot = -1;
        return false;
    }
    if (m.id == Msg::MouseMove) {
        ClientPoint cursor = ScreenPoint(e, m);
        const Surface& s = e.surfaces[static_cast<std::size_t>(drag.slot)];
        int x = static_cast<int>(std::int64_t{drag.windowX} + cursor.x - drag.cursorX);
        int y = static_cast<int>(std::int64_t{drag.windowY} + cursor.y - drag.cursorY);
        if (x != s.windowX || y != s.windowY) {
            if (MoveSurfaceWindow(e, drag.slot, x, y))
                OnSurfaceWindowMoved(e, drag.slot);
            else
                drag.slot = -1; // the window is gone
        }
    }
    return true;
}

void OnSurfaceWindowMoved(Engine& e, int slot) {
    if (slot <= 0 || slot >= kSurfaceCount)
        return;
    const Surface& s = e.surfaces[static_cast<std::size_t>(slot)];
    if (s.dragMarginLeft != -1)
        return;
    // Moved further than the tolerance: the release is not a click. The
    // window's outer corner is compared with the outer corner at the press.
    const WindowRect& at = e.input.pressRect;
    if (std::abs(std::int64_t{s.windowX} - at.x) > e.app.dragToleranceX ||
        std::abs(std::int64_t{s.windowY} - at.y) > e.app.dragToleranceY)
        e.input.buttonOwner[kPrimary] = kOwnerFree;
}

bool InCaptionBand(const Engine& e, int clientY) {
    Band band = CaptionBand(e);
    return clientY >= band.top && clientY <= band.bottom;
}

} // namespace korva
