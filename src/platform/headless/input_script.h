// The timed-input file of automated runs: one event a line, "#" comments and
// blank lines skipped; the first field is the virtual millisecond since the
// start.
//   MS key VK               down, then up 50 ms later
//   MS keydown VK | MS keyup VK
//   MS click X Y [BUTTON]   move, down, then up 50 ms later
//   MS down X Y [BUTTON] | MS up X Y [BUTTON]
//   MS move X Y
//   MS wheel DELTA [X Y]
// VK is decimal, 0x hex or a name (RETURN, SPACE, ESCAPE, TAB, SHIFT,
// CONTROL, UP, DOWN, LEFT, RIGHT, A-Z, 0-9, F1-F12, NUMPAD0-NUMPAD9; a lone
// digit is the name of its key);
// BUTTON is left (the default), right or middle; X, Y are client points of
// the main window.
#pragma once

#include "platform/headless/headless_host.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace korva {

// The events in file order, or none with `error` naming the first bad line.
std::optional<std::vector<InputEvent>> ParseInputScript(std::string_view text, std::string& error);

} // namespace korva
