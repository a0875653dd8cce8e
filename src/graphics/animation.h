// Animations: 32 slots of drawing programs that the engine tick runs on the
// phases their masks select, and the click-wait animation that one slot
// plays while a click wait lasts.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

namespace korva {

struct Engine;

constexpr int kAnimeSlots = 32;
constexpr int kAnimeDataWords = 2048;
constexpr int kAnimePhases = 12;
// A slot that runs this many records in one tick without a pause or an end
// is looping for ever: it is stopped.
constexpr int kAnimeRecordsPerTick = 4 * kAnimeDataWords;

struct AnimeSlot {
    std::int32_t mode = 0; // 1 running
    std::int32_t pc = 0;   // data index of the next record
    std::int32_t wait = 0; // phase hits still to skip
    std::int32_t mask = 0; // bit p: runs on ticks of phase p
    std::array<std::int32_t, kAnimeDataWords> data{};
};

struct AnimeTable {
    std::int32_t on = 0;
    std::int32_t phase = 11;
    std::int32_t last = kAnimeSlots - 1; // highest slot a tick runs
    std::vector<AnimeSlot> slots = std::vector<AnimeSlot>(kAnimeSlots);
};

// The click-wait animation: kind -1 none, 0 the slot only, 1 a fill at its
// end, 2 a copy at its end, 3 a second slot held stopped meanwhile.
struct WaitAnime {
    std::int32_t kind = -1;
    std::int32_t slot = 0;
    std::int32_t stopSlot = -1;
    std::int32_t color = 0;
    std::int32_t x = 0, y = 0, w = 0, h = 0;
    std::int32_t source = 0, sx = 0, sy = 0;
    std::int32_t target = 0;
};

// Every engine reset: animations off, phase 11, all slots run, every slot
// stopped at data[0], no click-wait animation. Masks and data stay.
void ResetAnimeTable(Engine& e);

void AnimeTick(Engine& e);
void StartWaitAnime(Engine& e);
void EndWaitAnime(Engine& e);

// The slot operations of the animation commands. A slot number outside 0
// to 31 is refused (false) and changes nothing.
bool IsAnimeSlot(int slot);
void SetAnimeOn(Engine& e, bool on);
// Each of mode, pc and wait changes only when its value is not -1.
bool SetAnimeState(Engine& e, int slot, int mode, int start, int wait);
// Bit 11 from the first value, bit 0 from the last: mask = mask * 2 | value.
bool SetAnimeMask(Engine& e, int slot, std::span<const std::int32_t, kAnimePhases> values);
enum class AnimeDataResult { Stored, BadSlot, TooMuchData };
// data[start], data[start + 1], ... = values; refused whole when the start
// or the values would lie past index 2047.
AnimeDataResult SetAnimeData(Engine& e, int slot, std::int64_t start,
                             std::span<const std::int32_t> values);
// m from 1 to 32: slots 0 to m - 1 run.
bool SetAnimeMax(Engine& e, int m);
// No click-wait animation; every slot stopped at data[0].
void AnimeReset(Engine& e);
void SetWaitAnime(Engine& e, int slot);
void SetWaitAnimeFill(Engine& e, int slot, int color, int x, int y, int w, int h);
void SetWaitAnimeCopy(Engine& e, int slot, int source, int sx, int sy, int w, int h, int target,
                      int x, int y);
void SetWaitAnimeHold(Engine& e, int slot, int stopSlot);

} // namespace korva
