// Moving between script texts: calling a file at the next text level, the
// returns from it and from events, and starting another main script.
#include "core/engine.h"
#include "core/flow_opcodes.h"
#include "core/log_kinds.h"
#include "core/operands.h"
#include "core/script_error.h"
#include "core/startup.h"
#include "core/text_expansion.h"
#include "core/text_levels.h"
#include "core/vm_state.h"

#include <cstring>

namespace korva {

namespace {

constexpr const char* kNoLevelLeft = "gosub text の stack が足りません";

std::string ExpandName(Engine& e, const std::string& raw) {
    return ExpandText(e, raw, kExpandPlain, kNameBufferSize);
}

// The NUL-terminated text at `offset` of the current text, or false when it
// does not lie wholly inside it.
bool TextAt(Engine& e, std::uint32_t offset, std::string& out) {
    const auto& text = CurrentText(e);
    if (offset >= text.size())
        return false;
    const auto* start = text.data() + offset;
    const void* nul = std::memchr(start, 0, text.size() - offset);
    if (!nul)
        return false;
    out.assign(reinterpret_cast<const char*>(start), static_cast<const std::uint8_t*>(nul) - start);
    return true;
}

int CmdGosubText(Engine& e) {
    e.scriptIP += 4;
    std::string raw = GetStrOperand(e);
    if (!PushSoc(e, static_cast<std::int32_t>(e.scriptIP)))
        return -1;
    if (!HaveNextLevel(e))
        return FailWithName(e, raw, " を呼び出しましたが gosub text の stack が足りません");
    ++e.noYieldCount;
    EnterNextLevel(e);
    e.textSlots[1] = ExpandName(e, raw);
    if (!LoadLevelText(e, e.textSlots[1]))
        return FailWithName(e, e.textSlots[1],
                            "(so4 file) を _gosub_text しようとしましたが読み込めません");
    e.scriptIP = 0;
    return 0;
}

// _on_gosub_text: the table entry is the offset of a file name stored in the
// current text.
int CmdOnGosubText(Engine& e) {
    e.scriptIP += 4;
    std::int32_t k = EvalInt(e);
    std::uint32_t start = e.scriptIP;
    std::uint32_t end = InstrEnd(e);
    std::int64_t count = end >= start ? (end - start) / 4 : 0;
    if (k < 0 || k >= count) {
        ReportOnce(e, kLogJumpTableRange, "jump table index outside its table");
        e.scriptIP = end;
        return 0;
    }
    e.scriptIP = start + 4 * static_cast<std::uint32_t>(k);
    std::uint32_t nameOffset = GetDwordOperand(e);
    std::string raw;
    if (!TextAt(e, nameOffset, raw))
        return ScriptError(e, BrokenInstructionMessage(e.instrStart));
    if (!PushSoc(e, static_cast<std::int32_t>(end)))
        return -1;
    ++e.noYieldCount;
    if (!HaveNextLevel(e))
        return ScriptError(e, kNoLevelLeft);
    EnterNextLevel(e);
    e.textSlots[1] = ExpandName(e, raw);
    if (!LoadLevelText(e, e.textSlots[1]))
        return ScriptError(e, "so4 file が読み込めません");
    e.scriptIP = 0;
    return 0;
}

// The return from a called file or a library: the level's own text is freed,
// a library stays in LibTable.
int ReturnText(Engine& e) {
    LeaveEventLevelIfReturning(e);
    if (e.textLevel == 0)
        return ScriptError(e, kNoLevelLeft);
    std::int32_t p = 0;
    if (!PopSoc(e, p))
        return -1;
    LeaveLevel(e);
    return JumpTo(e, p) ? 0 : -1;
}

int CmdReturnText(Engine& e) {
    return ReturnText(e);
}

// The return of an event handler: a label-mode handler to the popped
// offset, a file-mode one out of its file. `waits` wait modes come off, and
// the handler yields to the wait beneath.
int ReturnFromEvent(Engine& e, bool fileMode, int waits) {
    if (fileMode ? ReturnText(e) != 0 : !ReturnToPopped(e))
        return -1;
    PopVmStates(e, waits);
    return e.app.closingFlag ? -1 : 1;
}

int CmdReturnEvent(Engine& e) {
    return ReturnFromEvent(e, false, 1);
}

int CmdReturnEventText(Engine& e) {
    return ReturnFromEvent(e, true, 1);
}

// The same two with the number of wait modes to take off given.
int CmdReturnMode(Engine& e) {
    e.scriptIP += 4;
    std::int32_t n = EvalInt(e);
    return ReturnFromEvent(e, false, n);
}

int CmdReturnTextMode(Engine& e) {
    e.scriptIP += 4;
    std::int32_t n = EvalInt(e);
    return ReturnFromEvent(e, true, n);
}

// Another main script: the stacks and label hooks of the old one go, every
// level's own text is freed, libraries stay loaded.
int CmdLoadSo4(Engine& e) {
    e.scriptIP += 4;
    std::string raw = GetStrOperand(e);
    ResetScriptState(e);
    e.textSlots[0] = ExpandName(e, raw);
    if (!LoadScriptLevel0(e, e.textSlots[0]))
        return FailWithName(e, e.textSlots[0], "(so4 file) が読み込めません");
    e.scriptIP = 0;
    return 0;
}

} // namespace

void FillTextLevelOpcodes(Engine& e) {
    auto& t = e.opcodeTable;
    t[0x017] = &CmdLoadSo4;
    t[0x01D] = &CmdGosubText;
    t[0x01E] = &CmdReturnText;
    t[0x02B] = &CmdReturnEvent;
    t[0x02C] = &CmdReturnEventText;
    t[0x0D5] = &CmdReturnTextMode;
    t[0x0EA] = &CmdReturnMode;
    t[0x244] = &CmdOnGosubText;
}

} // namespace korva
