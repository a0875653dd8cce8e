// Registry access by one text, a RegPath: "2:\SOFTWARE\Vorda\Path" is the
// root digit, two bytes skipped unread, then the key path and the value name.
//
// Every routine works on its own copy of the path, so a caller may test a path
// and then read with the same text.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace korva {

struct Engine;

struct RegPath {
    std::uint32_t root = 0; // 0x80000000 + (character 0 - '0')
    std::string body;       // everything after the first three bytes
    std::string keyPath;    // the body before its last backslash; empty = the root key
    std::string valueName;  // after the last backslash; empty = the key's default value
};

// Splits at the last backslash outside double-byte characters. The text ends
// at its first NUL; a path shorter than three bytes has an empty body.
RegPath SplitRegPath(std::string_view path);

// 1 when set (the key is created as needed), 0 when the user cancelled a
// Retry/Cancel box.
int RegSetBinary(Engine& e, std::string path, const void* data, std::uint32_t size);
int RegSetDword(Engine& e, std::string path, std::uint32_t value);
// A REG_SZ of the text up to its first NUL, and the NUL.
int RegSetString(Engine& e, std::string path, const std::string& text);

// 1 with the value's data in `out`, 0 when cancelled. `out` holds at most
// `capacity` bytes of the data as stored, whatever its type; for a REG_SZ or
// REG_EXPAND_SZ value it holds the text without its NUL, cut to capacity - 1
// bytes (never inside a double-byte character), as it would stand in a
// C string buffer of `capacity` bytes.
int RegGetValue(Engine& e, std::string path, std::string& out, std::size_t capacity);

// 1 when the body names a key or an existing value; never shows a box.
int RegPathExists(Engine& e, std::string path);
// Deletes the key the body names (with its subkeys), else the value. 1/0.
int RegDeleteEntry(Engine& e, std::string path);

} // namespace korva
