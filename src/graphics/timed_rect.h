// The timed fills and copies: one step every (variable 1024 + 1) engine
// ticks, painted into the destination and refreshed into its window, until
// the last step pops the wait. Effect 1 paints an 8-phase ordered pattern,
// effects from 2 on the tiles of copy pattern `effect`.
#pragma once

#include "graphics/fill_copy_state.h"

namespace korva {

struct Engine;

constexpr int kVarDissolveTicks = 1024; // engine ticks between the steps, less one

// Sets up the timed fill or copy that `d` describes, with the effect, from
// its first step; 1, for the caller to push VmState 2 or 3. An effect
// outside 0 to 17 is logged.
int StartTimedFill(Engine& e, const DissolveState& d, int effect);
int StartTimedCopy(Engine& e, const DissolveState& d, int effect);

// One tick of VmState 2 (the timed fill) and of VmState 3 (the timed copy).
void ClsRectTick(Engine& e);
void CopyRectTick(Engine& e);
// The fill's step back to 0 (engine reset).
void ClsRectTickReset(Engine& e);

} // namespace korva
