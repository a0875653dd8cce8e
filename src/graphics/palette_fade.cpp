// The fade of the game's colours toward a dark or a bright colour by level,
// and its stepping on the engine tick.
#include "core/engine.h"
#include "core/script_vars.h"
#include "graphics/palette.h"

#include <algorithm>

namespace korva {

namespace {

// Products wrap as the system's 32-bit arithmetic does; shifts of negative
// values are arithmetic.
std::int32_t Mul(std::int32_t a, std::int32_t b) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) * static_cast<std::uint32_t>(b));
}
std::int32_t Add(std::int32_t a, std::int32_t b) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) + static_cast<std::uint32_t>(b));
}
std::int32_t Sub(std::int32_t a, std::int32_t b) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) - static_cast<std::uint32_t>(b));
}

struct FadeTarget {
    std::int32_t depth;
    std::uint32_t color; // 0x00BBGGRR
};

// Levels below 256 fade toward the dark colour, from 256 toward the bright
// one; above 511 counts as 511. A level below 0 is not capped.
FadeTarget CurrentFade(Engine& e) {
    std::int32_t level = GetVar(e, kVarFadeLevel);
    if (level < 256)
        return {Sub(255, level), static_cast<std::uint32_t>(GetVar(e, kVarFadeDark))};
    level = std::min(level, 511);
    return {level - 256, static_cast<std::uint32_t>(GetVar(e, kVarFadeBright))};
}

std::uint32_t Fade(std::uint32_t base, const FadeTarget& f) {
    // The target is 0x00BBGGRR, the base 0x00RRGGBB.
    const int r = FadeComponent((base >> 16) & 0xFF, f.color & 0xFF, f.depth);
    const int g = FadeComponent((base >> 8) & 0xFF, (f.color >> 8) & 0xFF, f.depth);
    const int b = FadeComponent(base & 0xFF, (f.color >> 16) & 0xFF, f.depth);
    return static_cast<std::uint32_t>(r << 16 | g << 8 | b);
}

} // namespace

std::uint8_t FadeComponent(int x, int t, int d) {
    const std::int32_t inner = Mul(256 - t, d) >> 8;
    const std::int32_t kept = Mul(x, 256 - inner) >> 8;
    const std::int32_t moved = Mul(Mul(256 - x, t), d) >> 16;
    return static_cast<std::uint8_t>(Add(kept, moved));
}

std::uint32_t FadedColor(Engine& e, std::uint32_t base) {
    return Fade(base, CurrentFade(e));
}

void ApplyPaletteFade(Engine& e) {
    PaletteState& p = e.palette;
    const FadeTarget f = CurrentFade(e);
    for (int i = kFirstGameColor; i <= kLastGameColor; ++i) {
        auto n = static_cast<std::size_t>(i);
        const std::uint32_t base = p.baseColorTable[n];
        const std::uint32_t color = p.changeable[n] ? Fade(base, f) : base & 0x00FFFFFFu;
        LogPaletteEntry& log = p.logPalette.entries[n];
        log.red = static_cast<std::uint8_t>(color >> 16);
        log.green = static_cast<std::uint8_t>(color >> 8);
        log.blue = static_cast<std::uint8_t>(color);
        p.dibColorTable[n] = (p.dibColorTable[n] & 0xFF000000u) | color;
    }
}

void PaletteFadeStep(Engine& e) {
    const std::int32_t level = GetVar(e, kVarFadeLevel);
    const std::int32_t target = GetVar(e, kVarFadeTarget);
    const std::int32_t step = GetVar(e, kVarFadeStep);
    if (level == target || step == 0)
        return;
    const std::int32_t next =
        target > level ? std::min(Add(level, step), target) : std::max(Sub(level, step), target);
    SetVar(e, kVarFadeLevel, next);
    ApplyPaletteFade(e);
    SetPalette(e);
}

int IsPaletteFadeDone(Engine& e) {
    return GetVar(e, kVarFadeLevel) == GetVar(e, kVarFadeTarget) || GetVar(e, kVarFadeStep) == 0
               ? 1
               : 0;
}

} // namespace korva
