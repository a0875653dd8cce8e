// Code page 932 byte classes.
#pragma once

#include <cstdint>
#include <string_view>

namespace korva {

constexpr bool IsSjisLead(std::uint8_t c) {
    return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC);
}
constexpr bool IsSjisTrail(std::uint8_t c) {
    return (c >= 0x40 && c <= 0x7E) || (c >= 0x80 && c <= 0xFC);
}

// Position of the last backslash outside double-byte characters, or npos.
std::size_t FindLastBackslash(std::string_view s);
// True when the text holds a backslash outside double-byte characters.
bool HasFolderPart(std::string_view s);
// ASCII-only case folding that steps over double-byte characters.
bool SjisEqualNoCase(std::string_view a, std::string_view b);
// The bytes of the first `limit` whole characters of `s`; a lead byte at the
// end of the string is half a character and is left out. `chars` gets the
// number of characters taken.
std::string_view SjisLeadingChars(std::string_view s, std::uint64_t limit,
                                  std::uint64_t* chars = nullptr);

} // namespace korva
