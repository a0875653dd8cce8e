// The line opcodes 0x500 to 0x50B: single lines, polylines and segment lists
// into 8- and 24-bit surfaces, each with a form that shows them at once.
#pragma once

namespace korva {

struct Engine;

void FillLineCommands(Engine& e);

} // namespace korva
