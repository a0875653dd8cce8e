// Small lexical helpers shared by the parts of the assembler.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace korva::kas {

std::string_view Trim(std::string_view s);

constexpr bool IsIdentStart(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
}
constexpr bool IsIdentChar(char c) {
    return IsIdentStart(c) || (c >= '0' && c <= '9');
}

// True when `s` is a whole identifier: [A-Za-z_][A-Za-z0-9_]*.
bool IsIdentifier(std::string_view s);

// A whole integer: an optional '-', then decimal digits or 0x and hex digits.
// nullopt when `s` is not one or does not fit 64 bits.
std::optional<std::int64_t> ParseInteger(std::string_view s);

// The integer in `s` when it lies in [low, high]; throws AsmError naming
// `what` otherwise.
std::int64_t ParseIntegerIn(std::string_view s, std::int64_t low, std::int64_t high,
                            std::string_view what);

// The line up to a ';' that is not inside a double-quoted text.
std::string_view StripComment(std::string_view line);

// Splits an operand list at the commas outside texts, parentheses and
// brackets; each piece is trimmed. An empty list gives no operands.
std::vector<std::string_view> SplitOperands(std::string_view list);

void PutU16(std::vector<std::uint8_t>& out, std::uint16_t v);
void PutU32(std::vector<std::uint8_t>& out, std::uint32_t v);

} // namespace korva::kas
