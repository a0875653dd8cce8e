#include "commands/command_table.h"

#include <iterator>

namespace korva {

namespace {

// One row per command, sorted by opcode and sub-command. 0x000 is a second
// form of _end that forward scans do not stop at; scripts use 0x001.
constexpr CommandInfo kCommands[] = {
    {0x001, "_end", -1, LibKind::None, ""},
    {0x008, "_wait", -1, LibKind::None, "V"},
    {0x011, "_wait_click", -1, LibKind::None, "V"},
    {0x0D6, "_wait_release", -1, LibKind::None, "[V]"},
};

constexpr bool SameName(const char* a, const char* b) {
    for (; *a != '\0' || *b != '\0'; ++a, ++b) {
        if (*a != *b)
            return false;
    }
    return true;
}

// Kinds are known letters, groups balance, '*' follows a kind.
constexpr bool ValidOperands(const char* p) {
    int depth = 0;
    char previous = '\0';
    for (; *p != '\0'; previous = *p, ++p) {
        switch (*p) {
        case 'V':
        case 'R':
        case 'T':
        case 'L':
        case 'B':
        case 'D':
            break;
        case '[':
            ++depth;
            break;
        case ']':
            if (--depth < 0 || previous == '[')
                return false;
            break;
        case '*':
            if (previous == '\0' || previous == '[' || previous == ']' || previous == '*')
                return false;
            break;
        default:
            return false;
        }
    }
    return depth == 0;
}

constexpr bool TableIsWellFormed() {
    const std::size_t count = std::size(kCommands);
    for (std::size_t i = 0; i < count; ++i) {
        const CommandInfo& c = kCommands[i];
        if (c.name[0] != '_' || !ValidOperands(c.operands))
            return false;
        if ((c.lib == LibKind::None) != (c.subCommand < 0))
            return false;
        if (c.lib == LibKind::Byte && c.subCommand > 0xFF)
            return false;
        if (i > 0) {
            const CommandInfo& p = kCommands[i - 1];
            if (p.opcode > c.opcode || (p.opcode == c.opcode && p.subCommand >= c.subCommand))
                return false;
        }
        for (std::size_t j = 0; j < i; ++j) {
            if (SameName(kCommands[j].name, c.name))
                return false;
        }
    }
    return true;
}

static_assert(TableIsWellFormed(),
              "command table: rows must be sorted, named uniquely and use known operand kinds");

} // namespace

std::span<const CommandInfo> CommandTable() {
    return kCommands;
}

const CommandInfo* FindCommand(std::string_view name) {
    for (const CommandInfo& c : kCommands) {
        if (name == c.name)
            return &c;
    }
    return nullptr;
}

} // namespace korva
