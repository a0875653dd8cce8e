// The windows that show surfaces: creation under the display zoom and the
// window frames, stacking by z-order, the moves after zoom and display-mode
// changes, and the switch of a surface between windowed and off-screen.
#pragma once

#include "platform/host.h"

namespace korva {

struct Engine;
struct Surface;

struct WindowPoint {
    int x = 0, y = 0;
};

// For a shown surface computes its window geometry from the zoom and its
// frames and makes the window so that its client corner lands at (x, y) from
// the parent's client corner; an off-screen surface only records parent,
// zorder and (x, y). 1 done, 0 after Cancel.
int OpenSurfaceWindow(Engine& e, WindowId parent, int slot, int zorder, int x, int y);
// Makes the window at outer position (x, y) unless the surface has one,
// shows it and restacks. 1 done, 0 after Cancel in the CreateWin box.
int CreateWin(Engine& e, WindowId parent, int slot, int zorder, int x, int y);
// Restacks every shown surface window by zorder (largest on top; among equal
// keys the lower slot lies lower).
void SortSurfaceZOrder(Engine& e);
// Pulls an outer window position back so that at least a quarter of the
// window stays on a screen of w by h.
WindowPoint ClampWinPos(WindowPoint position, const Surface& s, int screenWidth, int screenHeight);
// Recomputes the zoomed sizes from the zoom and returns the window's outer
// top-left corner.
WindowPoint UpdateWinSize(Engine& e, Surface& s);
// Records each shown surface window's offset from the main window's client
// origin before a display-mode change. Returns 1.
int SaveSurfaceWindowOffsets(Engine& e, WindowId mainWindow);
// Resizes and re-clamps every shown surface window after a zoom change.
// 1 done, 0 after Cancel (later windows stay where they are).
int ResizeWin0(Engine& e);
// Moves every shown surface window but the main one back to its saved
// offset after the main window moved. 1 done, 0 after Cancel.
int ResizeWin1(Engine& e, WindowId mainWindow);
// Rebuilds the source surface in the destination slot with the given type,
// copies its image and frees the source. 0 when the rebuild failed (the
// program is then ending).
int change_window(Engine& e, int destSlot, int srcSlot, WindowId window, int x, int y, int type);
// Gives a surface a window of its own (on != 0) or makes it off-screen
// (on = 0) at the same place on the screen. 0 when the program is ending.
int SetSurfaceWindowed(Engine& e, int slot, WindowId window, int on);

// The outer corner of the window and the client corner it implies, in screen
// coordinates, from the engine's record of where it placed the window.
WindowPoint WindowCorner(const Surface& s);
WindowPoint ClientCorner(const Engine& e, const Surface& s);
// Moves the surface's window to outer (x, y) with size `winsize`, records the
// place and repaints it. False when the window does not exist.
bool MoveSurfaceWindow(Engine& e, int slot, int x, int y);

} // namespace korva
