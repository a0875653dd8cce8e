// KORVA's extension opcodes 0x300 to 0x31F: screen transitions (0x300), the
// gauge panel (0x301), searches over ranges of variables (0x302) and the
// undefined rest. Each of the first three reads a signed sub-command byte.
#pragma once

namespace korva {

struct Engine;

int Extend00(Engine& e);
int Extend01(Engine& e);
int Extend02(Engine& e);
int ExtendUndefined(Engine& e);

// Fills all 32 extension slots.
void FillKorvaExtensionCommands(Engine& e);

// Per mille to gauge pixels and back, truncating toward zero.
int GaugePixelsOf(int perMille);
int GaugePerMilleOf(int pixels);

} // namespace korva
