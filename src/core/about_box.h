// The about box (version information): opened from the window menu, where the
// script runs on behind it, and by _about_dialog, which halts the script
// while it is open. Both are followed by a release wait.
#pragma once

#include <string>

namespace korva {

struct Engine;

// The version line: the version file's first line (cut at its first control
// character, at most 255 bytes) when the file named by entry 12 is found,
// else the program's own title and version line.
std::string AboutVersionLine(Engine& e);

// The box's title and its whole text: the version line, then two lines about
// the program. Shift-JIS.
std::string AboutBoxCaption();
std::string AboutBoxText(Engine& e);

// The window menu's item: the box opens without mode 1. Once the host has
// closed it (at once on a host that answers boxes itself), input is flushed,
// the primary button waited for and the release wait pushed.
void OpenMenuAboutBox(Engine& e);
// Finishes the window menu's box once the host has closed it; called with
// every timer message.
void ServiceMenuAboutBox(Engine& e);

// _about_dialog: no operands; the box modally in the dialog bracket.
int CmdAboutDialog(Engine& e);

} // namespace korva
