// The bracket around every modal dialog the engine opens, and the one-line
// text input dialog.
#pragma once

#include "platform/host.h"

#include <string>

namespace korva {

struct Engine;

// Removes one pending message of each kind for the slice window: primary,
// secondary and middle button down, the same three up, key down, key up.
void FlushInput(Engine& e);

// Busy-waits until the key or button is up.
void WaitUntilKeyUp(Engine& e, int virtualKey);

// The open of every command's box or dialog: mode 1 pushed. False when the
// wait stack was full; the script-error path has then run and nothing is to
// be shown.
bool BeginDialogBracket(Engine& e);

// The close of every command's box or dialog: mode 1 popped, a wait for the
// primary button to be up, input flushed and the release wait (mode 13)
// pushed, so the click or key that closed it does not reach the game.
void EndDialogBracket(Engine& e);
// Its steps after the pop: also where a dialog that does not open still
// waits for the release.
void WaitForReleaseAfterDialog(Engine& e);

// Mode 1 while the dialog is open, the input method editor on meanwhile,
// then EndDialogBracket. IdOk or IdCancel (also when it could not open).
int RunDialogBracket(Engine& e, DialogRequest request, std::string& text);

// The input dialog on e.dialogs.input, in the bracket: the result flag is 1
// after OK, and the destination holds the edit's last text (also after
// Cancel), at most size - 1 bytes and never half a character.
void RunInputDialog(Engine& e);

// The folder dialog on e.dialogs.dir in the bracket, likewise: ok is 1 after
// OK and the path holds the edit's last text.
void RunDirDialog(Engine& e);

} // namespace korva
