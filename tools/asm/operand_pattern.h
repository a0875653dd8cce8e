// Matching a command's operand list against the kinds of its table row
// ("V", "RV", "[V]", "V*", "RRRR[V]", ...).
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace korva::kas {

// The kind letter of each of `count` operands, or nullopt when the pattern
// takes no such number. Optional groups are taken whole and in order, the
// earliest first.
std::optional<std::string> MatchOperands(std::string_view pattern, std::size_t count);

// "no operands", "1 operand", "0 or 1 operands", "2, 6 or 7 operands",
// "at least 1 operand".
std::string DescribeOperandCounts(std::string_view pattern);

} // namespace korva::kas
