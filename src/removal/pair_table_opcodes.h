// The removal program's extension opcodes 0x300 to 0x31F: one handler that
// sorts and counts tables of integer pairs in the script variables, its
// operands fixed six-byte records rather than expressions.
#pragma once

#include <cstdint>

namespace korva {

struct Engine;

// The six-byte operand record: a kind byte, an i32 argument, a byte not read.
constexpr int kExtOperandSize = 6;
enum ExtOperandKind : std::int8_t { kExtConstant = 0, kExtVariable = 1, kExtIndirect = 4 };

// The value of the record at ScriptIP (a constant, a variable, or the
// variable whose index a variable holds); ScriptIP moves past it. `ok` is
// cleared when the kind is not one a value can have.
std::int32_t GetValueInt(Engine& e, bool& ok);
// The variable index the record names (kind 1 or 4).
std::int32_t GetValueReg(Engine& e, bool& ok);

int ExtendPairLib(Engine& e);
// All 32 extension slots run ExtendPairLib.
void FillPairTableSlots(Engine& e);

} // namespace korva
