// The wait-mode stack of the interpreter.
#pragma once

namespace korva {

struct Engine;

// Wait modes: what one engine tick does.
enum VmMode : int {
    kModeRunning = 0,
    kModeBox = 1,
    kModeTimedFill = 2,
    kModeTimedCopy = 3,
    kModePause = 4,
    kModeTyping = 5,
    kModeClickWait = 6,
    kModeAnyKey = 7,
    kModeVideoOrClick = 8,
    kModeChoice = 9,
    kModeWaitUntil = 10,
    kModeCdPlaying = 11,
    kModeCopyMeter = 12,
    kModeReleaseAfterDialog = 13,
    kModeRelease = 14,
    kModeVideoToEnd = 15,
};

// An overflow or underflow of the 16-entry stack is a broken script: it is
// reported through the script-error path and the stack is left as it was.
void PushVmState(Engine& e, int mode);
void PushVmStateBelow(Engine& e, int mode);
void PopVmState(Engine& e);
void PopVmStates(Engine& e, int n);
void ResetVmState(Engine& e);

} // namespace korva
