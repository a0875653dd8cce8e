// Keyboard and mouse input of the main and surface windows: keys from key
// messages, mouse buttons polled at every hit test, both routed by the
// current wait mode to script events, on-screen buttons, the choice menu or
// the wait that is current. Points are in surface pixels.
#pragma once

#include "core/window_input.h"
#include "platform/host.h"

#include <array>

namespace korva {

struct Engine;

// Virtual keys the routing tests by number.
namespace vk {
constexpr int Tab = 0x09, Left = 0x25, Up = 0x26, Right = 0x27, Down = 0x28;
constexpr int Numpad2 = 0x62, Numpad4 = 0x64, Numpad6 = 0x66, Numpad8 = 0x68;
} // namespace vk

void OnKeyDown(Engine& e, WindowId window, int virtualKey);
void OnKeyUp(Engine& e, WindowId window, int virtualKey);
// With Shift held: D, F, R, W open a debug window, P toggles the palette window.
void DebugHotKey(Engine& e, int virtualKey, WindowId window);

void OnLButtonDown(Engine& e, int slot, int x, int y);
void OnLButtonUp(Engine& e, int slot, int x, int y);
void OnRButtonDown(Engine& e, int slot, int x, int y);
void OnRButtonUp(Engine& e, int slot, int x, int y);
void OnMButtonDown(Engine& e, int slot, int x, int y);
void OnMButtonUp(Engine& e, int slot, int x, int y);
void OnMouseMove(Engine& e, int slot, int x, int y);

// The end of a click wait (mode 6) by a key or button.
void EndClickWait(Engine& e, int key);

// Moves the cursor unless the full-screen menu is revealed.
void SetCursorPosChecked(Engine& e, int x, int y);

// The primary, secondary and middle button: down or up as polled now, except
// that a button message speaks for its own button (its edge is what the
// window saw, even when the button has moved on since).
std::array<bool, 3> PolledButtons(Engine& e, const Message& m);

// A client point of a message, and the same point in surface pixels.
struct ClientPoint {
    int x = 0, y = 0;
};
ClientPoint MessagePoint(const Message& m);
ClientPoint ToSurfacePixels(const Engine& e, ClientPoint p);

enum class HitResult { Client, Caption, Outside };

// The hit tests, run for every mouse message of a window while the program is
// active: they poll the buttons and call the routines above.
HitResult MainWindowHitTest(Engine& e, const Message& m);
HitResult SurfaceWindowHitTest(Engine& e, int slot, const Message& m);

// A native drag of a surface window: begun by a hit test that answered
// Caption to a primary press, followed by the mouse until the primary
// button is up. True when the message belonged to the drag.
void BeginSurfaceDrag(Engine& e, int slot, const Message& m);
bool ContinueSurfaceDrag(Engine& e, const Message& m);
// What a move of a whole-window-drag surface window does to the press.
void OnSurfaceWindowMoved(Engine& e, int slot);

// True when a client y of the main window lies in its caption band.
bool InCaptionBand(const Engine& e, int clientY);

// The screen position of a message's client point.
ClientPoint ScreenPoint(const Engine& e, const Message& m);
// The slot whose window this is (0 for the main window), or -1.
int SlotOfWindow(const Engine& e, WindowId w);

} // namespace korva
