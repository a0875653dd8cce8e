// The timed-input file of automated runs: each line form and its events,
// and the lines that do not read.
#include "platform/headless/input_script.h"

#include <gtest/gtest.h>

namespace korva {
namespace {

using K = InputEvent::Kind;

// Fields after the kind default to 0, so a row names just what its event carries. For a button
// event, key holds the button number.
struct Expected {
    std::uint32_t at;
    K kind;
    int key = 0, x = 0, y = 0;
};

// The name becomes the suffix of the test's name, so it must be unique in the list and made of
// letters and digits, as GoogleTest requires.
struct LineCase {
    const char* name;
    const char* text;
    std::vector<Expected> events;
};

class InputScriptLines : public ::testing::TestWithParam<LineCase> {};

// The counts are compared with an ASSERT first, because the loop uses the same index for both
// lists.
TEST_P(InputScriptLines, BecomeTheirEvents) {
    std::string error;
    auto events = ParseInputScript(GetParam().text, error);
    ASSERT_TRUE(events) << error;
    ASSERT_EQ(events->size(), GetParam().events.size());
    for (std::size_t i = 0; i < events->size(); ++i) {
        SCOPED_TRACE(i);
        const InputEvent& got = (*events)[i];
        const Expected& want = GetParam().events[i];
        EXPECT_EQ(got.at, want.at);
        EXPECT_EQ(got.kind, want.kind);
        EXPECT_EQ(got.key, want.key);
        // The point is checked for moves alone. Rows for keys, buttons and the wheel leave x and y
        // at 0, which says nothing about what the parser stores there.
        if (want.kind == K::MouseMove) {
            EXPECT_EQ(got.x, want.x);
            EXPECT_EQ(got.y, want.y);
        }
    }
}

// One line can give several events. "100 key RETURN" presses at 100 and releases at 150, and "2000
// click 10 20" moves and presses at 2000, then releases at 2050. A wheel line with a point puts
// the move before the turn.
INSTANTIATE_TEST_SUITE_P(
    Forms, InputScriptLines,
    ::testing::Values(
        LineCase{"KeyByName", "100 key RETURN", {{100, K::KeyDown, 0x0D}, {150, K::KeyUp, 0x0D}}},
        LineCase{"KeyInHexAndDecimal",
                 "0 keydown 0x41\n7 keyup 65",
                 {{0, K::KeyDown, 0x41}, {7, K::KeyUp, 0x41}}},
        LineCase{"LettersDigitsFunctionAndPadKeys",
                 "1 keydown a\n2 keydown 7\n3 keydown F12\n4 keydown numpad3\n5 keydown escape",
                 {{1, K::KeyDown, 'A'},
                  {2, K::KeyDown, '7'},
                  {3, K::KeyDown, 0x7B},
                  {4, K::KeyDown, 0x63},
                  {5, K::KeyDown, 0x1B}}},
        LineCase{
            "ClickMovesThenPressesAndReleases",
            "2000 click 10 20",
            {{2000, K::MouseMove, 0, 10, 20}, {2000, K::ButtonDown, 1}, {2050, K::ButtonUp, 1}}},
        LineCase{"ButtonsByName",
                 "5 down 1 2 right\n6 up 1 2 middle",
                 {{5, K::MouseMove, 0, 1, 2},
                  {5, K::ButtonDown, 2},
                  {6, K::MouseMove, 0, 1, 2},
                  {6, K::ButtonUp, 4}}},
        LineCase{"WheelWithAndWithoutAPoint",
                 "9 wheel -120\n10 wheel 240 30 40",
                 {{9, K::Wheel, -120}, {10, K::MouseMove, 0, 30, 40}, {10, K::Wheel, 240}}},
        LineCase{"CommentsAndBlankLines",
                 "# a comment\n\n   \n3 move 4 5 # there\n",
                 {{3, K::MouseMove, 0, 4, 5}}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(InputScript, NamesTheFirstLineThatDoesNotRead) {
    const char* bad[] = {
        "x key A",       "10 key",   "10 key NOSUCH", "10 click 1", "10 click 1 2 sideways",
        "10 move 1 2 3", "10 wheel", "10 jump",       "10 key 300"};
    for (const char* line : bad) {
        SCOPED_TRACE(line);
        std::string error;
        EXPECT_FALSE(ParseInputScript(std::string("0 key A\n") + line, error));
        EXPECT_EQ(error, std::string("line 2: ") + line);
    }
}

} // namespace
} // namespace korva
