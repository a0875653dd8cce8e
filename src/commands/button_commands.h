// The button commands: define, delete and clear the on-screen buttons.
#pragma once

namespace korva {

struct Engine;

void FillButtonCommands(Engine& e);

} // namespace korva
