// The message text commands: typing a message, the text area and its
// fields, the click-wait skip, the writing direction, the font and the user
// glyphs.
#pragma once

namespace korva {

struct Engine;

void FillMessageTextCommands(Engine& e);

} // namespace korva
