#include "commands/palette_commands.h"

#include "core/engine.h"
#include "core/log_kinds.h"
#include "core/operands.h"
#include "core/script_vars.h"
#include "graphics/palette.h"

#include <algorithm>
#include <string>

namespace korva {

namespace {

// Scripts give colours as 0x00BBGGRR, the tables hold 0x00RRGGBB: the
// same exchange of the low and the third byte turns one into the other.
std::uint32_t SwapRedBlue(std::uint32_t color) {
    return (color & 0xFF) << 16 | (color & 0xFF00) | (color >> 16 & 0xFF);
}

// Whether the palette has the entry; the first one it lacks is logged.
bool HasEntry(Engine& e, std::int32_t index) {
    if (index >= 0 && index < kPaletteSize)
        return true;
    ReportOnce(e, kLogPaletteRange, "palette index out of range: " + std::to_string(index));
    return false;
}

// The unfaded colour of an entry; 0 outside the table.
std::uint32_t BaseColor(Engine& e, std::int32_t index) {
    return HasEntry(e, index) ? e.palette.baseColorTable[static_cast<std::size_t>(index)] : 0;
}

enum class Apply { Batched, Never };

void Finish(Engine& e, Apply apply) {
    if (apply == Apply::Batched)
        SetPaletteUnlessBatched(e);
}

int CmdPaletteApply(Engine& e) {
    e.scriptIP += 4;
    SetPalette(e);
    return 0;
}

// V index, V r, V g, V b; components above 255 spill into their neighbours.
template <Apply apply> int CmdSetPaletteRgb(Engine& e) {
    e.scriptIP += 4;
    const std::int32_t index = EvalInt(e);
    const auto r = static_cast<std::uint32_t>(EvalInt(e));
    const auto g = static_cast<std::uint32_t>(EvalInt(e));
    const auto b = static_cast<std::uint32_t>(EvalInt(e));
    if (e.operandFault)
        return 0;
    SetPaletteEntry(e, index, ((r * 256 | g) * 256) | b);
    Finish(e, apply);
    return 0;
}

// V index, V colour (0x00BBGGRR).
template <Apply apply> int CmdSetPaletteColor(Engine& e) {
    e.scriptIP += 4;
    const std::int32_t index = EvalInt(e);
    const auto color = static_cast<std::uint32_t>(EvalInt(e));
    if (e.operandFault)
        return 0;
    SetPaletteEntry(e, index, SwapRedBlue(color));
    Finish(e, apply);
    return 0;
}

// V level: the level itself; the fade's target stays.
int CmdSetBrightness(Engine& e) {
    e.scriptIP += 4;
    const std::int32_t level = EvalInt(e);
    if (e.operandFault)
        return 0;
    SetVar(e, kVarFadeLevel, level);
    ApplyPaletteFade(e);
    Finish(e, Apply::Batched);
    return 0;
}

// Holds the script on this instruction while the fade runs; always yields.
int CmdWaitFade(Engine& e) {
    if (!IsPaletteFadeDone(e)) {
        e.scriptIP = e.instrStart;
        return 1;
    }
    e.scriptIP += 4;
    Finish(e, Apply::Batched);
    return 1;
}

// R red, R green, R blue, V index.
int CmdGetPaletteRgb(Engine& e) {
    e.scriptIP += 4;
    const std::int32_t red = EvalVarRef(e);
    const std::int32_t green = EvalVarRef(e);
    const std::int32_t blue = EvalVarRef(e);
    const std::int32_t index = EvalInt(e);
    if (e.operandFault)
        return 0;
    const std::uint32_t c = BaseColor(e, index);
    SetVar(e, red, static_cast<std::int32_t>(c >> 16 & 0xFF));
    SetVar(e, green, static_cast<std::int32_t>(c >> 8 & 0xFF));
    SetVar(e, blue, static_cast<std::int32_t>(c & 0xFF));
    return 0;
}

// R var, V index.
int CmdGetPaletteColor(Engine& e) {
    e.scriptIP += 4;
    const std::int32_t var = EvalVarRef(e);
    const std::int32_t index = EvalInt(e);
    if (e.operandFault)
        return 0;
    SetVar(e, var, static_cast<std::int32_t>(SwapRedBlue(BaseColor(e, index))));
    return 0;
}

// V index, V flag: only the flag byte changes.
int CmdSetPaletteFlag(Engine& e) {
    e.scriptIP += 4;
    const std::int32_t index = EvalInt(e);
    const std::int32_t flag = EvalInt(e);
    if (e.operandFault)
        return 0;
    if (HasEntry(e, index))
        e.palette.changeable[static_cast<std::size_t>(index)] = static_cast<std::uint8_t>(flag);
    return 0;
}

// R var, V index: the flag as a signed byte.
int CmdGetPaletteFlag(Engine& e) {
    e.scriptIP += 4;
    const std::int32_t var = EvalVarRef(e);
    const std::int32_t index = EvalInt(e);
    if (e.operandFault)
        return 0;
    std::int8_t flag = 0;
    if (HasEntry(e, index))
        flag = static_cast<std::int8_t>(e.palette.changeable[static_cast<std::size_t>(index)]);
    SetVar(e, var, flag);
    return 0;
}

// The k (0 to count - 1) of a block command that can matter: the variable
// inside ScriptVars and, where entries are written, the entry inside the
// palette. The others would only be dropped, so they are not walked.
struct BlockRange {
    std::int64_t first = 0, end = 0;
};
BlockRange Block(Engine& e, std::int32_t firstIndex, std::int32_t firstVar, std::int32_t count,
                 bool entriesWritten) {
    const auto vars = static_cast<std::int64_t>(e.scriptVars.size());
    std::int64_t lo = std::max<std::int64_t>(0, -std::int64_t{firstVar});
    std::int64_t hi = std::min<std::int64_t>(count, vars - firstVar);
    if (entriesWritten) {
        lo = std::max<std::int64_t>(lo, -std::int64_t{firstIndex});
        hi = std::min<std::int64_t>(hi, kPaletteSize - std::int64_t{firstIndex});
    }
    if (count > 0 && (lo > 0 || hi < count))
        ReportOnce(e, kLogPaletteRange,
                   "palette block of " + std::to_string(count) + " entries from " +
                       std::to_string(firstIndex) + " and R" + std::to_string(firstVar) +
                       " leaves its tables");
    return {lo, std::max(lo, hi)};
}

// V first index, V first variable, V count.
template <Apply apply> int CmdSetPaletteFromVars(Engine& e) {
    e.scriptIP += 4;
    const std::int32_t first = EvalInt(e);
    const std::int32_t var = EvalInt(e);
    const std::int32_t count = EvalInt(e);
    if (e.operandFault)
        return 0;
    const BlockRange r = Block(e, first, var, count, true);
    for (std::int64_t k = r.first; k < r.end; ++k)
        SetPaletteEntry(e, static_cast<int>(first + k),
                        SwapRedBlue(static_cast<std::uint32_t>(GetVar(e, var + k))));
    Finish(e, apply);
    return 0;
}

// V first variable, V first index, V count.
int CmdGetPaletteToVars(Engine& e) {
    e.scriptIP += 4;
    const std::int32_t var = EvalInt(e);
    const std::int32_t first = EvalInt(e);
    const std::int32_t count = EvalInt(e);
    if (e.operandFault)
        return 0;
    const BlockRange r = Block(e, first, var, count, false);
    for (std::int64_t k = r.first; k < r.end; ++k)
        SetVar(e, var + k,
               static_cast<std::int32_t>(
                   SwapRedBlue(BaseColor(e, static_cast<std::int32_t>(first + k)))));
    return 0;
}

} // namespace

void FillPaletteCommands(Engine& e) {
    auto& t = e.opcodeTable;
    t[0x100] = &CmdPaletteApply;
    t[0x101] = &CmdSetPaletteRgb<Apply::Batched>;
    t[0x102] = &CmdSetPaletteColor<Apply::Batched>;
    t[0x103] = &CmdSetBrightness;
    t[0x110] = &CmdWaitFade;
    t[0x111] = &CmdSetPaletteRgb<Apply::Never>;
    t[0x112] = &CmdSetPaletteColor<Apply::Never>;
    t[0x113] = &CmdGetPaletteRgb;
    t[0x114] = &CmdGetPaletteColor;
    t[0x115] = &CmdSetPaletteFlag;
    t[0x116] = &CmdGetPaletteFlag;
    t[0x117] = &CmdSetPaletteFromVars<Apply::Batched>;
    t[0x118] = &CmdSetPaletteFromVars<Apply::Never>;
    t[0x119] = &CmdGetPaletteToVars;
}

} // namespace korva
