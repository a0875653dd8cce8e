#include "core/cp932_ctype.h"

#include "platform/cp932.h"

#include <string>

namespace korva {

namespace {

// The one code point a UTF-8 text holds, or -1 when it holds another number.
long SingleCodePoint(const std::string& utf8) {
    if (utf8.empty())
        return -1;
    auto b = [&](std::size_t i) { return static_cast<unsigned char>(utf8[i]); };
    std::size_t length = b(0) < 0x80 ? 1 : b(0) < 0xE0 ? 2 : b(0) < 0xF0 ? 3 : 4;
    if (utf8.size() != length)
        return -1;
    if (length == 1)
        return b(0);
    long cp = b(0) & (0x7F >> length);
    for (std::size_t i = 1; i < length; ++i)
        cp = cp << 6 | (b(i) & 0x3F);
    return cp;
}

bool In(long cp, long lo, long hi) {
    return cp >= lo && cp <= hi;
}

// The type-1 classes of the characters the code page's double-byte rows
// hold, by their Unicode general category: letters alphabetic (with case
// where they have one), the full-width digits digits, the ideographic space
// space and blank, the private-use area nothing, all other marks punctuation.
unsigned ClassOf(long cp) {
    if (cp == 0x3000)
        return kCtypeSpace | kCtypeBlank;
    if (In(cp, 0xFF10, 0xFF19))
        return kCtypeDigit;
    if (In(cp, 0xFF21, 0xFF3A) || In(cp, 0x0391, 0x03A9) || In(cp, 0x0400, 0x042F) ||
        cp == 0x212B || In(cp, 0x2160, 0x216F))
        return kCtypeUpper | kCtypeAlpha;
    if (In(cp, 0xFF41, 0xFF5A) || In(cp, 0x03B1, 0x03C9) || In(cp, 0x0430, 0x045F) ||
        In(cp, 0x2170, 0x217F))
        return kCtypeLower | kCtypeAlpha;
    if (In(cp, 0x3005, 0x3007) || In(cp, 0x3041, 0x3096) || In(cp, 0x309D, 0x309F) ||
        In(cp, 0x30A1, 0x30FA) || In(cp, 0x30FC, 0x30FF) || In(cp, 0x3400, 0x4DBF) ||
        In(cp, 0x4E00, 0x9FFF) || In(cp, 0xF900, 0xFAFF))
        return kCtypeAlpha;
    if (In(cp, 0xE000, 0xF8FF) || cp == 0xFFFD || cp < 0x80)
        return 0;
    return kCtypePunct;
}

} // namespace

unsigned Cp932CharType(std::uint32_t code) {
    if (code <= 0xFF || code > 0xFFFF)
        return 0;
    std::string bytes{static_cast<char>(code >> 8), static_cast<char>(code & 0xFF)};
    long cp = SingleCodePoint(Cp932ToUtf8(bytes));
    return cp < 0 ? 0 : ClassOf(cp);
}

} // namespace korva
