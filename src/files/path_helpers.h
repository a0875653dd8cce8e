// Small Shift-JIS aware helpers for Windows paths held as byte strings.
#pragma once

#include <string>
#include <string_view>

namespace korva {

// True when the last character is a single-byte backslash (a trail byte 0x5C
// of a final double-byte character does not count).
bool EndsWithBackslash(std::string_view path);

// Appends a backslash unless the path already ends in one; "" becomes "\".
void AddTrailingBackslash(std::string& path);

// Removes one final single-byte backslash; a trail byte 0x5C of a final
// double-byte character stays.
void CutTrailingBackslash(std::string& path);

} // namespace korva
