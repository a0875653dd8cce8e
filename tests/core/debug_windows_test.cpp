// The debug windows: the log after prints, the file names, the variables with
// their edit (refused while a box is open), the surfaces with their switch,
// and the hot keys that open and close them.
#include "core/debug_log.h"
#include "core/debug_windows.h"
#include "core/input_support.h"
#include "core/sjis_text.h"
#include "core/vm_state.h"
#include "core/window_proc.h"
#include "platform/cp932.h"

#include <gmock/gmock.h>

namespace korva::test {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;

class DebugWindowsTest : public InputFixture {
  protected:
    void RunScript(const std::string& source) {
        WriteConfig(DefaultConfigLines());
        Script("INIT.SO4", source);
        Run();
    }
    static std::string Row(const Engine& e, DebugWindowKind kind, int row) {
        return Cp932ToUtf8(DebugWindowRow(e, kind, row));
    }
    static std::int32_t CellPoint(int column, int row) {
        return Point(column * kDebugCellWidth + 1, row * kDebugCellHeight + 1);
    }
};

// The first print opens the log window; lines show their number and text;
// the print after 1024 lines empties the log and becomes line 0.
TEST_F(DebugWindowsTest, LogWindowShowsThePrints) {
    std::vector<std::string> rows;
    bool openedByPrint = false;
    action = [&](Engine& e, int act) {
        if (act == 1) {
            openedByPrint = IsDebugWindowOpen(e, DebugWindowKind::Log) &&
                            Host().FindDebugWindow("DebWin") != nullptr;
            rows = {Row(e, DebugWindowKind::Log, 0), Row(e, DebugWindowKind::Log, 1),
                    Row(e, DebugWindowKind::Log, 2)};
            return;
        }
        for (int i = 0; i < 1024; ++i)
            DebWinPrint(e, "x" + std::to_string(i));
        rows.push_back(Row(e, DebugWindowKind::Log, 0));
        rows.push_back(Row(e, DebugWindowKind::Log, 1));
    };
    RunScript(R"(
        _debug_print "こんにちは"
        _debug_print_value "v=", 255
        act 1
        act 2
        _end)");
    EXPECT_TRUE(openedByPrint);
    EXPECT_THAT(rows, ElementsAre("[00000000000]  こんにちは", "[00000000001]  v=255(0X000000FF)",
                                  "", "[00000000000]  x1022", "[00000000001]  x1023"));
}

// The file-name and variable windows' rows, and the surfaces' rows with and
// without a bitmap.
TEST_F(DebugWindowsTest, FileVariableAndSurfaceRows) {
    std::vector<std::string> rows;
    action = [&](Engine& e, int) {
        rows = {Row(e, DebugWindowKind::FileNames, 0),  Row(e, DebugWindowKind::FileNames, 30),
                Row(e, DebugWindowKind::Variables, 10), Row(e, DebugWindowKind::Variables, 11),
                Row(e, DebugWindowKind::Surfaces, 0),   Row(e, DebugWindowKind::Surfaces, 3),
                Row(e, DebugWindowKind::Surfaces, 4)};
    };
    RunScript(R"(
        _let R10, 0x41424344
        _let R11, -5
        _create_window2 3, 0, 7, 12, 34, 16, 8, 0, 0
        act 1
        _end)");
    EXPECT_THAT(rows, ElementsAre("so4 file                :INIT.SO4", "filename_lib            :",
                                  // The text column runs on into the next variable's bytes.
                                  HasSubstr("[00000000010]  01094861636 (0X41424344) DCBA DCBA"),
                                  HasSubstr("[00000000011]  -00000000005(0XFFFFFFFB) .... "),
                                  "000: size640, 480   type1 zorder0 color8  locate0,0",
                                  "003: size16, 8      type0 zorder7 color8  locate12,34",
                                  "004: --------------------"));
}

// A left press on a variable's row opens the number or the text edit in the
// dialog bracket: the value is set, and the release wait is left above the
// running script.
TEST_F(DebugWindowsTest, VariableEditInTheDialogBracket) {
    Reply(IdOk, "-42");
    Reply(IdOk, "AB");
    std::vector<std::int32_t> seen;
    std::vector<int> modes;
    std::string caption;
    action = [&](Engine& e, int) {
        OpenDebugWindowOfKind(e, DebugWindowKind::Variables);
        WindowId w = e.debugWindows.windows[2].window;
        DispatchMessage(e, Message{w, Msg::ButtonDown, vk::LButton, CellPoint(5, 20)});
        modes.push_back(e.vm.mode);
        DispatchMessage(e, Message{w, Msg::ButtonDown, vk::LButton, CellPoint(41, 21)});
        seen = {GetVar(e, 20), GetVar(e, 21)};
        // The last variable's text edit stops at the end of the variables.
        e.debugWindows.windows[2].scrollRow = static_cast<int>(e.scriptVars.size()) - 1;
        Host().QueueReply(BoxReply{IdOk, std::string("WXYZ12345")});
        DispatchMessage(e, Message{w, Msg::ButtonDown, vk::LButton, CellPoint(45, 0)});
        seen.push_back(e.scriptVars.back());
    };
    RunScript("act 1\n_end");
    EXPECT_EQ(seen[0], -42);
    EXPECT_EQ(seen[1], 0x4241);
    EXPECT_EQ(static_cast<std::uint32_t>(seen[2]), 0x5A595857u);
    EXPECT_THAT(modes, ElementsAre(kModeReleaseAfterDialog));
    ASSERT_GE(Host().Boxes().size(), 2u);
    EXPECT_EQ(Cp932ToUtf8(Host().Boxes()[0].request.caption.value_or("")),
              "レジスターの値をセットして下さい");
    EXPECT_EQ(Cp932ToUtf8(Host().Boxes()[0].request.text), "reg:00000000020の設定");
    EXPECT_EQ(Cp932ToUtf8(Host().Boxes()[1].request.caption.value_or("")),
              "レジスターの文字列をセットして下さい");
}

// While a box is open the windows take no edit: a press on the variable
// window then opens no dialog and leaves the wait stack as it is.
TEST_F(DebugWindowsTest, NoEditWhileABoxIsOpen) {
    int depthInBox = -1, depthAfterPress = -1;
    Options().onBox = [&](const RecordedBox&) {
        Engine& e = E();
        WindowId w = e.debugWindows.windows[2].window;
        depthInBox = e.vm.depth;
        DispatchMessage(e, Message{w, Msg::ButtonDown, vk::LButton, CellPoint(5, 20)});
        depthAfterPress = e.vm.depth;
    };
    action = [&](Engine& e, int) { OpenDebugWindowOfKind(e, DebugWindowKind::Variables); };
    RunScript("act 1\n_let R20, 7\n_message_box R21, 0, \"box\"\n_end");
    EXPECT_EQ(Host().Boxes().size(), 1u);
    EXPECT_EQ(depthAfterPress, depthInBox);
    auto lines = DebugLines();
    EXPECT_THAT(lines, testing::Contains("variable edit refused while a box is open"));
}

// Shift+D, F, R, W in a click wait open their windows and close them again;
// the log's closing discards it. A press on a surface row switches it.
TEST_F(DebugWindowsTest, HotKeysAndTheSurfaceSwitch) {
    Options().input = {Key(100, vk::Shift, true),  Key(150, 'F', true),        Key(160, 'F', false),
                       Key(200, 'R', true),        Key(210, 'R', false),       Key(300, 'D', true),
                       Key(310, 'D', false),       Key(320, 'D', true),        Key(330, 'D', false),
                       Key(400, vk::Shift, false), Key(1000, vk::Return, true)};
    std::vector<bool> open;
    int typeAfter = -1;
    action = [&](Engine& e, int) {
        for (int k = 0; k < kDebugWindowKinds; ++k)
            open.push_back(IsDebugWindowOpen(e, static_cast<DebugWindowKind>(k)));
        open.push_back(e.debWin.open);
        OpenDebugWindowOfKind(e, DebugWindowKind::Surfaces);
        WindowId w = e.debugWindows.windows[3].window;
        DispatchMessage(e, Message{w, Msg::ButtonDown, vk::LButton, CellPoint(2, 5)});
        typeAfter = e.surfaces[5].type;
    };
    RunScript(R"(
        _debug_print "first"
        _debug_print "second"
        _create_window 5, 0, 10, 10, 16, 16, 0, 0
        _wait_click 0
        act 1
        _end)");
    // D closed the log (opened by the print), then opened it afresh.
    EXPECT_THAT(open, ElementsAre(true, true, true, false, true));
    EXPECT_EQ(typeAfter, 1);
}

// The scroll bars' messages: lines, pages, the thumb's position and both
// ends, within 0 and (rows - rows in view) vertically and (35 - columns in
// view) horizontally; the thumb being dragged and the end of scrolling move
// nothing. The file-name window (31 rows) in a client area of 20 x 10 cells.
TEST_F(DebugWindowsTest, ScrollBarsMoveTheView) {
    struct Step {
        Msg bar;
        std::uint32_t code;
        std::int32_t thumb;
    };
    constexpr Msg V = Msg::VScroll, H = Msg::HScroll;
    struct Case {
        std::vector<Step> steps;
        int row, column;
    } cases[] = {
        {{{V, scroll::LineDown, 0}, {V, scroll::LineDown, 0}}, 2, 0},
        {{{V, scroll::LineDown, 0}, {V, scroll::LineUp, 0}, {V, scroll::LineUp, 0}}, 0, 0},
        {{{V, scroll::PageDown, 0}}, 10, 0},
        {{{V, scroll::PageDown, 0}, {V, scroll::PageDown, 0}, {V, scroll::PageDown, 0}}, 21, 0},
        {{{V, scroll::Bottom, 0}, {V, scroll::PageUp, 0}}, 11, 0},
        {{{V, scroll::ThumbPosition, 7}}, 7, 0},
        {{{V, scroll::ThumbPosition, 999}}, 21, 0},
        {{{V, scroll::ThumbPosition, -5}}, 0, 0},
        {{{V, scroll::ThumbTrack, 7}, {V, scroll::EndScroll, 0}}, 0, 0},
        {{{V, scroll::Bottom, 0}, {V, scroll::Top, 0}}, 0, 0},
        {{{H, scroll::LineDown, 0}}, 0, 1},
        {{{H, scroll::PageDown, 0}}, 0, 8},
        {{{H, scroll::PageDown, 0}, {H, scroll::PageDown, 0}}, 0, 15},
        {{{H, scroll::Bottom, 0}, {H, scroll::LineUp, 0}}, 0, 14},
        {{{H, scroll::ThumbPosition, 4}, {V, scroll::ThumbPosition, 3}}, 3, 4},
    };
    int refreshesBefore = 0, refreshesAfter = 0;
    action = [&](Engine& e, int) {
        OpenDebugWindowOfKind(e, DebugWindowKind::FileNames);
        const WindowId w = e.debugWindows.windows[1].window;
        DispatchMessage(
            e, Message{w, Msg::Size, 0, Point(20 * kDebugCellWidth, 10 * kDebugCellHeight)});
        const DebugWindow& view = e.debugWindows.windows[1];
        refreshesBefore = Host().FindDebugWindow("FileWin")->refreshes;
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::PrintToString(&c - cases));
            DispatchMessage(e, Message{w, Msg::VScroll, scroll::Top, 0});
            DispatchMessage(e, Message{w, Msg::HScroll, scroll::Top, 0});
            for (const Step& step : c.steps)
                DispatchMessage(e, Message{w, step.bar, step.code, step.thumb});
            EXPECT_EQ(view.scrollRow, c.row);
            EXPECT_EQ(view.scrollColumn, c.column);
        }
        refreshesAfter = Host().FindDebugWindow("FileWin")->refreshes;
    };
    RunScript("act 1\n_end");
    EXPECT_GT(refreshesAfter, refreshesBefore);
}

} // namespace
} // namespace korva::test
