// Stack opcodes, jumps and calls inside the current text, numbered labels and
// call frames over script variables.
#include "core/flow_opcodes.h"

#include "core/engine.h"
#include "core/log_kinds.h"
#include "core/operands.h"
#include "core/script_error.h"
#include "core/script_vars.h"
#include "core/text_levels.h"

#include <algorithm>

namespace korva {

namespace {

constexpr std::uint16_t kLabelOpcode = 0x245;
constexpr std::uint16_t kCallLandingOpcode = 0x0E9;

std::int32_t Wrap(std::int64_t v) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(v));
}

// A call: the return offset on SocStack, then the jump.
int GosubTo(Engine& e, std::uint32_t returnOffset, std::int64_t target) {
    if (!PushSoc(e, static_cast<std::int32_t>(returnOffset)))
        return -1;
    ++e.noYieldCount;
    return JumpTo(e, target) ? 0 : -1;
}

// ---- Stack ----

int CmdPush(Engine& e) {
    e.scriptIP += 4;
    return PushSoc(e, EvalInt(e)) ? 0 : -1;
}

int CmdPop(Engine& e) {
    e.scriptIP += 4;
    std::int32_t value = 0;
    if (!PopSoc(e, value))
        return -1;
    SetVar(e, EvalVarRef(e), value);
    return 0;
}

int CmdPushVars(Engine& e) {
    e.scriptIP += 4;
    std::int64_t i = EvalVarRef(e);
    std::int64_t j = EvalVarRef(e);
    for (std::int64_t v = std::min(i, j); v <= std::max(i, j); ++v) {
        if (!PushSoc(e, GetVar(e, v)))
            return -1;
    }
    return 0;
}

int CmdPopVars(Engine& e) {
    e.scriptIP += 4;
    std::int64_t i = EvalVarRef(e);
    std::int64_t j = EvalVarRef(e);
    for (std::int64_t v = std::max(i, j); v >= std::min(i, j); --v) {
        std::int32_t value = 0;
        if (!PopSoc(e, value))
            return -1;
        SetVar(e, v, value);
    }
    return 0;
}

// ---- Jumps and calls ----

int CmdGoto(Engine& e) {
    e.scriptIP += 4;
    return JumpTo(e, GetDwordOperand(e)) ? 0 : -1;
}

int CmdGosub(Engine& e) {
    e.scriptIP += 4;
    std::uint32_t target = GetDwordOperand(e);
    return GosubTo(e, e.scriptIP, target);
}

// The header is not read: the popped offset replaces ScriptIP.
int CmdReturn(Engine& e) {
    return ReturnToPopped(e) ? 0 : -1;
}

int CmdGotoValue(Engine& e) {
    e.scriptIP += 4;
    return JumpTo(e, EvalInt(e)) ? 0 : -1;
}

int CmdGosubValue(Engine& e) {
    e.scriptIP += 4;
    std::int32_t target = EvalInt(e);
    return GosubTo(e, e.scriptIP, target);
}

// Entry k of the label table that follows the index up to the instruction's
// end. An index that names no entry transfers nothing: the script goes on
// after the instruction.
bool TableEntry(Engine& e, std::int32_t k, std::uint32_t& entry) {
    std::uint32_t start = e.scriptIP;
    std::uint32_t end = InstrEnd(e);
    std::int64_t count = end >= start ? (end - start) / 4 : 0;
    if (k < 0 || k >= count) {
        ReportOnce(e, kLogJumpTableRange, "jump table index outside its table");
        e.scriptIP = end;
        return false;
    }
    e.scriptIP = start + 4 * static_cast<std::uint32_t>(k);
    entry = GetDwordOperand(e);
    e.scriptIP = end;
    return true;
}

int CmdOnGoto(Engine& e) {
    e.scriptIP += 4;
    std::uint32_t target = 0;
    if (!TableEntry(e, EvalInt(e), target))
        return 0;
    return JumpTo(e, target) ? 0 : -1;
}

int CmdOnGosub(Engine& e) {
    e.scriptIP += 4;
    std::uint32_t target = 0;
    if (!TableEntry(e, EvalInt(e), target))
        return 0;
    return GosubTo(e, InstrEnd(e), target);
}

int CmdIfGoto(Engine& e) {
    e.scriptIP += 4;
    std::uint32_t target = GetDwordOperand(e);
    if (EvalInt(e) != 0)
        return JumpTo(e, target) ? 0 : -1;
    return 0;
}

int CmdUnlessGoto(Engine& e) {
    e.scriptIP += 4;
    std::uint32_t target = GetDwordOperand(e);
    if (EvalInt(e) == 0)
        return JumpTo(e, target) ? 0 : -1;
    return 0;
}

// ---- Labels ----

int CmdLabel(Engine& e) {
    e.scriptIP += 4;
    EvalInt(e);
    return 0;
}

// Numbered labels are found forward only; every label passed has its number
// evaluated, side effects and all.
int CmdFindLabel(Engine& e) {
    e.scriptIP += 4;
    std::int32_t d = EvalVarRef(e);
    std::int32_t n = EvalInt(e);
    std::uint32_t after = e.scriptIP;
    std::int32_t found = -1;
    std::uint32_t at = InstrEnd(e);
    while (!e.operandFault) {
        std::uint16_t opcode = 0;
        std::uint32_t next = 0;
        if (!ScanHeaderAt(e, at, opcode, next))
            return -1;
        if (opcode == kEndOpcode)
            break;
        if (opcode == kLabelOpcode) {
            e.scriptIP = at + 4;
            if (EvalInt(e) == n) {
                found = static_cast<std::int32_t>(at);
                break;
            }
        }
        at = next;
    }
    e.scriptIP = after;
    SetVar(e, d, found);
    return 0;
}

int CmdLetLabel(Engine& e) {
    e.scriptIP += 4;
    std::int32_t d = EvalVarRef(e);
    SetVar(e, d, static_cast<std::int32_t>(GetDwordOperand(e)));
    return 0;
}

// ---- Call frames ----

// Argument j of a frame: tag 0 a value, tag 1 a variable. Another tag is a
// broken instruction.
bool ReadArgumentTag(Engine& e, std::uint8_t& tag) {
    tag = GetByteOperand(e);
    if (tag <= 1)
        return true;
    ScriptError(e, BrokenInstructionMessage(e.instrStart));
    return false;
}

// _call is its header alone; its operands are those of the _call_landing
// that follows it, which is also where the callee's _return lands.
int CmdCall(Engine& e) {
    std::uint32_t landing = InstrEnd(e);
    std::uint16_t opcode = 0;
    std::uint32_t landingEnd = 0;
    if (!ScanHeaderAt(e, landing, opcode, landingEnd))
        return -1;
    if (opcode != kCallLandingOpcode)
        return ScriptError(e, BrokenInstructionMessage(e.instrStart));
    e.scriptIP = landing + 4;
    std::uint32_t label = GetDwordOperand(e);
    std::int32_t sp = EvalVarRef(e);
    std::int32_t size = EvalInt(e);
    std::int64_t sp0 = GetVar(e, sp);
    for (std::int64_t j = 0; e.scriptIP < landingEnd && !e.operandFault; ++j) {
        std::uint8_t tag = 0;
        if (!ReadArgumentTag(e, tag))
            return -1;
        std::int32_t value = tag == 0 ? EvalInt(e) : GetVar(e, EvalVarRef(e));
        SetVar(e, sp0 - j, value);
    }
    SetVar(e, sp, Wrap(sp0 - size));
    return GosubTo(e, landing, label);
}

// The frame is released; each variable argument gets back the frame cell the
// call stored it in (variable SP0 - j), so a callee's change reaches it.
int CmdCallLanding(Engine& e) {
    e.scriptIP += 4;
    GetDwordOperand(e); // the label, used by _call
    std::int32_t sp = EvalVarRef(e);
    std::int32_t size = EvalInt(e);
    std::int32_t sp0 = Wrap(std::int64_t{GetVar(e, sp)} + size);
    SetVar(e, sp, sp0);
    for (std::int64_t j = 0; e.scriptIP < InstrEnd(e) && !e.operandFault; ++j) {
        std::uint8_t tag = 0;
        if (!ReadArgumentTag(e, tag))
            return -1;
        if (tag == 0)
            EvalInt(e);
        else
            SetVar(e, EvalVarRef(e), GetVar(e, std::int64_t{sp0} - j));
    }
    return 0;
}

} // namespace

void FillJumpOpcodes(Engine& e) {
    auto& t = e.opcodeTable;
    t[0x0E8] = &CmdCall;
    t[0x0E9] = &CmdCallLanding;
    t[0x216] = &CmdPush;
    t[0x217] = &CmdPop;
    t[0x218] = &CmdPushVars;
    t[0x219] = &CmdPopVars;
    t[0x21A] = &CmdGoto;
    t[0x21B] = &CmdGosub;
    t[0x21C] = &CmdReturn;
    t[0x240] = &CmdGotoValue;
    t[0x241] = &CmdGosubValue;
    t[0x242] = &CmdOnGoto;
    t[0x243] = &CmdOnGosub;
    t[0x245] = &CmdLabel;
    t[0x246] = &CmdFindLabel;
    t[0x24E] = &CmdIfGoto;
    t[0x24F] = &CmdUnlessGoto;
    t[0x251] = &CmdLetLabel;
}

void FillFlowOpcodes(Engine& e) {
    FillJumpOpcodes(e);
    FillTextLevelOpcodes(e);
    FillLibraryOpcodes(e);
    FillBlockOpcodes(e);
}

} // namespace korva
