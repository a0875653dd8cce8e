/*
 * Runs small programs of integer records, one per slot, and the fill, copy or second slot that
 * goes with a click wait. AnimeTick steps the phase down and passes each running slot whose mask
 * has that phase's bit to RunSlot, unless the slot is still counting down a pause. RunSlot
 * executes records until a pause, an end, a bad record or a stop. Mode, pc and wait carry a slot's
 * state from tick to tick; the setters change it without running anything. StartWaitAnime and
 * EndWaitAnime act on the one record that the SetWaitAnime routines fill in.
 */
#include "graphics/animation.h"

#include "core/engine.h"
#include "core/log_kinds.h"
#include "graphics/copy.h"
#include "graphics/draw_records.h"
#include "graphics/fill.h"

#include <string>

namespace korva {

namespace {

void StopAt(AnimeSlot& s, int pc) {
    s.mode = 0;
    s.pc = pc;
}

// Runs the slot's program from pc until it pauses or ends. A record that
// lies past the slot's data, a code that is no record, or more records than
// one tick may run stop the slot where it is.
void RunSlot(Engine& e, int index, AnimeSlot& s) {
    for (int executed = 0;; ++executed) {
        if (executed == kAnimeRecordsPerTick) {
            ReportOnce(e, kLogAnimeProgram,
                       "animation slot " + std::to_string(index) + " loops without a pause");
            s.mode = 0;
            return;
        }
        // Neither SetAnimeState nor a jump checks pc, so it is tested here before each read.
        if (s.pc < 0 || s.pc >= kAnimeDataWords) {
            ReportOnce(e, kLogAnimeProgram,
                       "animation slot " + std::to_string(index) + " runs past its data");
            s.mode = 0;
            return;
        }
        const std::size_t pc = static_cast<std::size_t>(s.pc);
        const std::int32_t code = s.data[pc];
        if (code == kRecordEnd) {
            // Rewinds, so setting the mode to 1 again plays from the start; the error stops leave
            // pc where it was.
            StopAt(s, 0);
            return;
        }
        const std::span<const std::int32_t> rest(s.data.data() + pc, kAnimeDataWords - pc);
        const int length = code == kRecordPause || code == kRecordJump ? 2 : DrawOpcodeLength(code);
        // A length of 0 means no such record. A two-word record at index 2047 is refused as well,
        // since only one word is left.
        if (length == 0 || rest.size() < static_cast<std::size_t>(length)) {
            ReportOnce(e, kLogAnimeProgram,
                       "animation slot " + std::to_string(index) + ": bad record " +
                           std::to_string(code) + " at " + std::to_string(pc));
            s.mode = 0;
            return;
        }
        if (code == kRecordPause) {
            // With a pause of 2, the next two selected ticks count down to 1 and 0, and the third
            // resumes at the record after the pause.
            s.wait = rest[1];
            s.pc += 2;
            return;
        }
        if (code == kRecordJump) {
            s.pc = rest[1];
            continue;
        }
        RunDrawOpcode(e, rest.first(static_cast<std::size_t>(length)));
        s.pc += length;
        if (s.mode != 1)
            return; // a record's box or a handler stopped the slot
    }
}

void StartSlot(Engine& e, int slot) {
    if (!IsAnimeSlot(slot))
        return;
    AnimeSlot& s = e.anime.slots[static_cast<std::size_t>(slot)];
    s.mode = 1;
    s.pc = 0;
    s.wait = 0;
}

} // namespace

bool IsAnimeSlot(int slot) {
    return slot >= 0 && slot < kAnimeSlots;
}

void ResetAnimeTable(Engine& e) {
    AnimeTable& t = e.anime;
    t.on = 0;
    t.phase = 11;
    t.last = kAnimeSlots - 1;
    for (AnimeSlot& s : t.slots) {
        s.mode = 0;
        s.pc = 0;
        s.wait = 0;
    }
    e.waitAnime.kind = -1;
    e.waitAnime.stopSlot = -1;
}

void AnimeTick(Engine& e) {
    AnimeTable& t = e.anime;
    // The phase moves even while animations are off. It runs from 11 down to 0, then back to 11;
    // after ResetAnimeTable the first tick has phase 10.
    t.phase -= 1;
    if (t.phase < 0 || t.phase >= kAnimePhases)
        t.phase = kAnimePhases - 1;
    const std::int32_t bit = 1 << t.phase;
    if (t.on != 1)
        return;
    for (int i = 0; i <= t.last && i < kAnimeSlots; ++i) {
        AnimeSlot& s = t.slots[static_cast<std::size_t>(i)];
        if (s.mode != 1 || (s.mask & bit) == 0)
            continue;
        // Only ticks that the mask selects count: with a single mask bit, a wait of 3 lasts three
        // rounds of 12 ticks.
        if (s.wait != 0) {
            // Counts below 0 wrap as the 32-bit counter does.
            s.wait = static_cast<std::int32_t>(static_cast<std::uint32_t>(s.wait) - 1u);
            continue;
        }
        RunSlot(e, i, s);
    }
}

void StartWaitAnime(Engine& e) {
    const WaitAnime& w = e.waitAnime;
    if (w.kind == -1)
        return;
    // Stopped before the other slot starts, so a slot named in both roles ends up running.
    if (w.stopSlot != -1 && IsAnimeSlot(w.stopSlot))
        e.anime.slots[static_cast<std::size_t>(w.stopSlot)].mode = 0;
    StartSlot(e, w.slot);
}

void EndWaitAnime(Engine& e) {
    // The engine's record is not cleared here, so a later StartWaitAnime can play the same
    // animation again.
    const WaitAnime w = e.waitAnime;
    if (w.kind == -1)
        return;
    if (IsAnimeSlot(w.slot))
        e.anime.slots[static_cast<std::size_t>(w.slot)].mode = 0;
    switch (w.kind) {
    case 1:
        ClsRect(e, 0, w.color, 0, w.target, w.x, w.y, w.w, w.h, 1);
        break;
    case 2:
        CopyRect(e, 0, -1, 0, w.source, w.sx, w.sy, w.w, w.h, w.target, w.x, w.y, 1);
        break;
    case 3:
        // The held slot starts again from data[0], not from where it was stopped.
        if (w.stopSlot != -1)
            StartSlot(e, w.stopSlot);
        break;
    default:
        break;
    }
}

void SetAnimeOn(Engine& e, bool on) {
    e.anime.on = on ? 1 : 0;
}

bool SetAnimeState(Engine& e, int slot, int mode, int start, int wait) {
    if (!IsAnimeSlot(slot))
        return false;
    AnimeSlot& s = e.anime.slots[static_cast<std::size_t>(slot)];
    if (mode != -1)
        s.mode = mode;
    if (start != -1)
        s.pc = start;
    if (wait != -1)
        s.wait = wait;
    return true;
}

bool SetAnimeMask(Engine& e, int slot, std::span<const std::int32_t, kAnimePhases> values) {
    if (!IsAnimeSlot(slot))
        return false;
    // A 1 followed by eleven 0s gives 0x800, phase 11 only. A value above 1 reaches into higher
    // bits.
    std::uint32_t mask = static_cast<std::uint32_t>(values[0]);
    for (std::size_t i = 1; i < values.size(); ++i)
        mask = mask * 2u | static_cast<std::uint32_t>(values[i]);
    e.anime.slots[static_cast<std::size_t>(slot)].mask = static_cast<std::int32_t>(mask);
    return true;
}

AnimeDataResult SetAnimeData(Engine& e, int slot, std::int64_t start,
                             std::span<const std::int32_t> values) {
    if (!IsAnimeSlot(slot))
        return AnimeDataResult::BadSlot;
    // One value at 2047 fits, two do not; a start of 2048 is refused even with no values.
    if (start < 0 || start >= kAnimeDataWords ||
        start + static_cast<std::int64_t>(values.size()) > kAnimeDataWords)
        return AnimeDataResult::TooMuchData;
    AnimeSlot& s = e.anime.slots[static_cast<std::size_t>(slot)];
    for (std::size_t i = 0; i < values.size(); ++i)
        s.data[static_cast<std::size_t>(start) + i] = values[i];
    return AnimeDataResult::Stored;
}

bool SetAnimeMax(Engine& e, int m) {
    if (m < 1 || m > kAnimeSlots)
        return false;
    // Slots above the limit keep their state and are merely no longer visited.
    e.anime.last = m - 1;
    return true;
}

// Unlike ResetAnimeTable, this leaves the on switch, the phase and the slot limit alone.
void AnimeReset(Engine& e) {
    e.waitAnime.kind = -1;
    e.waitAnime.stopSlot = -1;
    for (AnimeSlot& s : e.anime.slots) {
        s.mode = 0;
        s.pc = 0;
        s.wait = 0;
    }
}

void SetWaitAnime(Engine& e, int slot) {
    e.waitAnime.kind = 0;
    e.waitAnime.slot = slot;
    // Clears what an earlier hold may have left, or StartWaitAnime would stop that slot.
    e.waitAnime.stopSlot = -1;
}

void SetWaitAnimeFill(Engine& e, int slot, int color, int x, int y, int w, int h) {
    WaitAnime& a = e.waitAnime;
    a.kind = 1;
    a.slot = slot;
    a.color = color;
    a.x = x;
    a.y = y;
    a.w = w;
    a.h = h;
    a.stopSlot = -1;
}

void SetWaitAnimeCopy(Engine& e, int slot, int source, int sx, int sy, int w, int h, int target,
                      int x, int y) {
    WaitAnime& a = e.waitAnime;
    a.kind = 2;
    a.slot = slot;
    a.source = source;
    a.sx = sx;
    a.sy = sy;
    a.w = w;
    a.h = h;
    a.target = target;
    a.x = x;
    a.y = y;
    a.stopSlot = -1;
}

// Both slot numbers are stored unchecked; they are tested when the wait starts and ends.
void SetWaitAnimeHold(Engine& e, int slot, int stopSlot) {
    e.waitAnime.kind = 3;
    e.waitAnime.slot = slot;
    e.waitAnime.stopSlot = stopSlot;
}

} // namespace korva
