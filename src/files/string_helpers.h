// Shift-JIS aware text helpers: bounded copies that never split a
// double-byte character, and widening to full-width characters.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace korva {

// The length of the longest prefix of `text` of at most `limit` bytes that
// does not end inside a double-byte character. A text that fits is whole.
std::size_t SjisPrefixLength(std::string_view text, std::size_t limit);

// Copies as much of `text` as fits into `dest` with a NUL after it, never
// splitting a double-byte character. Returns the bytes copied, NUL not
// counted; an empty `dest` receives nothing.
std::size_t CopySjisBounded(std::span<std::uint8_t> dest, std::string_view text);

// The text up to its first NUL with every single-byte character replaced by
// its full-width form, high byte first; double-byte characters stay as they
// are. A byte without a full-width form becomes 00 and the byte itself, so
// the string ends there; a lead byte as the last byte ends the conversion.
std::string ToFullWidth(std::string_view source);
// The same into a buffer, cut at whole characters so that the NUL fits.
// Source and destination may overlap. Returns the bytes written, NUL not
// counted.
std::size_t ToFullWidth(std::span<std::uint8_t> dest, std::string_view source);

} // namespace korva
