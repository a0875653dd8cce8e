// What the window procedures keep between input messages: which window saw
// each button's press, the window rectangle at the last press, the drag of a
// surface window that is under way, the events held back while a box is open,
// and the values the four script events leave for the script to read.
#pragma once

#include "platform/host.h"

#include <array>
#include <cstdint>
#include <deque>

namespace korva {

// Logical buttons: the primary and secondary follow the swap setting.
enum LogicalButton : int { kPrimary = 0, kSecondary = 1, kMiddle = 2 };

// A ButtonOwner cell: 0 = free; a window id = that window saw the press and
// takes the release; -1 = the press began outside any surface area.
using ButtonOwnerCell = std::int64_t;
constexpr ButtonOwnerCell kOwnerFree = 0;
constexpr ButtonOwnerCell kOwnerOutside = -1;

struct WindowRect {
    int x = 0, y = 0, width = 0, height = 0;
};

// A surface window moved by its drag band or as a whole: the cursor and the
// window's outer corner when the press began, in screen coordinates.
struct SurfaceDrag {
    int slot = -1; // -1: no drag under way
    int cursorX = 0, cursorY = 0;
    int windowX = 0, windowY = 0;
};

// An event raised while a box or dialog was open, entered once it has closed.
struct HeldEvent {
    int kind = 0;
    std::int32_t value = 0; // menu: the command id; key: the key code
    std::int32_t edge = 0;  // key: 1 press, 2 release
};
constexpr std::size_t kMaxHeldEvents = 16;

struct WindowInputState {
    std::array<ButtonOwnerCell, 3> buttonOwner{}; // by LogicalButton
    WindowRect pressRect;                         // PressRect
    int pressClick = 0; // a primary press in the main window is a click at once
    SurfaceDrag drag;
    WindowId focusWindow = 0; // the window with the keyboard focus, 0 = none known
    bool sizeSeen = false;
    std::int32_t lastSize = 0; // the last WM_SIZE parameter
    std::deque<HeldEvent> held;
};

// The values cells of the event hooks.
struct EventValues {
    std::int32_t menuCommandId = 0; // low word of the last menu command
    std::int32_t exitValue = 0;     // nothing in the engine sets it
    std::int32_t keyCode = 0;       // virtual key, or 1, 2, 4 for the buttons
    std::int32_t keyEdge = 0;       // 1 press, 2 release
};

} // namespace korva
