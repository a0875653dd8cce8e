// Shell shortcut files (.lnk) in the public Shell Link binary format: the
// header, the link information with the target's local path, and the
// string data (description, relative path, working folder, arguments, icon
// location) in UTF-16. Enough for the desktop's shell to follow a shortcut
// to its program; identifier lists and extra data blocks are not written
// and are skipped when read.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace korva {

struct ShellLink {
    std::string target;       // Windows path of the target (Shift-JIS)
    std::string description;  // the name string
    std::string relativePath; // of the target, from the shortcut's folder
    std::string workingDir;
    std::string arguments;
    std::string iconLocation;
    std::int32_t iconIndex = 0;
    std::uint32_t showCommand = 1; // normal window
    std::uint32_t targetAttributes = 0x20;
    std::uint32_t targetSize = 0;
    std::uint32_t driveType = 3; // of the target's volume: fixed
};

std::vector<std::uint8_t> WriteShellLink(const ShellLink& link);
// None when the bytes are not a shortcut or run short anywhere.
std::optional<ShellLink> ReadShellLink(std::span<const std::uint8_t> bytes);

} // namespace korva
