/*
 * Decodes one quoted operand into Shift-JIS bytes. Ordinary characters and the simple escapes
 * gather as UTF-8 in a pending buffer, which is converted as a whole when a \x escape or the
 * closing quote is reached. A \x byte bypasses the converter and goes straight to the output.
 */
#include "asm/text_literal.h"

#include "asm/asm_error.h"
#include "platform/cp932.h"

#include <algorithm>

namespace korva::kas {

namespace {

int HexDigit(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// The converter writes '?' for what it cannot convert. '?' is never a trail
// byte, so a converted text with more of them than its source lost characters.
std::string Convert(const std::string& utf8) {
    std::string sjis = Utf8ToCp932(utf8);
    if (std::count(sjis.begin(), sjis.end(), '?') != std::count(utf8.begin(), utf8.end(), '?'))
        throw AsmError("text holds a character that has no Shift-JIS form");
    return sjis;
}

} // namespace

std::string ParseTextLiteral(std::string_view operand) {
    if (operand.size() < 2 || operand.front() != '"')
        throw AsmError("expected a text in double quotes");
    std::string out;
    std::string pending; // UTF-8 not yet converted
    std::size_t i = 1;
    for (;;) {
        if (i >= operand.size())
            throw AsmError("text is missing its closing '\"'");
        const char c = operand[i++];
        if (c == '"')
            break;
        if (c != '\\') {
            pending += c;
            continue;
        }
        if (i >= operand.size())
            throw AsmError("text is missing its closing '\"'");
        const char e = operand[i++];
        switch (e) {
        case '"':
        case '\\':
            pending += e;
            break;
        case 'n':
            pending += '\n';
            break;
        case 't':
            pending += '\t';
            break;
        case 'x': {
            const int hi = i < operand.size() ? HexDigit(operand[i]) : -1;
            // A digit past the end of the operand counts as -1, so a cut-off escape gets the same
            // error as a wrong digit.
            const int lo = i + 1 < operand.size() ? HexDigit(operand[i + 1]) : -1;
            if (hi < 0 || lo < 0)
                throw AsmError("\\x needs two hex digits");
            if (hi == 0 && lo == 0)
                throw AsmError("a text cannot hold a NUL byte");
            // The pending text has to go out first to keep the bytes in order. For "a\x81b", 'a'
            // is converted, 0x81 is appended, and 'b' waits for the next conversion.
            out += Convert(pending);
            pending.clear();
            out += static_cast<char>(hi * 16 + lo);
            i += 2;
            break;
        }
        default:
            throw AsmError(std::string("unknown escape \\") + e + " in text");
        }
    }
    // The loop stops at the first unescaped quote, so an operand such as "a"b is refused here.
    if (i != operand.size())
        throw AsmError("unexpected characters after the text");
    out += Convert(pending);
    // The escape \x00 was refused above; this catches a NUL that stands literally in the source.
    if (out.find('\0') != std::string::npos)
        throw AsmError("a text cannot hold a NUL byte");
    return out;
}

} // namespace korva::kas
