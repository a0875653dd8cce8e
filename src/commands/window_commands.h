// The surface, window and display commands: surfaces made and freed, their
// windows moved, shown and activated, every surface field read and written,
// the desktop, its display modes and device queried, full screen and back,
// the display zoom, and the mouse cursor read and moved.
#pragma once

namespace korva {

struct Engine;

void FillWindowCommands(Engine& e);

} // namespace korva
