// The script assembler: readable source, one instruction a line, to the
// engine's compiled script text.
//
//   ; comment                     blank lines and comments are skipped
//   name:                         a label: the offset of the next instruction
//   _wait_click 0                 a command from the command table, operands
//   _wait R10 * 2 + 5             checked against its kinds and comma-separated
//   .op 0x026 V:1, T:"x", len=9   any opcode with typed operands V: R: T: L: B:
//                                 D: and an optional forced length field
//   .bytes 01 00 03               raw bytes with no header
//   .text "NAME.SO4"              a raw NUL-terminated text with no header
//
// Operands by kind: V and R are expressions (see expr_compiler.h), R must name
// a variable; T is a "text" in UTF-8, stored as NUL-terminated Shift-JIS; L a
// label name or a number; B a byte (-128 to 255); D a u32 word.
#pragma once

#include <cstdint>
#include <map>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace korva {

struct CommandInfo;

struct AsmResult {
    bool ok = false;
    std::vector<std::uint8_t> text;              // the unpacked script text
    std::string error;                           // "line N: message"; empty when ok
    int errorLine = 0;                           // N of the error, 0 when ok
    std::map<std::string, std::uint32_t> labels; // offsets from the text's start
};

// Assembles `source`; stops at the first error.
AsmResult Assemble(std::string_view source);
// The same against another command table (tests of rows this build lacks).
AsmResult Assemble(std::string_view source, std::span<const CommandInfo> commands);

// For tests: the text, or std::runtime_error with the error.
std::vector<std::uint8_t> AssembleOrDie(std::string_view source);

} // namespace korva
