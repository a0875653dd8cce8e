// The character-class tests of code page 932 on values and on string bytes.
#include "core/data_test_support.h"

#include <gmock/gmock.h>

namespace korva::test {
namespace {

using CharClassTest = DataScriptTest;

// Values wider than a byte are cut first: 0x141 is tested as 0x41, the letter A, and 0x824F as
// 0x4F, the letter O, so it is no digit here although the whole code is a full-width 0.
TEST_F(CharClassTest, SingleByteClassesTestTheLowByte) {
    // Many rows sit on both sides of a limit. The underscore counts for _iscsym_val but not for
    // _is_alnum, and a digit fails _iscsymf_val. Half-width katakana runs from 0xA1 to 0xDF, with
    // punctuation up to 0xA5 and letters from 0xA6, so 0xA5 passes the punctuation test and fails
    // the alphanumeric one. Trail bytes leave out 0x7F and begin at 0x40, which is why 0x3F fails.
    RunCases({
        {"_is_alpha {d}, 0x141", 1},
        {"_is_ascii {d}, 0x141", 1},
        {"_is_ascii {d}, 0x80", 0},
        {"_is_alnum {d}, 0x39", 1},
        {"_is_alnum {d}, 0x5F", 0},
        {"_iscsym_val {d}, 0x5F", 1},
        {"_iscsym_val {d}, 0x2D", 0},
        {"_iscsymf_val {d}, 0x31", 0},
        {"_iscsymf_val {d}, 0x5F", 1},
        {"_is_cntrl {d}, 0x7F", 1},
        {"_is_cntrl {d}, 0x1F", 1},
        {"_is_cntrl {d}, 0x20", 0},
        {"_isdigit_val {d}, 0x30", 1},
        {"_isdigit_val {d}, 0x824F", 0}, // only the low byte 0x4F
        {"_isprint_val {d}, 0x20", 1},
        {"_isgraph_val {d}, 0x20", 0},
        {"_isgraph_val {d}, 0x7E", 1},
        {"_ispunct_val {d}, 0x21", 1},
        {"_ispunct_val {d}, 0x41", 0},
        {"_isspace_val {d}, 0x0B", 1},
        {"_isspace_val {d}, 0xA0", 0},
        {"_islower_val {d}, 0x7A", 1},
        {"_isupper_val {d}, 0x7A", 0},
        {"_isxdigit_val {d}, 0x66", 1},
        {"_isxdigit_val {d}, 0x67", 0},
        // Half-width katakana is outside every ASCII class.
        {"_is_alpha {d}, 0xB1", 0},
        {"_ismbbalpha_val {d}, 0xB1", 1},
        {"_ismbbalnum_val {d}, 0xA5", 0},
        {"_ismbbgraph_val {d}, 0xA1", 1},
        {"_ismbbkprint_val {d}, 0xDF", 1},
        {"_ismbbkprint_val {d}, 0xE0", 0},
        {"_ismbbkalnum_val {d}, 0xA6", 1},
        {"_ismbbkpunct_val {d}, 0xA5", 1},
        {"_ismbbkpunct_val {d}, 0xA6", 0},
        {"_ismbblead_val {d}, 0x81", 1},
        {"_ismbblead_val {d}, 0xA0", 0},
        {"_ismbblead_val {d}, 0xFC", 1},
        {"_ismbblead_val {d}, 0xFD", 0},
        {"_ismbbpunct_val {d}, 0xA1", 1},
        {"_ismbbprint_val {d}, 0x80", 0},
        {"_ismbbtrail_val {d}, 0x5C", 1},
        {"_ismbbtrail_val {d}, 0x7F", 0},
        {"_ismbbtrail_val {d}, 0x3F", 0},
    });
}

// The lead byte is the high byte of the value and the trail byte the low one. A code needs both to
// be valid: 0x817F fails because 0x7F is no trail byte, and 0x4142 because 0x41 is no lead byte.
TEST_F(CharClassTest, DoubleByteClassesOnValues) {
    // The ranges for kanji levels have holes as well as ends: 0x98FD lies between 0x989F and
    // 0xEAA4 but fails on its trail byte, as 0x837F does within the katakana.
    RunCases({
        {"_ismbchira_val {d}, 0x82A0", 1},
        {"_ismbchira_val {d}, 0x182A0", 1}, // the low 16 bits
        {"_ismbchira_val {d}, 0x829E", 0},
        {"_ismbckata_val {d}, 0x8340", 1},
        {"_ismbckata_val {d}, 0x837F", 0},
        {"_ismbckata_val {d}, 0x8396", 1},
        {"_ismbckata_val {d}, 0x8397", 0},
        {"_ismbcl0_val {d}, 0x8140", 1},
        {"_ismbcl0_val {d}, 0x889F", 0},
        {"_ismbcl1_val {d}, 0x889F", 1},
        {"_ismbcl1_val {d}, 0x9872", 1},
        {"_ismbcl1_val {d}, 0x9873", 0},
        {"_ismbcl2_val {d}, 0x989F", 1},
        {"_ismbcl2_val {d}, 0xEAA4", 1},
        {"_ismbcl2_val {d}, 0xEAA5", 0},
        {"_ismbcl2_val {d}, 0x98FD", 0}, // not a trail byte
        {"_ismbclegal_val {d}, 0x8140", 1},
        {"_ismbclegal_val {d}, 0x817F", 0},
        {"_ismbclegal_val {d}, 0x41", 0},
        {"_ismbcsymbol_val {d}, 0x8141", 1},
        {"_ismbcsymbol_val {d}, 0x817F", 0},
        {"_ismbcsymbol_val {d}, 0x81AD", 0},
        // Single-byte codes follow the single-byte rules.
        {"_ismbcalpha_val {d}, 0x41", 1},
        {"_ismbcalpha_val {d}, 0xB1", 1},
        {"_ismbcdigit_val {d}, 0x39", 1},
        {"_ismbclower_val {d}, 0x61", 1},
        {"_ismbcupper_val {d}, 0x61", 0},
        {"_ismbcspace_val {d}, 0x09", 1},
        {"_ismbcprint_val {d}, 0xA1", 1},
        {"_ismbcprint_val {d}, 0x7F", 0},
        // Double-byte codes follow the system's character types.
        {"_ismbcalpha_val {d}, 0x8260", 1}, // full-width A
        {"_ismbcalpha_val {d}, 0x82A0", 1}, // hiragana
        {"_ismbcalpha_val {d}, 0x889F", 1}, // a kanji
        {"_ismbcalpha_val {d}, 0x8141", 0}, // ideographic comma
        {"_ismbcupper_val {d}, 0x8260", 1},
        {"_ismbcupper_val {d}, 0x8281", 0},
        {"_ismbclower_val {d}, 0x8281", 1}, // full-width a
        {"_ismbclower_val {d}, 0x83BF", 1}, // Greek small alpha
        {"_ismbcupper_val {d}, 0x839F", 1}, // Greek capital alpha
        {"_ismbcdigit_val {d}, 0x824F", 1}, // full-width 0
        {"_ismbcdigit_val {d}, 0x8260", 0},
        {"_ismbcspace_val {d}, 0x8140", 1}, // ideographic space
        {"_ismbcspace_val {d}, 0x8141", 0},
        {"_ismbcprint_val {d}, 0x8140", 1},
        {"_ismbcprint_val {d}, 0x8141", 1},
        {"_ismbcprint_val {d}, 0xF040", 0}, // user-defined: no type
        {"_ismbcprint_val {d}, 0x4142", 0}, // two single bytes, not one character
        {"_ismbcprint_val {d}, 0x8540", 0}, // an empty row of the code page
    });
}

TEST_F(CharClassTest, StringFormsReadTheBytesLittleEndian) {
    // The rows run as one script, so a row without a store of its own reads the string an earlier
    // row left, as the later ones on strings 4 and 5 do; they can't be reordered freely. The byte
    // at the offset becomes the low half: "A" and its NUL give 0x0041, a single-byte code, while
    // "AB" gives 0x4241, which is no character.
    RunCases({
        // あ stored lead byte first reads as 0xA082.
        {"_strcpy_raw 0, 0, \"\\x82\\xA0\"\n_ismbchira_str {d}, 0, 0", 0},
        {"_str_poke16 1, 0, 0x82A0\n_ismbchira_str {d}, 1, 0", 1},
        // A single byte followed by the NUL is a single-byte code.
        {"_strcpy_raw 2, 0, \"A\"\n_ismbcalpha_str {d}, 2, 0", 1},
        {"_strcpy_raw 3, 0, \"AB\"\n_ismbcalpha_str {d}, 3, 0", 0},
        {"_strcpy_raw 4, 0, \"x\\xB1\"\n_ismbbalpha_str {d}, 4, 1", 1},
        {"_ismbbtrail_str {d}, 4, 1", 1},
        {"_ismbblead_str {d}, 4, 1", 0},
        {"_str_poke16 5, 0, 0x8140\n_ismbcspace_str {d}, 5, 0", 1},
        {"_ismbclegal_str {d}, 5, 0", 1},
        {"_ismbcsymbol_str {d}, 5, 0", 0},
        {"_ismbcl0_str {d}, 5, 0", 1},
    });
}

TEST_F(CharClassTest, EveryOddAsciiOpcodeTestsTheStringByteForNotNul) {
    // This row only stores the space and has no {d}, so its own variable, R100, is never written
    // and must still be 0. The tested lines follow from R101 on.
    std::vector<VarCase> cases = {{"_strcpy_raw 0, 0, \" \"", 0}};
    std::vector<std::string> lines;
    // The odd codes from 0x401 to 0x41B are 14 opcodes. Each gets two lines, one for the space at
    // offset 0 and one for the NUL at offset 1.
    for (int op = 0x401; op <= 0x41B; op += 2) {
        char buffer[96];
        std::snprintf(buffer, sizeof buffer, ".op 0x%X R:{d}, V:0, V:0", op);
        lines.emplace_back(buffer);
        std::snprintf(buffer, sizeof buffer, ".op 0x%X R:{d}, V:0, V:1", op);
        lines.emplace_back(buffer);
    }
    // VarCase keeps only a pointer to the text, so the pointers are taken after the last line has
    // been added; growing the vector earlier could move the strings and leave them dangling. Even
    // indexes read the space and expect 1, odd ones read the NUL and expect 0. A space is no
    // letter or digit, so a real class test would not give 1 throughout.
    for (std::size_t i = 0; i < lines.size(); ++i)
        cases.push_back({lines[i].c_str(), i % 2 == 0 ? 1 : 0});
    ASSERT_EQ(lines.size(), 28u);
    RunCases(cases);
}

TEST_F(CharClassTest, ByteTypeAndByteCount) {
    // The value form takes the previous byte's type before the byte, the string form takes it
    // last. After type 1 the byte is judged as a trail byte: 0x40 gives 2 and 0x7F gives -1. After
    // 0 or 2 it is judged afresh. For the counts, two characters of あA表 are 2 + 1 = 3 bytes and
    // three are 5; a larger or negative count stops at the NUL, also with 5.
    RunCases({
        {"_mbbtype_val {d}, 1, 0x40", 2},
        {"_mbbtype_val {d}, 1, 0x7F", -1},
        {"_mbbtype_val {d}, 0, 0x81", 1},
        {"_mbbtype_val {d}, 0, 0x80", -1},
        {"_mbbtype_val {d}, 0, 0x41", 0},
        {"_mbbtype_val {d}, 2, 0xB1", 0},
        {"_mbbtype_val {d}, 0, 0x1F", -1},
        // あA表: 0x82 0xA0, 0x41, 0x95 0x5C
        {"_strcpy_raw 0, 0, \"\\x82\\xA0A\\x95\\x5C\"\n_mbsnbcnt_str {d}, 0, 0, 2", 3},
        {"_mbsnbcnt_str {d}, 0, 0, 3", 5},
        {"_mbsnbcnt_str {d}, 0, 0, 9", 5},
        {"_mbsnbcnt_str {d}, 0, 0, -1", 5},
        {"_mbsnbcnt_str {d}, 0, 0, 0", 0},
        {"_mbsnbcnt_str {d}, 0, 3, 1", 2},
        {"_mbbtype_str {d}, 0, 4, 1", 2},
        {"_mbbtype_str {d}, 0, 3, 0", 1},
        {"_strcpy_raw 1, 0, \"A\\x82\"\n_mbsnbcnt_str {d}, 1, 0, 2",
         1}, // a lead byte before the NUL
    });
}

} // namespace
} // namespace korva::test
