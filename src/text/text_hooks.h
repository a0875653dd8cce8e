// The text engine's entry points that start-up, the wait modes and shutdown
// call through SubsystemHooks.
#pragma once

namespace korva {

struct Engine;

// The work bitmap at start-up, the typing tick and page clear of the wait
// modes.
void InstallTextHooks(Engine& e);
// What ResetEngine resets of the text engine: its state and the writing
// direction.
void ResetTextEngine(Engine& e);

} // namespace korva
