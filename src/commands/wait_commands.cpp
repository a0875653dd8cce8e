#include "commands/wait_commands.h"

#include "core/dialog.h"
#include "core/engine.h"
#include "core/interpreter.h"
#include "core/operands.h"
#include "core/script_error.h"
#include "core/script_vars.h"
#include "core/vm_state.h"

namespace korva {

int CmdEnd(Engine& e) {
    // No event may run while the program ends; the exit event keeps its mode.
    e.eventHooks[MenuEvent].mode = 0;
    e.eventHooks[TimerEvent].mode = 0;
    e.eventHooks[KeyEvent].mode = 0;
    QuitEngine(e);
    return -1;
}

int CmdWait(Engine& e) {
    e.scriptIP += 4;
    std::int32_t ms = EvalInt(e);
    if (ms == 0)
        return 0;
    e.pauseDeadline = e.host.TimeGetTime() + static_cast<std::uint32_t>(ms);
    PushVmState(e, kModePause);
    return 1;
}

int CmdGetTime(Engine& e) {
    e.scriptIP += 4;
    std::int32_t var = EvalVarRef(e);
    SetVar(e, var, static_cast<std::int32_t>(e.host.TimeGetTime()));
    return 0;
}

// Up to a second ahead the wait is a precise busy wait; a longer one lets the
// engine tick (fades, animations, the timer event) until the last second.
int CmdWaitUntil(Engine& e) {
    e.scriptIP += 4;
    auto t = static_cast<std::uint32_t>(EvalInt(e));
    if (TimeReached(e.host.TimeGetTime(), t - 1000)) {
        e.host.BusyWaitUntil(t);
        return 0;
    }
    e.waitUntilTime = t;
    PushVmState(e, kModeWaitUntil);
    return 1;
}

// Blocks the only thread: no message is handled while it spins.
int CmdSpinUntil(Engine& e) {
    e.scriptIP += 4;
    e.host.BusyWaitUntil(static_cast<std::uint32_t>(EvalInt(e)));
    return 0;
}

int CmdWaitClick(Engine& e) {
    e.scriptIP += 4;
    e.textSurface = EvalInt(e);
    e.pageFullFlag = 0;
    PushVmState(e, kModeClickWait);
    if (e.waitAnime.kind != -1 && e.hooks.StartWaitAnime)
        e.hooks.StartWaitAnime(e);
    return 1;
}

int CmdWaitRelease(Engine& e) {
    // The one command that finds its optional operand by the length alone.
    bool hasOperand = e.curInstr.length != 4;
    e.scriptIP += 4;
    std::int32_t flags = hasOperand ? EvalInt(e) : 3;
    if (flags & 2)
        FlushInput(e);
    if (flags & 1)
        BeginReleaseWait(e, kModeRelease);
    return 1;
}

} // namespace korva
