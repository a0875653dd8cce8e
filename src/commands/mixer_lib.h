// The mixer lib's sub-commands (KORVA only).
#pragma once

namespace korva {

struct Engine;

void FillMixerLib(Engine& e);

} // namespace korva
