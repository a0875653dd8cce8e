// The graph lib's sub-commands 0 to 34 and 37 to 41: the gradation and blend
// primitives, the direct window blit, the pixel transfers to and from
// variables and the stretched copy (35 and 36 are the image commands').
#pragma once

namespace korva {

struct Engine;

void FillGraphLibCommands(Engine& e);

} // namespace korva
