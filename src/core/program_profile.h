// What tells the two programs apart: string table, window style, opcode
// handlers and engine-tick steps. The mains pick one.
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace korva {

struct Engine;

enum class ProgramKind { Korva, Peltan };

struct ProgramProfile {
    ProgramKind kind = ProgramKind::Korva;
    // String-table entries 1 to 19 (Shift-JIS); an entry meant to be empty
    // holds one line feed, an empty text counts as missing.
    std::array<std::string, 20> stringTable;
    std::uint32_t mainWindowStyle = 0x00CB0000;
    // The resources hold the CD drive dialog (the removal program's do not).
    bool hasCdDriveDialog = true;
    // Fills the subsystem hooks and the opcode handlers of this program.
    void (*InstallSubsystems)(Engine&) = nullptr;
};

const ProgramProfile& KorvaProfile();
const ProgramProfile& PeltanProfile();

} // namespace korva
