// win.ini: an INI file in the emulated Windows folder, changed by key and
// written whole through a temporary name, so a failed write leaves the
// previous file.
#pragma once

#include <string>
#include <string_view>

namespace korva {

struct Engine;

// The text with `key` of `section` set to `value` (sections and keys compare
// without regard to ASCII case; a missing section or key is added at the
// end of the file or of its section). Lines keep their own line ends.
std::string IniSetValue(std::string_view text, std::string_view section, std::string_view key,
                        std::string_view value);

// Sets the key in win.ini; false when the file cannot be written.
bool WriteProfileString(Engine& e, const std::string& section, const std::string& key,
                        const std::string& value);

// The largest win.ini read back; a longer file is taken as damaged and
// written anew from what fits (whole lines).
constexpr std::size_t kMaxWinIniBytes = 1 << 20;

} // namespace korva
