// The window procedures of the main window and the surface windows.
#pragma once

#include "platform/host.h"

namespace korva {

struct Engine;

// Menu commands that the window's own boxes and menu send.
constexpr std::uint32_t kCommandAbout = 0xFFFF;
constexpr std::uint32_t kCommandCloseBox = 0xFFFE;
constexpr std::uint32_t kCommandMaximizeBox = 0xFFFD;

void DispatchMessage(Engine& e, const Message& m);

// The destroy handling of the main window: AppTerm, then the quit message.
void OnMainWindowDestroyed(Engine& e);

} // namespace korva
