// Assignment, in-place arithmetic, variable blocks, random numbers and
// comparisons, run as scripts through the program loop.
#include "core/data_test_support.h"

#include <gmock/gmock.h>

#include <climits>

namespace korva::test {
namespace {

using ::testing::Contains;
using ::testing::HasSubstr;

using VariableOpcodeTest = DataScriptTest;

// Results keep their low 32 bits, and shift, rotate and bit numbers count modulo 32: a shift by 33
// moves one place, so 5 becomes 10, and a shift by -1 moves 31. _let_shr fills with zeros, so -1
// shifted by 28 leaves 15, while _let_sar keeps the sign.
TEST_F(VariableOpcodeTest, AssignmentsWithADestination) {
    RunCases({
        {"_let {d}, -2147483648", INT_MIN},
        {"_let_not {d}, 0", -1},
        {"_let_neg {d}, 5", -5},
        {"_let_neg {d}, -2147483648", INT_MIN},
        {"_let_shl {d}, 5, 32", 5},
        {"_let_shl {d}, 5, 33", 10},
        {"_let_shl {d}, 1, -1", INT_MIN},
        {".op 0x271 R:{d}, V:3, V:4", 48},
        {"_let_shr {d}, -1, 28", 15},
        {"_let_sar {d}, -16, 2", -4},
        {"_let_sar {d}, -1, 63", -1},
        {"_let_rol {d}, 0x80000001, 1", 3},
        {"_let_rol {d}, 0x12345678, 32", 0x12345678},
        {"_let_ror {d}, 3, 1", static_cast<std::int32_t>(0x80000001u)},
        {"_let_and {d}, 12, 10", 8},
        {"_let_or {d}, 12, 10", 14},
        {"_let_xor {d}, 12, 10", 6},
        {"_let_bit_on {d}, 0, 31", INT_MIN},
        {"_let_bit_on {d}, 0, 33", 2},
        {"_let_bit_off {d}, -1, 0", -2},
        {"_let_add {d}, 2147483647, 1", INT_MIN},
        {"_let_sub {d}, -2147483648, 1", INT_MAX},
        {"_let_mul {d}, 65536, 65536", 0},
        {"_let_mul {d}, -1, -2147483648", INT_MIN},
        {".op 0x20F R:{d}, V:7, V:6", 42},
    });
    // Wrapped results and large shift counts are ordinary values here and must not log.
    EXPECT_TRUE(Log().empty());
}

// Signed quotients round toward zero and the remainder takes the sign of the dividend, so -7 / 2
// gives -3 and -1. A zero divisor gives 0, which also replaces the 9 in the in-place forms.
// -2147483648 / -1 would be 2^31, which does not fit, and C++ leaves that division undefined, so
// it needs its own case.
TEST_F(VariableOpcodeTest, DivisionAndRemainderWithZeroAndTheOverflowCase) {
    RunCases({
        {"_let_div {d}, 7, -2", -3},
        {"_let_div {d}, -7, 2", -3},
        {"_let_mod {d}, 7, -2", 1},
        {"_let_mod {d}, -7, 2", -1},
        {"_let_udiv {d}, -1, 2", INT_MAX},
        {"_let_umod {d}, -1, 10", 5}, // 4294967295 mod 10
        {"_let_div {d}, 7, 0", 0},
        {"_let_div {d}, 0, 7", 0},
        {"_let_mod {d}, 7, 0", 0},
        {"_let_udiv {d}, 7, 0", 0},
        {"_let_umod {d}, 7, 0", 0},
        {"_let {d}, 9\n_div {d}, 0", 0},
        {"_let {d}, 9\n_mod {d}, 0", 0},
        {"_let {d}, 9\n_udiv {d}, 0", 0},
        {"_let {d}, 9\n_umod {d}, 0", 0},
        {"_let_div {d}, -2147483648, -1", INT_MIN},
        {"_let_mod {d}, -2147483648, -1", 0},
        {"_let {d}, -2147483648\n_div {d}, -1", INT_MIN},
        {"_let {d}, -2147483648\n_mod {d}, -1", 0},
    });
    EXPECT_THAT(Log(), Contains(HasSubstr("-2147483648 / -1")));
}

// Each case first sets its variable, then changes it. In the last one the operand stores 1 and
// yields 1, so the sum is 1 + 1 = 2; reading the variable before the operand would give 11.
TEST_F(VariableOpcodeTest, InPlaceForms) {
    RunCases({
        {"_let {d}, 5\n_inc {d}", 6},
        {"_let {d}, 2147483647\n_inc {d}", INT_MIN},
        {"_let {d}, -2147483648\n_dec {d}", INT_MAX},
        {"_let {d}, 0\n_not {d}", -1},
        {"_let {d}, -2147483648\n_neg {d}", INT_MIN},
        {"_let {d}, 3\n_shl {d}, 33", 6},
        {"_let {d}, 3\n.op 0x272 R:{d}, V:2", 12},
        {"_let {d}, -1\n_shr {d}, 31", 1},
        {"_let {d}, -8\n_sar {d}, 1", -4},
        {"_let {d}, 0x80000000\n_rol {d}, 1", 1},
        {"_let {d}, 1\n_ror {d}, 1", INT_MIN},
        {"_let {d}, 12\n_and {d}, 10", 8},
        {"_let {d}, 12\n_or {d}, 10", 14},
        {"_let {d}, 12\n_xor {d}, 10", 6},
        {"_let {d}, 0\n_bit_on {d}, 35", 8},
        {"_let {d}, 15\n_bit_off {d}, 1", 13},
        {"_let {d}, 2147483647\n_add {d}, 1", INT_MIN},
        {"_let {d}, -2147483648\n_sub {d}, 1", INT_MAX},
        {"_let {d}, 65537\n_mul {d}, 65537", 131073}, // low 32 bits of 2^32 + 2^17 + 1
        {"_let {d}, 6\n.op 0x26C R:{d}, V:7", 42},
        {"_let {d}, -1\n_udiv {d}, 2", INT_MAX},
        {"_let {d}, -7\n_div {d}, 2", -3},
        {"_let {d}, -1\n_umod {d}, 10", 5},
        {"_let {d}, -7\n_mod {d}, 2", -1},
        // The variable is read after the value operand ran its assignment.
        {"_let {d}, 10\n_add {d}, ({d} = 1)", 2},
    });
}

// R14 to R17 start at 5 so that a 0 proves the command wrote both results, even for a zero
// divisor.
TEST_F(VariableOpcodeTest, DivModGivesQuotientAndRemainder) {
    Run("_divmod R10, R11, 7, -2\n"
        "_divmod R12, R13, -7, 2\n"
        "_let R14, 5\n_let R15, 5\n_divmod R14, R15, 0, 3\n"
        "_let R16, 5\n_let R17, 5\n_divmod R16, R17, 3, 0\n"
        "_divmod R18, R19, -2147483648, -1\n");
    EXPECT_EQ(Var(10), -3);
    EXPECT_EQ(Var(11), 1);
    EXPECT_EQ(Var(12), -3);
    EXPECT_EQ(Var(13), -1);
    EXPECT_EQ(Var(14), 0);
    EXPECT_EQ(Var(15), 0);
    EXPECT_EQ(Var(16), 0);
    EXPECT_EQ(Var(17), 0);
    EXPECT_EQ(Var(18), INT_MIN);
    EXPECT_EQ(Var(19), 0);
}

// Operands are taken in pairs: 1 and 1 are equal, then 2 is below 3, which gives -1. With no pairs
// the result is 0, replacing the 7. The last case rules out comparing by subtraction, since
// -2147483648 - 2147483647 wraps to 1.
TEST_F(VariableOpcodeTest, CompareStopsAtTheFirstUnequalPair) {
    RunCases({
        {"_compare {d}, 1, 1, 2, 3, 9, (R60 = 5)", -1},
        {"_compare {d}, 4, 4, 5, 2", 1},
        {"_compare {d}, 4, 4, -1, -1", 0},
        {"_let {d}, 7\n_compare {d}", 0},
        {"_compare {d}, -2147483648, 2147483647", -1},
    });
    EXPECT_EQ(Var(60), 0); // the pair after the decision is not evaluated
}

// The by-value forms take variable numbers where the others take the variables themselves. Most
// blocks are preset to distinct values, so a wrong step, count or direction shows in a neighbour.
TEST_F(VariableOpcodeTest, BlocksArraysAndSwap) {
    Run("_fill_vars R10, 3, 7, -2\n"       // R10, R8, R6
        "_let R21, 5\n_fill_vars R20, 3\n" // value 0
        "_let R30, 1\n_let R31, 2\n_let R32, 3\n_let R33, 4\n"
        "_fill_vars R30, 2, 9\n" // step 1
        "_let R40, 5\n_let R41, 6\n_let R42, 7\n_let R43, 8\n"
        "_copy_vars R40, R41, 3\n" // repeats R40 upwards
        "_let R50, 1\n_let R51, 2\n_let R52, 3\n_let R53, 4\n"
        "_copy_vars R51, R50, 3\n" // shifts the block down
        "_let R60, 1\n_let R61, 2\n_let R62, 3\n"
        "_copy_vars R60, R72, 3, 1, -1\n"    // reversed into R72, R71, R70
        "_copy_vars_by_value 60, 80, 2, 2\n" // R60, R62 -> R80, R82
        "_fill_vars_by_value 90, 2, -3\n"
        "_let R95, 1\n_let R96, 1\n_let R97, 1\n"
        "_clear_vars R97, R96\n"
        "_let R98, 1\n_clear_vars_by_value 98, 98\n"
        "_array_set 110, 5, 42\n"
        "_array_get R120, 100, 15\n"
        "_array_set 55\n"
        "_array_get R121\n"
        "_let R122, 3\n_let R123, 4\n_swap R122, R123\n"
        "_eval (R124 = 3), (R125 = R124 + 1)\n");
    EXPECT_EQ(Var(10), 7);
    EXPECT_EQ(Var(8), 7);
    EXPECT_EQ(Var(6), 7);
    EXPECT_EQ(Var(12), 0);
    EXPECT_EQ(Var(21), 0);
    EXPECT_EQ(Var(30), 9);
    EXPECT_EQ(Var(31), 9);
    EXPECT_EQ(Var(32), 3);
    // Copying goes one variable at a time in step order: R41 receives 5 before it is read as the
    // next source, so the 5 spreads. A copy that buffered the block would give 5, 6, 7.
    EXPECT_EQ(Var(41), 5);
    EXPECT_EQ(Var(42), 5);
    EXPECT_EQ(Var(43), 5);
    EXPECT_EQ(Var(50), 2);
    EXPECT_EQ(Var(51), 3);
    EXPECT_EQ(Var(52), 4);
    EXPECT_EQ(Var(53), 4);
    EXPECT_EQ(Var(72), 1);
    EXPECT_EQ(Var(71), 2);
    EXPECT_EQ(Var(70), 3);
    // With a single step of 2 given, source and destination both advance by 2, which leaves R81
    // untouched.
    EXPECT_EQ(Var(80), 1);
    EXPECT_EQ(Var(81), 0);
    EXPECT_EQ(Var(82), 3);
    EXPECT_EQ(Var(90), -3);
    EXPECT_EQ(Var(91), -3);
    // The two ends of a clear are inclusive and may come in descending order; R95 lies just
    // outside.
    EXPECT_EQ(Var(95), 1);
    EXPECT_EQ(Var(96), 0);
    EXPECT_EQ(Var(97), 0);
    EXPECT_EQ(Var(98), 0);
    EXPECT_EQ(Var(115), 42);
    EXPECT_EQ(Var(120), 42);
    // A lone operand of _array_set is the value, and the missing base and index count as 0, so 55
    // lands in R0.
    EXPECT_EQ(Var(0), 55);
    EXPECT_EQ(Var(121), 55);
    EXPECT_EQ(Var(122), 4);
    EXPECT_EQ(Var(123), 3);
    EXPECT_EQ(Var(124), 3);
    EXPECT_EQ(Var(125), 4);
    EXPECT_TRUE(Log().empty());
}

TEST_F(VariableOpcodeTest, OutOfRangeWritesAreDroppedAndLoggedOnce) {
    // The default game has 2000 + 22000 + 30096 variables.
    const std::size_t count = 54096;
    Run("_let R[54096], 5\n"
        "_let R[-1], 5\n"
        "_let R10, R[60000]\n"
        "_fill_vars R54094, 5, 7\n"          // two inside, three outside
        "_fill_vars R0, 2000000000, 9, 0\n"  // one variable, many times
        "_fill_vars_by_value -3, 5, 4\n"     // -3 to 1: only 0 and 1
        "_copy_vars_by_value 54095, 20, 3\n" // reads past the end give 0
        "_let R30, 6\n_copy_vars R30, R31, 2147483647, 0, 0\n"
        "_let R40, 1\n_let R41, 2\n_copy_vars R40, R42, 1000000, 1, 0\n"
        "_clear_vars_by_value 54095, 2147483647\n"
        "_array_get R50, 54096\n");
    // An assertion, since the variable numbers below are chosen for this size; it also shows that
    // writes past the end did not enlarge the array.
    ASSERT_EQ(Vars().size(), count);
    EXPECT_EQ(Var(10), 0);
    EXPECT_EQ(Var(54093), 0);
    EXPECT_EQ(Var(54094), 7);
    EXPECT_EQ(Var(54095), 0); // cleared by the block that runs past the end
    // R0 was 9 after the fill with step 0, then the block from -3 to 1 overwrote it with 4.
    EXPECT_EQ(Var(0), 4);
    EXPECT_EQ(Var(1), 4);
    EXPECT_EQ(Var(2), 0);
    // Copied from R54095 while that still held 7, before the later clear set it to 0.
    EXPECT_EQ(Var(20), 7);
    EXPECT_EQ(Var(21), 0);
    EXPECT_EQ(Var(31), 6);
    EXPECT_EQ(Var(42), 0); // its last source lies past the end
    EXPECT_EQ(Var(50), 0);
    EXPECT_THAT(Log(), Contains(HasSubstr("out of range")));
}

// With a destination step of 0 the last source wins, but earlier steps can matter. Going from R58
// to R60, R60 takes 0, then 5, then its own 5; reading only the last source at the outset would
// leave 8.
TEST_F(VariableOpcodeTest, FillAndCopyKeepTheirLastStepInRange) {
    Run("_fill_vars R54090, 100, 3\n"
        "_let R40, 1\n_let R41, 2\n_let R42, 3\n_copy_vars R40, R50, 3, 1, 0\n"
        "_let R59, 5\n_let R60, 8\n_copy_vars R58, R60, 3, 1, 0\n"); // the last source is the
                                                                     // destination
    EXPECT_EQ(Var(54090), 3);
    EXPECT_EQ(Var(54095), 3);
    EXPECT_EQ(Var(50), 3);
    EXPECT_EQ(Var(60), 5); // R59 was copied in before R60 copied onto itself
}

// The cases share one generator, so their order matters: even the range 7 to 7 uses up a draw. A
// result is the lower bound plus the draw modulo the number of values, with the bounds accepted in
// either order. For the full range that number wraps to 0 and cannot be a divisor, so the draw 41
// is added as it is.
TEST_F(VariableOpcodeTest, RandomSequenceStartsFromSeedOne) {
    RunCases({
        {"_rand {d}, 0, 32767", 41},
        {"_rand {d}, 32767, 0", 18467},
        {"_rand {d}, 0, 99999", 6334}, // wider than a draw: only its lowest values
        {"_rand {d}, 5, 1", 1 + 26500 % 5},
        {"_rand {d}, 7, 7", 7},
        {"_rand {d}, -10, -1", -10 + 15724 % 10},
        {"_srand 1\n_rand {d}, 0, 32767", 41},
        {"_srand 2\n_rand {d}, 0, 32767", 45},
        {"_srand 1\n_rand {d}, -2147483648, 2147483647", INT_MIN + 41},
        // 2^31 + 1 values: the range wraps to a negative count, taken signed.
        {"_srand 1\n_rand {d}, -2147483648, 0", INT_MIN + 41},
    });
    EXPECT_THAT(Log(), Contains(HasSubstr("all 2^32 values")));
}

TEST_F(VariableOpcodeTest, SrandMinusOneSeedsFromTheCalendar) {
    // Set before the run, as the script seeds from this clock. -1 asks for the calendar and is not
    // itself the seed.
    Options().calendarStart = 2; // seconds; the script runs within the first second
    Run("_srand -1\n_rand R10, 0, 32767\n");
    EXPECT_EQ(Var(10), 45); // the sequence of seed 2
}

} // namespace
} // namespace korva::test
