/*
 * Cuts Shift-JIS text at whole characters and widens single-byte characters to double-byte ones.
 * Both jobs walk from the start of the text, because a trail byte can look like a single-byte
 * character when it is met out of step. SjisPrefixLength finds the cut for CopySjisBounded, while
 * the widening looks single bytes up in a table built at compile time and needs no walk to cut its
 * result, whose characters are all two bytes long.
 */
#include "files/string_helpers.h"

#include "platform/sjis.h"

#include <algorithm>
#include <array>
#include <iterator>

namespace korva {

namespace {

// Full-width forms (code page 932, high byte first) of the single bytes;
// 0 where a byte has none.
constexpr std::array<std::uint16_t, 256> MakeFullWidthTable() {
    // Entries not filled below stay 0, which ToFullWidth takes as "no full-width form"; the
    // control bytes are among them.
    std::array<std::uint16_t, 256> t{};
    t[0x20] = 0x8140;
    for (int i = 0; i < 10; ++i)
        t[0x30 + i] = static_cast<std::uint16_t>(0x824F + i);
    for (int i = 0; i < 26; ++i) {
        // Both alphabets run without gaps: 0x43 gives 0x8262 and 0x63 gives 0x8283.
        t[0x41 + i] = static_cast<std::uint16_t>(0x8260 + i);
        t[0x61 + i] = static_cast<std::uint16_t>(0x8281 + i);
    }
    constexpr std::uint16_t kPunct21[] = {0x8149, 0x8168, 0x8194, 0x8190, 0x8193,
                                          0x8195, 0x8166, 0x8169, 0x816A, 0x8196,
                                          0x817B, 0x8143, 0x817C, 0x8144, 0x815E};
    for (int i = 0; i < 15; ++i)
        t[0x21 + i] = kPunct21[i];
    constexpr std::uint16_t kPunct3A[] = {0x8146, 0x8147, 0x8183, 0x8181, 0x8184, 0x8148, 0x8197};
    for (int i = 0; i < 7; ++i)
        t[0x3A + i] = kPunct3A[i];
    constexpr std::uint16_t kPunct5B[] = {0x816D, 0x818F, 0x816E, 0x814F, 0x8151, 0x8165};
    for (int i = 0; i < 6; ++i)
        t[0x5B + i] = kPunct5B[i];
    constexpr std::uint16_t kPunct7B[] = {0x816F, 0x8162, 0x8170, 0x8150};
    for (int i = 0; i < 4; ++i)
        t[0x7B + i] = kPunct7B[i];
    // Half-width katakana 0xA1 to 0xDF: the full-width character of the same
    // sound; the voiced marks stay marks of their own.
    constexpr std::uint16_t kKana[] = {0x8142, 0x8175, 0x8176, 0x8141, 0x8145, // A1-A5
                                       0x8392, 0x8340, 0x8342, 0x8344, 0x8346,
                                       0x8348, 0x8383, 0x8385, 0x8387,         // A6-AE
                                       0x8362, 0x815B,                         // AF-B0
                                       0x8341, 0x8343, 0x8345, 0x8347, 0x8349, // B1-B5 a
                                       0x834A, 0x834C, 0x834E, 0x8350, 0x8352, // B6-BA ka
                                       0x8354, 0x8356, 0x8358, 0x835A, 0x835C, // BB-BF sa
                                       0x835E, 0x8360, 0x8363, 0x8365, 0x8367, // C0-C4 ta
                                       0x8369, 0x836A, 0x836B, 0x836C, 0x836D, // C5-C9 na
                                       0x836E, 0x8371, 0x8374, 0x8377, 0x837A, // CA-CE ha
                                       0x837D, 0x837E, 0x8380, 0x8381, 0x8382, // CF-D3 ma
                                       0x8384, 0x8386, 0x8388,                 // D4-D6 ya
                                       0x8389, 0x838A, 0x838B, 0x838C, 0x838D, // D7-DB ra
                                       0x838F, 0x8393, 0x814A, 0x814B};        // DC-DF
    // The entries are placed by position alone, so a dropped or doubled one would shift those
    // after it; the count of 63 catches that.
    static_assert(std::size(kKana) == 0xDF - 0xA1 + 1);
    for (std::size_t i = 0; i < std::size(kKana); ++i)
        t[0xA1 + i] = kKana[i];
    return t;
}

constexpr std::array<std::uint16_t, 256> kFullWidth = MakeFullWidthTable();

} // namespace

std::size_t SjisPrefixLength(std::string_view text, std::size_t limit) {
    // Past this test the text is longer than the limit, so text[end] below stays in range.
    if (text.size() <= limit)
        return text.size();
    std::size_t end = 0;
    while (end < limit) {
        std::size_t step = IsSjisLead(static_cast<std::uint8_t>(text[end])) ? 2 : 1;
        if (end + step > limit)
            break;
        end += step;
    }
    return end;
}

std::size_t CopySjisBounded(std::span<std::uint8_t> dest, std::string_view text) {
    // Without this test, size() - 1 would wrap round to a huge limit.
    if (dest.empty())
        return 0;
    std::size_t n = SjisPrefixLength(text, dest.size() - 1);
    std::copy_n(text.begin(), n, dest.begin());
    dest[n] = 0;
    return n;
}

std::string ToFullWidth(std::string_view source) {
    source = source.substr(0, source.find('\0'));
    std::string out;
    out.reserve(source.size() * 2);
    for (std::size_t i = 0; i < source.size(); ++i) {
        auto c = static_cast<std::uint8_t>(source[i]);
        if (IsSjisLead(c)) {
            // A lead byte without its trail byte is dropped.
            if (i + 1 == source.size())
                break;
            out += source[i];
            out += source[++i];
            continue;
        }
        std::uint16_t wide = kFullWidth[c];
        out += static_cast<char>(wide >> 8);
        // 0x41 becomes 82 60; 0x0A has no wide form and becomes 00 0A.
        out += static_cast<char>(wide != 0 ? wide & 0xFF : c);
    }
    return out;
}

std::size_t ToFullWidth(std::span<std::uint8_t> dest, std::string_view source) {
    if (dest.empty())
        return 0;
    // The result is built in a string of its own first, which is what allows source and
    // destination to overlap. Rounding the room down to an even count keeps characters whole: a
    // buffer of 6 leaves 5 bytes beside the NUL, so at most 4 are copied.
    std::string wide = ToFullWidth(source);
    // Every character of the result is two bytes.
    std::size_t n = std::min(wide.size(), (dest.size() - 1) & ~std::size_t{1});
    std::copy_n(wide.begin(), n, dest.begin());
    dest[n] = 0;
    return n;
}

} // namespace korva
