#include "core/interpreter.h"

#include "core/engine.h"
#include "core/message_box.h"
#include "core/script_error.h"
#include "core/script_vars.h"
#include "core/sjis_text.h"
#include "core/vm_state.h"

#include <cstdio>

namespace korva {

namespace {

std::uint16_t ReadU16(const std::vector<std::uint8_t>& text, std::size_t at) {
    return static_cast<std::uint16_t>(text[at] | text[at + 1] << 8);
}

std::string BrokenInstructionText(const Engine& e, std::uint32_t at) {
    char buffer[96];
    std::snprintf(buffer, sizeof buffer, "命令が壊れています(%u)", at);
    (void)e;
    return buffer;
}

// Keys and buttons a release wait waits for.
bool AllReleased(Engine& e) {
    const int keys[] = {vk::Return, vk::Space, vk::Escape, vk::Control, vk::Numpad0};
    for (int k : keys)
        if (e.host.GetAsyncKeyState(k) & 0x8000)
            return false;
    for (int k : {e.app.primaryButtonKey, e.app.secondaryButtonKey, vk::MButton})
        if (e.host.GetAsyncKeyState(k) & 0x8000)
            return false;
    return true;
}

void ReleaseStep(Engine& e) {
    e.releaseHistory &= 1;
    if (e.releaseHistory == 1) {
        PopVmState(e);
        return;
    }
    e.releaseHistory <<= 1;
    if (AllReleased(e))
        e.releaseHistory |= 1;
}

void EndClickWaitBySkip(Engine& e) {
    PopVmState(e);
    if (e.waitAnimeSlot != -1 && e.hooks.EndWaitAnime)
        e.hooks.EndWaitAnime(e);
    if (e.pageFullFlag == 1 && e.hooks.ClearTextPage)
        e.hooks.ClearTextPage(e, e.textSurface);
}

// A wait whose subsystem this build does not have cannot end by itself; it
// ends at once so that the script goes on.
void PopIfMissing(Engine& e, const void* hook) {
    if (!hook)
        PopVmState(e);
}

// The engine tick of a wait mode. An event the tick enters runs its handler
// above the wait first: the wait's own step (a pop, above all) waits for the
// handler's return, or it would take the handler's mode 0 off the stack.
enum class Tick { Failed, EventEntered, Done };
Tick WaitTick(Engine& e) {
    int depth = e.vm.depth;
    if (!EngineTick(e))
        return Tick::Failed;
    return e.vm.depth != depth ? Tick::EventEntered : Tick::Done;
}

// Mode 0: the tick, then a slice. False when the message must end at once.
bool RunningTick(Engine& e) {
    if (!EngineTick(e))
        return false;
    return RunSlice(e) != -1;
}

// One row of the mode table. False when the message must end at once.
bool StepMode(Engine& e) {
    Host& host = e.host;
    switch (e.vm.mode) {
    case kModeRunning:
        return RunningTick(e);
    case kModeBox:
        return true;
    case kModeTimedFill:
        if (Tick t = WaitTick(e); t != Tick::Done)
            return t == Tick::EventEntered;
        if (e.hooks.ClsRectTick)
            e.hooks.ClsRectTick(e);
        PopIfMissing(e, reinterpret_cast<const void*>(e.hooks.ClsRectTick));
        return true;
    case kModeTimedCopy:
        if (Tick t = WaitTick(e); t != Tick::Done)
            return t == Tick::EventEntered;
        if (e.hooks.CopyRectTick)
            e.hooks.CopyRectTick(e);
        PopIfMissing(e, reinterpret_cast<const void*>(e.hooks.CopyRectTick));
        return true;
    case kModePause:
        if (Tick t = WaitTick(e); t != Tick::Done)
            return t == Tick::EventEntered;
        if (TimeReached(host.TimeGetTime(), e.pauseDeadline))
            PopVmState(e);
        return true;
    case kModeTyping: {
        if (Tick t = WaitTick(e); t != Tick::Done)
            return t == Tick::EventEntered;
        if (!e.hooks.TextTick) {
            PopVmState(e);
            return true;
        }
        switch (e.hooks.TextTick(e, e.textSurface)) {
        case 0:
            PopVmState(e);
            break;
        case 2:
            PushVmState(e, kModeClickWait);
            if (e.waitAnimeSlot != -1 && e.hooks.StartWaitAnime)
                e.hooks.StartWaitAnime(e);
            break;
        case 3:
            e.pauseDeadline += host.TimeGetTime();
            PushVmState(e, kModePause);
            break;
        default:
            break;
        }
        return true;
    }
    case kModeClickWait:
        if (e.skipFlag == 1)
            EndClickWaitBySkip(e);
        return EngineTick(e) != 0;
    case kModeAnyKey:
    case kModeChoice:
        return EngineTick(e) != 0;
    case kModeVideoOrClick:
        if (Tick t = WaitTick(e); t != Tick::Done)
            return t == Tick::EventEntered;
        if (!e.hooks.IsVideoPlaying || !e.hooks.IsVideoPlaying(e)) {
            PopVmState(e);
        } else if (e.app.activeFlag &&
                   ((host.GetAsyncKeyState(e.app.primaryButtonKey) & 0x8000) ||
                    (host.GetAsyncKeyState(e.app.secondaryButtonKey) & 0x8000) ||
                    (host.GetAsyncKeyState(vk::MButton) & 0x8000))) {
            PopVmState(e);
            BeginReleaseWait(e, kModeRelease);
        }
        return true;
    case kModeWaitUntil:
        if (Tick t = WaitTick(e); t != Tick::Done)
            return t == Tick::EventEntered;
        if (static_cast<std::int32_t>(host.TimeGetTime() - (e.waitUntilTime - 1000)) > 0) {
            host.BusyWaitUntil(e.waitUntilTime);
            PopVmState(e);
            return RunningTick(e);
        }
        return true;
    case kModeCdPlaying:
        if (Tick t = WaitTick(e); t != Tick::Done)
            return t == Tick::EventEntered;
        if (!e.hooks.CdIsPlaying || !e.hooks.CdIsPlaying(e))
            PopVmState(e);
        return true;
    case kModeCopyMeter: {
        if (Tick t = WaitTick(e); t != Tick::Done)
            return t == Tick::EventEntered;
        if (!e.hooks.CopyFileMeter) {
            PopVmState(e);
            return true;
        }
        int fatal = e.resultVarRequestFatal;
        int r = e.hooks.CopyFileMeter(e, fatal);
        if (r == 0) {
            if (!fatal)
                SetVar(e, e.resultVarRequest, 0);
            PopVmState(e);
        } else if (r == 1) {
            if (!fatal) {
                SetVar(e, e.resultVarRequest, 1);
                PopVmState(e);
            } else {
                QuitEngineAfterError(e);
                return false;
            }
        }
        return true;
    }
    case kModeReleaseAfterDialog:
        ReleaseStep(e);
        return true;
    case kModeRelease:
        if (Tick t = WaitTick(e); t != Tick::Done)
            return t == Tick::EventEntered;
        ReleaseStep(e);
        return true;
    case kModeVideoToEnd:
        if (Tick t = WaitTick(e); t != Tick::Done)
            return t == Tick::EventEntered;
        if (!e.hooks.IsVideoPlaying || !e.hooks.IsVideoPlaying(e))
            PopVmState(e);
        return true;
    default:
        ScriptError(e, "VmState が不正です");
        return false;
    }
}

} // namespace

bool TimeReached(std::uint32_t now, std::uint32_t t) {
    return static_cast<std::int32_t>(now - t) >= 0;
}

void OnEngineTimer(Engine& e) {
    while (!e.app.closingFlag) {
        if (e.hooks.ApplyPendingPalette)
            e.hooks.ApplyPendingPalette(e);
        if (!StepMode(e) || e.app.closingFlag)
            return;
        if (e.vm.mode != kModeRunning || e.runWithoutYield + e.noYieldCount <= 0)
            return;
    }
}

int EngineTick(Engine& e) {
    int taken = e.timerEventCountdown--;
    if (taken == 0) {
        int mode = e.eventHooks[TimerEvent].mode;
        if ((mode == 1 || mode == 2) && e.hooks.EnterScriptEvent &&
            !e.hooks.EnterScriptEvent(e, TimerEvent))
            return 0;
        e.timerEventCountdown = e.timerEventInterval + 1;
    }
    if (e.hooks.VolumeFadeTick)
        e.hooks.VolumeFadeTick(e);
    if (e.hooks.GaugeTick)
        e.hooks.GaugeTick(e);
    if (e.hooks.AnimeTick)
        e.hooks.AnimeTick(e);
    if (e.hooks.PaletteFadeStep)
        e.hooks.PaletteFadeStep(e);
    return 1;
}

int RunSlice(Engine& e) {
    Host& host = e.host;
    e.sliceDeadline = host.TimeGetTime() + kSliceMs;
    e.app.sliceWindow = e.app.mainWindow;
    while (true) {
        const auto& text = CurrentText(e);
        std::uint32_t at = e.scriptIP;
        // An instruction must have its header and lie wholly inside its text.
        if (at > text.size() || text.size() - at < 4)
            return ScriptError(e, BrokenInstructionText(e, at));
        std::uint16_t opcode = ReadU16(text, at);
        std::uint16_t length = ReadU16(text, at + 2);
        if (length < 4 || text.size() - at < length)
            return ScriptError(e, BrokenInstructionText(e, at));
        e.curInstr = CurInstr{opcode, length};
        e.instrStart = at;
        host.ChargeInstruction();
        if (opcode >= kFirstSkippedOpcode) {
            e.scriptIP = at + length;
        } else {
            int result = e.opcodeTable[opcode](e);
            if (e.noYieldCount > 0)
                --e.noYieldCount;
            if (e.operandFault && !e.app.closingFlag) {
                e.operandFault = 0;
                return ScriptError(e, BrokenInstructionText(e, at));
            }
            if (result == -1 || e.app.closingFlag)
                return -1;
            if (result == 1)
                return 1;
        }
        if (!(static_cast<std::int32_t>(host.TimeGetTime() - e.sliceDeadline) < 0))
            return 0;
    }
}

int UndefinedCommand(Engine& e) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "未定義命令です(%d)", e.curInstr.opcode);
    ScriptMessageBox(e, Sjis(buffer), BoxButtons::Ok);
    e.scriptIP = e.instrStart + e.curInstr.length;
    return 0;
}

void ResetOpcodeTable(Engine& e) {
    e.opcodeTable.fill(&UndefinedCommand);
}

void BeginReleaseWait(Engine& e, int mode) {
    e.releaseHistory = 0;
    PushVmState(e, mode);
}

} // namespace korva
