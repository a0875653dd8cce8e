// The mixer lib's sub-commands (KORVA only).
#pragma once

namespace korva {

struct Engine;

void FillMixerLib(Engine& e);
// Sub-command 6, the play length of a loaded wave sound, which the removal
// program's mixer lib keeps.
int MixerGetWaveLength(Engine& e);

} // namespace korva
