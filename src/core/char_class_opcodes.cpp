// Character-class tests of code page 932: the ASCII classes of the minimal C
// locale, the single-byte classes of the code page (half-width katakana, lead
// and trail bytes), the double-byte classes, a byte-type query and a
// character-to-byte count. Each stores its answer in a destination variable.
#include "core/cp932_ctype.h"
#include "core/data_opcodes.h"
#include "core/engine.h"
#include "core/operands.h"
#include "core/script_vars.h"
#include "core/string_vars.h"
#include "platform/sjis.h"

#include <cstdint>

namespace korva {

namespace {

using std::int32_t;
using std::uint32_t;
using std::uint8_t;

// --- Single-byte classes ------------------------------------------------------------

bool IsUpper(uint8_t c) {
    return c >= 'A' && c <= 'Z';
}
bool IsLower(uint8_t c) {
    return c >= 'a' && c <= 'z';
}
bool IsDigit(uint8_t c) {
    return c >= '0' && c <= '9';
}
bool IsAlpha(uint8_t c) {
    return IsUpper(c) || IsLower(c);
}
bool IsAlnum(uint8_t c) {
    return IsAlpha(c) || IsDigit(c);
}
bool IsCntrl(uint8_t c) {
    return c < 0x20 || c == 0x7F;
}
bool IsGraph(uint8_t c) {
    return c >= 0x21 && c <= 0x7E;
}
bool IsPrint(uint8_t c) {
    return c >= 0x20 && c <= 0x7E;
}
bool IsPunct(uint8_t c) {
    return IsGraph(c) && !IsAlnum(c);
}
bool IsSpace(uint8_t c) {
    return c == ' ' || (c >= 0x09 && c <= 0x0D);
}
bool IsXDigit(uint8_t c) {
    return IsDigit(c) || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
}
bool IsAscii(uint8_t c) {
    return c < 0x80;
}
bool IsCsym(uint8_t c) {
    return IsAlnum(c) || c == '_';
}
bool IsCsymf(uint8_t c) {
    return IsAlpha(c) || c == '_';
}

bool IsKanaLetter(uint8_t c) {
    return c >= 0xA6 && c <= 0xDF;
}
bool IsKanaPunct(uint8_t c) {
    return c >= 0xA1 && c <= 0xA5;
}
bool IsKana(uint8_t c) {
    return c >= 0xA1 && c <= 0xDF;
}

bool MbbAlnum(uint8_t c) {
    return IsAlnum(c) || IsKanaLetter(c);
}
bool MbbAlpha(uint8_t c) {
    return IsAlpha(c) || IsKanaLetter(c);
}
bool MbbGraph(uint8_t c) {
    return IsGraph(c) || IsKana(c);
}
bool MbbPunct(uint8_t c) {
    return IsPunct(c) || IsKanaPunct(c);
}
bool MbbPrint(uint8_t c) {
    return IsPrint(c) || IsKana(c);
}
bool MbbLead(uint8_t c) {
    return IsSjisLead(c);
}
bool MbbTrail(uint8_t c) {
    return IsSjisTrail(c);
}

// --- Double-byte-aware classes ------------------------------------------------------
// A code up to 0xFF is tested by its single-byte rule, a larger one (lead byte
// * 256 + trail byte) by its double-byte rule.

bool Never(uint8_t) {
    return false;
}

bool IsLegal(uint32_t c) {
    return IsSjisLead(static_cast<uint8_t>(c >> 8)) && IsSjisTrail(static_cast<uint8_t>(c));
}

bool TypeAlpha(uint32_t c) {
    return (Cp932CharType(c) & (kCtypeUpper | kCtypeLower | kCtypeAlpha)) != 0;
}
bool TypeDigit(uint32_t c) {
    return (Cp932CharType(c) & kCtypeDigit) != 0;
}
bool TypeLower(uint32_t c) {
    return (Cp932CharType(c) & kCtypeLower) != 0;
}
bool TypeUpper(uint32_t c) {
    return (Cp932CharType(c) & kCtypeUpper) != 0;
}
bool TypeSpace(uint32_t c) {
    return (Cp932CharType(c) & kCtypeSpace) != 0;
}
bool TypePrint(uint32_t c) {
    return (Cp932CharType(c) & (kCtypeUpper | kCtypeLower | kCtypeDigit | kCtypePunct |
                                kCtypeBlank | kCtypeAlpha)) != 0;
}
bool Hiragana(uint32_t c) {
    return c >= 0x829F && c <= 0x82F1;
}
bool Katakana(uint32_t c) {
    return c >= 0x8340 && c <= 0x8396 && c != 0x837F;
}
bool Level0(uint32_t c) {
    return IsLegal(c) && c < 0x889F;
}
bool Level1(uint32_t c) {
    return IsLegal(c) && c >= 0x889F && c <= 0x9872;
}
bool Level2(uint32_t c) {
    return IsLegal(c) && c >= 0x989F && c <= 0xEAA4;
}
bool Symbol(uint32_t c) {
    return c >= 0x8141 && c <= 0x81AC && c != 0x817F;
}

using ByteTest = bool (*)(uint8_t);
using WideTest = bool (*)(uint32_t);

template <ByteTest Single, WideTest Double> bool TestCode(uint32_t c) {
    return c <= 0xFF ? Single(static_cast<uint8_t>(c)) : Double(c);
}

// --- Handler shapes ------------------------------------------------------------------

// R d, V x: the low byte of x.
template <ByteTest Test> int ByteValue(Engine& e) {
    e.scriptIP += 4;
    int32_t d = EvalVarRef(e);
    int32_t x = EvalInt(e);
    SetVar(e, d, Test(static_cast<uint8_t>(x)) ? 1 : 0);
    return 0;
}

// R d, V s, V p: the byte at (s, p).
template <ByteTest Test> int ByteString(Engine& e) {
    e.scriptIP += 4;
    int32_t d = EvalVarRef(e);
    int32_t s = EvalInt(e);
    int32_t p = EvalInt(e);
    SetVar(e, d, Test(ReadVarByte(e, StrByteAddress(e, s, p))) ? 1 : 0);
    return 0;
}

// R d, V x: the low 16 bits of x.
template <ByteTest Single, WideTest Double> int CodeValue(Engine& e) {
    e.scriptIP += 4;
    int32_t d = EvalVarRef(e);
    auto c = static_cast<uint32_t>(EvalInt(e)) & 0xFFFF;
    SetVar(e, d, TestCode<Single, Double>(c) ? 1 : 0);
    return 0;
}

// R d, V s, V p: the 16-bit little-endian value at (s, p), so a character
// stored lead byte first reads with its bytes swapped.
template <ByteTest Single, WideTest Double> int CodeString(Engine& e) {
    e.scriptIP += 4;
    int32_t d = EvalVarRef(e);
    int32_t s = EvalInt(e);
    int32_t p = EvalInt(e);
    uint32_t c = ReadVarBytesLE(e, StrByteAddress(e, s, p), 2);
    SetVar(e, d, TestCode<Single, Double>(c) ? 1 : 0);
    return 0;
}

bool NonZero(uint8_t c) {
    return c != 0;
}

// The byte type of b: after a lead byte (t = 1) 2 for a trail byte; else 1
// for a lead byte, 0 for a printable single byte; -1 for anything else.
int32_t ByteType(uint8_t b, int32_t t) {
    if (t == 1)
        return IsSjisTrail(b) ? 2 : -1;
    if (IsSjisLead(b))
        return 1;
    return MbbPrint(b) ? 0 : -1;
}

int CmdMbbTypeValue(Engine& e) {
    e.scriptIP += 4;
    int32_t d = EvalVarRef(e);
    int32_t t = EvalInt(e);
    int32_t x = EvalInt(e);
    SetVar(e, d, ByteType(static_cast<uint8_t>(x), t));
    return 0;
}

int CmdMbbTypeString(Engine& e) {
    e.scriptIP += 4;
    int32_t d = EvalVarRef(e);
    int32_t s = EvalInt(e);
    int32_t p = EvalInt(e);
    int32_t t = EvalInt(e);
    SetVar(e, d, ByteType(ReadVarByte(e, StrByteAddress(e, s, p)), t));
    return 0;
}

// R d, V s, V p, V k: the bytes the first k characters take; a lead byte
// followed by the NUL is not counted.
int CmdMbsNByteCount(Engine& e) {
    e.scriptIP += 4;
    int32_t d = EvalVarRef(e);
    int32_t s = EvalInt(e);
    int32_t p = EvalInt(e);
    auto k = static_cast<uint32_t>(EvalInt(e)); // a C count: -1 is all of it
    std::string bytes = ReadStrVar(e, s, p);
    SetVar(e, d, static_cast<int32_t>(SjisLeadingChars(bytes, k).size()));
    return 0;
}

} // namespace

void FillCharClassOpcodes(Engine& e) {
    auto& t = e.opcodeTable;
    t[0x400] = &ByteValue<&IsAlnum>;
    t[0x402] = &ByteValue<&IsAlpha>;
    t[0x404] = &ByteValue<&IsAscii>;
    t[0x406] = &ByteValue<&IsCntrl>;
    t[0x408] = &ByteValue<&IsCsym>;
    t[0x40A] = &ByteValue<&IsCsymf>;
    t[0x40C] = &ByteValue<&IsDigit>;
    t[0x40E] = &ByteValue<&IsPrint>;
    t[0x410] = &ByteValue<&IsGraph>;
    t[0x412] = &ByteValue<&IsPunct>;
    t[0x414] = &ByteValue<&IsSpace>;
    t[0x416] = &ByteValue<&IsLower>;
    t[0x418] = &ByteValue<&IsUpper>;
    t[0x41A] = &ByteValue<&IsXDigit>;
    // Every odd opcode of the ASCII block tests the string byte for not NUL.
    for (int op = 0x401; op <= 0x41B; op += 2)
        t[static_cast<std::size_t>(op)] = &ByteString<&NonZero>;

    t[0x420] = &ByteValue<&MbbAlnum>;
    t[0x421] = &ByteString<&MbbAlnum>;
    t[0x422] = &ByteValue<&MbbAlpha>;
    t[0x423] = &ByteString<&MbbAlpha>;
    t[0x424] = &ByteValue<&MbbGraph>;
    t[0x425] = &ByteString<&MbbGraph>;
    t[0x426] = &ByteValue<&IsKana>;
    t[0x427] = &ByteString<&IsKana>;
    t[0x428] = &ByteValue<&IsKanaLetter>;
    t[0x429] = &ByteString<&IsKanaLetter>;
    t[0x42A] = &ByteValue<&IsKanaPunct>;
    t[0x42B] = &ByteString<&IsKanaPunct>;
    t[0x42C] = &ByteValue<&MbbLead>;
    t[0x42D] = &ByteString<&MbbLead>;
    t[0x42E] = &ByteValue<&MbbPunct>;
    t[0x42F] = &ByteString<&MbbPunct>;
    t[0x430] = &ByteValue<&MbbPrint>;
    t[0x431] = &ByteString<&MbbPrint>;
    t[0x432] = &ByteValue<&MbbTrail>;
    t[0x433] = &ByteString<&MbbTrail>;

    t[0x440] = &CodeValue<&MbbAlpha, &TypeAlpha>;
    t[0x441] = &CodeString<&MbbAlpha, &TypeAlpha>;
    t[0x442] = &CodeValue<&IsDigit, &TypeDigit>;
    t[0x443] = &CodeString<&IsDigit, &TypeDigit>;
    t[0x444] = &CodeValue<&Never, &Hiragana>;
    t[0x445] = &CodeString<&Never, &Hiragana>;
    t[0x446] = &CodeValue<&Never, &Katakana>;
    t[0x447] = &CodeString<&Never, &Katakana>;
    t[0x448] = &CodeValue<&Never, &Level0>;
    t[0x449] = &CodeString<&Never, &Level0>;
    t[0x44A] = &CodeValue<&Never, &Level1>;
    t[0x44B] = &CodeString<&Never, &Level1>;
    t[0x44C] = &CodeValue<&Never, &Level2>;
    t[0x44D] = &CodeString<&Never, &Level2>;
    t[0x44E] = &CodeValue<&IsLower, &TypeLower>;
    t[0x44F] = &CodeString<&IsLower, &TypeLower>;
    t[0x450] = &CodeValue<&Never, &IsLegal>;
    t[0x451] = &CodeString<&Never, &IsLegal>;
    t[0x452] = &CodeValue<&MbbPrint, &TypePrint>;
    t[0x453] = &CodeString<&MbbPrint, &TypePrint>;
    t[0x454] = &CodeValue<&IsSpace, &TypeSpace>;
    t[0x455] = &CodeString<&IsSpace, &TypeSpace>;
    t[0x456] = &CodeValue<&Never, &Symbol>;
    t[0x457] = &CodeString<&Never, &Symbol>;
    t[0x458] = &CodeValue<&IsUpper, &TypeUpper>;
    t[0x459] = &CodeString<&IsUpper, &TypeUpper>;
    t[0x45A] = &CmdMbbTypeValue;
    t[0x45B] = &CmdMbbTypeString;
    t[0x45C] = &CmdMbsNByteCount;
}

} // namespace korva
