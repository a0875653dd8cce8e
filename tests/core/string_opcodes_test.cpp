// String variables over ScriptVars and the string commands in their text,
// string and raw forms, with double-byte characters and strings that lie
// partly or wholly outside the variables.
#include "core/data_test_support.h"
#include "core/string_vars.h"

#include <gmock/gmock.h>

namespace korva::test {
namespace {

using ::testing::Contains;
using ::testing::HasSubstr;

class StringOpcodeTest : public DataScriptTest {
  protected:
    // Runs the script and keeps strings 0 to 9 as the engine reads them.
    void RunStrings(const std::string& body) {
        Inspect([this](Engine& e) {
            for (int n = 0; n < 10; ++n)
                strings_[static_cast<std::size_t>(n)] = ReadStrVar(e, n, 0);
        });
        Run(body);
    }
    const std::string& Str(int n) const { return strings_[static_cast<std::size_t>(n)]; }
    // Byte p of string n with the preset layout.
    std::uint8_t Byte(int n, int p) const {
        std::size_t at = static_cast<std::size_t>(4 * (7000 + 64 * n) + p);
        return static_cast<std::uint8_t>(static_cast<std::uint32_t>(Var(at / 4)) >> (8 * (at % 4)));
    }

    // The string at byte p of string n, read from the variables.
    std::string StrFrom(int n, int p) const {
        std::string out;
        for (int i = p; Byte(n, i) != 0; ++i)
            out.push_back(static_cast<char>(Byte(n, i)));
        return out;
    }

  private:
    std::array<std::string, 10> strings_;
};

TEST_F(StringOpcodeTest, DefinePokeAndPeek) {
    RunStrings("_str_define 3, R100\n"
               "_str_poke8 3, 0, 65\n"
               "_str_base R10, 3\n"
               "_str_base R11, 4\n"
               "_str_poke16 4, 1, 0x1234\n"
               "_str_poke24 5, 0, 0xABCDEF\n"
               "_str_poke32 6, 0, -1\n"
               "_str_peek16 R12, 6, 0\n"
               "_str_peek32 R13, 6, 0\n"
               "_str_peek8 R14, 6, 3\n"
               "_str_peek24 R15, 5, 0\n"
               "_str_peek16 R16, 4, 1\n");
    EXPECT_EQ(Var(100), 65);
    EXPECT_EQ(Var(10), 100);
    EXPECT_EQ(Var(11), 7000 + 64 * 4);
    EXPECT_EQ(Byte(4, 1), 0x34);
    EXPECT_EQ(Byte(4, 2), 0x12);
    EXPECT_EQ(Var(7000 + 64 * 4), 0x123400);
    EXPECT_EQ(Var(12), 65535);
    EXPECT_EQ(Var(13), -1);
    EXPECT_EQ(Var(14), 255);
    EXPECT_EQ(Var(15), 0xABCDEF);
    EXPECT_EQ(Var(16), 0x1234);
}

TEST_F(StringOpcodeTest, SetTextKeepsOrEndsTheOldString) {
    RunStrings("_strcpy_raw 0, 0, \"abcdef\"\n"
               "_str_set_text 0, 0, \"XY\"\n"
               "_strcpy_raw 1, 0, \"abcdef\"\n"
               "_str_set_text_z 1, 1, \"XY\"\n");
    EXPECT_EQ(Str(0), "XYcdef");
    EXPECT_EQ(Str(1), "aXY");
    EXPECT_EQ(Byte(1, 4), 'e');
}

TEST_F(StringOpcodeTest, AppendAndCopyInEachForm) {
    RunStrings("_strcpy_text 0, 0, \"ab\"\n"
               "_strcat_text 0, \"cd\"\n"
               "_mbscat_raw 0, \"ef\"\n"
               "_strcpy_raw 1, 0, \"12345\"\n"
               "_strcat_str 0, 1, 2\n"    // "345"
               "_strcpy_str 2, 1, 0, 1\n" // string 0 from byte 1, at byte 1 of string 2
               "_strcpy_raw 3, 0, \"x\"\n"
               "_strncat_raw 3, \"abc\", 2\n"
               "_strncat_text 3, \"Z\", 0\n"
               "_strcpy_raw 4, 0, \"XXXXXXXXXX\"\n"
               "_strncpy_text 4, 0, \"abc\", 8\n"
               "_strcpy_raw 5, 0, \"XXXXXXXXXX\"\n"
               "_strncpy_raw 5, 0, \"abc\", 2\n"
               "_strcpy_raw 6, 0, \"XXXXXXXXXX\"\n"
               "_strncpy_str 6, 2, 1, 0, 3\n");
    EXPECT_EQ(Str(0), "abcdef345");
    EXPECT_EQ(Byte(2, 0), 0);
    EXPECT_EQ(StrFrom(2, 1), "bcdef345");
    EXPECT_EQ(Str(3), "xab");
    EXPECT_EQ(Str(4), "abc");
    for (int p = 3; p < 8; ++p)
        EXPECT_EQ(Byte(4, p), 0) << p;
    EXPECT_EQ(Byte(4, 8), 'X'); // exactly k bytes were written
    EXPECT_EQ(Str(5), "abXXXXXXXX");
    EXPECT_EQ(Str(6), "XX123XXXXX");
}

TEST_F(StringOpcodeTest, TextFormsAreExpandedRawFormsAreNot) {
    RunStrings("_let R5, 42\n"
               "_strcpy_text 0, 0, \"n=$AR5\"\n"
               "_strcpy_raw 1, 0, \"n=$AR5\"\n"
               "_strcpy_raw 2, 0, \"X\"\n"
               "_strcat_text 2, \"$S2!\"\n" // the source is read before the append
               "_str_set_text_z 3, 0, \"[$S1]\"\n"
               "_strlen_text R10, \"$AR5\"\n"
               "_strlen_raw R11, \"$AR5\"\n");
    EXPECT_EQ(Str(0), "n=42");
    EXPECT_EQ(Str(1), "n=$AR5");
    EXPECT_EQ(Str(2), "XX!");
    EXPECT_EQ(Str(3), "[n=42]"); // an inlined string is expanded in turn
    EXPECT_EQ(Var(10), 2);
    EXPECT_EQ(Var(11), 4);
}

TEST_F(StringOpcodeTest, NumbersToAndFromText) {
    RunStrings("_atoi_text R10, \"  -12ab\"\n"
               "_atoi_raw R11, \"+7\"\n"
               "_atoi_raw R12, \"x1\"\n"
               "_atoi_raw R13, \"4294967297\"\n" // wraps as 32 bits
               "_strcpy_raw 9, 0, \"Z 99\"\n"
               "_atoi_str R14, 9, 1\n"
               "_itoa_str R0, 0, -5, 16\n"
               "_itoa_str R1, 0, -5, 10\n"
               "_itoa_str R2, 0, -2147483648, 10\n"
               "_itoa_str R3, 0, 35, 36\n"
               "_itoa_str R4, 0, 10, 2\n"
               "_strcpy_raw 5, 0, \"keep\"\n"
               "_itoa_str R5, 0, 10, 1\n"); // no such radix: nothing written
    EXPECT_EQ(Var(10), -12);
    EXPECT_EQ(Var(11), 7);
    EXPECT_EQ(Var(12), 0);
    EXPECT_EQ(Var(13), 1);
    EXPECT_EQ(Var(14), 99);
    EXPECT_EQ(Str(0), "fffffffb");
    EXPECT_EQ(Str(1), "-5");
    EXPECT_EQ(Str(2), "-2147483648");
    EXPECT_EQ(Str(3), "z");
    EXPECT_EQ(Str(4), "1010");
    EXPECT_EQ(Str(5), "keep");
    EXPECT_THAT(Log(), Contains(HasSubstr("radix 1")));
}

TEST_F(StringOpcodeTest, CompareFamilies) {
    // String 0 "Abc表", string 1 "abc表", string 2 "abd"; 表 is 0x95 0x5C.
    RunCases({
        {"_strcpy_raw 0, 0, \"Abc\\x95\\x5C\"", 0},
        {"_strcpy_raw 1, 0, \"abc\\x95\\x5C\"", 0},
        {"_strcpy_raw 2, 0, \"abd\"", 0},
        {"_strcmp_text {d}, 1, 0, \"abc\\x95\\x5C\"", 0},
        {"_strcmp_raw {d}, 1, 0, \"abc\"", 1},
        {"_strcmp_str {d}, 2, 0, 1, 0", 1}, // "abd" is greater: still 1
        {"_strcmp_str {d}, 1, 0, 2, 0", 1},
        {"_stricmp_raw {d}, 0, 0, \"ABC\\x95\\x5C\"", 0},
        {"_stricmp_str {d}, 0, 0, 1, 0", 0},
        {"_strncmp_raw {d}, 1, 0, 2, \"abd\"", 0},
        {"_strncmp_raw {d}, 1, 0, 3, \"abd\"", 1},
        {"_strncmp_str {d}, 1, 0, 2, 0, 2", 0},
        {"_strnicmp_text {d}, 0, 0, 3, \"abX\"", 1},
        {"_strnicmp_str {d}, 0, 0, 1, 0, 5", 0},
        {"_mbscmp_raw {d}, 1, 0, \"abc\\x95\\x5C\"", 0},
        {"_mbscmp_str {d}, 0, 0, 1, 0", 1},
        {"_mbsicmp_text {d}, 0, 0, \"aBC\\x95\\x5C\"", 0},
        {"_mbsicmp_str {d}, 0, 0, 1, 0", 0},
        // 4 characters reach into 表 whose second byte differs.
        {"_mbsncmp_raw {d}, 1, 0, 4, \"abc\\x95\\x5D\"", 1},
        {"_mbsncmp_raw {d}, 1, 0, 3, \"abc\\x95\\x5D\"", 0},
        // 4 bytes stop inside it, where the two agree.
        {"_strncmp_raw {d}, 1, 0, 4, \"abc\\x95\\x5D\"", 0},
        {"_mbsncmp_str {d}, 0, 0, 1, 0, 1", 1},
        {"_mbsnicmp_raw {d}, 0, 0, 4, \"ABC\\x95\\x5C\"", 0},
        {"_mbsnicmp_str {d}, 0, 0, 2, 0, 2", 0},
    });
}

TEST_F(StringOpcodeTest, CaseFoldingStopsAtDoubleByteCharacters) {
    // The trail bytes 0x41 and 0x61 are letters only to a byte-wise fold.
    RunCases({
        {"_strcpy_raw 0, 0, \"\\x82\\x41\"", 0},
        {"_stricmp_raw {d}, 0, 0, \"\\x82\\x61\"", 0},
        {"_mbsicmp_raw {d}, 0, 0, \"\\x82\\x61\"", 1},
        {"_mbsnicmp_raw {d}, 0, 0, 1, \"\\x82\\x61\"", 1},
    });
}

TEST_F(StringOpcodeTest, LengthsCountDoubleByteCharactersAsOne) {
    // あい is 0x82 0xA0 0x82 0xA2; 表 ends in 0x5C, which is no backslash.
    RunCases({
        {"_mbslen_raw {d}, \"\\x82\\xA0\\x82\\xA2A\"", 3},
        {"_strlen_raw {d}, \"\\x82\\xA0\\x82\\xA2A\"", 5},
        {"_mbslen_text {d}, \"\\x95\\x5C\\x5C\"", 2},
        {"_strcpy_raw 0, 0, \"A\\x95\"", 0}, // a lead byte before the NUL
        {"_mbslen_str {d}, 0, 0", 1},
        {"_strlen_str {d}, 0, 0", 2},
        {"_strlen_text {d}, \"\"", 0},
    });
}

TEST_F(StringOpcodeTest, CharacterCountsNeverSplitADoubleByteCharacter) {
    RunStrings("_strcpy_raw 1, 0, \"\\x95\\x5CA\"\n"
               "_strcpy_raw 0, 0, \"x\"\n"
               "_mbsncat_str 0, 1, 0, 1\n" // both bytes of 表
               "_strcpy_raw 2, 0, \"x\"\n"
               "_mbsncat_raw 2, \"B\\x95\", 5\n" // the lone lead byte is left out
               "_strcpy_raw 3, 0, \"x\"\n"
               "_strncat_raw 3, \"\\x95\\x5C\", 1\n" // bytes: half of it
               "_strcpy_raw 4, 0, \"XXXXXXXX\"\n"
               "_mbsncpy_str 4, 0, 1, 0, 1\n" // one character, no NUL
               "_strcpy_raw 5, 0, \"XXXXXXXX\"\n"
               "_mbsncpy_raw 5, 0, \"\\x95\\x5C\", 3\n" // one character, two NULs
               "_strcpy_raw 6, 0, \"XXXXXXXX\"\n"
               "_mbsncpy_text 6, 0, \"A\\x95\", 3\n"); // A, then a NUL for each missing
    EXPECT_EQ(Str(0), "x\x95\x5C");
    EXPECT_EQ(Str(2), "xB");
    EXPECT_EQ(Str(3), "x\x95");
    EXPECT_EQ(Str(4), "\x95\x5CXXXXXX");
    EXPECT_EQ(Str(5), "\x95\x5C");
    EXPECT_EQ(Byte(5, 2), 0);
    EXPECT_EQ(Byte(5, 3), 0);
    EXPECT_EQ(Byte(5, 4), 'X');
    EXPECT_EQ(Str(6), "A");
    EXPECT_EQ(Byte(6, 1), 0);
    EXPECT_EQ(Byte(6, 2), 0);
    EXPECT_EQ(Byte(6, 3), 'X');
}

TEST_F(StringOpcodeTest, StringsOutsideTheVariablesReadEmptyAndWriteNothing) {
    // With the default 54096 variables strings 0 to 734 fit whole; 735 only
    // in part, and from 736 on (R7000 + 64n) nothing of a string is inside.
    Inspect([](Engine& e) {
        EXPECT_EQ(ReadStrVar(e, 734, 0), "edge");
        EXPECT_EQ(ReadStrVar(e, 800, 0), "");
        EXPECT_EQ(ReadStrVar(e, 7, 0), "ab\xFF\xFF"); // runs into the end of the array
    });
    Run("_strcpy_raw 734, 0, \"edge\"\n"
        "_strcpy_raw 800, 0, \"lost\"\n"
        "_strlen_str R10, 800, 0\n"
        "_strcpy_raw 1024, 0, \"lost\"\n"
        "_strlen_str R11, -1, 0\n"
        "_str_define 2000, R5\n"
        "_str_base R12, 2000\n"
        "_str_define 7, R54095\n"
        "_strcpy_raw 7, 0, \"abcdefgh\"\n" // clipped to the last variable
        "_strcat_raw 7, \"more\"\n"        // its NUL lies past the end
        "_strlen_str R13, 7, 0\n"
        "_str_poke32 7, 2, -1\n"
        "_str_peek32 R14, 7, 2\n"
        "_let R0, 0x41\n"
        "_str_peek8 R15, 7, -54095 * 4\n"); // byte 0 of R0
    EXPECT_EQ(Var(10), 0);
    EXPECT_EQ(Var(11), 0);
    EXPECT_EQ(Var(12), 0);
    EXPECT_EQ(Var(13), 4);
    EXPECT_EQ(Var(14), 0xFFFF);
    EXPECT_EQ(Var(15), 0x41);
    EXPECT_EQ(Var(54095), static_cast<std::int32_t>(0xFFFF6261u));
    EXPECT_THAT(Log(), Contains(HasSubstr("string bytes outside")));
}

TEST_F(StringOpcodeTest, HugeCountsAreClippedToTheVariables) {
    // String 734 starts at R53976; byte 256 of it is R54040.
    Run("_let R54039, 5\n_let R54050, 7\n_let R54095, 7\n"
        "_strncpy_raw 734, 256, \"z\", -1\n"); // 2^32 - 1 bytes
    EXPECT_EQ(Var(54039), 5);
    EXPECT_EQ(Var(54040), 'z');
    EXPECT_EQ(Var(54050), 0);
    EXPECT_EQ(Var(54095), 0);
}

// Work on long strings costs virtual time by the bytes it touches, so the
// time bound of a run bounds it: a hundred copies that fill the rest of the
// variables (188 384 bytes each, from string 0 on) take at least 73 ms of
// virtual time, where the hundred instructions alone would take 1 ms.
TEST_F(StringOpcodeTest, LongStringWorkChargesVirtualTimeForItsBytes) {
    std::string body;
    for (int i = 0; i < 100; ++i)
        body += "_strncpy_text 0, 0, \"x\", 0x7FFFFFFF\n";
    std::uint32_t before = 0, after = 0;
    WriteScript("INIT.SO4", ".op 0x3F0\n" + body + ".op 0x3F0\n_end\n");
    int probes = 0;
    gProbe = [&](Engine& e) { (probes++ == 0 ? before : after) = e.host.TimeGetTime(); };
    EXPECT_EQ(RunProgram(KorvaTestProfile()), 0);
    ASSERT_EQ(probes, 2);
    EXPECT_GE(after - before, 100u * 188384u / 256u / 1000u);
}

} // namespace
} // namespace korva::test
