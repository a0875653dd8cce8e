// Which family of commands each opcode belongs to: the opcode map as data.
// The fill functions of opcode_map.cpp put each family's handlers into its
// slots; a slot of a family not built yet keeps UndefinedCommand.
#pragma once

#include <cstdint>
#include <span>

namespace korva {

enum class OpcodeFamily {
    None,            // in no family: UndefinedCommand
    Free,            // the four free slots among the base commands: UndefinedCommand
    End,             // _end
    Surfaces,        // surfaces, windows, display, cursor
    Images,          // images, fills and copies, copy patterns, BMP saving
    Sprites,         // chips and sprites
    MessageText,     // message text, font, choices, buttons, wait keys
    ScriptControl,   // script files, events, waits, run-fast flag, data tables, debug print
    FilesAndSystem,  // files, folders, saved games, registry, processes, archive, drives, time
    Media,           // CD audio, MIDI, wave sounds, animations
    MenusAndDialogs, // menus, message box, dialogs
    Library,         // byte- or word-dispatched command libraries (library_dispatch.h)
    CallFrames,      // 0x0E8 to 0x0EA
    Palette,
    Variables, // variables and arithmetic, flow control, blocks, string variables, snapshots
    Extension, // 0x300 to 0x31F: KORVA's extension opcodes, PELTAN's pair tables
    CharClasses,
    StringOps, // the string-variable operations from 0x45D
    Lines,
    Skipped, // 0x1000 and above: skipped by the dispatcher, never in the table
};

struct OpcodeRange {
    std::uint16_t first;
    std::uint16_t last;
    OpcodeFamily family;
};

// The map's rows, sorted and disjoint; opcodes between rows are in no family.
std::span<const OpcodeRange> OpcodeMap();

OpcodeFamily FamilyOf(std::uint32_t opcode);

} // namespace korva
