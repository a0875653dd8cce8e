// String variables: NUL-terminated Shift-JIS byte strings laid over
// ScriptVars. String n begins at byte 4 * strVarTable[n] of ScriptVars seen as
// little-endian bytes; position p of it is the byte p further on.
//
// Every access is bounded by ScriptVars: bytes outside it read as 0, writes
// there are dropped, and the first such access goes to the debug log. A
// string number outside the table names no bytes at all. Reading or writing
// a string charges the host's clock for the bytes it touches, so a run's
// virtual time bounds its work however long the strings are.
#pragma once

#include <cstdint>
#include <limits>
#include <string>
#include <string_view>

namespace korva {

struct Engine;

// The address a string number outside the table gives: so far below the
// array that no offset a script can add brings it back in.
constexpr std::int64_t kNoStrBytes = std::numeric_limits<std::int64_t>::min() / 4;

// The byte address of position p of string n (reported when n is outside the
// table).
std::int64_t StrByteAddress(Engine& e, std::int32_t n, std::int32_t p);

// The entry of string n, 0 when n is outside the table; a write there is
// dropped.
std::int32_t GetStrVarBase(Engine& e, std::int32_t n);
void SetStrVarBase(Engine& e, std::int32_t n, std::int32_t varIndex);

std::uint8_t ReadVarByte(Engine& e, std::int64_t address);
void WriteVarByte(Engine& e, std::int64_t address, std::uint8_t value);

// `count` (1 to 4) bytes from `address`, little-endian, zero-extended.
std::uint32_t ReadVarBytesLE(Engine& e, std::int64_t address, int count);
// The low `count` bytes of `value`, little-endian.
void WriteVarBytesLE(Engine& e, std::int64_t address, std::uint32_t value, int count);

// The bytes from `address` up to (not including) the first NUL. A string
// that runs to the end of the array ends there. The view lies in the
// variables themselves: it is good until they are next written.
std::string_view StrBytesView(Engine& e, std::int64_t address);
std::string ReadStrBytes(Engine& e, std::int64_t address);
// Writes `bytes` from `address` on (no NUL is added).
void WriteStrBytes(Engine& e, std::int64_t address, std::string_view bytes);
// Writes `count` copies of `value` from `address` on.
void FillStrBytes(Engine& e, std::int64_t address, std::uint64_t count, std::uint8_t value);

// The string at position p of string n.
std::string ReadStrVar(Engine& e, std::int32_t n, std::int32_t p);

} // namespace korva
