// The icon lib: the choice menus' warp points, texts, rectangles, key
// bindings and start mode, the icon data that region choices draw from, the
// click-wait keys, and two small stores for scripts.
#pragma once

namespace korva {

struct Engine;

void FillIconLib(Engine& e);

} // namespace korva
