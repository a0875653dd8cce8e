#include "commands/button_commands.h"

#include "core/engine.h"
#include "core/operands.h"
#include "text/buttons.h"

namespace korva {

namespace {

// V i, then the fifteen fields after `active`: id, surface, x, y, w, h and the
// normal, hover and pressed images' source surfaces and positions.
int CmdButtonSet(Engine& e) {
    e.scriptIP += 4;
    const std::int32_t i = EvalInt(e);
    std::array<std::int32_t, 15> values{};
    for (std::int32_t& v : values)
        v = EvalInt(e);
    if (e.operandFault)
        return 0;
    SetButton(e, i, values);
    return 0;
}

// V i.
int CmdButtonDelete(Engine& e) {
    e.scriptIP += 4;
    const std::int32_t i = EvalInt(e);
    if (e.operandFault)
        return 0;
    DeleteButton(e, i);
    return 0;
}

int CmdButtonClear(Engine& e) {
    e.scriptIP += 4;
    ClearButtons(e);
    return 0;
}

} // namespace

void FillButtonCommands(Engine& e) {
    auto& t = e.opcodeTable;
    t[0x09A] = &CmdButtonSet;
    t[0x09B] = &CmdButtonDelete;
    t[0x09C] = &CmdButtonClear;
}

} // namespace korva
