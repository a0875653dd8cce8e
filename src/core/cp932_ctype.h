// The character type the system reports for a code page 932 double-byte
// character (the type-1 classes of its string-type query).
#pragma once

#include <cstdint>

namespace korva {

enum Cp932Ctype : unsigned {
    kCtypeUpper = 0x001,
    kCtypeLower = 0x002,
    kCtypeDigit = 0x004,
    kCtypeSpace = 0x008,
    kCtypePunct = 0x010,
    kCtypeCntrl = 0x020,
    kCtypeBlank = 0x040,
    kCtypeXDigit = 0x080,
    kCtypeAlpha = 0x100,
};

// The classes of the character lead byte * 256 + trail byte; 0 when the two
// bytes are not one character of the code page (or one without a type, such
// as a user-defined character).
unsigned Cp932CharType(std::uint32_t code);

} // namespace korva
