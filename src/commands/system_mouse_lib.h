// The system/mouse lib (0x0E5): the cursor, the main window to the front, the
// engine-ready and active flags, menu items drawn from surface bitmaps,
// system colours, named mutexes, ending with a command to run afterwards,
// and polling keys and buttons. The wheel lib (0x0E6) drives the wheel map.
#pragma once

namespace korva {

struct Engine;

void FillSystemMouseLib(Engine& e);
void FillWheelLib(Engine& e);

} // namespace korva
