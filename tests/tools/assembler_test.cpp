/*
 * Checks the script assembler in layers, from single expressions through whole sources to the
 * packed block that the loader unpacks. Expected output is written as hex text and turned into
 * bytes by a helper, so the tables also show the encoding: an instruction starts with a 16-bit
 * opcode and a 16-bit length, low byte first, and the length normally counts those four header
 * bytes too. Bad expressions are reported by an exception, bad sources by a result that holds the
 * line and the message. The tests share no state and can run in any order.
 */
#include "asm/assembler.h"
#include "asm/expr_compiler.h"
#include "asm/pack_script.h"
#include "commands/command_table.h"
#include "files/lzss.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace korva {
namespace {

using Bytes = std::vector<std::uint8_t>;

// "01 02000000 8B" -> bytes; spaces are only for reading.
Bytes Hex(std::string_view hex) {
    Bytes out;
    std::string digits;
    for (char c : hex) {
        if (c != ' ')
            digits += c;
    }
    // Pairs are formed after the spaces are gone, so a row may group its digits freely. The bound
    // i + 1 keeps substr to whole pairs.
    for (std::size_t i = 0; i + 1 < digits.size(); i += 2)
        out.push_back(static_cast<std::uint8_t>(std::stoul(digits.substr(i, 2), nullptr, 16)));
    return out;
}

// The ExprCode of one expression, or nullopt when it does not compile.
struct Compiled {
    Bytes code;
    // True when the whole expression stands for a variable, as R5, *5 or (R3) do, and so can serve
    // where a command needs one to write to. &R5 and R7 = 3 give plain values.
    bool namesVariable = false;
};
std::optional<Compiled> Compile(std::string_view source) {
    Compiled c;
    try {
        // The compiler writes the code into the vector and returns the flag. A malformed source
        // makes it throw, and the partly written code is then dropped with c.
        c.namesVariable = kas::CompileExpr(source, c.code);
    } catch (const std::exception&) {
        return std::nullopt;
    }
    return c;
}

struct ExprCase {
    const char* source;
    // The code is postfix: 01 and a 32-bit number push a constant, 02 and a number push a
    // variable, bytes from 82 up are operators and 00 ends it. For 2 + R5 * 4 the three operands
    // come first, then 88 multiplies the last two and 8B adds the 2.
    const char* code;
    bool namesVariable;
};

TEST(AssemblerExpr, EncodesExprCode) {
    // A minus directly before a number is folded into it, so -7 is F9FFFFFF, while -(5) keeps its
    // operator 83. In R1 == 1 < 2 the 92 of < comes before the 93 of ==, because < binds tighter.
    // Chained assignments run from the right, which puts both 9B at the end.
    const ExprCase cases[] = {
        // The worked examples of the expression code.
        {"2 + R5 * 4", "01 02000000 02 05000000 01 04000000 88 8B 00", false},
        {"R5", "02 05000000 00", true},
        {"*5", "01 05000000 87 00", true},
        {"R[5]", "01 05000000 87 00", true},
        {"&R5", "02 05000000 86 00", false},
        {"R7 = 3", "02 07000000 01 03000000 9B 00", false},
        // Its edge cases: negation, division, shifts.
        {"-(5)", "01 05000000 83 00", false},
        {"-(0x80000000)", "01 00000080 83 00", false},
        {"-7 / 2", "01 F9FFFFFF 01 02000000 89 00", false},
        {"-7 % 2", "01 F9FFFFFF 01 02000000 8A 00", false},
        {"1 << 33", "01 01000000 01 21000000 8D 00", false},
        {"-8 >> 1", "01 F8FFFFFF 01 01000000 8E 00", false},
        // Literals fold their sign; the u32 range wraps.
        {"-2147483648", "01 00000080 00", false},
        {"0xFFFFFFFF", "01 FFFFFFFF 00", false},
        {"+3", "01 03000000 00", false},
        // Every other item once.
        {"+R1", "02 01000000 82 00", false},
        {"~R1", "02 01000000 84 00", false},
        {"!R1", "02 01000000 85 00", false},
        {"R1 >= 2", "02 01000000 01 02000000 8F 00", false},
        {"R1 > 2", "02 01000000 01 02000000 90 00", false},
        {"R1 <= 2", "02 01000000 01 02000000 91 00", false},
        {"R1 < 2", "02 01000000 01 02000000 92 00", false},
        {"R1 == 2", "02 01000000 01 02000000 93 00", false},
        {"R1 != 2", "02 01000000 01 02000000 94 00", false},
        {"R1 ^ 2", "02 01000000 01 02000000 96 00", false},
        // Precedence and associativity as in C.
        {"10 - 3 - 2", "01 0A000000 01 03000000 8C 01 02000000 8C 00", false},
        {"1 | 2 & 3", "01 01000000 01 02000000 01 03000000 95 97 00", false},
        {"1 || 0 && 2", "01 01000000 01 00000000 01 02000000 98 99 00", false},
        {"R1 == 1 < 2", "02 01000000 01 01000000 01 02000000 92 93 00", false},
        {"1 + 2 << 3", "01 01000000 01 02000000 8B 01 03000000 8D 00", false},
        {"(1 + 2) * 3", "01 01000000 01 02000000 8B 01 03000000 88 00", false},
        {"R1 = R2 = 4", "02 01000000 02 02000000 01 04000000 9B 9B 00", false},
        {"R[R1 + 1] = -R2", "02 01000000 01 01000000 8B 87 02 02000000 83 9B 00", false},
        {"(R3)", "02 03000000 00", true},
        {"&*R4", "02 04000000 87 86 00", false},
    };
    for (const ExprCase& c : cases) {
        SCOPED_TRACE(c.source);
        const std::optional<Compiled> got = Compile(c.source);
        // The check must be fatal because the lines below read through the optional.
        ASSERT_TRUE(got.has_value());
        EXPECT_EQ(got->code, Hex(c.code));
        EXPECT_EQ(got->namesVariable, c.namesVariable);
    }
}

TEST(AssemblerExpr, RejectsMalformedExpressions) {
    // Besides broken syntax the list holds rules about meaning: only a variable can be assigned to
    // or have its address taken, a number must fit in 32 bits, and a text is no value.
    for (const char* bad : {"", "1 +", "(1", "1)", "5 = 3", "&5", "R", "R1x", "foo", "1 $ 2",
                            "0x1FFFFFFFF", "12ab", "R[1", "\"text\""}) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(Compile(bad).has_value());
    }
}

TEST(Assembler, CommandsFromTheTable) {
    const AsmResult r = Assemble("  _wait 2 + R5 * 4  ; pause\n"
                                 "_wait_click 0\n"
                                 "_wait_release\n"
                                 "_wait_release 2\n"
                                 "_end\n");
    ASSERT_TRUE(r.ok) << r.error;
    // The first length, 0x16, is 22: 4 for the header, 5 for each of the three operands, 2
    // operators and the closing 00. _wait_release without its optional operand is the bare header,
    // with it 4 + 6 = 10 bytes.
    EXPECT_EQ(r.text, Hex("0800 1600 01 02000000 02 05000000 01 04000000 88 8B 00"
                          "1100 0A00 01 00000000 00"
                          "D600 0400"
                          "D600 0A00 01 02000000 00"
                          "0100 0400"));
}

TEST(Assembler, ResolvesLabelsForwardAndBackward) {
    const AsmResult r = Assemble("top:\n"
                                 "    _wait 1\n"
                                 "again: .op 0x200 L:bottom, L:top, L:again\n"
                                 "bottom:\n"
                                 "    _end\n"
                                 "after:\n");
    ASSERT_TRUE(r.ok) << r.error;
    // Offsets count from the start of the text: _wait 1 takes 4 + 6 bytes, so again is 10, and
    // three 4-byte labels after a header make 16, so bottom is 26. A label behind the last
    // instruction is allowed and gives the text's size, 30.
    const std::map<std::string, std::uint32_t> labels = {
        {"top", 0}, {"again", 10}, {"bottom", 26}, {"after", 30}};
    EXPECT_EQ(r.labels, labels);
    // A label operand is a plain 32-bit offset. bottom is used before it is defined, top after,
    // and again names the very instruction that holds it.
    EXPECT_EQ(Bytes(r.text.begin() + 10, r.text.begin() + 26),
              Hex("0002 1000 1A000000 00000000 0A000000"));
}

TEST(Assembler, ReportsErrorsWithTheirLine) {
    struct Case {
        const char* source;
        int line;
        const char* message;
    };
    // Lines count from 1 and blank ones are included. An unknown label is reported on the line
    // that uses it, although it is only known to be missing once the whole source has been read.
    const Case cases[] = {
        {"_end\n_wait\n", 2, "_wait takes 1 operand, got 0"},
        {"_wait_release 1, 2", 1, "_wait_release takes 0 or 1 operands, got 2"},
        {"_end 1", 1, "_end takes no operands, got 1"},
        {"\n\n_wait \"x\"", 3, "operand 1 of _wait: expected a value, found a text"},
        {"_wait_click 1,", 1, "operand 2 is empty"},
        {"_wait 1 +", 1, "operand 1 of _wait: expression ends too early"},
        {"_frobnicate 1", 1, "unknown command _frobnicate"},
        {"wait 1", 1, "unknown command wait"},
        {".org 0", 1, "unknown directive .org"},
        {"_end\n.op 1 L:nowhere\n_end", 2, "unknown label nowhere"},
        {"a:\n_end\na:", 3, "label a is already defined on line 1"},
        {".op 1 T:5", 1, "operand 1 of .op: expected a text in double quotes"},
        {".op 1 T:\"abc", 1, "text is missing its closing '\"'"},
        {".op 1 T:\"\\q\"", 1, "unknown escape \\q in text"},
        {".op 1 T:\"\\x00\"", 1, "a text cannot hold a NUL byte"},
        {".op 1 T:\"\xE2\x98\x83\"", 1, "text holds a character that has no Shift-JIS form"},
        {".op 1 R:1 + 2", 1, "operand 1 of .op: '1 + 2' names no variable"},
        {".op 1 B:256", 1, "expected a byte (-128 to 255), found '256'"},
        {".op 1 D:0x100000000", 1, "expected a 32-bit word"},
        {".op 1 Q:1", 1, "expected a typed operand"},
        {".op 1 len=1, len=2", 1, "len= is given twice"},
        {".op 0x10000", 1, "expected an opcode (0 to 65535), found '0x10000'"},
        {".bytes 01 1FF", 1, "expected a hex byte, found '1FF'"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.source);
        const AsmResult r = Assemble(c.source);
        ASSERT_FALSE(r.ok);
        EXPECT_EQ(r.errorLine, c.line);
        // Searching backwards from position 0 can only match at the very start, so this tests the
        // prefix. The message itself may sit anywhere behind it.
        EXPECT_EQ(r.error.rfind("line " + std::to_string(c.line) + ": ", 0), 0u) << r.error;
        EXPECT_NE(r.error.find(c.message), std::string::npos) << r.error;
        // Even when earlier lines were good, as in the first row, an error leaves no partial text
        // that a caller could use by mistake.
        EXPECT_TRUE(r.text.empty());
    }
    EXPECT_THROW(AssembleOrDie("_nope"), std::runtime_error);
}

TEST(Assembler, TypedOperandsAndForcedLength) {
    // len=2 goes into the length field as given, although the instruction is far longer. L takes a
    // number as well as a label, B:-128 becomes 80, and .bytes accepts commas and a 0x prefix
    // between its plain hex bytes.
    const AsmResult r = Assemble(".op 0x026 V:-1, R:R[3], T:\"表\\\"\\\\\\n\\x81\", L:0x10, "
                                 "B:-128, D:0xDEADBEEF, len=2\n"
                                 ".bytes 01 0x00 , 04 00\n");
    ASSERT_TRUE(r.ok) << r.error;
    // 表 is 95 5C in Shift-JIS: the trail byte is no backslash escape.
    EXPECT_EQ(r.text, Hex("2600 0200 01 FFFFFFFF 00 01 03000000 87 00 955C 22 5C 0A 81 00"
                          "10000000 80 EFBEADDE"
                          "0100 0400"));
}

// Raw texts are data with no header that instructions point at by label.
TEST(Assembler, RawTexts) {
    const AsmResult r = Assemble("names: .text \"A.SO4\"\n.text \"表\"\n");
    ASSERT_TRUE(r.ok) << r.error;
    // Each text is only its bytes and a closing NUL, so the second one starts directly at offset
    // 6.
    EXPECT_EQ(r.text, Hex("412E534F3400 955C00"));
    EXPECT_EQ(r.labels.at("names"), 0u);
    EXPECT_FALSE(Assemble(".text").ok);
    EXPECT_FALSE(Assemble(".text A.SO4").ok);
}

TEST(Assembler, InstructionLengthLimit) {
    // Header 4 + text + NUL: 65530 text bytes fill the u16 length exactly.
    const auto source = [](std::size_t n) { return ".op 1 T:\"" + std::string(n, 'a') + "\""; };
    // 4 + 65530 + 1 is 65535, the largest value the field can hold. One byte more would need
    // 65536, which wraps to 0 in 16 bits, so the assembler has to refuse it.
    const AsmResult fits = Assemble(source(65530));
    ASSERT_TRUE(fits.ok) << fits.error;
    EXPECT_EQ(fits.text[2], 0xFF);
    EXPECT_EQ(fits.text[3], 0xFF);
    const AsmResult over = Assemble(source(65531));
    EXPECT_FALSE(over.ok);
    EXPECT_NE(over.error.find("longer than 65535"), std::string::npos) << over.error;
}

// Library sub-commands and the operand groups of rows this build does not
// have yet, through a table of their own.
TEST(Assembler, LibrariesAndOptionalGroups) {
    // The number after the name is the sub-command, written before the operands as four bytes for
    // Word and one for Byte. Square brackets hold a group that may be left out as a whole and a
    // star repeats the kind before it, so T[RRRR[V]] takes 1, 5 or 6 operands.
    const CommandInfo table[] = {
        {0x0D1, "_graph_op", 7, LibKind::Word, "V"},
        {0x0E1, "_mixer_op", 3, LibKind::Byte, "T[RRRR[V]]"},
        {0x0E2, "_list", 1, LibKind::Byte, "RV*"},
    };
    struct Case {
        const char* source;
        const char* bytes; // nullptr: the operand count is refused
    };
    // A group is taken whole or not at all, which is why one or three variables after the text are
    // refused. Each variable adds 6 bytes: 7 for the text form grows to 7 + 24 = 31, or 1F.
    const Case cases[] = {
        {"_graph_op 5", "D100 0E00 07000000 01 05000000 00"},
        {"_mixer_op \"a\"", "E100 0700 03 6100"},
        {"_mixer_op \"a\", R1, R2, R3, R4",
         "E100 1F00 03 6100 02 01000000 00 02 02000000 00 02 03000000 00 02 04000000 00"},
        {"_mixer_op \"a\", R1, R2, R3, R4, 9", "E100 2500 03 6100 02 01000000 00 02 02000000 00"
                                               "02 03000000 00 02 04000000 00 01 09000000 00"},
        {"_mixer_op \"a\", R1", nullptr},
        {"_mixer_op \"a\", R1, R2, R3", nullptr},
        {"_list R1", "E200 0B00 01 02 01000000 00"},
        {"_list R1, 2, 3", "E200 1700 01 02 01000000 00 01 02000000 00 01 03000000 00"},
        {"_list", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.source);
        const AsmResult r = Assemble(c.source, table);
        if (c.bytes == nullptr) {
            EXPECT_FALSE(r.ok);
            continue;
        }
        ASSERT_TRUE(r.ok) << r.error;
        EXPECT_EQ(r.text, Hex(c.bytes));
    }
    // The counts in the message follow from the pattern of the row, so a table of its own gets its
    // own wording.
    EXPECT_NE(Assemble("_mixer_op", table).error.find("takes 1, 5 or 6 operands"),
              std::string::npos);
    EXPECT_NE(Assemble("_list", table).error.find("takes at least 1 operand"), std::string::npos);
}

// Every row of the real table assembles with the fewest operands it takes
// and is found by its name.
TEST(CommandTable, EveryRowAssembles) {
    // The row is taken by reference because its address is compared with what FindCommand returns.
    // Two rows sharing a name would fail here, since the lookup can give only one of them.
    for (const CommandInfo& c : CommandTable()) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(FindCommand(c.name), &c);
        std::string source = c.name;
        std::string operands;
        // Once set this stays set, so everything from the first bracket on is left out, nested
        // groups included.
        bool optional = false;
        for (const char* p = c.operands; *p != '\0'; ++p) {
            if (*p == '[')
                optional = true; // the fewest operands leave every group out
            if (optional || *p == '*' || *p == ']')
                continue;
            const char* sample = *p == 'T' ? "\"t\"" : *p == 'L' ? "here" : *p == 'R' ? "R1" : "1";
            operands += (operands.empty() ? " " : ", ") + std::string(sample);
        }
        // The label stands on the same line, so an L operand has a target without a second
        // instruction that would spoil the length check.
        const AsmResult r = Assemble("here: " + source + operands);
        ASSERT_TRUE(r.ok) << r.error;
        ASSERT_GE(r.text.size(), 4u);
        EXPECT_EQ(r.text[0] | r.text[1] << 8, c.opcode);
        // With a single instruction in the text its length field must equal the size of the whole
        // text.
        EXPECT_EQ(r.text[2] | r.text[3] << 8, static_cast<int>(r.text.size()));
    }
    EXPECT_EQ(FindCommand("_wait_click")->opcode, 0x011);
    EXPECT_EQ(FindCommand("_no_such_command"), nullptr);
}

TEST(PackScript, UnpacksToTheText) {
    // Group boundaries: empty, one short group, exactly one group, one past
    // it; and a text as long as a real script.
    for (std::size_t size : {0u, 1u, 7u, 8u, 9u, 16u, 17u, 70001u}) {
        SCOPED_TRACE(size);
        Bytes text(size);
        // 37 is odd, so the bytes run through all 256 values before they repeat. The short texts
        // therefore hold no repeats, while the long one gives the packer plenty.
        for (std::size_t i = 0; i < size; ++i)
            text[i] = static_cast<std::uint8_t>(i * 37 + 1);
        const Bytes block = PackScript(text);
        ASSERT_GE(block.size(), 8u);
        // The block opens with two 32-bit numbers, low byte first: the packed size without these 8
        // bytes, then the unpacked size.
        const std::uint32_t a = block[0] | block[1] << 8 | block[2] << 16 | block[3] << 24;
        const std::uint32_t u = block[4] | block[5] << 8 | block[6] << 16 | block[7] << 24;
        // The archive packer's form, which LoadFile mode 1 takes as packed.
        EXPECT_EQ(a + 8, block.size());
        EXPECT_EQ(u, size);
        Bytes unpacked(u);
        // The decoder fills a buffer that already has its final size, which is why that size is
        // read from the header first.
        ASSERT_TRUE(LzssDecode(block, unpacked));
        EXPECT_EQ(unpacked, text);
        EXPECT_TRUE(IsStoredAsPacked(block));
    }
}

} // namespace
} // namespace korva
