// Script menus in the main window's bar and their menu events, the dialog
// bracket of every dialog command, and the system/mouse lib.
#include "core/engine.h"
#include "core/input_support.h"
#include "core/menus.h"
#include "core/sjis_text.h"
#include "core/string_vars.h"
#include "core/vm_state.h"
#include "core/window_proc.h"
#include "platform/cp932.h"

#include <gmock/gmock.h>

namespace korva::test {
namespace {

using ::testing::ElementsAre;

class MenuDialogTest : public InputFixture {
  protected:
    // Enough variables for the string variables at their preset places.
    void RunScript(const std::string& source) {
        std::vector<std::string> config = DefaultConfigLines();
        config[3] = "22000";
        WriteConfig(config);
        Script("INIT.SO4", source);
        Run();
    }
    static std::string Utf8(const std::string& sjis) { return Cp932ToUtf8(sjis); }
};

// The window menu is resource 104 from start-up: its about item opens the
// about box. A script's items join the bar after _menu_draw, and choosing
// one raises the menu event with its id.
TEST_F(MenuDialogTest, ScriptMenuItemRaisesTheMenuEvent) {
    std::vector<std::size_t> barSizes;
    int setsBeforeDraw = 0;
    Options().input = {Post(800, Msg::Command, 501)};
    action = [&](Engine&, int act) {
        barSizes.push_back(Host().MenuBar().size());
        if (act == 1)
            setsBeforeDraw = Host().MenuBarSets();
    };
    RunScript(R"S(
        _menu_event_label handler
        act 1
        _menu_insert 5, 0, 0, 501, "開く(&O)"
        _menu_insert 5, 9, 0, 502, "閉じる"
        _menu_insert_popup 0, 1, 0, 5, "ファイル(&F)"
        act 2
        _menu_draw
        act 3
        _wait 2000
        _end
    handler:
        _get_menu_id R0
        .op 0x3F0
        _return_event)S");
    EXPECT_THAT(marks, ElementsAre(501));
    // Start-up shows the window menu; the bar's new item waits for the draw.
    EXPECT_THAT(barSizes, ElementsAre(1u, 1u, 2u));
    const auto& bar = Host().MenuBar();
    ASSERT_EQ(bar.size(), 2u);
    EXPECT_EQ(Utf8(bar[0].text), "ﾍﾙﾌﾟ(&H)");
    ASSERT_EQ(bar[0].children.size(), 1u);
    EXPECT_EQ(Utf8(bar[0].children[0].text), "ﾊﾞｰｼﾞｮﾝ情報(&A)");
    EXPECT_EQ(bar[0].children[0].id, 0xFFFFu);
    EXPECT_EQ(Utf8(bar[1].text), "ファイル(&F)");
    ASSERT_EQ(bar[1].children.size(), 2u);
    EXPECT_EQ(bar[1].children[0].id, 501u);
    EXPECT_EQ(Utf8(bar[1].children[1].text), "閉じる"); // a position past the end appends
    EXPECT_GE(setsBeforeDraw, 1);
}

// Check and enable change the items; a position past the last item is a
// failed call with its Retry/Cancel box, and Cancel ends the program; the
// popup taken out of the bar is destroyed and its slot emptied.
TEST_F(MenuDialogTest, MenuItemStatesAndFailures) {
    std::vector<std::uint32_t> flags;
    action = [&](Engine& e, int) {
        const Menu* m = FindMenu(e, e.menuTable[5]);
        ASSERT_NE(m, nullptr);
        for (const MenuItem& i : m->items)
            flags.push_back(i.flags & (kMfChecked | kMfGrayed));
    };
    RunScript(R"(
        _menu_insert 5, 0, 0, 501, "A"
        _menu_insert 5, 1, 0, 502, "B"
        _menu_check 5, 0, 8
        _menu_enable 5, 1, 1
        act 1
        _menu_insert_popup 0, 1, 0, 5, "M"
        _menu_delete_popup 0, 5
        _menu_insert 5, 0, 0, 601, "C"
        act 1
        _menu_check 5, 7, 8
        mark 1
        _end)");
    EXPECT_THAT(flags, ElementsAre(kMfChecked, kMfGrayed, 0u));
    EXPECT_THAT(marks, ElementsAre());
    EXPECT_THAT(BoxTexts(), ElementsAre("CheckMenuItemに失敗しました (INIT.SO4)"));
    EXPECT_EQ(Host().Boxes()[0].request.buttons, BoxButtons::RetryCancel);
}

// Every dialog command halts the script in mode 1 while its box is open and
// leaves the release wait after it; the texts come back through the string
// destination, cut to whole characters within its size.
TEST_F(MenuDialogTest, DialogBracketOfEachDialogCommand) {
    struct Case {
        const char* name;
        const char* command;
        BoxReply reply;
        std::int32_t result;
        const char* text; // the string destination afterwards (UTF-8), or null
    } cases[] = {
        {"message box", "_message_box R10, 4, \"はい？\"", {IdYes, std::nullopt}, IdYes, nullptr},
        {"about", "_about_dialog", {IdOk, std::nullopt}, 0, nullptr},
        {"folder",
         "_dir_dialog R10, 1, 0, 260, \"フォルダ\", \"指定して下さい\"",
         {IdOk, Sjis("C:\\GAME\\SAVE")},
         1,
         "C:\\GAME\\SAVE"},
        {"folder cancelled",
         "_dir_dialog R10, 1, 0, 260, \"c\", \"p\"",
         {IdCancel, Sjis("typed")},
         0,
         "typed"},
        {"input",
         "_input_dialog R10, 1, 0, 10, \"c\", \"p\", \"OK\", \"NO\"",
         {IdOk, Sjis("あいうえおか")},
         1,
         "あいうえ"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Fresh();
        int modeInBox = -1;
        Options().onBox = [&](const RecordedBox&) { modeInBox = E().vm.mode; };
        if (std::string(c.name) != "about")
            Host().QueueReply(c.reply);
        std::vector<int> modesAfter;
        std::int32_t result = 0;
        std::string text;
        action = [&](Engine& e, int) {
            modesAfter.push_back(e.vm.mode);
            result = GetVar(e, 10);
            text = Utf8(ReadStrVar(e, 1, 0));
        };
        RunScript(std::string("_strcpy_text 1, 0, \"init\"\n") + c.command + "\nact 1\n_end");
        EXPECT_EQ(modeInBox, kModeBox);
        EXPECT_THAT(modesAfter, ElementsAre(kModeRunning));
        ASSERT_EQ(Host().Boxes().size(), 1u);
        EXPECT_EQ(result, c.result);
        if (c.text) {
            EXPECT_EQ(text, c.text);
        }
    }
}

// The cursor counts as shown at load; mutexes test and replace the
// program's own; key polling; ending with a command to run afterwards.
TEST_F(MenuDialogTest, SystemMouseLib) {
    Options().input = {Button(10, vk::LButton, true), Key(10, 0x20, true)};
    WriteConfig(DefaultConfigLines());
    std::vector<std::int32_t> seen;
    action = [&](Engine& e, int) {
        for (int r = 10; r <= 19; ++r)
            seen.push_back(GetVar(e, r));
        seen.push_back(Host().CursorCalls());
        seen.push_back(Host().CursorShown());
        seen.push_back(static_cast<std::int32_t>(e.menuTable[7] == e.menuTable[0] ? 0 : 1));
    };
    Script("INIT.SO4", R"(
        _wait 100
        _show_cursor
        _hide_cursor
        _hide_cursor
        _test_mutex R10, "KORVA_TEST_NOBODY"
        _test_mutex R11, "KORVA_TEST_NOBODY"
        _set_instance_mutex R12, "KORVA_TEST_MINE"
        _test_mutex R13, "KORVA_TEST_MINE"
        _test_keys R14, 1, 0x20
        _test_keys R15, 0x41
        _test_keys R16
        _set_active 0
        _test_keys_in_window R17, 0x20
        _set_active 1
        _get_sys_color R18, 5
        _get_sys_color R19, 99
        _get_sub_menu 7, 0
        act 1
        _exit_and_run "NOTEPAD.EXE C:\\A.TXT", "C:\\"
        mark 1
        _end)");
    Run();
    EXPECT_THAT(seen, ElementsAre(0, 0, 0, 1, 1, 0, 0, 0, 0xFFFFFF, 0, 1, false, 1));
    EXPECT_THAT(marks, ElementsAre());
    ASSERT_EQ(Host().Processes().size(), 1u);
    EXPECT_EQ(Host().Processes()[0].commandLine, "NOTEPAD.EXE C:\\A.TXT");
    EXPECT_EQ(Host().Processes()[0].workDir, "C:\\");
}

} // namespace
} // namespace korva::test
