// The gauge panel: a status strip composed from the parts surfaces 32 to 35
// into a target surface (a bar with a level and a split point, a knob, an
// animated pointer, a marker that drops in and blinks, an intro overlay).
// Every moving part approaches its target a few pixels per draw.
#pragma once

namespace korva {

struct Engine;

constexpr int kGaugePixels = 413; // the bar's pixels for 1000 per mille

void GaugeInit(Engine& e);
void GaugeReset(Engine& e);
void GaugeResetIfZero(Engine& e, int v);
void GaugeRedraw(Engine& e, int advance);
// The engine tick: one advancing draw while animating and shown.
void GaugeTick(Engine& e);
void GaugeDraw(Engine& e, int advance);

// One approach step of `current` toward `target`: |distance| >> 3, kept
// within 2..6, never past the target.
int GaugeApproach(int current, int target);

} // namespace korva
