#include "graphics/timed_rect.h"

#include "core/engine.h"
#include "core/log_kinds.h"
#include "core/script_vars.h"
#include "core/vm_state.h"
#include "graphics/copy.h"
#include "graphics/copy_patterns.h"
#include "graphics/fill.h"
#include "graphics/window_blit.h"

#include <string>

namespace korva {

namespace {

// The steps of each kind: the fill paints steps 1 to 8 (effect 1) or 1 to 9
// (tiles), the copy steps 0 to 9 either way.
constexpr int kFillFirstStep = 1;
constexpr int kFillLastPhaseStep = 8;
constexpr int kFillLastTileStep = 9;
constexpr int kCopyFirstStep = 0;
constexpr int kCopyLastStep = 9;

int Start(Engine& e, DissolveState& pending, const DissolveState& d, int effect, int firstStep,
          const char* who) {
    if (effect < 0 || effect > kLastCopyPattern)
        ReportOnce(e, kLogEffectRange,
                   std::string(who) + ": effect out of range: " + std::to_string(effect));
    pending = d;
    pending.effect = effect;
    pending.step = firstStep;
    pending.tickCounter = 0;
    return 1;
}

// Whether the slot still holds the section the dissolve was set up on.
bool SameSection(Engine& e, int slot, std::uint32_t handle) {
    const Surface* s = SurfaceAt(e, slot);
    return s && handle != 0 && s->dib.handle == handle;
}

// The pixels of step n: effect 1 paints phase n - 1, a tile effect tile
// (effect - 2) * 8 + n of the table (none past its end).
PixelSelection StepSelection(const Engine& e, const DissolveState& d) {
    if (d.effect == 1)
        return PixelSelection::OfPhase(d.step - 1);
    const std::int64_t tile =
        (std::int64_t{d.effect} - kFirstCopyPattern) * kTilesPerPattern + d.step;
    return PixelSelection::OfTile(CopyPatTile(e, tile));
}

// Counts the tick; true when a step is due.
bool StepDue(Engine& e, DissolveState& d) {
    d.tickCounter = static_cast<int>(static_cast<std::uint32_t>(d.tickCounter) + 1u);
    if (d.tickCounter <= GetVar(e, kVarDissolveTicks))
        return false;
    d.tickCounter = 0;
    return true;
}

// After a step: the next one, or the end of the wait past the last; the
// whole rectangle goes to the window either way.
void FinishStep(Engine& e, DissolveState& d, int last) {
    ++d.step;
    if (d.step > last) {
        d.step = 0;
        PopVmState(e);
    }
    RefreshWindowRect(e, d.destination, d.x, d.y, d.width, d.height);
}

// A surface freed or rebuilt under a running dissolve: the wait ends and
// nothing more is painted.
void Abandon(Engine& e, DissolveState& d) {
    ReportOnce(e, kLogPixelRange, "timed fill or copy: its surface was freed or replaced");
    d.step = 0;
    PopVmState(e);
}

} // namespace

int StartTimedFill(Engine& e, const DissolveState& d, int effect) {
    return Start(e, e.fillCopy.fill, d, effect, kFillFirstStep, "ClsRect");
}

int StartTimedCopy(Engine& e, const DissolveState& d, int effect) {
    return Start(e, e.fillCopy.copy, d, effect, kCopyFirstStep, "CopyRect");
}

void ClsRectTick(Engine& e) {
    DissolveState& d = e.fillCopy.fill;
    if (!SameSection(e, d.destination, d.destinationDib)) {
        Abandon(e, d);
        return;
    }
    if (!StepDue(e, d))
        return;
    if (!PaintFill(e, d, StepSelection(e, d)))
        ReportOnce(e, kLogPixelRange, "ClsRect: rectangle outside its surface");
    FinishStep(e, d, d.effect == 1 ? kFillLastPhaseStep : kFillLastTileStep);
}

void CopyRectTick(Engine& e) {
    DissolveState& d = e.fillCopy.copy;
    if (!SameSection(e, d.destination, d.destinationDib) ||
        !SameSection(e, d.source, d.sourceDib)) {
        Abandon(e, d);
        return;
    }
    if (!StepDue(e, d))
        return;
    if (!PaintCopy(e, d, StepSelection(e, d)))
        ReportOnce(e, kLogPixelRange, "CopyRect: rectangle outside its surface");
    FinishStep(e, d, kCopyLastStep);
}

void ClsRectTickReset(Engine& e) {
    e.fillCopy.fill.step = 0;
}

} // namespace korva
