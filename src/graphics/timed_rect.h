// The timed fills and copies: one step every (variable 1024 + 1) engine
// ticks, painted into the destination and refreshed into its window, until
// the last step pops the wait. Effect 1 paints an 8-phase ordered pattern,
// effects from 2 on the tiles of copy pattern `effect`.
#pragma once

namespace korva {

struct Engine;

constexpr int kVarDissolveTicks = 1024; // engine ticks between the steps, less one

// One tick of VmState 2 (the timed fill) and of VmState 3 (the timed copy).
void ClsRectTick(Engine& e);
void CopyRectTick(Engine& e);
// The fill's step back to 0 (engine reset).
void ClsRectTickReset(Engine& e);

} // namespace korva
