// Structured blocks: switch, while, do, if and for. Openers find their
// closers by a forward scan that counts nesting, and keep what the closer
// needs in the closer's own slots in the loaded text. Positions in those
// slots are offsets from the start of the level's text.
#include "core/engine.h"
#include "core/flow_opcodes.h"
#include "core/operands.h"
#include "core/script_error.h"
#include "core/script_vars.h"
#include "core/text_levels.h"

namespace korva {

namespace {

enum Op : std::uint16_t {
    kSwitch = 0x21D,
    kEndSwitch = 0x21E,
    kCase = 0x21F,
    kDefault = 0x220,
    kBreak = 0x221,
    kWhile = 0x222,
    kWhile2 = 0x223,
    kEndWhile = 0x224,
    kDo = 0x225,
    kLoop = 0x226,
    kLoop2 = 0x227,
    kIf = 0x228,
    kIf2 = 0x229,
    kElse = 0x22A,
    kElseIf = 0x22B,
    kElseIf2 = 0x22C,
    kEndIf = 0x22D,
    kFor = 0x22E,
    kEndFor = 0x22F,
};

// The closers' sizes with their slots: header, then u32 slots (and the
// switch state byte).
constexpr std::uint32_t kEndSwitchSize = 4 + 4 + 1;
constexpr std::uint32_t kEndWhileSize = 4 + 4;
constexpr std::uint32_t kLoopSize = 4 + 4 + 1;
constexpr std::uint32_t kEndForSize = 4 + 4 * 4;

// What an instruction is to one kind of scan.
enum class Role { Other, Opener, Closer, Stop };
using Classify = Role (*)(std::uint16_t);

Role SwitchRole(std::uint16_t op) {
    return op == kSwitch ? Role::Opener : op == kEndSwitch ? Role::Closer : Role::Other;
}
Role CaseRole(std::uint16_t op) {
    return op == kCase || op == kDefault ? Role::Stop : SwitchRole(op);
}
// Any closer of any loop or switch at depth 0 ends a break; if blocks do
// not count.
Role BreakRole(std::uint16_t op) {
    switch (op) {
    case kSwitch:
    case kWhile:
    case kWhile2:
    case kDo:
    case kFor:
        return Role::Opener;
    case kEndSwitch:
    case kEndWhile:
    case kLoop:
    case kLoop2:
    case kEndFor:
        return Role::Closer;
    default:
        return Role::Other;
    }
}
Role WhileRole(std::uint16_t op) {
    return op == kWhile || op == kWhile2 ? Role::Opener
           : op == kEndWhile             ? Role::Closer
                                         : Role::Other;
}
Role DoRole(std::uint16_t op) {
    return op == kDo ? Role::Opener : op == kLoop || op == kLoop2 ? Role::Closer : Role::Other;
}
Role ElseRole(std::uint16_t op) {
    return op == kIf || op == kIf2 ? Role::Opener : op == kEndIf ? Role::Closer : Role::Other;
}
Role IfRole(std::uint16_t op) {
    return op == kElse || op == kElseIf || op == kElseIf2 ? Role::Stop : ElseRole(op);
}
Role ForRole(std::uint16_t op) {
    return op == kFor ? Role::Opener : op == kEndFor ? Role::Closer : Role::Other;
}

struct Found {
    std::uint32_t at = 0;     // the instruction the scan stopped at
    std::uint16_t opcode = 0; // its opcode
    std::uint32_t next = 0;   // the instruction after it
};

// Walks forward from `from`. The end instruction, or a step that cannot go
// on, is a script error (false).
bool Scan(Engine& e, std::uint32_t from, Classify classify, const char* message, Found& found) {
    int depth = 0;
    std::uint32_t at = from;
    while (true) {
        std::uint16_t opcode = 0;
        std::uint32_t next = 0;
        if (!ScanHeaderAt(e, at, opcode, next))
            return false;
        if (opcode == kEndOpcode) {
            ScriptError(e, message);
            return false;
        }
        Role role = classify(opcode);
        if (role == Role::Opener) {
            ++depth;
        } else if (role == Role::Closer && depth > 0) {
            --depth;
        } else if ((role == Role::Closer || role == Role::Stop) && depth == 0) {
            found = Found{at, opcode, next};
            return true;
        }
        at = next;
    }
}

std::uint32_t NextInstruction(const Engine& e) {
    return InstrEnd(e);
}

// A closer too short for its slots would have them written into the next
// instruction.
bool HasSlots(Engine& e, const Found& closer, std::uint32_t size) {
    if (closer.next - closer.at >= size)
        return true;
    ScriptError(e, BrokenInstructionMessage(closer.at));
    return false;
}
bool ExecutingHasSlots(Engine& e, std::uint32_t size) {
    if (e.curInstr.length >= size)
        return true;
    ScriptError(e, BrokenInstructionMessage(e.instrStart));
    return false;
}

// Slot access through the operand readers and writers, at a given place.
std::uint32_t ReadU32At(Engine& e, std::uint32_t at) {
    std::uint32_t saved = e.scriptIP;
    e.scriptIP = at;
    std::uint32_t v = GetDwordOperand(e);
    e.scriptIP = saved;
    return v;
}
std::uint8_t ReadByteAt(Engine& e, std::uint32_t at) {
    std::uint32_t saved = e.scriptIP;
    e.scriptIP = at;
    std::uint8_t v = GetByteOperand(e);
    e.scriptIP = saved;
    return v;
}
void WriteU32At(Engine& e, std::uint32_t at, std::uint32_t v) {
    std::uint32_t saved = e.scriptIP;
    e.scriptIP = at;
    PutDwordOperand(e, v);
    e.scriptIP = saved;
}
void WriteByteAt(Engine& e, std::uint32_t at, std::uint8_t v) {
    std::uint32_t saved = e.scriptIP;
    e.scriptIP = at;
    PutByteOperand(e, v);
    e.scriptIP = saved;
}

std::int32_t Wrap(std::int64_t v) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(v));
}

// ---- switch ----

// Switch states in the _endswitch slot.
constexpr std::uint8_t kSwitchIdle = 0;
constexpr std::uint8_t kSwitchEntered = 1;
constexpr std::uint8_t kSwitchMatched = 2;

int CmdSwitch(Engine& e) {
    e.scriptIP += 4;
    std::int32_t value = EvalInt(e);
    Found end;
    if (!Scan(e, NextInstruction(e), &SwitchRole, "switch の nest が異常です", end) ||
        !HasSlots(e, end, kEndSwitchSize))
        return -1;
    WriteU32At(e, end.at + 4, static_cast<std::uint32_t>(value));
    WriteByteAt(e, end.at + 8, kSwitchEntered);
    return 0;
}

// _case and _default reached by execution. Labels are tried in text order; a
// _default matches whenever it is tried, and once a case has matched every
// later label falls through.
int CmdCaseLabel(Engine& e) {
    Found end;
    if (!Scan(e, NextInstruction(e), &SwitchRole, "switch の nest が異常です", end) ||
        !HasSlots(e, end, kEndSwitchSize))
        return -1;
    auto value = static_cast<std::int32_t>(ReadU32At(e, end.at + 4));
    std::uint8_t state = ReadByteAt(e, end.at + 8);
    if (state == kSwitchIdle)
        return ScriptError(e, "switch を通過していないのに case があります");
    Found label{e.instrStart, e.curInstr.opcode, NextInstruction(e)};
    while (!e.operandFault) {
        e.scriptIP = label.at + 4;
        bool match = label.opcode == kDefault || EvalInt(e) == value || state == kSwitchMatched;
        if (match) {
            WriteByteAt(e, end.at + 8, kSwitchMatched);
            return 0; // the body follows the label's operands
        }
        if (!Scan(e, label.next, &CaseRole, "endswitch と case の対応が異常です", label))
            return -1;
        if (label.opcode == kEndSwitch) {
            e.scriptIP = label.at; // it runs and resets its slots
            return 0;
        }
    }
    return 0;
}

int CmdEndSwitch(Engine& e) {
    if (!ExecutingHasSlots(e, kEndSwitchSize))
        return -1;
    e.scriptIP += 4;
    PutDwordOperand(e, 0);
    PutByteOperand(e, kSwitchIdle);
    e.scriptIP = InstrEnd(e);
    return 0;
}

int CmdBreak(Engine& e) {
    Found closer;
    if (!Scan(e, NextInstruction(e), &BreakRole,
              "endswitch/endfor/endwhile と break の対応が異常です", closer))
        return -1;
    e.scriptIP = closer.next;
    return 0;
}

// ---- while, do ----

int CmdWhile(Engine& e) {
    std::uint32_t self = e.instrStart;
    e.scriptIP += 4;
    std::int32_t condition = EvalInt(e);
    std::uint32_t body = e.scriptIP;
    Found end;
    if (!Scan(e, NextInstruction(e), &WhileRole, "while と endwhile の対応が異常です", end))
        return -1;
    if (condition == 0) {
        e.scriptIP = end.next;
        return 0;
    }
    if (!HasSlots(e, end, kEndWhileSize))
        return -1;
    WriteU32At(e, end.at + 4, self);
    e.scriptIP = body;
    return 0;
}

int CmdEndWhile(Engine& e) {
    if (!ExecutingHasSlots(e, kEndWhileSize))
        return -1;
    e.scriptIP += 4;
    return JumpTo(e, GetDwordOperand(e)) ? 0 : -1;
}

int CmdDo(Engine& e) {
    std::uint32_t body = NextInstruction(e);
    Found end;
    if (!Scan(e, body, &DoRole, "do と loop の対応が異常です", end) || !HasSlots(e, end, kLoopSize))
        return -1;
    WriteU32At(e, end.at + 4, body);
    e.scriptIP = body;
    return 0;
}

int CmdLoop(Engine& e) {
    if (!ExecutingHasSlots(e, kLoopSize))
        return -1;
    e.scriptIP += 4;
    std::uint32_t body = GetDwordOperand(e);
    if (EvalInt(e) != 0)
        return JumpTo(e, body) ? 0 : -1;
    return 0;
}

// ---- if ----

int CmdIf(Engine& e) {
    e.scriptIP += 4;
    if (EvalInt(e) != 0)
        return 0;
    const char* message = "if と endif の対応が異常です";
    Found branch;
    if (!Scan(e, NextInstruction(e), &IfRole, message, branch))
        return -1;
    while (!e.operandFault) {
        if (branch.opcode == kElse || branch.opcode == kEndIf) {
            e.scriptIP = branch.next;
            return 0;
        }
        e.scriptIP = branch.at + 4; // an _elseif: its condition decides
        if (EvalInt(e) != 0)
            return 0;
        if (!Scan(e, branch.next, &IfRole, message, branch))
            return -1;
    }
    return 0;
}

// _else and _elseif reached by execution: the branch before has run.
int CmdElse(Engine& e) {
    e.scriptIP += 4;
    if (e.curInstr.opcode != kElse)
        EvalInt(e); // the value is dropped
    Found end;
    if (!Scan(e, NextInstruction(e), &ElseRole, "elseif と endif の対応が異常です", end))
        return -1;
    e.scriptIP = end.next;
    return 0;
}

int CmdEndIf(Engine& e) {
    e.scriptIP = InstrEnd(e);
    return 0;
}

// ---- for ----

bool InRange(std::int32_t v, std::int32_t limit, std::int32_t step) {
    return step >= 0 ? v <= limit : v >= limit;
}

int CmdFor(Engine& e) {
    e.scriptIP += 4;
    std::int32_t var = EvalVarRef(e);
    // The start is stored before limit and step are read, so they see it.
    SetVar(e, var, EvalInt(e));
    std::int32_t limit = EvalInt(e);
    std::int32_t step = EvalInt(e);
    std::uint32_t body = NextInstruction(e);
    Found end;
    if (!Scan(e, body, &ForRole, "for と endfor の対応が異常です", end))
        return -1;
    if (!InRange(GetVar(e, var), limit, step)) {
        e.scriptIP = end.next;
        return 0;
    }
    if (!HasSlots(e, end, kEndForSize))
        return -1;
    WriteU32At(e, end.at + 4, body);
    WriteU32At(e, end.at + 8, static_cast<std::uint32_t>(var));
    WriteU32At(e, end.at + 12, static_cast<std::uint32_t>(limit));
    WriteU32At(e, end.at + 16, static_cast<std::uint32_t>(step));
    e.scriptIP = body;
    return 0;
}

// The variable ends on the last value the body ran with.
int CmdEndFor(Engine& e) {
    if (!ExecutingHasSlots(e, kEndForSize))
        return -1;
    e.scriptIP += 4;
    std::uint32_t body = GetDwordOperand(e);
    auto var = static_cast<std::int32_t>(GetDwordOperand(e));
    auto limit = static_cast<std::int32_t>(GetDwordOperand(e));
    auto step = static_cast<std::int32_t>(GetDwordOperand(e));
    std::int32_t v = Wrap(std::int64_t{GetVar(e, var)} + step);
    SetVar(e, var, v);
    if (InRange(v, limit, step))
        return JumpTo(e, body) ? 0 : -1;
    SetVar(e, var, Wrap(std::int64_t{v} - step));
    e.scriptIP = InstrEnd(e);
    return 0;
}

} // namespace

void FillBlockOpcodes(Engine& e) {
    auto& t = e.opcodeTable;
    t[kSwitch] = &CmdSwitch;
    t[kEndSwitch] = &CmdEndSwitch;
    t[kCase] = &CmdCaseLabel;
    t[kDefault] = &CmdCaseLabel;
    t[kBreak] = &CmdBreak;
    t[kWhile] = t[kWhile2] = &CmdWhile;
    t[kEndWhile] = &CmdEndWhile;
    t[kDo] = &CmdDo;
    t[kLoop] = t[kLoop2] = &CmdLoop;
    t[kIf] = t[kIf2] = &CmdIf;
    t[kElse] = t[kElseIf] = t[kElseIf2] = &CmdElse;
    t[kEndIf] = &CmdEndIf;
    t[kFor] = &CmdFor;
    t[kEndFor] = &CmdEndFor;
}

} // namespace korva
