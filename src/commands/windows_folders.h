// The emulated Windows folder on drive C: and the shell's special folders
// inside it, as a Windows 9x installation lays them out. Scripts see these
// paths; the folders are made on drive C: when something is put there.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace korva {

struct Engine;

extern const char* const kWindowsDir;   // "C:\WINDOWS"
extern const char* const kSystemDir;    // "C:\WINDOWS\SYSTEM"
extern const char* const kTempDir;      // "C:\WINDOWS\TEMP\" (with its backslash)
extern const char* const kWinIniPath;   // "C:\WINDOWS\WIN.INI"
extern const char* const kStartMenuDir; // "C:\WINDOWS\Start Menu"
extern const char* const kProgramsDir;  // "C:\WINDOWS\Start Menu\Programs"

// The path of a special folder (a CSIDL number); none for a number the
// system knows no folder for.
std::optional<std::string> SpecialFolderPath(std::int32_t csidl);

// Makes the folder and its missing parents through the file namespace; true
// when it exists afterwards.
bool EnsureFolder(Engine& e, const std::string& winPath);

// Whether a Windows path lies in the emulated Start Menu (compared without
// regard to case, after the namespace's folding of "." and "..").
bool InStartMenu(Engine& e, const std::string& winPath);

} // namespace korva
