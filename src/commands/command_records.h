// The records the command conventions keep in the engine: the sub-command
// tables of the command libraries and the commands' own text buffers.
#pragma once

#include <array>
#include <cstddef>
#include <string>

namespace korva {

struct Engine;
using Handler = int (*)(Engine&);

// The byte- and word-dispatched command libraries, in opcode order.
enum class CommandLib : int {
    SaveGrph,        // 0x0D0, u32 sub-command
    GraphLib,        // 0x0D1, u32 sub-command
    IconLib,         // 0x0E0, byte sub-command
    MixerLib,        // 0x0E1
    SystemStatusLib, // 0x0E2
    FileTimeLib,     // 0x0E3
    CddaAviLib,      // 0x0E4
    SystemMouseLib,  // 0x0E5
    WheelLib,        // 0x0E6
    MesLib,          // 0x0E7
};
constexpr int kCommandLibCount = 10;
// The largest library, the graph lib, has 42 sub-commands.
constexpr int kMaxLibSubCommands = 42;

// Per library, the handler of each sub-command; an empty slot is treated as
// an undefined sub-command. Filled at start-up together with OpcodeTable.
struct CommandLibTables {
    std::array<std::array<Handler, kMaxLibSubCommands>, kCommandLibCount> sub{};
};

// The 260-byte file-name buffers of the file commands, each listed in the
// file-name debug window as "filename" + the command's name.
enum class NameBuffer : int {
    LoadGrph16,
    LoadGrph256,
    LoadGrph24b,
    ExistFile,
    SaveReg,
    LoadReg,
    SaveGame,
    LoadGame,
    CreateProcess1,
    CreateProcess2,
    CopyFile1,
    CopyFile2,
    DeleteFile,
    ProgramManager,
    LoadWav,
    CopyFileLzss1,
    CopyFileLzss2,
    CopyFileMeter1,
    CopyFileMeter2,
    SaveSprite0,
    SaveSprite1,
    LoadSprite0,
    LoadSprite1,
    SaveGrph,
};
constexpr int kNameBufferCount = 24;

// Expanded texts other than file names (messages, registry paths, menu item
// texts, command lines) go to shared 4096-byte buffers; a command with
// several texts uses several.
constexpr int kSharedTextBufferCount = 4;

// A buffer keeps its text after the command, until the next command that
// uses it, so the debug window can show the name a command used last.
struct CommandBuffers {
    std::array<std::string, kNameBufferCount> names;
    std::array<std::string, kSharedTextBufferCount> shared;
};

} // namespace korva
