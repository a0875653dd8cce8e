// The bracket around every modal dialog the engine opens.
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

// Mode 1 while the dialog is open, the input method editor on meanwhile, then
// a wait for the primary button to be up, input flushed and the release wait
// (mode 13) pushed. IdOk or IdCancel.
int RunDialogBracket(Engine& e, DialogRequest request, std::string& text);

} // namespace korva
