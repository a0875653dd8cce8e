// The chip and sprite commands: the pool and the sprite memory allocated,
// rectangles cut into them and drawn back, frames tiled from nine chips and
// the sprite memory kept in its store files.
#pragma once

namespace korva {

struct Engine;

void FillChipSpriteCommands(Engine& e);

} // namespace korva
