/*
 * Checks a script variable index before touching the vector; reads and writes share one test and
 * one log kind.
 */
#include "core/script_vars.h"

#include "core/engine.h"
#include "core/log_kinds.h"

#include <array>

namespace korva {

// The sign test comes first: cast to unsigned, a negative index would turn into a huge one. An
// empty vector rejects every index.
bool VarInRange(const Engine& e, std::int64_t index) {
    return index >= 0 && static_cast<std::uint64_t>(index) < e.scriptVars.size();
}

std::int32_t GetVar(Engine& e, std::int64_t index) {
    if (VarInRange(e, index))
        return e.scriptVars[static_cast<std::size_t>(index)];
    ReportOnce(e, kLogVarRange,
               [&] { return "variable index out of range: " + std::to_string(index); });
    return 0;
}

void SetVar(Engine& e, std::int64_t index, std::int32_t value) {
    if (VarInRange(e, index)) {
        e.scriptVars[static_cast<std::size_t>(index)] = value;
        return;
    }
    ReportOnce(e, kLogVarRange,
               [&] { return "variable index out of range: " + std::to_string(index); });
}

void PresetSystemVars(Engine& e) {
    // Palette fade, choice text states (normal, hover, pressed), message text.
    static constexpr std::array<std::int32_t, 24> kPresets = {
        256, 0,   0xFFFFFF, 256, 8, 255, 0, 0, 3, 252, 253, 251,
        7,   252, 253,      255, 7, 255, 0, 0, 3, 0,   0,   0};
    // kPresets[2], 0xFFFFFF, lands in variable 1002. scriptVars must already be sized, or SetVar
    // drops these writes.
    for (std::size_t i = 0; i < kPresets.size(); ++i)
        SetVar(e, 1000 + static_cast<std::int64_t>(i), kPresets[i]);
}

} // namespace korva
