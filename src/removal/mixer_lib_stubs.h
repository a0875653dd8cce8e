// The removal program's mixer lib (opcode 0x0E1): it has no volume system,
// so each sub-command reads its operands as KORVA's does and changes nothing.
#pragma once

namespace korva {

struct Engine;

void FillMixerLibStubs(Engine& e);

} // namespace korva
