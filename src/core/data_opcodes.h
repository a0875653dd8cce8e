// The handlers of the variable, arithmetic, string-variable and
// character-class commands, put into OpcodeTable by the opcode map.
#pragma once

namespace korva {

struct Engine;

void FillVariableOpcodes(Engine& e);
void FillStringOpcodes(Engine& e);
void FillCharClassOpcodes(Engine& e);

// All three: the one call the opcode map makes.
void FillDataOpcodes(Engine& e);

} // namespace korva
