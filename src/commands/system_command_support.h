// What the file, registry, process and system commands and their two
// libraries share: string destinations, the bytes of ScriptVars from a
// variable on, texts expanded into the shared buffers.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace korva {

struct Engine;
struct SystemTime;

// Writes `text` and a NUL at byte `off` of string variable `s`, at most
// `size` bytes with the NUL when `size` is given (a text that does not fit
// is cut at a whole character). Nothing lands outside ScriptVars.
void StoreString(Engine& e, std::int32_t s, std::int32_t off, std::string_view text,
                 std::int64_t size = -1);

// The bytes of ScriptVars from variable `var` on, at most `count` bytes (all
// to the end when count is negative): empty for a variable outside the
// array, and cut where the array ends (the cut is logged once).
std::span<std::uint8_t> VarBytes(Engine& e, std::int32_t var, std::int64_t count = -1);

// A text operand expanded (mode 0) into shared buffer `which`.
std::string ReadText(Engine& e, int which);

// After a saved game was loaded: the engine reset and the saved main script
// started from its first instruction (0), or the program ended with the
// script's box (-1).
int RestartSavedMainScript(Engine& e);

// The eight parts of a time record into eight variables, and back from
// eight values (each cut to 16 bits).
void StoreTimeParts(Engine& e, const std::array<std::int32_t, 8>& vars, const SystemTime& t);
SystemTime TimeFromParts(const std::array<std::int32_t, 8>& values);
std::array<std::int32_t, 8> ReadVarRefs8(Engine& e);
std::array<std::int32_t, 8> ReadValues8(Engine& e);

} // namespace korva
