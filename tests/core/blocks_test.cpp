// Structured blocks: switch, while, do, if and for, with break, their end
// scans, the slots of their closers and the mismatch messages.
#include "asm/assembler.h"
#include "core/flow_support.h"
#include "core/startup.h"

#include <gmock/gmock.h>

namespace korva::test {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

// Small scripts run in a fresh engine, and the tests compare the marks they leave and the message
// boxes they raise. One table holds scripts that must finish without a box, the other scripts that
// must stop with one given box and the failure exit code. Each case goes through Fresh, Script and
// Run in that order, and the results are read only afterwards. The last test also hooks the act
// line, to read a closer's slot out of the running text.
class BlocksTest : public FlowFixture {};

TEST_F(BlocksTest, BlocksRunTheirBranchesAndLoops) {
    // The for case pins the counter's value after the loop: 1 to 3 leaves R1 at 3, not 4, and 5 to
    // 3 never runs but leaves R1 at 5. In its last loop R1 is still 1 beforehand, so a limit of R1
    // + 1 taken too early would be 2 and skip the body; taken after the start is stored it is 21,
    // giving marks 20 and 21.
    const MarksCase cases[] = {
        {"switch falls through from the matching case",
         R"(
            _switch 2
            _case 1
              mark 1
            _case 2
              mark 2
            _case 3
              mark 3
            _endswitch 0, 0
            mark 4)",
         {2, 3, 4}},
        {"switch without a matching case goes on at its endswitch",
         R"(
            _switch 9
            _case 1
              mark 1
            _case 2
              mark 2
            _endswitch 0, 0
            mark 4)",
         {4}},
        {"labels are tried in text order and default matches when tried",
         R"(
            _switch 5
            _case 1
              mark 1
            _default
              mark 7
            _case 5
              mark 5
            _endswitch 0, 0
            _switch 5
            _case 1
              mark 1
            _default
              mark 7
              _break
            _case 5
              mark 5
            _endswitch 0, 0
            mark 8)",
         {7, 5, 7, 8}},
        {"nested switch with a break in the inner one",
         R"(
            _switch 1
            _case 1
              _switch 2
              _case 2
                mark 2
                _break
              _case 3
                mark 9
              _endswitch 0, 0
              mark 3
              _break
            _case 4
              mark 9
            _endswitch 0, 0
            mark 4)",
         {2, 3, 4}},
        {"break inside an if inside a while",
         R"(
            _let R1, 0
            _while 1
              _inc R1
              _if R1 == 3
                _break
              _endif
              mark R1
            _endwhile 0
            mark 10)",
         {1, 2, 10}},
        {"nested whiles match their own endwhile",
         R"(
            _let R1, 1
            _while R1 <= 2
              _let R2, 1
              _while R2 <= 2
                mark R1 * 10 + R2
                _inc R2
              _endwhile 0
              _inc R1
            _endwhile 0)",
         {11, 12, 21, 22}},
        {"while false skips its body", "_while 0\n mark 9\n_endwhile 0\nmark 1", {1}},
        {"do runs its body at least once",
         R"(
            _do
              mark 1
            _loop 0, 0
            _let R1, 0
            _do
              _inc R1
              mark R1
            _loop 0, R1 < 3)",
         {1, 1, 2, 3}},
        {"if, elseif, else",
         R"(
            _if 0
              mark 1
            _elseif 1
              mark 2
            _elseif 1
              mark 3
            _else
              mark 4
            _endif
            _if 1
              mark 5
            _else
              mark 9
            _endif
            _if 0
              _if 1
              _else
                mark 9
              _endif
            _elseif 0
              mark 9
            _else
              mark 6
            _endif)",
         {2, 5, 6}},
        {"for up, never, down and with a limit that sees the start",
         R"(
            _for R1, 1, 3, 1
              mark R1
            _endfor 0, 0, 0, 0
            mark R1
            _for R1, 5, 3, 1
              mark 9
            _endfor 0, 0, 0, 0
            mark R1
            _for R1, 3, 1, -1
              mark R1
            _endfor 0, 0, 0, 0
            mark R1
            _for R1, 20, R1 + 1, 1
              mark R1
            _endfor 0, 0, 0, 0)",
         {1, 2, 3, 3, 5, 3, 2, 1, 1, 20, 21}},
        {"break out of a for",
         R"(
            _for R1, 1, 10, 1
              _if R1 == 2
                _break
              _endif
              mark R1
            _endfor 0, 0, 0, 0
            mark R1)",
         {1, 2}},
        {"the second opcode of each pair",
         R"(
            _let R1, 0
            .op 0x223 V:R1 < 2
              _inc R1
            _endwhile 0
            mark R1
            _do
              _inc R1
            .op 0x227 D:0, V:R1 < 4
            mark R1
            .op 0x229 V:0
              mark 9
            .op 0x22C V:1
              mark 5
            _endif)",
         {2, 4, 5}},
    };
    for (const MarksCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The comparisons below are exact, so marks or boxes left from the previous case would
        // fail this one.
        Fresh();
        // Some sources end without a line break, so the newline keeps _end on a line of its own.
        Script("INIT.SO4", std::string(c.source) + "\n_end");
        Run();
        EXPECT_THAT(marks, ElementsAreArray(c.marks));
        // Checked as well as the marks, because a script could leave the right marks and still
        // stop on an error after the last one.
        EXPECT_THAT(BoxTexts(), ElementsAre());
    }
}

TEST_F(BlocksTest, MismatchedOrBrokenBlocksEndTheProgram) {
    // The scripts with _while 1 must fail before the mark 9 added below, so a while looks for its
    // endwhile even when its condition holds. The two bad lengths sit behind a condition of 0, so
    // the bytes are scanned over and not run; a scan that accepted a zero length would never move
    // on.
    const ErrorBoxCase cases[] = {
        {"switch without endswitch", "_switch 1\n_case 1", "switch の nest が異常です"},
        {"case reached without its switch", R"(
            _goto inside
            _switch 1
        inside:
            _case 1
              mark 1
            _endswitch 0, 0)",
         "switch を通過していないのに case があります"},
        {"case reached again after its switch ended", R"(
            _switch 1
        again:
            _case 1
              mark 1
            _endswitch 0, 0
            _goto again)",
         "switch を通過していないのに case があります"},
        {"break outside any loop", "_if 1\n_break\n_endif",
         "endswitch/endfor/endwhile と break の対応が異常です"},
        {"while without endwhile", "_while 1", "while と endwhile の対応が異常です"},
        {"do without loop", "_do", "do と loop の対応が異常です"},
        {"false if without endif", "_if 0", "if と endif の対応が異常です"},
        {"else without endif", "_if 1\n_else", "elseif と endif の対応が異常です"},
        {"for without endfor", "_for R1, 1, 2, 1", "for と endfor の対応が異常です"},
        {"a scan over a negative length", "_while 0\n.bytes 00 10 FC FF\n_endwhile 0",
         "命令が壊れています(10)"},
        {"a scan over a zero length", "_if 0\n.bytes 00 10 00 00\n_endif",
         "命令が壊れています(10)"},
        {"a closer without its slot", "_while 1\n.op 0x224", "命令が壊れています(10)"},
        {"an endwhile whose slot points outside the text", "_endwhile 99999",
         "jump 先が text の外です(99999)"},
    };
    for (const ErrorBoxCase& c : cases) {
        SCOPED_TRACE(c.name);
        Fresh();
        // Mark 9 stands behind the faulty block and shows whether the script went on after the
        // error.
        Script("INIT.SO4", std::string(c.source) + "\nmark 9\n_end");
        EXPECT_EQ(Run(), kExitFailure);
        EXPECT_THAT(BoxTexts(), ElementsAre(std::string(c.box) + " (INIT.SO4)"));
        // Only mark 9 is ruled out, since a case may leave marks before its error: the one that
        // jumps back to its case runs mark 1 on the first pass.
        EXPECT_THAT(marks, ::testing::Not(::testing::Contains(9)));
    }
}

// A scan that runs off the end of a text with no end instruction stops there.
TEST_F(BlocksTest, ScanPastTheLastInstructionIsABrokenInstruction) {
    // No _end is added here, unlike in the tables. With one behind it, an unclosed while gives the
    // mismatch message instead.
    Script("INIT.SO4", "_while 0");
    EXPECT_EQ(Run(), kExitFailure);
    EXPECT_THAT(BoxTexts(), ElementsAre("命令が壊れています(10) (INIT.SO4)"));
}

// The closers keep offsets from the start of their own text, so a block in a
// library works wherever the library's text lies and whichever level runs it.
TEST_F(BlocksTest, CloserSlotsHoldOffsetsInTheirOwnText) {
    // The _let before top keeps that label's offset above 0, so a slot still holding the 0 written
    // in the source cannot pass for a filled one. The act line comes after the loop, when the
    // closer has already run.
    const std::string lib = Expand(R"(
            _let R1, 0
        top:
            _while R1 < 3
              _inc R1
        closer:
            _endwhile 0
            act 1
            mark R1
            _return_text)");
    const AsmResult assembled = Assemble(lib);
    // Stops here on failure, because the label lookups below need a complete assembly.
    ASSERT_TRUE(assembled.ok) << assembled.error;
    WriteScript("LIB.SO4", lib);
    // The library runs twice, once through its number and once by file name, so one mark and one
    // slot are expected from each way.
    Script("INIT.SO4", R"(
        _lib_load 7, "LIB.SO4"
        _lib_call 7
        _gosub_text "LIB.SO4"
        _end)");
    std::vector<std::uint32_t> slots;
    action = [&](Engine& e, int) {
        const auto& text = CurrentText(e);
        // The label gives the start of the endwhile instruction, and its slot is read 4 bytes
        // further on.
        std::uint32_t at = assembled.labels.at("closer") + 4;
        // The lowest byte comes first. The top byte is widened before its shift, since a value of
        // 0x80 or more would reach the sign bit of an int.
        slots.push_back(text[at] | text[at + 1] << 8 | text[at + 2] << 16 |
                        static_cast<std::uint32_t>(text[at + 3]) << 24);
    };
    Run();
    EXPECT_THAT(marks, ElementsAre(3, 3));
    const std::uint32_t top = assembled.labels.at("top");
    // Both runs must give the same number, the offset of the while as the assembler counted it.
    EXPECT_THAT(slots, ElementsAre(top, top));
    EXPECT_THAT(BoxTexts(), ElementsAre());
}

} // namespace
} // namespace korva::test
