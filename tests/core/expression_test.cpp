// The expression evaluator behind every value and variable operand: the
// worked examples, the edge values and broken expressions, read through the
// real dispatcher by the probe instruction.
#include "core/engine.h"
#include "core/operands.h"
#include "core/startup.h"
#include "support/engine_fixture.h"
#include "support/test_commands.h"

#include <gmock/gmock.h>

#include <climits>
#include <cstdint>
#include <string>
#include <vector>

namespace korva::test {
namespace {

using ::testing::Contains;
using ::testing::HasSubstr;

// Every table row becomes one probe instruction in a single generated script, which runs through
// the real program start. The probe callback evaluates each operand twice, first as a value and
// then as a variable reference, and stores what it saw. The results are compared with the table by
// position after the run. All rows share one set of script variables, so R5 is set ahead of them
// and no row may change it. A second test feeds truncated operands and expects the run to fail
// with one box.
struct ExprCase {
    const char* name;
    const char* infix; // compiled by the assembler, or nullptr
    const char* bytes; // the ExprCode bytes as written, when infix is nullptr
    std::int32_t value;
    // -1 when the result names no variable. Taking an address or applying an arithmetic item drops
    // the name: &R5 has value 5 but var -1, while R[5] has value 7 and var 5. The index is kept
    // even outside the array, as R[1000000] shows.
    std::int32_t var; // what EvalVarRef gives
};

// R5 = 7 in every case.
const ExprCase kCases[] = {
    {"worked example 2 + R5 * 4", nullptr, "01 02 00 00 00 02 05 00 00 00 01 04 00 00 00 88 8B 00",
     30, -1},
    {"a variable", nullptr, "02 05 00 00 00 00", 7, 5},
    {"indirection names the variable", nullptr, "01 05 00 00 00 87 00", 7, 5},
    {"address of a variable", nullptr, "02 05 00 00 00 86 00", 5, -1},
    {"address of a constant", nullptr, "01 05 00 00 00 86 00", -1, -1},
    {"assignment", nullptr, "02 07 00 00 00 01 03 00 00 00 9B 00", 3, -1},
    {"negation", nullptr, "01 05 00 00 00 83 00", -5, -1},
    {"negation wraps", nullptr, "01 00 00 00 80 83 00", INT_MIN, -1},
    {"division rounds toward zero", nullptr, "01 F9 FF FF FF 01 02 00 00 00 89 00", -3, -1},
    {"remainder has the sign of a", nullptr, "01 F9 FF FF FF 01 02 00 00 00 8A 00", -1, -1},
    {"shift count modulo 32", nullptr, "01 01 00 00 00 01 21 00 00 00 8D 00", 2, -1},
    {"right shift keeps the sign", nullptr, "01 F8 FF FF FF 01 01 00 00 00 8E 00", -4, -1},
    {"unknown items are skipped", nullptr, "01 05 00 00 00 9A 50 00", 5, -1},
    {"unknown items keep the name", nullptr, "02 05 00 00 00 9A 80 81 00", 7, 5},
    {"empty expression", nullptr, "00", 0, -1},
    {"binary item on an empty stack", nullptr, "88 00", 0, -1},
    {"unary item on an empty stack", nullptr, "83 00", 0, -1},
    {"assignment to no variable", nullptr, "01 01 00 00 00 01 03 00 00 00 9B 00", 3, -1},
    {"infix worked example", "2 + R5 * 4", nullptr, 30, -1},
    {"infix indirection", "R[5]", nullptr, 7, 5},
    {"infix address of", "&R5", nullptr, 5, -1},
    {"infix unary plus drops the name", "+R5", nullptr, 7, -1},
    {"infix run-time negation", "-(5)", nullptr, -5, -1},
    {"division by zero", "7 / 0", nullptr, 0, -1},
    {"remainder by zero", "7 % 0", nullptr, 0, -1},
    {"INT_MIN / -1", "-2147483648 / -1", nullptr, INT_MIN, -1},
    {"INT_MIN % -1", "-2147483648 % -1", nullptr, 0, -1},
    {"addition wraps", "2147483647 + 1", nullptr, INT_MIN, -1},
    {"multiplication wraps", "65536 * 65536", nullptr, 0, -1},
    {"subtraction wraps", "-2147483648 - 1", nullptr, INT_MAX, -1},
    {"shift by 32 is no shift", "1 << 32", nullptr, 1, -1},
    {"arithmetic right shift", "-8 >> 1", nullptr, -4, -1},
    {"signed less", "-1 < 1", nullptr, 1, -1},
    {"signed greater or equal", "-1 >= 0", nullptr, 0, -1},
    {"less or equal", "3 <= 3", nullptr, 1, -1},
    {"greater", "3 > 3", nullptr, 0, -1},
    {"equal", "R5 == 7", nullptr, 1, -1},
    {"not equal", "R5 != 7", nullptr, 0, -1},
    {"logical and", "2 && -3", nullptr, 1, -1},
    {"logical and with zero", "2 && 0", nullptr, 0, -1},
    {"logical or", "0 || 0", nullptr, 0, -1},
    {"logical not", "!7", nullptr, 0, -1},
    {"bitwise not", "~0", nullptr, -1, -1},
    {"bit operators by precedence", "0xF0 & 0x3C | 1 ^ 3", nullptr, 0x32, -1},
    {"chained assignment", "R8 = R9 = 4", nullptr, 4, -1},
    {"variable outside ScriptVars", "R[1000000]", nullptr, 0, 1000000},
};

std::string ProbeLine(const ExprCase& c) {
    if (c.infix)
        return std::string(".op 0x3F0 V:") + c.infix + "\n";
    // Each byte is two digits, with one space between bytes, so n bytes take 3n - 1 characters:
    // "88 00" has 5, and (5 + 1) / 3 = 2. The instruction length also counts its 4 header bytes,
    // giving len=6. Extra spaces in a row would make the length wrong.
    std::size_t count = (std::string(c.bytes).size() + 1) / 3;
    return ".op 0x3F0 len=" + std::to_string(4 + count) + "\n.bytes " + c.bytes + "\n";
}

class ExpressionTest : public EngineFixture {};

// Each assignment row is carried out twice, once by each evaluation. That does no harm because the
// rows store constants, so the second pass writes the same values again.
TEST_F(ExpressionTest, ValuesAndVariablesOfEveryItem) {
    std::string source = "_let R5, 7\n";
    for (const ExprCase& c : kCases)
        source += ProbeLine(c);
    // This probe without an operand must come after every row: it is the signal to copy the
    // variables and the log once all the assignments and faulty operations have run.
    source += ".op 0x3F0\n_end\n";
    WriteScript("INIT.SO4", source);

    struct Seen {
        std::int32_t value, var;
        bool wholeOperand;
    };
    std::vector<Seen> seen;
    std::vector<std::int32_t> finalVars;
    std::vector<std::string> log;
    gProbe = [&](Engine& e) {
        if (!MoreOperands(e)) { // the last probe has no operand
            for (int v : {7, 8, 9})
                finalVars.push_back(e.scriptVars[static_cast<std::size_t>(v)]);
            log = e.debugLog.lines;
            return;
        }
        // Evaluation moves scriptIP forward, so the start is kept and put back to read the same
        // bytes again as a variable reference. Each pass must stop exactly at the instruction's
        // end, and the first pass's end has to be checked before the rewind.
        const std::uint32_t start = e.scriptIP;
        Seen s{};
        s.value = EvalInt(e);
        bool valueEnd = e.scriptIP == InstrEnd(e);
        e.scriptIP = start;
        s.var = EvalVarRef(e);
        s.wholeOperand = valueEnd && e.scriptIP == InstrEnd(e);
        seen.push_back(s);
    };
    EXPECT_EQ(RunProgram(KorvaTestProfile()), 0);
    EXPECT_TRUE(Host().Boxes().empty()) << BoxText(0);

    // The probes ran in table order, so seen[i] belongs to kCases[i]. The sizes must match before
    // the loop, or an index would pair the wrong rows.
    ASSERT_EQ(seen.size(), std::size(kCases));
    for (std::size_t i = 0; i < seen.size(); ++i) {
        SCOPED_TRACE(kCases[i].name);
        EXPECT_EQ(seen[i].value, kCases[i].value);
        EXPECT_EQ(seen[i].var, kCases[i].var);
        EXPECT_TRUE(seen[i].wholeOperand) << "the expression did not end at its 0x00";
    }
    // The assignments stored their values; the one to no variable stored nothing.
    EXPECT_EQ(finalVars, (std::vector<std::int32_t>{3, 4, 4}));
    // Undefined arithmetic and the variable outside the array are logged.
    EXPECT_THAT(log, Contains(HasSubstr("divided by 0")));
    EXPECT_THAT(log, Contains(HasSubstr("variable index out of range")));
}

// Item 01 takes a four-byte constant. With len=6 only one of those bytes is there; with len=9 the
// constant is whole but the closing 00 is absent. The third case cuts a variable number short.
// Nothing follows the broken instruction, so reading on would leave the text.
TEST_F(ExpressionTest, AnExpressionRunningPastTheTextIsAScriptError) {
    struct Case {
        const char* name;
        const char* source;
    } cases[] = {
        {"constant cut off", "_wait 0\n.op 0x008 len=6\n.bytes 01 05"},
        {"no end byte", "_wait 0\n.op 0x008 len=9\n.bytes 01 05 00 00 00"},
        {"variable operand cut off", "_wait 0\n.op 0x3F0 len=7\n.bytes 02 05 00"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The fixture is rebuilt by hand for each case because the box count and the window
        // checked below must come from this run alone.
        TearDown();
        SetUp();
        // Only the third case reaches this callback, since the other two use a different opcode
        // and fail in that command's own operand reading.
        gProbe = [](Engine& e) { EvalVarRef(e); };
        WriteScript("INIT.SO4", c.source);
        EXPECT_EQ(RunProgram(KorvaTestProfile()), kExitFailure);
        ASSERT_EQ(Host().Boxes().size(), 1u);
        // The box names the broken instruction: the one after _wait 0 (10 bytes).
        EXPECT_EQ(BoxText(0), "命令が壊れています(10) (INIT.SO4)");
        EXPECT_TRUE(Host().Windows().front().destroyed);
    }
}

} // namespace
} // namespace korva::test
