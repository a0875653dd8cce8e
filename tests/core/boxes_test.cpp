// Message boxes and dialogs: the warning box that names the main script,
// the script's own message box, the input dialog, the about box from the
// window menu and from a command, and the release wait that follows them.
#include "core/about_box.h"
#include "core/box_commands.h"
#include "core/engine.h"
#include "core/message_box.h"
#include "core/sjis_text.h"
#include "core/string_vars.h"
#include "core/vm_state.h"
#include "core/window_proc.h"
#include "platform/cp932.h"
#include "support/engine_fixture.h"
#include "support/test_commands.h"

#include <gmock/gmock.h>

namespace korva::test {
namespace {

using ::testing::ElementsAre;

// Tests either call the engine's functions directly on NewEngine() or run a whole script through
// Run. Replies, input events, gProbe and onBox have to be in place before that call, because
// RunProgram returns only after the script has ended.
class BoxesTest : public EngineFixture {
  protected:
    // The mode each box or dialog was shown in.
    void RecordModes() {
        // The mode is read while the box is up. After the box has closed the engine is back in
        // another mode, so it can't be checked later.
        Options().onBox = [this](const RecordedBox&) { modes_.push_back(E().vm.mode); };
    }
    // A script reaches gProbe with `.op 0x3F0`, so the tests see the engine's state at that point
    // of the script and not only after the run.
    void Run(const std::string& source, std::vector<std::string> config = DefaultConfigLines()) {
        WriteConfig(config);
        WriteScript("INIT.SO4", source);
        EXPECT_EQ(RunProgram(KorvaTestProfile()), 0);
    }
    InputEvent At(std::uint32_t at, InputEvent::Kind kind, int key) {
        InputEvent e;
        e.at = at;
        e.kind = kind;
        e.key = key;
        return e;
    }
    std::vector<int> modes_;
};

TEST_F(BoxesTest, ScriptMessageBoxNamesTheMainScriptAndHaltsInMode1) {
    RecordModes();
    Engine& e = NewEngine();
    e.vm.mode = kModePause;
    // The bottom stack entry is given the same mode as vm.mode, so that with depth back at 0 both
    // agree on kModePause, which the checks can tell from kModeBox.
    e.vm.stack[0] = kModePause;
    Reply(IdRetry);
    Reply(IdCancel);
    EXPECT_TRUE(AskRetry(e, Sjis("A.BMP が open できません")));
    EXPECT_FALSE(AskRetry(e, "x"));
    // Only two replies are queued, so this third box gets none and still comes back with IdOk. Its
    // two strings are joined with nothing between them.
    EXPECT_EQ(ScriptMessageBox2(e, "B.SO4", Sjis("(so4 file) が読み込めません"), BoxButtons::Ok),
              IdOk);
    EXPECT_THAT(BoxTexts(), ElementsAre("A.BMP が open できません (TEST.SO4)", "x (TEST.SO4)",
                                        "B.SO4(so4 file) が読み込めません (TEST.SO4)"));
    const RecordedBox& retry = Host().Boxes()[0];
    EXPECT_EQ(retry.request.buttons, BoxButtons::RetryCancel);
    EXPECT_EQ(retry.request.icon, BoxIcon::Warning);
    EXPECT_EQ(BoxCaption(0), "KORVA");
    EXPECT_EQ(Host().Boxes()[2].request.buttons, BoxButtons::Ok);
    EXPECT_THAT(modes_, ElementsAre(kModeBox, kModeBox, kModeBox));
    EXPECT_EQ(e.vm.mode, kModePause); // popped, no release wait after it
    EXPECT_EQ(e.vm.depth, 0);
}

TEST_F(BoxesTest, OverlongBoxTextIsCutBeforeTheScriptName) {
    Engine& e = NewEngine();
    // The suffix " (TEST.SO4)" takes 11 bytes. With a total of kScriptBoxTextSize - 1 bytes,
    // kScriptBoxTextSize - 12 are left for the message, so the cut falls in the x's and the script
    // name stays whole.
    ScriptMessageBox(e, std::string(40000, 'x'), BoxButtons::Ok);
    const std::string& text = Host().Boxes()[0].request.text;
    EXPECT_EQ(text.size(), kScriptBoxTextSize - 1);
    EXPECT_TRUE(text.ends_with("x (TEST.SO4)"));
}

TEST_F(BoxesTest, MessageBoxCommandShowsTheExpandedTextAndStoresTheButton) {
    RecordModes();
    Reply(IdNo);
    Reply(IdOk);
    std::vector<int> results;
    // The probe runs once, after both boxes. The order of the pushes is the order of the final
    // check: R10, R11, then the wait depth, which is 0 when nothing pushed for a box is left.
    gProbe = [&](Engine& e) {
        results.push_back(e.scriptVars[10]);
        results.push_back(e.scriptVars[11]);
        results.push_back(e.vm.depth);
    };
    // 0x24 is 0x20 for the question icon plus 4 for yes and no; 0x40 is the information icon with
    // a plain OK. $AR5 is replaced by the value of R5, so the first text ends in 3.
    Run("_let R5, 3\n"
        "_message_box R10, 0x24, \"続けますか$AR5\"\n"
        "_message_box R11, 0x40, \"終わり\"\n"
        ".op 0x3F0\n_end");
    EXPECT_THAT(BoxTexts(), ElementsAre("続けますか3", "終わり")); // no script name
    EXPECT_EQ(BoxCaption(0), "KORVA");
    EXPECT_EQ(Host().Boxes()[0].request.buttons, BoxButtons::YesNo);
    EXPECT_EQ(Host().Boxes()[0].request.icon, BoxIcon::Question);
    EXPECT_EQ(Host().Boxes()[1].request.buttons, BoxButtons::Ok);
    EXPECT_EQ(Host().Boxes()[1].request.icon, BoxIcon::Information);
    EXPECT_THAT(modes_, ElementsAre(kModeBox, kModeBox));
    // Each box yields: the second comes a tick after the first at least.
    EXPECT_GT(Host().Boxes()[1].at, Host().Boxes()[0].at);
    EXPECT_THAT(results, ElementsAre(IdNo, IdOk, 0));
}

TEST_F(BoxesTest, BoxTypesMapToButtonsAndIcons) {
    struct TypeCase {
        std::uint32_t type;
        BoxButtons buttons;
        BoxIcon icon;
    };
    // The low hex digit picks the buttons and the next one the icon: 0x35 is 5, retry and cancel,
    // with 3, warning. Bits above these must not disturb either result, which is what 0x124
    // checks.
    const TypeCase cases[] = {
        {0x00, BoxButtons::Ok, BoxIcon::None},
        {0x01, BoxButtons::OkCancel, BoxIcon::None},
        {0x03, BoxButtons::YesNoCancel, BoxIcon::None},
        {0x04, BoxButtons::YesNo, BoxIcon::None},
        {0x35, BoxButtons::RetryCancel, BoxIcon::Warning},
        {0x30, BoxButtons::Ok, BoxIcon::Warning},
        {0x10, BoxButtons::Ok, BoxIcon::Error},
        {0x124, BoxButtons::YesNo, BoxIcon::Question}, // default button 2
    };
    for (const TypeCase& c : cases) {
        // The type is printed in decimal on failure, so 0x35 shows as 53.
        EXPECT_EQ(BoxButtonsOfType(c.type), c.buttons) << c.type;
        EXPECT_EQ(BoxIconOfType(c.type), c.icon) << c.type;
    }
}

TEST_F(BoxesTest, ReleaseWaitHoldsTheScriptUntilButtonsAndKeysAreUp) {
    // The primary button and Enter are held from before the box; the button
    // comes up at 2000, Enter at 3000.
    Options().input = {At(10, InputEvent::Kind::ButtonDown, vk::LButton),
                       At(10, InputEvent::Kind::KeyDown, vk::Return),
                       At(2000, InputEvent::Kind::ButtonUp, vk::LButton),
                       At(3000, InputEvent::Kind::KeyUp, vk::Return)};
    std::vector<std::uint32_t> times;
    gProbe = [&](Engine& e) { times.push_back(e.host.TimeGetTime()); };
    Reply(IdOk);
    // The wait of 100 lets both presses at 10 arrive before the box is shown. The probe after the
    // box command then gives the time at which the release wait let the script go on.
    Run("_wait 100\n_message_box R10, 0, \"a\"\n.op 0x3F0\n_end");
    ASSERT_EQ(times.size(), 1u);
    // The box has to come before the first release at 2000, or the wait would have had less to
    // hold for.
    EXPECT_LT(Host().Boxes()[0].at, 2000u);
    EXPECT_GE(times[0], 3000u);
    // The upper bound, 3165, leaves three ticks of 55 after the last key is up, so a wait that
    // hangs on longer fails too.
    EXPECT_LT(times[0], 3000u + 3 * 55u);
}

TEST_F(BoxesTest, InputDialogAnsweredWithOkAndWithCancel) {
    RecordModes();
    // Replies are written in UTF-8, while the script's strings hold code page 932, so everything
    // read back goes through Cp932ToUtf8.
    Reply(IdOk, "はい123");
    Reply(IdCancel, "typed");
    std::vector<std::string> texts;
    std::vector<int> flags;
    // The probe runs after each dialog, so texts and flags get one entry per answer.
    gProbe = [&](Engine& e) {
        texts.push_back(Cp932ToUtf8(ReadStrVar(e, 1, 0)));
        flags.push_back(e.scriptVars[10]);
    };
    Run("_str_define 1, R100\n"
        "_str_set_text_z 1, 0, \"最初\"\n"
        "_input_dialog R10, 1, 0, 64, \"名前$A1\", \"名前を入れて下さい\", \"決定\", \"やめる\"\n"
        ".op 0x3F0\n"
        "_input_dialog R10, 1, 0, 64, \"c\", \"p\", \"OK\", \"ｷｬﾝｾﾙ\"\n"
        ".op 0x3F0\n_end");
    ASSERT_EQ(Host().Boxes().size(), 2u);
    const RecordedBox& first = Host().Boxes()[0];
    EXPECT_TRUE(first.dialog);
    EXPECT_EQ(first.dialogKind, DialogKind::TextInput);
    EXPECT_EQ(Cp932ToUtf8(first.dialogTextIn), "最初");
    // The texts are used as stored: no expansion.
    EXPECT_EQ(Cp932ToUtf8(first.dialogRequest.caption), "名前$A1");
    EXPECT_EQ(Cp932ToUtf8(first.dialogRequest.prompt), "名前を入れて下さい");
    EXPECT_EQ(Cp932ToUtf8(first.dialogRequest.okLabel.value_or("")), "決定");
    EXPECT_EQ(Cp932ToUtf8(first.dialogRequest.cancelLabel.value_or("")), "やめる");
    // The size given in the script is 64 bytes including the NUL, which leaves 63 for typing.
    EXPECT_EQ(first.dialogRequest.maxLength, 63u);
    // The second dialog starts from the text the first one stored in string 1.
    EXPECT_EQ(Cp932ToUtf8(Host().Boxes()[1].dialogTextIn), "はい123");
    EXPECT_THAT(modes_, ElementsAre(kModeBox, kModeBox));
    // Cancel keeps the last typed text and stores 0.
    EXPECT_THAT(texts, ElementsAre("はい123", "typed"));
    EXPECT_THAT(flags, ElementsAre(1, 0));
}

TEST_F(BoxesTest, InputDialogNeverWritesMoreThanItsSize) {
    Reply(IdOk, "abcdefghあ"); // the ninth byte is a lead byte
    Reply(IdOk, "xyz");
    std::vector<std::vector<std::uint8_t>> bytes;
    gProbe = [&](Engine& e) {
        std::vector<std::uint8_t> b;
        // Raw bytes are read, past the NUL, so that a write beyond the allowed size shows up.
        for (int i = 0; i < 12; ++i)
            b.push_back(ReadVarByte(e, StrByteAddress(e, 1, i)));
        bytes.push_back(b);
    };
    // Twelve dashes fill the bytes that are checked. Size 10 leaves nine for text, but the ninth
    // would be half of あ, so the character is dropped whole: eight letters, the NUL at offset 8,
    // and the dashes from offset 9 on untouched.
    Run("_str_define 1, R100\n"
        "_str_set_text_z 1, 0, \"------------\"\n"
        "_input_dialog R10, 1, 0, 10, \"c\", \"p\", \"OK\", \"NG\"\n"
        ".op 0x3F0\n"
        "_input_dialog R10, 1, 0, 0, \"c\", \"p\", \"OK\", \"NG\"\n"
        ".op 0x3F0\n_end");
    ASSERT_EQ(bytes.size(), 2u);
    std::string first(bytes[0].begin(), bytes[0].end());
    // The length 12 is given because the literal holds a NUL, at which the string would otherwise
    // end.
    EXPECT_EQ(first, std::string("abcdefgh\0---", 12));
    EXPECT_EQ(bytes[1], bytes[0]); // size 0: nothing written
}

TEST_F(BoxesTest, AboutDialogCommandShowsTheVersionFileLine) {
    auto config = DefaultConfigLines();
    config[12] = "KORVA.VER"; // entry 12
    WriteGameFile("KORVA.VER", Sjis("ゲーム Ver 2.01\r\n二行目"));
    std::vector<int> depths;
    gProbe = [&](Engine& e) { depths.push_back(e.vm.depth); };
    Run("_about_dialog\n.op 0x3F0\n_end", config);
    ASSERT_EQ(Host().Boxes().size(), 1u);
    EXPECT_TRUE(Host().Boxes()[0].dialog);
    EXPECT_EQ(BoxCaption(0), "ﾊﾞｰｼﾞｮﾝ情報");
    // The file's first line ends in CR LF, but the box text has a bare newline after it, so the CR
    // must not be carried over.
    EXPECT_TRUE(BoxText(0).starts_with("ゲーム Ver 2.01\n")) << BoxText(0);
    EXPECT_THAT(depths, ElementsAre(0)); // the release wait has ended
}

TEST_F(BoxesTest, AboutBoxKeepsItsTemplateLineWithoutAVersionFile) {
    auto config = DefaultConfigLines();
    // No file of this name is written, so reading the version line fails and the built-in line has
    // to stay.
    config[12] = "NONE.VER";
    Run("_about_dialog\n_end", config);
    ASSERT_EQ(Host().Boxes().size(), 1u);
    EXPECT_TRUE(BoxText(0).starts_with("KORVA Version 1.00\n")) << BoxText(0);
    // No reply is queued for the about box, and it must not be counted as one that lacked an
    // answer.
    EXPECT_EQ(Host().UnansweredBoxes(), 0);
}

TEST_F(BoxesTest, RemovalProgramAboutBoxLineIsFixed) {
    Engine& e = NewEngine(PeltanProfile());
    // The version file is both named and present, so the fixed line shows that this profile
    // doesn't use it.
    e.config[12] = "KORVA.VER";
    WriteGameFile("KORVA.VER", "Ver 3");
    EXPECT_EQ(AboutVersionLine(e), "PELTAN Version 1.00");
}

TEST_F(BoxesTest, VersionLineIsCutAt255BytesAtAWholeCharacter) {
    Engine& e = NewEngine();
    e.config[12] = "KORVA.VER";
    // あ takes two bytes, the 255th and the 256th. A plain cut at 255 would leave its lead byte
    // alone, so the line ends after the 254 v's.
    WriteGameFile("KORVA.VER", std::string(254, 'v') + Sjis("あ") + "rest");
    EXPECT_EQ(AboutVersionLine(e), std::string(254, 'v'));
}

TEST_F(BoxesTest, WindowMenuAboutBoxIsFollowedByAReleaseWait) {
    auto config = DefaultConfigLines();
    config[12] = "KORVA.VER";
    WriteGameFile("KORVA.VER", "Ver 3");
    InputEvent about;
    // This event carries a window message instead of a key, so it is filled in by hand and not
    // through At.
    about.at = 200;
    about.kind = InputEvent::Kind::Message;
    about.message.id = Msg::Command;
    about.message.wparam = kCommandAbout;
    // Enter is held from before the box until 2000: the release wait pushed
    // after the box holds the pause past its deadline until then.
    Options().input = {At(100, InputEvent::Kind::KeyDown, vk::Return), about,
                       At(2000, InputEvent::Kind::KeyUp, vk::Return)};
    std::vector<std::uint32_t> times;
    gProbe = [&](Engine& e) { times.push_back(e.host.TimeGetTime()); };
    // The menu command at 200 arrives in the middle of the pause, which would end at about 1000
    // without the held key.
    Run("_wait 1000\n.op 0x3F0\n_end", config);
    ASSERT_EQ(Host().Boxes().size(), 1u);
    EXPECT_TRUE(Host().Boxes()[0].dialog);
    EXPECT_EQ(BoxCaption(0), "ﾊﾞｰｼﾞｮﾝ情報");
    EXPECT_TRUE(BoxText(0).starts_with("Ver 3\n"));
    EXPECT_GE(Host().Boxes()[0].at, 200u);
    ASSERT_EQ(times.size(), 1u);
    EXPECT_GE(times[0], 2000u);
    // Two ticks of the release wait, then the pause ends.
    EXPECT_LT(times[0], 2000u + 5 * 55u);
    // The flag has to be back at 0 once the box from the menu has closed.
    EXPECT_EQ(E().dialogs.menuAboutOpen, 0);
}

} // namespace
} // namespace korva::test
