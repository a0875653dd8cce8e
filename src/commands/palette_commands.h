// The palette commands 0x100 to 0x103 and 0x110 to 0x119: entries set by
// components or colour, read back, moved to and from variables, the fade
// level and the changeable flags, and the wait for a running fade. The
// setting commands below 0x110 apply the palette once per run of them.
#pragma once

namespace korva {

struct Engine;

void FillPaletteCommands(Engine& e);

} // namespace korva
