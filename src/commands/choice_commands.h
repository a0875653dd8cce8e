// The choice-menu commands (build, show and read menus, bind keys) and the
// commands of the keys and buttons that end click waits.
#pragma once

namespace korva {

struct Engine;

void FillChoiceCommands(Engine& e);
void FillWaitKeyCommands(Engine& e);

} // namespace korva
