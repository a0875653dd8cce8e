// The names, opcodes and operand kinds of the script commands. The script
// assembler takes its names from here, so scripts and engine cannot disagree.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace korva {

// How a library command picks its sub-command: an inline byte or u32 right
// after the instruction header.
enum class LibKind { None, Byte, Word };

// Operand kinds, one letter each, in the order the handler reads them:
//   V value expression, R expression naming a variable, T inline text,
//   L label (u32 offset), B byte, D u32 word, X the removal program's
//   six-byte record (a constant, a variable or a variable's variable).
// A trailing group in [] is optional and taken whole (groups may nest, as in
// "RRRR[V]" inside another group); a kind followed by * repeats to the end of
// the instruction.
struct CommandInfo {
    std::uint16_t opcode;
    const char* name;
    int subCommand; // -1 for a command that is not in a library
    LibKind lib;
    const char* operands;
};

// Every command, sorted by opcode, then by sub-command. The extension opcodes
// 0x300 to 0x31F are different commands in the two programs: such an opcode
// may have a row for each.
std::span<const CommandInfo> CommandTable();

// The command with this name, or nullptr.
const CommandInfo* FindCommand(std::string_view name);

} // namespace korva
