// The drawing records that animation programs and choice-menu draw lists
// share: int32 words, a code and its operands. Codes -4 to -11 fill and
// copy, -12 swaps two surfaces' pixels, -13 to -46 run the gradation
// primitives (odd codes refresh the written window, even ones do not), and
// a code of 0 or more draws that sprite.
#pragma once

#include <cstdint>
#include <span>

namespace korva {

struct Engine;

constexpr std::int32_t kRecordEnd = -1;
constexpr std::int32_t kRecordPause = -2;
constexpr std::int32_t kRecordJump = -3;
constexpr std::int32_t kSpriteRecordWords = 5;

// Words of the drawing record with this code (a sprite record for 0 or
// more), or 0 for a code that is no drawing record (-3 and above -4, below
// -46).
int DrawOpcodeLength(std::int32_t code);

// Runs one drawing record whose words (code first) are all there; its
// result: what ClsRect or CopyRect gave, else 0. A fill or copy with an
// effect draws what it draws at once; no timed dissolve is started, and a
// pending one is left as it was.
int RunDrawOpcode(Engine& e, std::span<const std::int32_t> record);

// Exchanges the pixels of two surfaces; refused (logged) unless both have
// the same size, depth and pitch.
void SwapSurfacePixels(Engine& e, int a, int b);

// Runs the records of a draw list up to its end mark -1: codes -4 to -42 as
// drawing records, any other value as a sprite record. Returns the result
// of the last record, 0 for an empty list. A record running past the list
// stops it.
int RunDrawList(Engine& e, std::span<const std::int32_t> list);

} // namespace korva
