#include "core/interpreter.h"

#include "core/engine.h"
#include "core/message_box.h"
#include "core/script_error.h"
#include "core/script_vars.h"
#include "core/sjis_text.h"
#include "core/vm_state.h"

#include <array>
#include <cassert>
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

bool AnyButtonDown(Engine& e) {
    for (int k : {e.app.primaryButtonKey, e.app.secondaryButtonKey, vk::MButton})
        if (e.host.GetAsyncKeyState(k) & 0x8000)
            return true;
    return false;
}

// Keys and buttons a release wait waits for.
bool AllReleased(Engine& e) {
    const int keys[] = {vk::Return, vk::Space, vk::Escape, vk::Control, vk::Numpad0};
    for (int k : keys)
        if (e.host.GetAsyncKeyState(k) & 0x8000)
            return false;
    return !AnyButtonDown(e);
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
    if (e.waitAnime.kind != -1 && e.hooks.EndWaitAnime)
        e.hooks.EndWaitAnime(e);
    if (e.pageFullFlag == 1 && e.hooks.ClearTextPage)
        e.hooks.ClearTextPage(e, e.textSurface);
}

// What a wait's step leaves for the rest of the timer message.
enum class Step {
    Continue, // the message goes on (and repeats when mode 0 is current)
    End,      // the program is ending: the message ends at once
    SliceNow, // the wait ended; a further tick and a slice follow at once
};

// A wait whose subsystem this build does not have cannot end by itself; it
// ends at once so that the script goes on.
Step PopIfMissing(Engine& e, const void* hook) {
    if (!hook)
        PopVmState(e);
    return Step::Continue;
}

Step TimedFillStep(Engine& e) {
    if (e.hooks.ClsRectTick)
        e.hooks.ClsRectTick(e);
    return PopIfMissing(e, reinterpret_cast<const void*>(e.hooks.ClsRectTick));
}

Step TimedCopyStep(Engine& e) {
    if (e.hooks.CopyRectTick)
        e.hooks.CopyRectTick(e);
    return PopIfMissing(e, reinterpret_cast<const void*>(e.hooks.CopyRectTick));
}

Step PauseStep(Engine& e) {
    if (TimeReached(e.host.TimeGetTime(), e.pauseDeadline))
        PopVmState(e);
    return Step::Continue;
}

Step TypingStep(Engine& e) {
    if (!e.hooks.TextTick) {
        PopVmState(e);
        return Step::Continue;
    }
    switch (e.hooks.TextTick(e, e.textSurface)) {
    case 0:
        PopVmState(e);
        break;
    case 2:
        PushVmState(e, kModeClickWait);
        if (e.waitAnime.kind != -1 && e.hooks.StartWaitAnime)
            e.hooks.StartWaitAnime(e);
        break;
    case 3:
        e.pauseDeadline += e.host.TimeGetTime();
        PushVmState(e, kModePause);
        break;
    default:
        break;
    }
    return Step::Continue;
}

// A medium that is missing counts as stopped.
bool Playing(Engine& e, int (*isPlaying)(Engine&)) {
    return isPlaying && isPlaying(e);
}

Step VideoOrClickStep(Engine& e) {
    if (!Playing(e, e.hooks.IsVideoPlaying)) {
        PopVmState(e);
    } else if (e.app.activeFlag && AnyButtonDown(e)) {
        PopVmState(e);
        BeginReleaseWait(e, kModeRelease);
    }
    return Step::Continue;
}

Step WaitUntilStep(Engine& e) {
    if (static_cast<std::int32_t>(e.host.TimeGetTime() - (e.waitUntilTime - 1000)) <= 0)
        return Step::Continue;
    e.host.BusyWaitUntil(e.waitUntilTime);
    PopVmState(e);
    return Step::SliceNow;
}

Step CdPlayingStep(Engine& e) {
    if (!Playing(e, e.hooks.CdIsPlaying))
        PopVmState(e);
    return Step::Continue;
}

Step CopyMeterStep(Engine& e) {
    if (!e.hooks.CopyFileMeter) {
        PopVmState(e);
        return Step::Continue;
    }
    int fatal = e.resultVarRequestFatal;
    int r = e.hooks.CopyFileMeter(e, fatal);
    if (r == 0) {
        if (!fatal)
            SetVar(e, e.resultVarRequest, 0);
        PopVmState(e);
    } else if (r == 1) {
        if (fatal) {
            QuitEngineAfterError(e);
            return Step::End;
        }
        SetVar(e, e.resultVarRequest, 1);
        PopVmState(e);
    }
    return Step::Continue;
}

Step ReleaseWaitStep(Engine& e) {
    ReleaseStep(e);
    return Step::Continue;
}

Step VideoToEndStep(Engine& e) {
    if (!Playing(e, e.hooks.IsVideoPlaying))
        PopVmState(e);
    return Step::Continue;
}

// Mode 0: the tick, then a slice. False when the message must end at once.
bool RunningTick(Engine& e) {
    if (!EngineTick(e))
        return false;
    return RunSlice(e) != -1;
}

// The entries an event entry pushed above a wait, taken off while the wait's
// step runs on its own entry.
struct EntriesAbove {
    std::array<int, kVmStackSize> modes{};
    int count = 0;
};

EntriesAbove LiftAbove(Engine& e, int waitDepth) {
    EntriesAbove above;
    for (int d = waitDepth + 1; d <= e.vm.depth; ++d)
        above.modes[static_cast<std::size_t>(above.count++)] =
            e.vm.stack[static_cast<std::size_t>(d)];
    e.vm.depth = waitDepth;
    e.vm.mode = e.vm.stack[static_cast<std::size_t>(waitDepth)];
    return above;
}

void PutBack(Engine& e, const EntriesAbove& above) {
    for (int i = 0; i < above.count; ++i)
        PushVmState(e, above.modes[static_cast<std::size_t>(i)]);
}

// A ticking wait: the engine tick, then the wait's own step, on every tick.
// An event the tick entered has pushed its handler's mode 0 above the wait;
// the step then acts on the wait's own entry beneath it (a wait that ends is
// taken out from under the handler, one it starts goes in beneath it), so the
// handler runs to its return and the script goes on after the wait. False
// when the message must end at once.
bool TickThenStep(Engine& e, Step (*step)(Engine&)) {
    const int waitDepth = e.vm.depth;
    if (!EngineTick(e))
        return false;
    if (e.vm.depth == waitDepth) {
        Step s = step(e);
        if (s == Step::SliceNow)
            return RunningTick(e);
        return s == Step::Continue;
    }
    EntriesAbove above = LiftAbove(e, waitDepth);
    Step s = step(e);
    PutBack(e, above);
    // A wait that ended under a handler leaves the further slice to the
    // handler's own round, which the message runs next.
    return s != Step::End;
}

// One row of the mode table. False when the message must end at once.
bool StepMode(Engine& e) {
    switch (e.vm.mode) {
    case kModeRunning:
        return RunningTick(e);
    case kModeBox:
        return true;
    case kModeTimedFill:
        return TickThenStep(e, &TimedFillStep);
    case kModeTimedCopy:
        return TickThenStep(e, &TimedCopyStep);
    case kModePause:
        return TickThenStep(e, &PauseStep);
    case kModeTyping:
        return TickThenStep(e, &TypingStep);
    case kModeClickWait:
        if (e.skipFlag == 1)
            EndClickWaitBySkip(e);
        return EngineTick(e) != 0;
    case kModeAnyKey:
    case kModeChoice:
        return EngineTick(e) != 0;
    case kModeVideoOrClick:
        return TickThenStep(e, &VideoOrClickStep);
    case kModeWaitUntil:
        return TickThenStep(e, &WaitUntilStep);
    case kModeCdPlaying:
        return TickThenStep(e, &CdPlayingStep);
    case kModeCopyMeter:
        return TickThenStep(e, &CopyMeterStep);
    case kModeReleaseAfterDialog:
        ReleaseStep(e);
        return true;
    case kModeRelease:
        return TickThenStep(e, &ReleaseWaitStep);
    case kModeVideoToEnd:
        return TickThenStep(e, &VideoToEndStep);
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
    if (e.hooks.PollMediaNotices)
        e.hooks.PollMediaNotices(e);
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
    // The countdown and its reload wrap as the script's 32-bit values do.
    const int taken = e.timerEventCountdown;
    e.timerEventCountdown = static_cast<int>(static_cast<std::uint32_t>(taken) - 1u);
    if (taken == 0) {
        int mode = e.eventHooks[TimerEvent].mode;
        if ((mode == 1 || mode == 2) && e.hooks.EnterScriptEvent &&
            !e.hooks.EnterScriptEvent(e, TimerEvent))
            return 0;
        e.timerEventCountdown =
            static_cast<int>(static_cast<std::uint32_t>(e.timerEventInterval) + 1u);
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
        // Every change of the running text resynchronises it.
        assert(e.runningText == ResolveCurrentText(e));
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
