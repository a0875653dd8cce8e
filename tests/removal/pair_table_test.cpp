// The removal program's pair-table opcodes: sorting, the two counts, the
// operand records, tables that leave the variables, and the undefined slots.
#include "core/flow_support.h"

#include <gmock/gmock.h>

#include <map>
#include <utility>

namespace korva::test {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using Pairs = std::vector<std::pair<std::int32_t, std::int32_t>>;

class PairTableTest : public FlowFixture {
  protected:
    // Runs PELTAN.SO4, the removal program's start script,; the table at R100 is kept at act 1.
    int RunPeltan(std::size_t pairs) {
        // The action refills the table at each act, so after a run it shows the last act reached,
        // while results keeps R50 and R51 for each act separately. The pair count is captured by
        // value because the action outlives this call's arguments.
        action = [this, pairs](Engine& e, int act) {
            results[act] = {GetVar(e, 50), GetVar(e, 51)};
            table.clear();
            for (std::size_t i = 0; i < pairs; ++i)
                table.emplace_back(GetVar(e, static_cast<std::int64_t>(100 + 2 * i)),
                                   GetVar(e, static_cast<std::int64_t>(101 + 2 * i)));
        };
        return Run(PeltanTestProfile());
    }
    // Lines that fill the table at R100 with the pairs.
    static std::string Fill(const Pairs& pairs) {
        // Pair i takes R(100 + 2i) for its key and the next variable for its value: {3, 5} at
        // index 1 becomes "_let R102, 3" and "_let R103, 5".
        std::string s;
        for (std::size_t i = 0; i < pairs.size(); ++i)
            s += "_let R" + std::to_string(100 + 2 * i) + ", " + std::to_string(pairs[i].first) +
                 "\n_let R" + std::to_string(101 + 2 * i) + ", " + std::to_string(pairs[i].second) +
                 "\n";
        return s;
    }
    Pairs table;
    std::map<int, std::pair<std::int32_t, std::int32_t>> results; // R50, R51 at each act
};

struct SortCase {
    const char* name;
    Pairs in;
    Pairs out;
};

TEST_F(PairTableTest, SortsByKeyThenByTheLowHalfOfTheValue) {
    // Keys descend, then the low 16 bits of the value descend as a signed number. So 0x10001 (low
    // half 1) precedes 0x20000 (low half 0) although it is smaller as a whole, and 0x8000 counts
    // as -32768 and follows 1. In the stable case all three low halves are 5.
    const SortCase cases[] = {
        {"keys descending", {{1, 10}, {3, 5}, {3, 7}, {2, 0}}, {{3, 7}, {3, 5}, {2, 0}, {1, 10}}},
        {"ties by the low 16 bits", {{4, 0x10001}, {4, 0x20000}}, {{4, 0x10001}, {4, 0x20000}}},
        {"0x8000 is negative", {{4, 0x8000}, {4, 1}}, {{4, 1}, {4, 0x8000}}},
        {"equal pairs keep their order",
         {{2, 0x10005}, {2, 5}, {2, 0x30005}},
         {{2, 0x10005}, {2, 5}, {2, 0x30005}}},
        {"negative keys", {{-5, 0}, {7, 0}, {-1, 0}}, {{7, 0}, {-1, 0}, {-5, 0}}},
    };
    for (const SortCase& c : cases) {
        SCOPED_TRACE(c.name);
        Fresh();
        // The first operand is the number of the table's first variable, the second counts pairs,
        // not variables.
        Script("PELTAN.SO4",
               Fill(c.in) + "_sort_pairs 100, " + std::to_string(c.in.size()) + "\nact 1\n_end");
        EXPECT_EQ(RunPeltan(c.in.size()), 0);
        EXPECT_EQ(table, c.out);
    }
}

TEST_F(PairTableTest, CountsTakeTheirOperandsFromRecordsOfEachKind) {
    // R60 holds the count, R61 = 51 names the second result indirectly.
    Script("PELTAN.SO4", Fill({{1, 5}, {2, 5}, {1, 9}, {1, 5}, {3, -4}}) + R"(
        _let R60, 5
        _let R61, 51
        _count_pairs_in_range R50, 100, R60, 5, 5
        _count_pairs_equal R[R61], 100, 5, 1, 5
        act 1
        _count_pairs_in_range R50, 100, 5, -10, 6
        _count_pairs_equal R51, 100, 0, 1, 5
        _sort_pairs 100, 1
        act 2
        _end
    )");
    // Range bounds are inclusive, so 5 to 5 still matches. R[R61] resolves to R51, which is why
    // the second count is read from there. The last call sorts a single pair before act 2.
    EXPECT_EQ(RunPeltan(5), 0);
    EXPECT_EQ(results[1], std::make_pair(3, 2)); // value 5 three times; (1, 5) twice
    EXPECT_EQ(results[2], std::make_pair(4, 0)); // -4, 5, 5, 5 in -10..6; a count of 0
    // The order is as filled: a sort over more than the one pair requested would have brought {3,
    // -4} forward.
    EXPECT_EQ(table, (Pairs{{1, 5}, {2, 5}, {1, 9}, {1, 5}, {3, -4}}));
}

TEST_F(PairTableTest, BadRecordsEndTheProgramAndUndefinedSlotsAreSkipped) {
    Script("PELTAN.SO4", R"(
        .op 0x310
        mark 1
        _count_pairs_equal 5, 100, 1, 1, 1
        mark 2
        _end
    )");
    RunPeltan(0);
    // The undefined slot 0x310 shows its box and the script goes on to mark 1. The constant 5
    // where a result variable is needed then ends the program, so mark 2 is never reached.
    EXPECT_THAT(marks, ElementsAre(1));
    EXPECT_THAT(BoxTexts(), ElementsAre(HasSubstr("未定義命令です"), HasSubstr("GetValueReg")));
}

TEST_F(PairTableTest, TablesOutsideTheVariablesAreRefused) {
    Script("PELTAN.SO4", Fill({{2, 1}, {9, 1}}) + R"(
        _let R50, 77
        _sort_pairs -2, 3
        _count_pairs_in_range R50, 100, 0x7FFFFFFF, 0, 10
        mark 1
        act 1
        _end
    )");
    EXPECT_EQ(RunPeltan(2), 0);
    EXPECT_THAT(marks, ElementsAre(1));
    // R50 held 77 beforehand, so 0 proves that the refused count still stored a result. Variable
    // -2 lies before the first one, and 0x7FFFFFFF pairs from R100 run past the end; neither stops
    // the script.
    EXPECT_EQ(results[1].first, 0);
    EXPECT_EQ(table, (Pairs{{2, 1}, {9, 1}}));
    EXPECT_THAT(DebugLines(), testing::Contains(HasSubstr("lies outside the variables")));
}

} // namespace
} // namespace korva::test
