// The string-variable commands: defining and locating strings, reading and
// writing their bytes, and the string operations in their three operand
// forms (an expanded text, a string variable, a raw text). Character counts
// follow code page 932: a lead byte and the byte after it are one character,
// so a trail byte is never taken for a character of its own.
#include "core/data_opcodes.h"
#include "core/engine.h"
#include "core/log_kinds.h"
#include "core/operands.h"
#include "core/script_vars.h"
#include "core/string_vars.h"
#include "core/text_expansion.h"
#include "platform/sjis.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>

namespace korva {

namespace {

using std::int32_t;
using std::int64_t;
using std::uint32_t;
using std::uint64_t;

constexpr uint64_t kNoLimit = std::numeric_limits<uint64_t>::max();

// The forms a source operand takes.
enum class Src { Text, Str, Raw };

// A source operand as read: the text (already expanded for the text form) or
// the address of a string, whose bytes are taken when the command runs.
struct Source {
    bool isString = false;
    int64_t address = 0;
    std::string text;
};

// A C string ends at its first NUL.
std::string CString(std::string s) {
    if (auto nul = s.find('\0'); nul != std::string::npos)
        s.resize(nul);
    return s;
}

Source ReadSource(Engine& e, Src form) {
    Source s;
    switch (form) {
    case Src::Text:
        s.text = CString(ExpandText(e, GetStrOperand(e), kExpandPlain));
        break;
    case Src::Raw:
        s.text = GetStrOperand(e);
        break;
    case Src::Str: {
        int32_t n = EvalInt(e);
        int32_t p = EvalInt(e);
        s.isString = true;
        s.address = StrByteAddress(e, n, p);
        break;
    }
    }
    return s;
}

// The source's bytes. A string's lie in the variables themselves: the view
// is good until the next write, so a command that writes copies it first.
std::string_view Bytes(Engine& e, const Source& s) {
    return s.isString ? StrBytesView(e, s.address) : std::string_view(s.text);
}

// A count operand: taken unsigned, as the C library takes its counts.
uint64_t Count(Engine& e) {
    return static_cast<uint32_t>(EvalInt(e));
}

std::uint8_t ByteAt(std::string_view s, std::size_t i) {
    return i < s.size() ? static_cast<std::uint8_t>(s[i]) : 0;
}

// The first `limit` bytes of `s`, or its first `limit` whole characters when
// `inChars`; `taken` gets how many bytes or characters that is.
std::string_view Leading(std::string_view s, uint64_t limit, bool inChars, uint64_t& taken) {
    if (inChars)
        return SjisLeadingChars(s, limit, &taken);
    taken = std::min<uint64_t>(limit, s.size());
    return s.substr(0, static_cast<std::size_t>(taken));
}

std::uint8_t FoldAscii(std::uint8_t c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<std::uint8_t>(c + 32) : c;
}

// 1 when the strings differ within the first `limit` bytes, else 0.
int32_t CompareBytes(std::string_view a, std::string_view b, uint64_t limit, bool noCase) {
    for (uint64_t i = 0; i < limit; ++i) {
        std::uint8_t ca = ByteAt(a, i), cb = ByteAt(b, i);
        if (noCase) {
            ca = FoldAscii(ca);
            cb = FoldAscii(cb);
        }
        if (ca != cb)
            return 1;
        if (ca == 0)
            return 0;
    }
    return 0;
}

// The character at `i` as one code (lead byte * 256 + trail byte); a lead
// byte at the end of the string reads as the end. Moves `i` past it.
uint32_t NextChar(std::string_view s, std::size_t& i) {
    std::uint8_t c = ByteAt(s, i);
    if (c == 0)
        return 0;
    ++i;
    if (!IsSjisLead(c))
        return c;
    std::uint8_t trail = ByteAt(s, i);
    if (trail == 0)
        return 0;
    ++i;
    return static_cast<uint32_t>(c) << 8 | trail;
}

// 1 when the strings differ within the first `limit` characters, else 0.
// Ignoring case folds the single-byte letters only, as file lookups do; a
// double-byte character always compares exactly.
int32_t CompareChars(std::string_view a, std::string_view b, uint64_t limit, bool noCase) {
    std::size_t ia = 0, ib = 0;
    for (uint64_t n = 0; n < limit; ++n) {
        uint32_t ca = NextChar(a, ia), cb = NextChar(b, ib);
        if (noCase) {
            if (ca < 0x100)
                ca = FoldAscii(static_cast<std::uint8_t>(ca));
            if (cb < 0x100)
                cb = FoldAscii(static_cast<std::uint8_t>(cb));
        }
        if (ca != cb)
            return 1;
        if (ca == 0)
            return 0;
    }
    return 0;
}

bool IsCSpace(std::uint8_t c) {
    return c == ' ' || (c >= 0x09 && c <= 0x0D);
}

// Leading white space, one sign, decimal digits; accumulated in 32 bits with
// wrap, so a number beyond the 32-bit range gives its low 32 bits.
int32_t ParseDecimal(std::string_view s) {
    std::size_t i = 0;
    while (IsCSpace(ByteAt(s, i)))
        ++i;
    bool negative = false;
    if (ByteAt(s, i) == '-' || ByteAt(s, i) == '+')
        negative = s[i++] == '-';
    uint32_t total = 0;
    for (std::uint8_t c = ByteAt(s, i); c >= '0' && c <= '9'; c = ByteAt(s, ++i))
        total = total * 10u + static_cast<uint32_t>(c - '0');
    return static_cast<int32_t>(negative ? 0u - total : total);
}

// x in `radix` (2 to 36), lower-case digits; a minus sign only in radix 10.
std::string FormatRadix(int32_t x, uint32_t radix) {
    static constexpr char kDigits[] = "0123456789abcdefghijklmnopqrstuvwxyz";
    auto value = static_cast<uint32_t>(x);
    bool negative = radix == 10 && x < 0;
    if (negative)
        value = 0u - value;
    std::string digits;
    do {
        digits.push_back(kDigits[value % radix]);
        value /= radix;
    } while (value != 0);
    if (negative)
        digits.push_back('-');
    std::reverse(digits.begin(), digits.end());
    return digits;
}

// --- Defining, peeking and poking ----------------------------------------------

int CmdStrDefine(Engine& e) {
    e.scriptIP += 4;
    int32_t n = EvalInt(e);
    int32_t v = EvalVarRef(e);
    SetStrVarBase(e, n, v);
    return 0;
}

int CmdStrBase(Engine& e) {
    e.scriptIP += 4;
    int32_t d = EvalVarRef(e);
    int32_t n = EvalInt(e);
    SetVar(e, d, GetStrVarBase(e, n));
    return 0;
}

template <int Bytes> int CmdStrPoke(Engine& e) {
    e.scriptIP += 4;
    int32_t n = EvalInt(e);
    int32_t p = EvalInt(e);
    int32_t x = EvalInt(e);
    WriteVarBytesLE(e, StrByteAddress(e, n, p), static_cast<uint32_t>(x), Bytes);
    return 0;
}

template <int Bytes> int CmdStrPeek(Engine& e) {
    e.scriptIP += 4;
    int32_t d = EvalVarRef(e);
    int32_t n = EvalInt(e);
    int32_t p = EvalInt(e);
    SetVar(e, d, static_cast<int32_t>(ReadVarBytesLE(e, StrByteAddress(e, n, p), Bytes)));
    return 0;
}

template <bool WithNul> int CmdStrSetText(Engine& e) {
    e.scriptIP += 4;
    int32_t n = EvalInt(e);
    int32_t p = EvalInt(e);
    std::string text = CString(ExpandText(e, GetStrOperand(e), kExpandPlain));
    if (WithNul)
        text.push_back('\0');
    WriteStrBytes(e, StrByteAddress(e, n, p), text);
    return 0;
}

// --- Append and copy -------------------------------------------------------------

// The address of string n's NUL.
int64_t EndOfString(Engine& e, int32_t n) {
    int64_t start = StrByteAddress(e, n, 0);
    return start + static_cast<int64_t>(StrBytesView(e, start).size());
}

// V n, SRC: SRC and a NUL at string n's NUL.
template <Src F> int CmdStrCat(Engine& e) {
    e.scriptIP += 4;
    int32_t n = EvalInt(e);
    Source src = ReadSource(e, F);
    std::string bytes(Bytes(e, src));
    bytes.push_back('\0');
    WriteStrBytes(e, EndOfString(e, n), bytes);
    return 0;
}

// V n, SRC, V k: at most k bytes (or whole characters) of SRC, then a NUL.
template <Src F, bool Chars> int CmdStrNCat(Engine& e) {
    e.scriptIP += 4;
    int32_t n = EvalInt(e);
    Source src = ReadSource(e, F);
    uint64_t k = Count(e);
    uint64_t taken = 0;
    std::string part(Leading(Bytes(e, src), k, Chars, taken));
    part.push_back('\0');
    WriteStrBytes(e, EndOfString(e, n), part);
    return 0;
}

// V n, V p, SRC: SRC and its NUL at (n, p).
template <Src F> int CmdStrCpy(Engine& e) {
    e.scriptIP += 4;
    int32_t n = EvalInt(e);
    int32_t p = EvalInt(e);
    Source src = ReadSource(e, F);
    std::string bytes(Bytes(e, src));
    bytes.push_back('\0');
    WriteStrBytes(e, StrByteAddress(e, n, p), bytes);
    return 0;
}

// V n, V p, SRC, V k: at most k bytes (or whole characters) of SRC, then one
// NUL for each byte (or character) SRC lacked: the byte form writes exactly
// k bytes, the character form no NUL after k full characters.
template <Src F, bool Chars> int CmdStrNCpy(Engine& e) {
    e.scriptIP += 4;
    int32_t n = EvalInt(e);
    int32_t p = EvalInt(e);
    Source src = ReadSource(e, F);
    uint64_t k = Count(e);
    uint64_t taken = 0;
    std::string part(Leading(Bytes(e, src), k, Chars, taken));
    int64_t at = StrByteAddress(e, n, p);
    WriteStrBytes(e, at, part);
    FillStrBytes(e, at + static_cast<int64_t>(part.size()), k - taken, 0);
    return 0;
}

// --- Numbers ----------------------------------------------------------------------

template <Src F> int CmdAtoi(Engine& e) {
    e.scriptIP += 4;
    int32_t d = EvalVarRef(e);
    Source src = ReadSource(e, F);
    SetVar(e, d, ParseDecimal(Bytes(e, src)));
    return 0;
}

// R n, V p, V x, V radix: the string number is the index the first operand
// names, not its value.
int CmdItoa(Engine& e) {
    e.scriptIP += 4;
    int32_t n = EvalVarRef(e);
    int32_t p = EvalInt(e);
    int32_t x = EvalInt(e);
    int32_t radix = EvalInt(e);
    if (radix < 2 || radix > 36) {
        ReportOnce(e, kLogUndefinedArith,
                   "number to text in radix " + std::to_string(radix) + ": nothing written");
        return 0;
    }
    std::string text = FormatRadix(x, static_cast<uint32_t>(radix));
    text.push_back('\0');
    WriteStrBytes(e, StrByteAddress(e, n, p), text);
    return 0;
}

// --- Compare and measure ------------------------------------------------------------

enum class Cmp { Bytes, BytesNoCase, Chars, CharsNoCase };

int32_t Compare(Cmp how, std::string_view a, std::string_view b, uint64_t limit) {
    switch (how) {
    case Cmp::Bytes:
        return CompareBytes(a, b, limit, false);
    case Cmp::BytesNoCase:
        return CompareBytes(a, b, limit, true);
    case Cmp::Chars:
        return CompareChars(a, b, limit, false);
    case Cmp::CharsNoCase:
        return CompareChars(a, b, limit, true);
    }
    return 0;
}

// R d, V s1, V p1, SRC2: d = 1 when they differ.
template <Src F, Cmp How> int CmdCompare(Engine& e) {
    e.scriptIP += 4;
    int32_t d = EvalVarRef(e);
    Source first = ReadSource(e, Src::Str);
    Source second = ReadSource(e, F);
    SetVar(e, d, Compare(How, Bytes(e, first), Bytes(e, second), kNoLimit));
    return 0;
}

// The counted compares: R d, V s1, V p1, V k, T for the texts; R d, V s1,
// V p1, V s2, V p2, V k for two strings.
template <Src F, Cmp How> int CmdCompareN(Engine& e) {
    e.scriptIP += 4;
    int32_t d = EvalVarRef(e);
    Source first = ReadSource(e, Src::Str);
    uint64_t k = 0;
    if (F != Src::Str)
        k = Count(e);
    Source second = ReadSource(e, F);
    if (F == Src::Str)
        k = Count(e);
    SetVar(e, d, Compare(How, Bytes(e, first), Bytes(e, second), k));
    return 0;
}

template <Src F, bool Chars> int CmdLength(Engine& e) {
    e.scriptIP += 4;
    int32_t d = EvalVarRef(e);
    Source src = ReadSource(e, F);
    std::string_view bytes = Bytes(e, src);
    uint64_t chars = 0;
    SjisLeadingChars(bytes, kNoLimit, &chars);
    SetVar(e, d, static_cast<int32_t>(Chars ? chars : bytes.size()));
    return 0;
}

} // namespace

void FillStringOpcodes(Engine& e) {
    auto& t = e.opcodeTable;
    t[0x230] = &CmdStrDefine;
    t[0x231] = &CmdStrBase;
    t[0x232] = &CmdStrPoke<1>;
    t[0x233] = &CmdStrPoke<2>;
    t[0x234] = &CmdStrPoke<3>;
    t[0x235] = &CmdStrPoke<4>;
    t[0x236] = &CmdStrSetText<false>;
    t[0x237] = &CmdStrSetText<true>;
    t[0x238] = &CmdStrPeek<1>;
    t[0x239] = &CmdStrPeek<2>;
    t[0x23A] = &CmdStrPeek<3>;
    t[0x23B] = &CmdStrPeek<4>;

    // The multibyte forms of append and copy are the same operations.
    t[0x45D] = t[0x45F] = &CmdStrCat<Src::Text>;
    t[0x45E] = t[0x460] = &CmdStrCat<Src::Str>;
    t[0x484] = t[0x485] = &CmdStrCat<Src::Raw>;
    t[0x461] = &CmdStrNCat<Src::Text, false>;
    t[0x462] = &CmdStrNCat<Src::Str, false>;
    t[0x486] = &CmdStrNCat<Src::Raw, false>;
    t[0x463] = &CmdStrNCat<Src::Text, true>;
    t[0x464] = &CmdStrNCat<Src::Str, true>;
    t[0x487] = &CmdStrNCat<Src::Raw, true>;
    t[0x465] = t[0x467] = &CmdStrCpy<Src::Text>;
    t[0x466] = t[0x468] = &CmdStrCpy<Src::Str>;
    t[0x488] = t[0x489] = &CmdStrCpy<Src::Raw>;
    t[0x469] = &CmdStrNCpy<Src::Text, false>;
    t[0x46A] = &CmdStrNCpy<Src::Str, false>;
    t[0x48A] = &CmdStrNCpy<Src::Raw, false>;
    t[0x46B] = &CmdStrNCpy<Src::Text, true>;
    t[0x46C] = &CmdStrNCpy<Src::Str, true>;
    t[0x48B] = &CmdStrNCpy<Src::Raw, true>;

    t[0x46D] = &CmdAtoi<Src::Text>;
    t[0x46E] = &CmdAtoi<Src::Str>;
    t[0x48C] = &CmdAtoi<Src::Raw>;
    t[0x46F] = &CmdItoa;

    t[0x470] = &CmdCompare<Src::Text, Cmp::Bytes>;
    t[0x471] = &CmdCompare<Src::Str, Cmp::Bytes>;
    t[0x48D] = &CmdCompare<Src::Raw, Cmp::Bytes>;
    t[0x472] = &CmdCompare<Src::Text, Cmp::BytesNoCase>;
    t[0x473] = &CmdCompare<Src::Str, Cmp::BytesNoCase>;
    t[0x48E] = &CmdCompare<Src::Raw, Cmp::BytesNoCase>;
    t[0x474] = &CmdCompareN<Src::Text, Cmp::Bytes>;
    t[0x475] = &CmdCompareN<Src::Str, Cmp::Bytes>;
    t[0x48F] = &CmdCompareN<Src::Raw, Cmp::Bytes>;
    t[0x476] = &CmdCompareN<Src::Text, Cmp::BytesNoCase>;
    t[0x477] = &CmdCompareN<Src::Str, Cmp::BytesNoCase>;
    t[0x490] = &CmdCompareN<Src::Raw, Cmp::BytesNoCase>;
    t[0x478] = &CmdCompare<Src::Text, Cmp::Chars>;
    t[0x479] = &CmdCompare<Src::Str, Cmp::Chars>;
    t[0x491] = &CmdCompare<Src::Raw, Cmp::Chars>;
    t[0x47A] = &CmdCompare<Src::Text, Cmp::CharsNoCase>;
    t[0x47B] = &CmdCompare<Src::Str, Cmp::CharsNoCase>;
    t[0x492] = &CmdCompare<Src::Raw, Cmp::CharsNoCase>;
    t[0x47C] = &CmdCompareN<Src::Text, Cmp::Chars>;
    t[0x47D] = &CmdCompareN<Src::Str, Cmp::Chars>;
    t[0x493] = &CmdCompareN<Src::Raw, Cmp::Chars>;
    t[0x47E] = &CmdCompareN<Src::Text, Cmp::CharsNoCase>;
    t[0x47F] = &CmdCompareN<Src::Str, Cmp::CharsNoCase>;
    t[0x494] = &CmdCompareN<Src::Raw, Cmp::CharsNoCase>;

    t[0x480] = &CmdLength<Src::Text, false>;
    t[0x481] = &CmdLength<Src::Str, false>;
    t[0x495] = &CmdLength<Src::Raw, false>;
    t[0x482] = &CmdLength<Src::Text, true>;
    t[0x483] = &CmdLength<Src::Str, true>;
    t[0x496] = &CmdLength<Src::Raw, true>;
}

} // namespace korva
