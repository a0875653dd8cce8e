// The animation commands: animations on and off, a slot's state, phase mask
// and program data, the number of slots a tick runs, and the click-wait
// animation.
#pragma once

namespace korva {

struct Engine;

void FillAnimeCommands(Engine& e);

} // namespace korva
