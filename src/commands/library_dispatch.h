// The command libraries: one opcode each, whose instruction names a
// sub-command right after the header, as a byte (0x0E0 to 0x0E7) or as a u32
// word (0x0D0, 0x0D1). The dispatchers pick the sub-command's handler from
// the engine's tables; the library commands fill those tables.
#pragma once

#include "commands/command_records.h"
#include "commands/command_table.h"

#include <cstdint>

namespace korva {

struct Engine;

struct CommandLibInfo {
    CommandLib lib;
    std::uint16_t opcode;
    LibKind kind;
    int count; // sub-commands 0 to count - 1
    // The warning shown for any other sub-command (UTF-8); nullptr when such
    // an instruction is skipped without a box.
    const char* undefinedText;
};

const CommandLibInfo& LibInfo(CommandLib lib);
// The library at this opcode, or nullptr.
const CommandLibInfo* LibAtOpcode(std::uint16_t opcode);

// Sets the handler of a sub-command; a number outside the library's count is
// refused (false). The handler is entered with ScriptIP just past the
// sub-command number and returns like a command handler.
bool SetLibSubCommand(Engine& e, CommandLib lib, int sub, Handler handler);

// The dispatcher of a library, as it stands in OpcodeTable.
Handler LibDispatcher(CommandLib lib);

// Puts the ten dispatchers into OpcodeTable and empties every sub-command
// table; the library fill functions run after it.
void FillLibraryDispatchers(Engine& e);

} // namespace korva
