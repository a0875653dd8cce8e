// The message text engine: every control code, wraps with the reserve,
// tabs, both writing directions, the clear modes, the typing speed, and
// broken messages that must end cleanly.
#include "text/message_text.h"
#include "text/text_fixture.h"

#include <gmock/gmock.h>

namespace korva::test {
namespace {

using ::testing::ElementsAreArray;

// Every step's result until the message ends or the area is full.
std::vector<int> StepAll(Engine& e, int slot) {
    // The results come back in step order, so a row can state exactly where typing paused or ran
    // out of room.
    std::vector<int> results;
    // The cap of 64 steps turns a message that never moves on into a failed comparison instead of
    // a hang. The size is tested before the byte is read, and a NUL ends the message as its end
    // does.
    for (int i = 0;
         i < 64 && e.text.readPos < e.text.message.size() && e.text.message[e.text.readPos] != '\0';
         ++i) {
        // The loop relies on the step to move readPos past what it has handled. A full area is the
        // exception: the character that did not fit stays unread, so going on would repeat the
        // same result.
        results.push_back(TextStep(e, slot, e.text.readPos, 0));
        if (results.back() == kStepAreaFull)
            break;
    }
    return results;
}

// The rows fill these fields by position, so a new field belongs at the end with a default.
// Inserted earlier, it would shift the values of the rows below.
struct CodeCase {
    const char* name;
    const char* utf8; // the message (UTF-8, typed as Shift-JIS)
    bool vertical = false;
    int areaW = 320, areaH = 96; // horizontal area at (10, 20); vertical (100, 50, 200, 300)
    // Both are in pixels. Tab stops count from the area's edge: with the edge at 10 and a tab of
    // 64 the next stop is 74, so a cursor at 11 moves to 74 and one at 74 stays.
    int tab = 0, reserve = 0;
    int startX = -1;          // a cursor x (vertical: y) to start from
    // 0 means go on, 1 the area is full, 2 a click wait and 3 a timed pause. A code that draws
    // nothing shares the step of the character behind it, so "ああ/ああ" gives four results, not five.
    std::vector<int> results; // every step's result
    // The cursor is where the next cell would go. lineStart is an x in horizontal writing and a y
    // in vertical writing, since it is the point a new line or column returns to.
    int cursorX, cursorY, lineStart;
    int var10 = 0;    // R10 afterwards
    bool raw = false; // the message is Shift-JIS bytes already
};

class ControlCodes : public TextTest, public ::testing::WithParamInterface<CodeCase> {};

// Each row sets up one text area, steps its message to the end and compares the steps as well as
// the final cursor, so a wrong pause shows even when the position comes out right.
TEST_P(ControlCodes, MoveTheCursorAndStop) {
    const CodeCase c = GetParam();
    RunProbe([&](Engine& e) {
        // A bold style or spacing would widen the cells, and the expected positions are sums of
        // exact 16 and 8 pixel cells.
        PlainText(e);
        // R11 is the source for the row "$BR10=R11A". The odd value 77 shows that the variable was
        // read and not the number 11 taken as it stands.
        SetVar(e, 11, 77);
        // The direction has to be set before the area, because SetTextArea places the cursor by
        // it: a vertical area starts at its right edge, x 300, a horizontal one at its left.
        e.text.vertical = c.vertical ? 1 : 0;
        // In a vertical row the default height 96 stands for "not given" and becomes 300, while
        // any other height, such as 48, is used as it is. areaW plays no part there.
        if (c.vertical)
            SetTextArea(e, 0, 100, 50, 200, c.areaH == 96 ? 300 : c.areaH);
        else
            SetTextArea(e, 0, 10, 20, c.areaW, c.areaH);
        Surface& s = e.surfaces[0];
        // Writing the field directly leaves the line start alone. The command _set_tab_width also
        // moves it to the area's left field, which would give 300 instead of the 50 that the row
        // VerticalTab expects.
        s.tabWidth = c.tab;
        s.wrapReserve = c.reserve;
        // The start is applied after the area is set, since SetTextArea would overwrite it. With
        // -1 the cursor stays at the area's first cell.
        if (c.startX >= 0)
            (c.vertical ? s.cursorY : s.cursorX) = c.startX;
        // A raw row bypasses the conversion because a lone lead byte such as 82 is not valid UTF-8
        // and could not pass through Sjis.
        SetMessage(e, 0, c.raw ? std::string(c.utf8) : Sjis(c.utf8));
        EXPECT_THAT(StepAll(e, 0), ElementsAreArray(c.results));
        EXPECT_EQ(s.cursorX, c.cursorX);
        EXPECT_EQ(s.cursorY, c.cursorY);
        EXPECT_EQ(s.lineStart, c.lineStart);
        // Rows that assign nothing expect 0 here, so they also prove that their codes leave R10
        // alone.
        EXPECT_EQ(GetVar(e, 10), c.var10);
    });
}

// Full-width cells are 16 x 16, half-width ones 8 x 16.
INSTANTIATE_TEST_SUITE_P(
    Codes, ControlCodes,
    ::testing::Values(
        CodeCase{"NewLineGoesToTheLineStart",
                 "ああ/ああ",
                 false,
                 320,
                 96,
                 0,
                 0,
                 -1,
                 {0, 0, 0, 0},
                 42,
                 36,
                 10},
        CodeCase{"LineStartHereAndNewLineAtTheMargin",
                 "ああ|あ/あ-あ",
                 false,
                 320,
                 96,
                 0,
                 0,
                 -1,
                 {0, 0, 0, 0, 0},
                 26,
                 52,
                 10},
        CodeCase{"IndentAfterAFullWidthSpace",
                 "　|ああ/ああ",
                 false,
                 320,
                 96,
                 0,
                 0,
                 -1,
                 {0, 0, 0, 0, 0},
                 58,
                 36,
                 26},
        CodeCase{"TabToTheNextStop", "_", false, 320, 96, 64, 0, 11, {0}, 74, 20, 10},
        CodeCase{"TabOnAStopStays", "_A", false, 320, 96, 64, 0, 74, {0}, 82, 20, 10},
        CodeCase{"TabWidthZeroDoesNothing", "_A", false, 320, 96, 0, 0, 11, {0}, 19, 20, 10},
        CodeCase{"SetAVariable", "$BR10=R11A", false, 320, 96, 0, 0, -1, {0}, 18, 20, 10, 77},
        CodeCase{"BWithoutRDrawsTheLetter", "$BXY", false, 320, 96, 0, 0, -1, {0, 0}, 26, 20, 10},
        CodeCase{"DollarDollarDrawsADollar", "$$", false, 320, 96, 0, 0, -1, {0}, 18, 20, 10},
        CodeCase{"DollarSlashDrawsASlash", "$/", false, 320, 96, 0, 0, -1, {0}, 18, 20, 10},
        CodeCase{"DollarAtTheEndDrawsNothing", "A$", false, 320, 96, 0, 0, -1, {0, 0}, 18, 20, 10},
        CodeCase{"SeparatorLetsADigitFollow", "$.1", false, 320, 96, 0, 0, -1, {0}, 18, 20, 10},
        CodeCase{"ClickWaitMark", "$H0A", false, 320, 96, 0, 0, -1, {2, 0}, 18, 20, 10},
        CodeCase{"HWithoutANumberEndsTheStep", "$HA", false, 320, 96, 0, 0, -1, {0, 0}, 18, 20, 10},
        CodeCase{"HWithAnotherNumberSetsAVariable",
                 "$H1BR10=5A",
                 false,
                 320,
                 96,
                 0,
                 0,
                 -1,
                 {0},
                 18,
                 20,
                 10,
                 5},
        CodeCase{"TimedPause", "$W500A", false, 320, 96, 0, 0, -1, {3, 0}, 18, 20, 10},
        CodeCase{"WWithoutANumberGoesOn", "$WA", false, 320, 96, 0, 0, -1, {0}, 18, 20, 10},
        CodeCase{
            "ClearAndHomeMidMessage", "ああ$M2あ", false, 320, 96, 0, 0, -1, {0, 0, 0}, 26, 20, 10},
        CodeCase{"MWithoutANumberDrawsTheLetter", "$MA", false, 320, 96, 0, 0, -1, {0}, 18, 20, 10},
        CodeCase{"AFullAreaStopsAfterANewLine",
                 "ああ/ああ/あ",
                 false,
                 320,
                 32,
                 0,
                 0,
                 -1,
                 {0, 0, 0, 0, 1},
                 10,
                 52,
                 10},
        CodeCase{"AFullAreaStopsBeforeACharacter",
                 "ああああ",
                 false,
                 32,
                 16,
                 0,
                 0,
                 -1,
                 {0, 0, 1},
                 10,
                 36,
                 10},
        CodeCase{
            "WrapsAtTheLineEnd", "ああああA", false, 64, 96, 0, 0, -1, {0, 0, 0, 0, 0}, 18, 36, 10},
        CodeCase{"PunctuationHangsIntoTheReserve",
                 "あああ。",
                 false,
                 64,
                 96,
                 0,
                 16,
                 -1,
                 {0, 0, 0, 0},
                 74,
                 20,
                 10},
        CodeCase{"OtherCharactersWrapBeforeTheReserve",
                 "ああああ",
                 false,
                 64,
                 96,
                 0,
                 16,
                 -1,
                 {0, 0, 0, 0},
                 26,
                 36,
                 10},
        CodeCase{"VerticalNewColumn", "あ/あ", true, 320, 96, 0, 0, -1, {0, 0}, 284, 66, 50},
        CodeCase{"VerticalHalfWidthTakesTheReferenceCell",
                 "AB",
                 true,
                 320,
                 96,
                 0,
                 0,
                 -1,
                 {0, 0},
                 300,
                 82,
                 50},
        CodeCase{"VerticalNewColumnAtTheTop",
                 "あ|あ-あ",
                 true,
                 320,
                 96,
                 0,
                 0,
                 -1,
                 {0, 0, 0},
                 284,
                 66,
                 66},
        CodeCase{"VerticalPunctuationHangsIntoTheReserve",
                 "ああ、",
                 true,
                 320,
                 48,
                 0,
                 16,
                 -1,
                 {0, 0, 0},
                 300,
                 98,
                 50},
        CodeCase{"VerticalOtherCharactersStartANewColumn",
                 "あああ",
                 true,
                 320,
                 48,
                 0,
                 16,
                 -1,
                 {0, 0, 0},
                 284,
                 66,
                 50},
        CodeCase{"VerticalTab", "_", true, 320, 96, 64, 0, 66, {0}, 300, 114, 50},
        // Broken messages end cleanly.
        CodeCase{"HalfACharacterAtTheEnd",
                 "A\x82",
                 false,
                 320,
                 96,
                 0,
                 0,
                 -1,
                 {0, 0},
                 18,
                 20,
                 10,
                 0,
                 true},
        CodeCase{"AssignmentCutOff", "A$C0=", false, 320, 96, 0, 0, -1, {0, 0}, 18, 20, 10},
        CodeCase{"VariableCodeCutOff", "A$BR", false, 320, 96, 0, 0, -1, {0, 0}, 18, 20, 10}),
    [](const auto& info) { return std::string(info.param.name); });

// The quote takes x 10 to 26 and moves the line start to 26. After the new line "い" is drawn from
// there, which leaves the cursor at 26 + 16 = 42 instead of 26.
TEST_F(TextTest, IndentCharacterMovesTheLineStartBehindIt) {
    RunProbe([](Engine& e) {
        PlainText(e);
        SetTextArea(e, 0, 10, 20, 320, 96);
        const std::string quote = Sjis("「");
        // The first byte goes into the low half, so "「", 81 75 in Shift-JIS, becomes 0x7581. The
        // casts to an unsigned byte come first because a signed char of 0x81 would spread its sign
        // bit over the upper half.
        e.surfaces[0].indentChar = static_cast<std::uint16_t>(
            static_cast<std::uint8_t>(quote[0]) | static_cast<std::uint8_t>(quote[1]) << 8);
        SetMessage(e, 0, Sjis("「あ/い"));
        StepAll(e, 0);
        EXPECT_EQ(e.surfaces[0].lineStart, 26);
        EXPECT_EQ(e.surfaces[0].cursorX, 42);
    });
}

struct ClearCase {
    const char* name;
    // 0 fills the area with clearColor, 1 copies it from the surface clearSource and 2 leaves the
    // pixels as they are.
    int mode;
    bool vertical;
    std::uint8_t inside; // what the area holds afterwards; outside stays 4
};

class ClearModes : public TextTest, public ::testing::WithParamInterface<ClearCase> {};

// Three different values tell the outcomes apart: 4 is the old content, 6 comes from the source
// surface and 9 is the fill colour.
TEST_P(ClearModes, FillCopyOrLeave) {
    const ClearCase c = GetParam();
    RunProbe([&](Engine& e) {
        // A failed ASSERT_EQ leaves only this lambda, which is enough to keep the fills below away
        // from a surface that was not created.
        ASSERT_EQ(MakeSurface(e, 1, 0, 0, 0, 0, 640, 480), 1);
        Fill8(e, 1, 6);
        Fill8(e, 0, 4);
        // As in the control code test, the direction must be known before the area is set, or the
        // homing check at the end would see the wrong edge.
        e.text.vertical = c.vertical;
        SetTextArea(e, 0, 100, 50, 200, 300);
        Surface& s = e.surfaces[0];
        s.clearMode = c.mode;
        s.clearColor = 9;
        s.clearSource = 1;
        s.clearSourceKey = -1;
        // The cursor is moved away from the area first, so that the checks below show the clear
        // itself homing it and not a position left by SetTextArea.
        s.cursorX = s.cursorY = 0;
        ClearTextPage(e, 0);
        // The area covers x 100 to 299 and y 50 to 349. Two opposite corners are tested inside,
        // then the pixels just past the left, right and bottom edges, which catches an extent that
        // is off by one. The rectangle is the same in vertical writing, although its cursor starts
        // at 300.
        EXPECT_EQ(Pixel8(e, 0, 100, 50), c.inside);
        EXPECT_EQ(Pixel8(e, 0, 299, 349), c.inside);
        EXPECT_EQ(Pixel8(e, 0, 99, 50), 4);
        EXPECT_EQ(Pixel8(e, 0, 300, 50), 4);
        EXPECT_EQ(Pixel8(e, 0, 100, 350), 4);
        // The page clear homes to the line start.
        EXPECT_EQ(s.cursorX, c.vertical ? 300 : 100);
        EXPECT_EQ(s.cursorY, 50);
    });
}

INSTANTIATE_TEST_SUITE_P(Modes, ClearModes,
                         ::testing::Values(ClearCase{"Fill", 0, false, 9},
                                           ClearCase{"Copy", 1, false, 6},
                                           ClearCase{"Nothing", 2, false, 4},
                                           ClearCase{"VerticalFill", 0, true, 9},
                                           ClearCase{"VerticalCopy", 1, true, 6}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(TextTest, TypingSpeedSetsStepsAndIdleTicks) {
    RunProbe([](Engine& e) {
        PlainText(e);
        SetTextArea(e, 0, 0, 0, 640, 480);
        // Returns the read position after each tick, with 99 for the tick that finishes. No
        // message here is longer than 12 bytes, so 99 cannot be mistaken for a position.
        auto ticks = [&](std::int32_t speed, const char* utf8) {
            SetVar(e, kVarTextSpeed, speed);
            SetMessage(e, 0, Sjis(utf8));
            // The variable is written before this call, which takes the speed from it and restarts
            // the tick count for the new message.
            SetTextSpeed(e);
            std::vector<std::size_t> positions;
            // Twelve ticks are more than the slowest case needs, which is seven. A message that
            // does not finish leaves the list without its 99 and fails.
            for (int i = 0; i < 12; ++i) {
                if (TextTick(e, 0) == kTickFinished) {
                    positions.push_back(99);
                    break;
                }
                positions.push_back(e.text.readPos);
            }
            return positions;
        };
        // 9: one step, then two idle ticks; the first step at once.
        EXPECT_THAT(ticks(9, "あいう"), ElementsAreArray<std::size_t>({2, 2, 2, 4, 4, 4, 99}));
        // 0: everything in the first tick; 6: two steps a tick.
        EXPECT_THAT(ticks(0, "あいうえおか"), ElementsAreArray<std::size_t>({99}));
        // Positions count bytes, two for each of these characters, so two steps a tick give 4 and
        // 8. The third tick types the fifth character and finishes at once, with no extra tick to
        // find the end.
        EXPECT_THAT(ticks(6, "あいうえお"), ElementsAreArray<std::size_t>({4, 8, 99}));
        // A change of R1023 is taken before the next step.
        SetVar(e, kVarTextSpeed, 9);
        SetMessage(e, 0, Sjis("あいう"));
        SetTextSpeed(e);
        // This tick types "あ" at speed 9 and leaves two idle ticks owing. They are still served
        // after the change to 0, and only the third tick types the rest in one go.
        TextTick(e, 0);
        SetVar(e, kVarTextSpeed, 0);
        EXPECT_EQ(TextTick(e, 0), kTickGoOn); // the idle ticks come first
        EXPECT_EQ(TextTick(e, 0), kTickGoOn);
        EXPECT_EQ(TextTick(e, 0), kTickFinished);
    });
}

TEST_F(TextTest, OverridesLastUntilTheMessageEnds) {
    RunProbe([](Engine& e) {
        PlainText(e);
        SetTextArea(e, 0, 0, 0, 640, 480);
        Fill8(e, 0, 4);
        SetVar(e, kVarTextSpeed, 0);
        // Index 0 overrides the text colour and index 3 the style, here bold. The second code
        // leaves the first in force, so "い" is still drawn in colour 3.
        SetMessage(e, 0, Sjis("$C0=3あ$C3=1い"));
        SetTextSpeed(e);
        EXPECT_EQ(TextTick(e, 0), kTickFinished);
        EXPECT_EQ(Pixel8(e, 0, 0, 0), 3);
        EXPECT_EQ(Pixel8(e, 0, 32, 0), 3); // the bold copy of "い" at 16 + 16
        // The values from before the message are back once it finishes, so an override cannot leak
        // into the next one.
        EXPECT_EQ(GetVar(e, kVarTextColor), 255);
        EXPECT_EQ(GetVar(e, kVarTextStyle), 0);
        // A flush stops at a click-wait mark and drops the rest, undoing
        // the overrides too; pauses are passed over.
        SetMessage(e, 0, Sjis("$C0=5$W900あ$H0い"));
        TextFlush(e, 0);
        // SetMessage does not home the cursor, so the widths of both messages add up: 16 for "あ",
        // 17 for the bold "い", then 16 for the new "あ", 49 in all. The dropped "い" would have made
        // it 65.
        EXPECT_EQ(e.surfaces[0].cursorX, 16 + 17 + 16); // after the bold "い" of before
        EXPECT_EQ(GetVar(e, kVarTextColor), 255);
        // An index outside 0 to 6 overrides nothing.
        SetMessage(e, 0, Sjis("$C7=1$C-1=2あ"));
        TextFlush(e, 0);
        // R1024 comes right after the typing speed R1023, and index 7 must not reach it.
        EXPECT_EQ(GetVar(e, 1024), 0);
    });
}

TEST_F(TextTest, AreasOutsideTheSurfaceDrawWhatLiesInside) {
    RunProbe([](Engine& e) {
        Fill8(e, 0, 4);
        SetVar(e, kVarTextSpeed, 0);
        // The area is wide enough to keep all four characters on one line. Only the first touches
        // the screen, with 10 of its 16 columns and 10 of its 16 rows, so the drawing has to clip.
        SetTextArea(e, 0, 630, 470, 100000, 100000);
        SetMessage(e, 0, Sjis("ああああ"));
        SetTextSpeed(e);
        EXPECT_EQ(TextTick(e, 0), kTickFinished);
        EXPECT_EQ(Pixel8(e, 0, 630, 470), 255);
        // The text now starts far left of the surface and partly above it. Nothing of it can show,
        // so finishing without touching memory outside the pixels is all that counts.
        SetTextArea(e, 0, -1000000, -5, 2000000, 100);
        SetMessage(e, 0, Sjis("ああ"));
        EXPECT_EQ(TextTick(e, 0), kTickFinished);
        // A huge font, a size of 0, a surface without pixels, one outside
        // the table.
        e.text.font = e.host.Fonts().CreateFont(FontRequest{-2000000000, 128, 0x30, ""});
        SetTextArea(e, 0, 0, 0, 640, 480);
        SetMessage(e, 0, Sjis("あ"));
        // A full area is reported as a click wait, since the click is what clears the page for the
        // rest of the text.
        EXPECT_EQ(TextTick(e, 0), kTickClickWait); // a 1024-pixel cell never fits
        e.text.font = e.host.Fonts().CreateFont(FontRequest{0, 128, 0x30, ""});
        // A character that does not fit can leave the cursor below the area, as the full-area rows
        // above show, so the cursor is homed before the next message.
        TextHome(e, 0);
        SetMessage(e, 0, Sjis("あ"));
        EXPECT_EQ(TextTick(e, 0), kTickFinished);
        // Surface 12 has no pixels and a text area of 0 x 0: always full.
        SetMessage(e, 12, Sjis("あ"));
        EXPECT_EQ(TextTick(e, 12), kTickClickWait);
        // Spacing and styles at the ends of their range.
        for (std::int32_t v : {INT32_MAX, INT32_MIN}) {
            // Adding such a spacing to a cell size does not fit in 32 bits. The loop checks no
            // position: it passes when every call returns.
            SetVar(e, kVarCharSpacing, v);
            SetVar(e, kVarLineSpacing, v);
            SetVar(e, kVarTextStyle, -1);
            // Homing in each round keeps the extreme position of one spacing from deciding where
            // the next one starts.
            TextHome(e, 0);
            SetMessage(e, 0, Sjis("あ/A"));
            TextTick(e, 0);
            // The flush takes whatever the tick left over, so both ways through the text meet the
            // extreme values.
            TextFlush(e, 0);
        }
        SetMessage(e, 9999, Sjis("あ"));
        // A surface number outside the table finishes at once, so nothing is left waiting for a
        // message that can never be drawn.
        EXPECT_EQ(TextTick(e, 9999), kTickFinished);
    });
}

} // namespace
} // namespace korva::test
