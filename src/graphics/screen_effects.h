// Screen transitions: the picture of a screen surface replaced by a new one
// from a source surface, step by step, each step shown in the window. A
// transition runs inside one script instruction, paced by the millisecond
// clock; a key or button press ends it early on the final picture.
// Surfaces are given by slot; every piece is clipped to the surfaces, so a
// type whose pieces assume a 640 x 480 screen draws what fits.
#pragma once

#include "platform/host.h"

#include <cstdint>

namespace korva {

struct Engine;

// The transition size from surface 0's size, and the two tables.
void SetEffectScreenSize(Engine& e);
void InitWaveTable(Engine& e);
void InitRuleFadeTable(Engine& e);

// Runs transition `type` (compared unsigned: types above 100 and negative
// ones are the 24-bit mask transitions) from `source` into `screen`.
void ScreenEffect(Engine& e, WindowId window, int screen, int source, std::int32_t type);

// Scrolls a strip of `end` source rows through the screen by `step` rows
// every `delay` ms. 0 when it ran to its end, -1 when input stopped it.
int ScrollEffect(Engine& e, WindowId window, int screen, int source, std::uint16_t delay,
                 std::int32_t step, std::int32_t end);

// 1 when key or button messages arrived since the last check.
int InputArrived(Engine& e);
// Removes one pending message of each button and key kind for the window and
// clears the Enter key's pressed mark. Returns 1.
int DrainInput(Engine& e, WindowId window);

// Fills the surface's rows (pitch x rows bytes, in whole 12-byte units) with
// the colour 0x00BBGGRR as blue, green, red bytes.
void FillSurfaceColor(Engine& e, int slot, std::uint32_t colour);

} // namespace korva
