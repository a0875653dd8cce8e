// The CD drive dialog: which drive plays CD audio, the system's choice or
// one of the letters A: to Z:.
#pragma once

#include <cstdint>
#include <string>

namespace korva {

struct Engine;

// The list's text for a drive type ("CD-ROM", "ハードディスク", ...), Shift-JIS.
std::string DriveTypeLabel(std::uint32_t driveType);

// Runs the dialog modally on e.cddaDriveDlgResult, owned by the slice
// window: it shows the record's drive selected, and after OK the record
// holds ok 1 and the chosen drive; Cancel leaves both as they were. It does
// not change the CD drive. False when the program's resources have no such
// dialog: nothing is shown and the record is untouched.
bool RunCddaDriveDialog(Engine& e);

} // namespace korva
