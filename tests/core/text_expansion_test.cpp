// Text expansion: every escape in both modes, the bounds of the destination
// and the limit on string variables that inline themselves.
#include "core/engine.h"
#include "core/log_kinds.h"
#include "core/sjis_text.h"
#include "core/string_vars.h"
#include "core/text_expansion.h"
#include "support/engine_fixture.h"

#include <gtest/gtest.h>

namespace korva::test {
namespace {

// Strings 4, 6 and 7 refer back to themselves, so expanding them ends only through a limit. The
// others hold ordinary text for the escapes to find.
class TextExpansionTest : public EngineFixture {
  protected:
    void SetUp() override {
        EngineFixture::SetUp();
        Engine& e = NewEngine();
        e.scriptVars.assign(4096, 0);
        // R3 leads to R7 and so to 40 for $AVR3, while R20 names string 2, whose own $AR1 is
        // expanded in turn to 9.
        e.scriptVars[1] = 9;
        e.scriptVars[3] = 7;
        e.scriptVars[5] = -12;
        e.scriptVars[7] = 40;
        e.scriptVars[20] = 2;
        SetString(2, 1000, "R=$AR1");
        SetString(3, 1100, "abcdef");
        SetString(4, 1200, "`4");   // inlines itself
        SetString(6, 1300, "`6`6"); // twice at every level
        SetString(7, 1400, "z`7");
    }
    // The base is set first because the address is then looked up by string number. The NUL is
    // appended by hand, since the length of a std::string leaves its terminator out.
    void SetString(int n, int base, const std::string& bytes) {
        E().strVarTable[static_cast<std::size_t>(n)] = base;
        WriteStrBytes(E(), StrByteAddress(E(), n, 0), bytes + '\0');
    }
    bool Logged(const std::string& part) {
        for (const std::string& line : E().debugLog.lines)
            if (line.find(part) != std::string::npos)
                return true;
        return false;
    }
};

struct Case {
    std::string in;      // Shift-JIS bytes
    std::string plain;   // mode 0, Shift-JIS bytes
    std::string message; // mode 1
};

TEST_F(TextExpansionTest, EveryEscapeInBothModes) {
    const std::string a = "\x82\xA0"; // the hiragana a
    // 41090 is 0xA082 and comes out low byte first, as 0x82 0xA0. In $A-5 the minus is no digit,
    // so the number is empty and -5 is copied as ordinary text, without the # that message mode
    // puts before a negative value. $P3.2 starts two bytes into abcdef.
    const Case cases[] = {
        {"$AR5", "-12", "#-12"},
        {"$aR5", "-12", "#-12"},
        {"$A0", "0", "0"},
        {"$A123", "123", "123"},
        {"$A2147483648", "-2147483648", "#-2147483648"}, // 32-bit accumulator
        {"$A4294967297", "1", "1"},
        {"$AVR3", "40", "40"},
        {"$avr3", "40", "40"},
        {"$NR5", "\x81\x5C\x82\x50\x82\x51", "\x81\x5C\x82\x50\x82\x51"},
        {"$N0", "\x82\x4F", "\x82\x4F"},
        {"$D41090", a, a},
        {"$D65", "A", "A"},
        {"x$D0y", "x", "x"}, // a NUL ends the text
        {"$X", "$X", "$X"},
        {"a$", "a$", "a$"},
        {"$$A1", "$1", "$1"},
        {"$Ax", "x", "x"},
        {"$ARx", "x", "x"},
        {"$AVx", "Vx", "Vx"},
        {"$A-5", "-5", "-5"},
        {"$A", "", ""},
        {"`2!", "R=9!", "R=9!"},
        {"$S2!", "R=9!", "R=9!"},
        {"$sR20", "R=9", "R=9"},
        {"`x", "x", "x"},
        {"`", "", ""},
        {"$P3.2|", "cdef|", "cdef|"},
        {"$P3|", "abcdef|", "abcdef|"},
        {"$P3.x", "abcdefx", "abcdefx"},
        {"a$.b", "ab", "a$.b"},
        {"$?", "?", "$?"},
        {a + "$A1", a + "1", a + "1"},
        {"\x81\x60"
         "2",
         "\x81\x60"
         "2",
         "\x81\x60"
         "2"},                  // a trail byte 0x60 is no inline
        {"$S5000|", "|", "|"},  // no such string: empty
        {"$AR99999", "0", "0"}, // no such variable: 0
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ExpandText(E(), c.in, kExpandPlain), c.plain) << c.in;
        EXPECT_EQ(ExpandText(E(), c.in, kExpandMessage), c.message) << c.in;
    }
}

TEST_F(TextExpansionTest, LeadByteAtTheEndOfAStringEndsTheText) {
    // The lead byte 0x82 is followed by the NUL of string 8, which ends the whole expansion and
    // not just the inlined string, so the outer text never resumes.
    SetString(8, 1500, "x\x82");
    EXPECT_EQ(ExpandText(E(), "`8after", kExpandPlain), "x\x82");
}

// The size includes the NUL, so 4 leaves three bytes for text. With size 3, あ no longer fits after
// the a and is left out whole; in message mode $. is likewise kept or dropped as a pair.
TEST_F(TextExpansionTest, OutputIsBoundedByItsBufferAtWholeCharacters) {
    EXPECT_EQ(ExpandText(E(), "abcdef", kExpandPlain, 4), "abc");
    EXPECT_TRUE(Logged("cut at 3"));
    EXPECT_EQ(ExpandText(E(), Sjis("aあい"), kExpandPlain, 4), Sjis("aあ"));
    EXPECT_EQ(ExpandText(E(), Sjis("aあい"), kExpandPlain, 3), "a");
    EXPECT_EQ(ExpandText(E(), "$N123", kExpandPlain, 6), "\x82\x50\x82\x51");
    EXPECT_EQ(ExpandText(E(), "$AR5", kExpandMessage, 3), "#-");
    EXPECT_EQ(ExpandText(E(), "a$.", kExpandMessage, 3), "a");
    EXPECT_EQ(ExpandText(E(), "abc", kExpandPlain, 0), "");
    std::string longText(5000, 'x');
    EXPECT_EQ(ExpandText(E(), longText, kExpandPlain).size(), kTextBufferSize - 1);
}

TEST_F(TextExpansionTest, SelfInliningStringsStopAtTheInlineLimit) {
    EXPECT_EQ(ExpandText(E(), "x`4y", kExpandPlain), "xy");
    EXPECT_TRUE(Logged("inlines pending"));
    // Each inline of string 7 emits one z before the next, so the length of the output counts the
    // inlines that were allowed.
    EXPECT_EQ(ExpandText(E(), "`7", kExpandPlain), std::string(kMaxPendingInlines, 'z'));
}

// Unlike the inline limit, after which the outer text goes on to its y, this limit ends the outer
// text as well.
TEST_F(TextExpansionTest, StringsInliningThemselvesTwiceStopAtTheScanLimit) {
    // Two inlines at every level would take 2^64 steps: the expansion ends
    // before the b.
    EXPECT_EQ(ExpandText(E(), "a`6b", kExpandPlain), "a");
    EXPECT_TRUE(E().debugLog.reported[kLogInlineLimit]);
}

TEST_F(TextExpansionTest, StringRunningToTheEndOfTheVariablesEndsThere) {
    Engine& e = E();
    // Written directly, because SetString would add a NUL. The end of the variables acts as one,
    // and the outer text resumes with its exclamation mark.
    e.scriptVars[4095] = 0x41414141; // "AAAA", no NUL before the end
    e.strVarTable[9] = 4095;
    EXPECT_EQ(ExpandText(e, "`9!", kExpandPlain), "AAAA!");
    EXPECT_EQ(ExpandText(e, "$P9.2!", kExpandPlain), "AA!");
}

} // namespace
} // namespace korva::test
