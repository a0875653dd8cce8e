// Entering a script event between two instructions: a label-mode event runs
// its handler like a gosub, a file-mode event loads its file at the next text
// level; both push the interrupted offset on SocStack and mode 0 above
// whatever wait is current, so the handler's return resumes the wait.
#pragma once

#include <cstdint>

namespace korva {

struct Engine;

// The hook of event `kind` to the label `label` of the text running now.
void SetLabelEventHook(Engine& e, int kind, std::uint32_t label);

// 1 entered (or nothing to enter), 0 the entry failed and the program ends.
int EnterScriptEvent(Engine& e, int kind);

} // namespace korva
