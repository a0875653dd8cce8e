/*
 * Runs the three group fillers in order: variables, strings, character classes.
 */
#include "core/data_opcodes.h"

namespace korva {

void FillDataOpcodes(Engine& e) {
    FillVariableOpcodes(e);
    FillStringOpcodes(e);
    FillCharClassOpcodes(e);
}

} // namespace korva
