/*
 * Walks code page 932 text from the front, one character at a time, because a trail byte can have
 * the same value as an ASCII letter or backslash and only the lead byte before it tells them
 * apart.
 */
#include "platform/sjis.h"

namespace korva {

// For the bytes 43 3A 5C 95 5C the result is 2: the last 5C belongs to the character that starts
// with 95.
std::size_t FindLastBackslash(std::string_view s) {
    std::size_t last = std::string_view::npos;
    for (std::size_t i = 0; i < s.size(); ++i) {
        auto c = static_cast<std::uint8_t>(s[i]);
        if (IsSjisLead(c)) {
            ++i; // the trail byte is never a backslash
        } else if (c == '\\') {
            last = i;
        }
    }
    return last;
}

bool HasFolderPart(std::string_view s) {
    return FindLastBackslash(s) != std::string_view::npos;
}

static std::uint8_t FoldAscii(std::uint8_t c) {
    return (c >= 'a' && c <= 'z') ? c - 32 : c;
}

bool SjisEqualNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        auto ca = static_cast<std::uint8_t>(a[i]);
        auto cb = static_cast<std::uint8_t>(b[i]);
        // Case folding must not reach a trail byte: 83 41 and 83 61 are different characters. A
        // lead byte that ends both strings is compared alone.
        if (IsSjisLead(ca)) {
            // A double-byte character compares exactly, both bytes.
            if (ca != cb || (i + 1 < a.size() && a[i + 1] != b[i + 1]))
                return false;
            ++i;
            continue;
        }
        if (FoldAscii(ca) != FoldAscii(cb))
            return false;
    }
    return true;
}

// The result is a view into the caller's text. The bytes 41 82 A0 with a limit of 2 give all three
// bytes and a count of 2.
std::string_view SjisLeadingChars(std::string_view s, std::uint64_t limit, std::uint64_t* chars) {
    std::size_t i = 0;
    std::uint64_t n = 0;
    while (n < limit && i < s.size()) {
        if (IsSjisLead(static_cast<std::uint8_t>(s[i]))) {
            if (i + 1 >= s.size())
                break;
            i += 2;
        } else {
            i += 1;
        }
        ++n;
    }
    if (chars)
        *chars = n;
    return s.substr(0, i);
}

} // namespace korva
