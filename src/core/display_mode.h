// The main window's scale and the emulated display mode: its outer size kept
// consistent with its client size and the zoom, the script's zoom with its
// Retry/Cancel box, full screen as the main window over the whole emulated
// screen and the way back, and the menu bar's measured height.
#pragma once

#include "platform/host.h"

namespace korva {

struct Engine;

// The menu bar's height: the metrics table's while the main window has a
// menu, 0 without one.
void UpdateMenuHeight(Engine& e);
// The caption band of the main window in client coordinates.
void UpdateCaptionBand(Engine& e);

// Surface 0's zoomed, outer and window sizes from its base size, style and
// the zoom, and its centred place on the emulated screen, as at start-up.
void LayOutMainSurface(Engine& e);
void CentreMainSurface(Engine& e);

// The outer size the main window may take for a requested outer size: at
// least the base size, and a client size on a whole zoom percentage.
void SnapMainWindowSize(const Engine& e, int& width, int& height);
// The player resized the main window to this outer size: it is snapped,
// placed and the zoom follows the client size.
void OnMainWindowSizeRequest(Engine& e, int width, int height);

// The zoom of a script command; the Retry/Cancel box while it is refused.
// 1, or 0 after Cancel (the program is then ending).
int SetWindowParChecked(Engine& e, WindowId window, int percentX, int percentY);
// A maximised window is restored in place (the platform keeps no maximised
// windows, so there is nothing to do).
void UnmaximizeWindow(Engine& e, WindowId window);
// Places the main window at outer (x, y) with the snapped size, with the
// Retry/Cancel box while it fails, then moves the surface windows back to
// their saved offsets. 1 placed, 0 after Cancel.
int PlaceMainWindow(Engine& e, WindowId window, bool topmost, int x, int y, int width, int height);

// The display-mode test of a request: kDispChangeSuccessful for an emulated
// mode, kDispChangeBadMode otherwise.
int TestDisplayMode(int width, int height, int bits);

// Full screen at width x height x bits: 0 changed, 1 changed at the current
// depth, 2 a restart of the system is needed, 3 failed, -1 placing the main
// window failed.
int ChangeDisplaySettingsSub(Engine& e, WindowId window, int width, int height, int bits, int ask,
                             int keep);
// Back from full screen: 1 restored, 0 nothing to do, -1 placing the main
// window failed. The reason (1 deactivation or command, 0 display change)
// does not change what happens.
int restore_display_setting(Engine& e, WindowId window, int reason);
// At shutdown: the emulated desktop's mode back. 1 when it was in full screen.
int RestoreDisplayModeAtExit(Engine& e, WindowId window);

// The engine's hooks for the window procedures and shutdown.
void InstallDisplayHooks(Engine& e);

} // namespace korva
