// The records of the window scale, the emulated display mode, the wheel map,
// the script menus and the debug windows.
#pragma once

#include "graphics/surface.h"
#include "platform/host.h"

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace korva {

// A display mode: the emulated screen's size and depth.
struct DisplayMode {
    int width = 0, height = 0, bits = 0;
    bool operator==(const DisplayMode&) const = default;
};

struct DisplayState {
    DisplayMode current;   // what the emulated screen is now
    DisplayMode desktop;   // kept when a full-screen mode was set
    Surface savedSurface0; // surface 0's record (without pixels) at that moment
    bool topmost = false;  // the main window was placed topmost
};

// The classic metrics the engine caches (the window frames, the caption), the
// menu bar as last measured, and the caption band of the main window in its
// client coordinates.
struct FrameMetrics {
    int cxFrame = 0, cxDlgFrame = 0, cxBorder = 0;
    int cyFrame = 0, cyDlgFrame = 0, cyBorder = 0, cyCaption = 0;
    int captionTop = 0, captionBottom = 0;
};

constexpr int kWheelEntries = 8;
struct WheelEntry {
    std::uint32_t message = 0; // 0 = no entry
    std::uint32_t wparam = 0;
    std::uint32_t lparam = 0;
};
struct WheelMap {
    int ready = 0;
    int enabled = 0;
    std::array<WheelEntry, kWheelEntries> up{};
    std::array<WheelEntry, kWheelEntries> down{};
};

// A menu of the engine: the window menu or a script's popup menu. Handles are
// the values MenuTable holds; 0 is no menu.
using MenuHandle = std::uintptr_t;
struct MenuItem {
    std::uint32_t flags = 0;
    std::uint32_t id = 0;
    std::string text;       // Shift-JIS
    MenuHandle popup = 0;   // the menu the item opens (MF_POPUP)
    int bitmapSurface = -1; // the surface whose bitmap the item shows (MF_BITMAP)
};
struct Menu {
    std::vector<MenuItem> items;
};
struct MenuStore {
    std::map<MenuHandle, Menu> menus;
    MenuHandle next = 0x1000;
    // The bar's own items as the last redraw of the bar left them; their
    // popups show what they hold now, as the system's menus do.
    std::vector<MenuItem> drawnBar;
};

// The four text windows that let a script author look inside the game.
enum class DebugWindowKind : int { Log = 0, FileNames = 1, Variables = 2, Surfaces = 3 };
constexpr int kDebugWindowKinds = 4;

class DebugRows;
struct DebugWindow {
    WindowId window = 0; // 0 = closed
    int scrollRow = 0, scrollColumn = 0;
    int clientRows = 25, clientColumns = 80; // the client area in character cells
    std::unique_ptr<DebugRows> rows;         // what the host draws
};
struct DebugWindows {
    std::array<DebugWindow, kDebugWindowKinds> windows;
    DebugWindows();
    ~DebugWindows();
    DebugWindows(DebugWindows&&) noexcept;
    DebugWindows& operator=(DebugWindows&&) noexcept;
};

} // namespace korva
