#include "commands/script_flow_commands.h"

#include "commands/command_conventions.h"
#include "commands/wait_commands.h"
#include "core/debug_log.h"
#include "core/engine.h"
#include "core/log_kinds.h"
#include "core/operands.h"
#include "core/script_vars.h"

#include <cstring>

namespace korva {

namespace {

// The shared text buffer the debug prints expand into.
constexpr int kDebugPrintBuffer = 0;

int CmdRunFastOn(Engine& e) {
    e.runWithoutYield = 1;
    e.scriptIP += 4;
    return 0;
}

int CmdRunFastOff(Engine& e) {
    e.runWithoutYield = 0;
    e.scriptIP += 4;
    return 0;
}

// R var, L label, then indexes to the end of the instruction: the 32-bit
// value 4 x (their sum) bytes after the label. The address is computed in
// 32 bits as the system does; one outside the current text reads 0.
int CmdTableRead(Engine& e) {
    std::uint32_t end = InstrEnd(e);
    e.scriptIP += 4;
    std::int32_t var = EvalVarRef(e);
    std::uint32_t offset = GetDwordOperand(e);
    while (e.scriptIP < end && !e.operandFault)
        offset += 4 * static_cast<std::uint32_t>(EvalInt(e));
    const auto& text = CurrentText(e);
    std::int32_t value = 0;
    if (offset < text.size() && text.size() - offset >= 4) {
        std::memcpy(&value, text.data() + offset, 4);
    } else {
        ReportOnce(e, kLogTableRange, "table read outside the current text");
    }
    SetVar(e, var, value);
    return 0;
}

int CmdGetHere(Engine& e) {
    e.scriptIP += 4;
    std::int32_t var = EvalVarRef(e);
    SetVar(e, var, static_cast<std::int32_t>(e.instrStart));
    return 0;
}

int CmdDebugPrint(Engine& e) {
    e.scriptIP += 4;
    std::string raw = GetStrOperand(e);
    DebWinPrint(e, ExpandIntoSharedBuffer(e, kDebugPrintBuffer, raw));
    return 0;
}

int CmdDebugPrintValue(Engine& e) {
    e.scriptIP += 4;
    std::string raw = GetStrOperand(e);
    const std::string& text = ExpandIntoSharedBuffer(e, kDebugPrintBuffer, raw);
    std::int32_t value = EvalInt(e);
    DebWinPrintValue(e, text, value);
    return 0;
}

} // namespace

void FillScriptFlowCommands(Engine& e) {
    auto& t = e.opcodeTable;
    t[0x000] = &CmdEnd;
    t[0x001] = &CmdEnd;
    t[0x008] = &CmdWait;
    t[0x011] = &CmdWaitClick;
    t[0x053] = &CmdGetTime;
    t[0x054] = &CmdWaitUntil;
    t[0x055] = &CmdSpinUntil;
    t[0x08E] = &CmdRunFastOff;
    t[0x08F] = &CmdRunFastOn;
    t[0x0AF] = &CmdTableRead;
    t[0x0BA] = &CmdDebugPrint;
    t[0x0BB] = &CmdDebugPrintValue;
    t[0x0D2] = &CmdGetHere;
    t[0x0D6] = &CmdWaitRelease;
}

} // namespace korva
