// The window procedures of the main window and the surface windows.
#pragma once

#include "platform/host.h"

namespace korva {

struct Engine;

// Menu commands that the window's own boxes and menu send.
constexpr std::uint32_t kCommandAbout = 0xFFFF;
constexpr std::uint32_t kCommandCloseBox = 0xFFFE;
constexpr std::uint32_t kCommandMaximizeBox = 0xFFFD;

// The input method editor's notice that its status window opens.
constexpr std::uint32_t kImnOpenStatusWindow = 2;

// Hands a message to the procedure of its window: the main window's, or the
// sub-window procedure of the shown surface whose window it is. While a
// surface window is being dragged its mouse messages belong to the drag.
void DispatchMessage(Engine& e, const Message& m);

void MainWndProc(Engine& e, const Message& m);
// `slot` is the surface whose window received the message (1 to 260).
void SubWndProc(Engine& e, int slot, const Message& m);

// The window with the keyboard focus: the one last activated, or the main
// window while the program is active and nothing else was.
WindowId FocusWindow(const Engine& e);

// WM_SIZE of the main window (lparam: client width | height << 16): the zoom
// follows the client size.
void OnMainWindowSize(Engine& e, std::int32_t size);

// The destroy handling of the main window: AppTerm, then the quit message.
void OnMainWindowDestroyed(Engine& e);

} // namespace korva
