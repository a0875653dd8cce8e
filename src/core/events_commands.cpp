// The event commands: each of the four events is hooked to a label of the
// text running now or to a script file, switched off, and read.
#include "core/engine.h"
#include "core/event_entry.h"
#include "core/events.h"
#include "core/log_kinds.h"
#include "core/operands.h"
#include "core/script_vars.h"
#include "core/text_expansion.h"

namespace korva {

namespace {

// EnterFile reads its slot at this same offset, so the two must agree: a key event, kind 3, uses
// slot 5.
constexpr int kFirstEventSlot = 2; // TextSlots 2 to 5: menu, exit, timer, key

// The label is tied to the text running at this instruction, so its offset keeps its meaning when
// the event comes while another text runs.
int HookLabel(Engine& e, int kind) {
    e.scriptIP += 4;
    SetLabelEventHook(e, kind, GetDwordOperand(e));
    return 0;
}

// Only the expanded name is kept; the file is loaded each time the event enters, so a name that
// cannot be loaded ends the program then, not here.
int HookFile(Engine& e, int kind) {
    e.scriptIP += 4;
    std::string raw = GetStrOperand(e);
    e.textSlots[static_cast<std::size_t>(kFirstEventSlot + kind)] =
        ExpandText(e, raw, kExpandPlain, kNameBufferSize);
    e.eventHooks[static_cast<std::size_t>(kind)].mode = 2;
    return 0;
}

// The slot and label stay as they were, but mode 0 stops the entry, and a held event of this kind
// is discarded if the hook is still off on delivery.
int HookOff(Engine& e, int kind) {
    e.scriptIP += 4;
    e.eventHooks[static_cast<std::size_t>(kind)].mode = 0;
    return 0;
}

int GetValue(Engine& e, std::int32_t value) {
    e.scriptIP += 4;
    SetVar(e, EvalVarRef(e), value);
    return 0;
}

// Setting the timer event or its interval starts a full interval: the event
// fires interval + 2 ticks later.
void RestartTimerCountdown(Engine& e) {
    // Added as unsigned so that the largest interval wraps instead of overflowing a signed int;
    // interval 1 gives countdown 2.
    e.timerEventCountdown = static_cast<int>(static_cast<std::uint32_t>(e.timerEventInterval) + 1u);
}

int CmdMenuEventLabel(Engine& e) {
    return HookLabel(e, MenuEvent);
}
int CmdMenuEventFile(Engine& e) {
    return HookFile(e, MenuEvent);
}
int CmdMenuEventOff(Engine& e) {
    return HookOff(e, MenuEvent);
}
int CmdGetMenuId(Engine& e) {
    return GetValue(e, e.eventValues.menuCommandId);
}

int CmdExitEventLabel(Engine& e) {
    return HookLabel(e, ExitEvent);
}
int CmdExitEventFile(Engine& e) {
    return HookFile(e, ExitEvent);
}
int CmdExitEventOff(Engine& e) {
    return HookOff(e, ExitEvent);
}
int CmdGetExitValue(Engine& e) {
    return GetValue(e, e.eventValues.exitValue);
}

int CmdTimerEventLabel(Engine& e) {
    RestartTimerCountdown(e);
    return HookLabel(e, TimerEvent);
}
int CmdTimerEventFile(Engine& e) {
    int r = HookFile(e, TimerEvent);
    RestartTimerCountdown(e);
    return r;
}
int CmdTimerEventOff(Engine& e) {
    return HookOff(e, TimerEvent);
}
int CmdSetTimerInterval(Engine& e) {
    e.scriptIP += 4;
    e.timerEventInterval = EvalInt(e);
    // Needs the new interval already stored: 5 gives a countdown of 6, replacing whatever was left
    // of the old one.
    RestartTimerCountdown(e);
    return 0;
}

int CmdKeyEventLabel(Engine& e) {
    return HookLabel(e, KeyEvent);
}
int CmdKeyEventFile(Engine& e) {
    return HookFile(e, KeyEvent);
}
int CmdKeyEventOff(Engine& e) {
    return HookOff(e, KeyEvent);
}

int CmdGetKeyEvent(Engine& e) {
    e.scriptIP += 4;
    // Both references are read before either variable is written, so the first write cannot change
    // which variable the second names; if both name the same one, the edge remains.
    std::int32_t keyVar = EvalVarRef(e);
    std::int32_t edgeVar = EvalVarRef(e);
    SetVar(e, keyVar, e.eventValues.keyCode);
    SetVar(e, edgeVar, e.eventValues.keyEdge);
    return 0;
}

// Guards the 256-entry mask table. Both mask commands share one report kind, so after the first
// bad key later ones are refused without a log line.
bool KeyInRange(Engine& e, std::int32_t key) {
    if (key >= 0 && key < 256)
        return true;
    ReportOnce(e, kLogKeyRange, "virtual key outside 0 to 255: " + std::to_string(key));
    return false;
}

int CmdSetKeyEventMask(Engine& e) {
    e.scriptIP += 4;
    std::int32_t key = EvalInt(e);
    std::int32_t mask = EvalInt(e);
    // Both operands are already read here, so a refused key still leaves scriptIP past them. Only
    // the low byte is stored: 0x1FF becomes 0xFF.
    if (KeyInRange(e, key))
        e.keyEventMask[static_cast<std::size_t>(key)] = static_cast<std::uint8_t>(mask & 0xFF);
    return 0;
}

int CmdGetKeyEventMask(Engine& e) {
    e.scriptIP += 4;
    std::int32_t var = EvalVarRef(e);
    std::int32_t key = EvalInt(e);
    // The byte is read back signed, so a stored 255 returns as -1; a refused key gives 0, and the
    // variable is written either way.
    std::int32_t value = 0;
    if (KeyInRange(e, key))
        value = static_cast<std::int8_t>(e.keyEventMask[static_cast<std::size_t>(key)]);
    SetVar(e, var, value);
    return 0;
}

} // namespace

void FillEventOpcodes(Engine& e) {
    auto& t = e.opcodeTable;
    t[0x027] = &CmdMenuEventLabel;
    t[0x028] = &CmdMenuEventFile;
    t[0x029] = &CmdMenuEventOff;
    t[0x02A] = &CmdGetMenuId;
    t[0x04F] = &CmdExitEventLabel;
    t[0x050] = &CmdExitEventFile;
    t[0x051] = &CmdExitEventOff;
    t[0x052] = &CmdGetExitValue;
    t[0x091] = &CmdTimerEventLabel;
    t[0x092] = &CmdTimerEventFile;
    t[0x093] = &CmdTimerEventOff;
    t[0x094] = &CmdSetTimerInterval;
    t[0x0A8] = &CmdKeyEventLabel;
    t[0x0A9] = &CmdKeyEventFile;
    t[0x0AA] = &CmdKeyEventOff;
    t[0x0AB] = &CmdGetKeyEvent;
    t[0x0AC] = &CmdSetKeyEventMask;
    t[0x0AD] = &CmdGetKeyEventMask;
}

} // namespace korva
