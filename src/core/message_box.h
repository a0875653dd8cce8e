// Boxes the engine shows: the warning box that names the main script, the
// start-up boxes and the Retry/Cancel loop that resource failures use.
#pragma once

#include "platform/host.h"

#include <cstddef>
#include <string>

namespace korva {

struct Engine;

// text + " (" + main script name + ")", caption entry 1, owner the main window.
// While it is open the interpreter waits in mode 1.
int ScriptMessageBox(Engine& e, const std::string& text, BoxButtons buttons,
                     BoxIcon icon = BoxIcon::Warning);
// The same for a text in two parts (a name and the phrase after it).
int ScriptMessageBox2(Engine& e, const std::string& first, const std::string& second,
                      BoxButtons buttons, BoxIcon icon = BoxIcon::Warning);

// The box text is built in a buffer of this size, NUL included; a longer
// text is cut at a whole character before the script's name.
constexpr std::size_t kScriptBoxTextSize = 32768;

// A Retry/Cancel warning box through ScriptMessageBox; true = Retry.
bool AskRetry(Engine& e, const std::string& text);

// A box owned by the main window with entry 1 as caption, without the script name.
int AppMessageBox(Engine& e, const std::string& text, BoxButtons buttons,
                  BoxIcon icon = BoxIcon::Warning);

} // namespace korva
