// The mes lib: a whole message at once, the anti-alias weights, a second
// font with plain text output into surfaces, and two waits.
#pragma once

namespace korva {

struct Engine;

void FillMesLib(Engine& e);
// The mes lib's font goes at shutdown.
void FreeMesFont(Engine& e);

} // namespace korva
