/*
 * Cuts source lines into pieces and turns numbers into values or little-endian bytes. The
 * trimming, comment and splitting functions return views into the caller's text, which must
 * outlive them. StripComment and SplitOperands follow quotes by the same rule, a backslash hiding
 * the character after it, so they agree on where a text ends.
 */
#include "asm/source_text.h"

#include "asm/asm_error.h"

#include <string>

namespace korva::kas {

std::string_view Trim(std::string_view s) {
    const auto space = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    while (!s.empty() && space(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && space(s.back()))
        s.remove_suffix(1);
    return s;
}

bool IsIdentifier(std::string_view s) {
    if (s.empty() || !IsIdentStart(s.front()))
        return false;
    for (char c : s) {
        if (!IsIdentChar(c))
            return false;
    }
    return true;
}

std::optional<std::int64_t> ParseInteger(std::string_view s) {
    bool negative = false;
    if (!s.empty() && s.front() == '-') {
        negative = true;
        s.remove_prefix(1);
    }
    unsigned base = 10;
    // At least one digit must follow the prefix. A bare "0x" stays in base 10 and is refused at
    // the 'x'.
    if (s.size() > 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) {
        base = 16;
        s.remove_prefix(2);
    }
    if (s.empty())
        return std::nullopt;
    std::uint64_t value = 0;
    for (char c : s) {
        unsigned digit = 0;
        if (c >= '0' && c <= '9')
            digit = static_cast<unsigned>(c - '0');
        else if (base == 16 && c >= 'a' && c <= 'f')
            digit = static_cast<unsigned>(c - 'a' + 10);
        else if (base == 16 && c >= 'A' && c <= 'F')
            digit = static_cast<unsigned>(c - 'A' + 10);
        else
            return std::nullopt;
        if (digit >= base)
            return std::nullopt;
        // The check below keeps value within 40 bits, so one more digit brings it to 44 bits at
        // most. Neither this step nor the later negation can overflow.
        value = value * base + digit;
        if (value > 0xFFFFFFFFFFull) // far beyond any operand; stops overflow
            return std::nullopt;
    }
    const auto magnitude = static_cast<std::int64_t>(value);
    return negative ? -magnitude : magnitude;
}

std::int64_t ParseIntegerIn(std::string_view s, std::int64_t low, std::int64_t high,
                            std::string_view what) {
    const std::optional<std::int64_t> v = ParseInteger(s);
    // A malformed number and one out of range give the same message, which quotes the range and
    // the input.
    if (!v || *v < low || *v > high) {
        throw AsmError("expected " + std::string(what) + " (" + std::to_string(low) + " to " +
                       std::to_string(high) + "), found '" + std::string(s) + "'");
    }
    return *v;
}

std::string_view StripComment(std::string_view line) {
    bool inText = false;
    for (std::size_t i = 0; i < line.size(); ++i) {
        const char c = line[i];
        if (inText) {
            if (c == '\\')
                ++i;
            else if (c == '"')
                inText = false;
        } else if (c == '"') {
            inText = true;
        } else if (c == ';') {
            return line.substr(0, i);
        }
    }
    // A line whose text is never closed also ends here, with any ';' after the quote kept.
    // SplitOperands throws on such a text.
    return line;
}

std::vector<std::string_view> SplitOperands(std::string_view list) {
    std::vector<std::string_view> pieces;
    list = Trim(list);
    if (list.empty())
        return pieces;
    bool inText = false;
    int depth = 0;
    std::size_t start = 0;
    for (std::size_t i = 0; i < list.size(); ++i) {
        const char c = list[i];
        if (inText) {
            if (c == '\\')
                ++i;
            else if (c == '"')
                inText = false;
            continue;
        }
        if (c == '"') {
            inText = true;
        } else if (c == '(' || c == '[') {
            ++depth;
        } else if (c == ')' || c == ']') {
            --depth;
        } else if (c == ',' && depth <= 0) {
            // Only a comma outside brackets splits, so "R[1], (2,3)" gives "R[1]" and "(2,3)". The
            // piece is trimmed here, and the next one starts after the comma.
            pieces.push_back(Trim(list.substr(start, i - start)));
            start = i + 1;
        }
    }
    if (inText)
        throw AsmError("text is missing its closing '\"'");
    pieces.push_back(Trim(list.substr(start)));
    // Checked after splitting so that the message can give the position: both "1,,2" and "1,"
    // report operand 2.
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        if (pieces[i].empty())
            throw AsmError("operand " + std::to_string(i + 1) + " is empty");
    }
    return pieces;
}

void PutU16(std::vector<std::uint8_t>& out, std::uint16_t v) {
    // Low byte first: 0x1234 is stored as 34 12.
    out.push_back(static_cast<std::uint8_t>(v & 0xFF));
    out.push_back(static_cast<std::uint8_t>(v >> 8));
}

void PutU32(std::vector<std::uint8_t>& out, std::uint32_t v) {
    for (int shift = 0; shift < 32; shift += 8)
        out.push_back(static_cast<std::uint8_t>((v >> shift) & 0xFF));
}

} // namespace korva::kas
