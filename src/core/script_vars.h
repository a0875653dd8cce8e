// Bounded access to ScriptVars: an index outside the array reads 0 and a
// write there is dropped; the first such access is logged.
#pragma once

#include <cstdint>

namespace korva {

struct Engine;

std::int32_t GetVar(Engine& e, std::int64_t index);
void SetVar(Engine& e, std::int64_t index, std::int32_t value);
bool VarInRange(const Engine& e, std::int64_t index);

// The presets of the engine variables 1000 to 1023.
void PresetSystemVars(Engine& e);

} // namespace korva
