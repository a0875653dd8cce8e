// The script commands that show a message box or one of the engine's dialogs:
// _message_box, _about_dialog, _dir_dialog and _input_dialog. Each halts the interpreter
// in mode 1 while its box is open and yields into a release wait after it.
#pragma once

#include "platform/host.h"

#include <cstdint>

namespace korva {

struct Engine;

// A message-box type as scripts pass it (the system's MB_ values): buttons in
// bits 0 to 3, icon in bits 4 to 7.
BoxButtons BoxButtonsOfType(std::uint32_t type);
BoxIcon BoxIconOfType(std::uint32_t type);

int CmdMessageBox(Engine& e);
int CmdInputDialog(Engine& e);
int CmdDirDialog(Engine& e);

// Puts the handlers into the opcode table.
void FillBoxOpcodes(Engine& e);

} // namespace korva
