// Program Manager groups as folders of the emulated Start Menu, shortcut
// files read back by their own reader, launchers beside them, and the
// folder dialog's parameters.
#include "commands/desktop_integration.h"
#include "commands/win_ini.h"
#include "core/flow_support.h"
#include "core/string_vars.h"
#include "platform/cp932.h"
#include "platform/launchers.h"
#include "platform/shell_link.h"

#include <gmock/gmock.h>

#include <fstream>

namespace korva::test {
namespace {

namespace fs = std::filesystem;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

// Runs scripts through the engine on a temporary drive C: and then looks at what they left on the
// host: shortcut files, group folders, desktop launchers, message boxes and dialog records. A test
// writes its program with Script, queues the button answers with Reply, sets `action` to take a
// snapshot at each `act N`, and calls Run; answers and action must be in place before Run. The
// fixture points the launcher folder into the test's own root, and its helpers read back links and
// launchers. The plain tests further down check the shortcut format, the launcher text and the INI
// editing without an engine.
class DesktopIntegrationTest : public FlowFixture {
  protected:
    // The base set-up goes first because the root folder, drive C: and the options used here come
    // from it. The launcher folder is only named, not created, and Launchers() copes with its
    // absence.
    void SetUp() override {
        FlowFixture::SetUp();
        Options().launcherFolder = Root() / "applications";
        fs::create_directories(DriveC() / "GAME");
    }
    fs::path Programs() const { return DriveC() / "WINDOWS" / "Start Menu" / "Programs"; }
    // Gives nothing when the reader refuses the bytes, so callers assert on the result before they
    // use its fields.
    std::optional<ShellLink> ReadLink(const fs::path& p) {
        std::vector<std::uint8_t> bytes = ReadHostFile(p);
        return ReadShellLink(bytes);
    }
    std::vector<fs::path> Launchers() {
        std::vector<fs::path> out;
        std::error_code ec;
        // With the error code, a launcher folder that does not exist yet gives an empty list
        // instead of an exception. The order of entries is unspecified, so tests compare counts,
        // or take element 0 only once the size is known to be 1.
        for (const auto& entry : fs::directory_iterator(Root() / "applications", ec))
            out.push_back(entry.path());
        return out;
    }
    static std::string Text(const fs::path& p) {
        std::ifstream in(p, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
};

TEST_F(DesktopIntegrationTest, GroupsAndItemsBecomeFoldersShortcutsAndLaunchers) {
    std::ofstream(DriveC() / "GAME" / "KORVA.EXE") << "program";
    // The raw literal passes both backslashes on, and the script's own escape turns each pair into
    // one: the link's target below has single backslashes.
    Script("INIT.SO4", R"(
        _program_manager "[CreateGroup(ゲーム)][ShowGroup(ゲーム,1)][AddItem(C:\\GAME\\KORVA.EXE /fast,遊ぶ,C:\\GAME\\KORVA.EXE,0,-1,-1,C:\\GAME)]"
        act 1
        _program_manager "[AddItem(\"C:\\GAME\\KORVA.EXE\")]"
        act 2
        _program_manager "[DeleteItem(KORVA)]"
        act 3
        _program_manager "[DeleteGroup(ゲーム)]"
        act 4
        _end)");
    std::map<int, std::vector<fs::path>> launchers;
    std::map<int, bool> groupThere;
    fs::path group = Programs() / Cp932ToUtf8(Utf8ToCp932("ゲーム"));
    // The counts have to be taken while the program runs, since later commands delete what earlier
    // ones made. An ASSERT in here leaves only the lambda; the run and the checks after it go on.
    action = [&](Engine&, int act) {
        launchers[act] = Launchers();
        groupThere[act] = fs::exists(group);
        if (act == 1) {
            auto link = ReadLink(group / "遊ぶ.lnk");
            ASSERT_TRUE(link);
            // The first AddItem field is a command line: "C:\GAME\KORVA.EXE /fast" is split into
            // the target and the argument "/fast". The second field names the item and so the .lnk
            // file.
            EXPECT_EQ(link->target, "C:\\GAME\\KORVA.EXE");
            EXPECT_EQ(link->arguments, "/fast");
            EXPECT_EQ(link->workingDir, "C:\\GAME");
            EXPECT_EQ(link->iconLocation, "C:\\GAME\\KORVA.EXE");
            // Text inside the link is CP932, while the literals here are UTF-8, so it is converted
            // before comparing.
            EXPECT_EQ(Cp932ToUtf8(link->description), "遊ぶ");
            ASSERT_EQ(Launchers().size(), 1u);
            std::string entry = Text(Launchers()[0]);
            EXPECT_THAT(entry, HasSubstr("Name=遊ぶ\n"));
            // The launcher is for the host's desktop, so it holds the host path behind C:\GAME,
            // with program and argument quoted separately.
            EXPECT_THAT(entry, HasSubstr("Exec=\"" + (DriveC() / "GAME" / "KORVA.EXE").string() +
                                         "\" \"/fast\"\n"));
            EXPECT_THAT(entry, HasSubstr("Path=" + (DriveC() / "GAME").string() + "\n"));
        }
    };
    Run();
    EXPECT_THAT(BoxTexts(), ElementsAre());
    EXPECT_EQ(launchers[1].size(), 1u);
    EXPECT_EQ(launchers[2].size(), 2u); // the second item is named after its program
    EXPECT_EQ(launchers[3].size(), 1u);
    // Deleting one item leaves the group in place; DeleteGroup then takes the folder together with
    // the item still in it and that item's launcher.
    EXPECT_TRUE(groupThere[3]);
    EXPECT_TRUE(launchers[4].empty());
    EXPECT_FALSE(groupThere[4]);
}

TEST_F(DesktopIntegrationTest, BadProgramManagerCommandsAskRetryCancel) {
    struct Case {
        const char* name;
        const char* command;
    };
    // Backslashes are escaped twice here, once for C++ and once for the script: four in the source
    // are two in the script and one in the command.
    const Case cases[] = {
        {"unknown command", "[Frobnicate(x)]"},
        {"item without a group", "[AddItem(C:\\\\GAME\\\\KORVA.EXE)]"},
        {"group leaving the Start Menu", "[CreateGroup(..\\\\..\\\\OUT)]"},
        {"unbalanced", "[CreateGroup(abc]"},
        {"missing group", "[ShowGroup(NONE,1)]"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Fresh();
        // Unused answers stay in the options after Fresh(), so they are cleared to keep one case's
        // answers out of the next.
        Options().replies.clear();
        Reply(IdCancel);
        Script("INIT.SO4", std::string("_program_manager \"") + c.command + "\"\nact 1\n_end");
        bool reached = false;
        // Cancel must end the program at the failed command, so `act 1` is never run and the flag
        // stays false.
        action = [&](Engine&, int) { reached = true; };
        Run();
        EXPECT_FALSE(reached);
        EXPECT_THAT(BoxTexts(), ElementsAre("Program Manager の起動に失敗しました (INIT.SO4)"));
        EXPECT_FALSE(fs::exists(DriveC() / "OUT"));
    }
}

TEST_F(DesktopIntegrationTest, MakeShortCutNamesTheTargetAndItsFolder) {
    // The second shortcut goes into this folder, so it has to exist first; the last command shows
    // that a missing folder makes the command fail.
    fs::create_directories(Programs());
    Script("INIT.SO4", R"(
        _make_short_cut "D:\\Game\\play.exe", "C:\\GAME\\PLAY.LNK"
        _make_short_cut "C:\\GAME\\KORVA.EXE", "C:\\WINDOWS\\Start Menu\\Programs\\Korva.lnk"
        act 1
        _delete_file "C:\\WINDOWS\\Start Menu\\Programs\\Korva.lnk"
        act 2
        _make_short_cut "C:\\GAME\\KORVA.EXE", "C:\\NO\\SUCH\\FOLDER.LNK"
        _end)");
    std::map<int, std::size_t> launcherCount;
    // Two shortcuts exist at act 1 but one launcher is expected: the link in C:\GAME gets none,
    // the one under Programs does. Deleting that link with the ordinary file command must take its
    // launcher away too, hence 0 at act 2.
    action = [&](Engine&, int act) { launcherCount[act] = Launchers().size(); };
    std::ofstream(DriveC() / "GAME" / "KORVA.EXE") << "program";
    Reply(IdCancel);
    Run();
    auto link = ReadLink(DriveC() / "GAME" / "PLAY.LNK");
    ASSERT_TRUE(link);
    EXPECT_EQ(link->target, "D:\\Game\\play.exe");
    EXPECT_EQ(link->description, "Shortcut to play.exe");
    // The working folder is the target up to and including its last backslash: "D:\Game\play.exe"
    // gives "D:\Game\".
    EXPECT_EQ(link->workingDir, "D:\\Game\\");
    EXPECT_EQ(launcherCount[1], 1u);
    EXPECT_EQ(launcherCount[2], 0u);
    EXPECT_THAT(BoxTexts(), ElementsAre("short cut の作成に失敗しました (INIT.SO4)"));
}

TEST(ShellLinkTest, ReadsBackWhatItWrites) {
    ShellLink link;
    // The link's strings are CP932 bytes, and the two-byte characters here check that they come
    // back unchanged.
    link.target = Utf8ToCp932("C:\\Program Files\\ゲーム\\KORVA.EXE");
    link.description = "Shortcut to KORVA.EXE";
    link.workingDir = Utf8ToCp932("C:\\Program Files\\ゲーム\\");
    link.arguments = "/a \"b c\"";
    link.iconLocation = "C:\\ICON.ICO";
    link.iconIndex = 3;
    // These bytes also feed the loop at the end, which tries the lengths 0, 7, 14 and so on, and
    // leaves out cuts that lose four bytes or fewer.
    std::vector<std::uint8_t> bytes = WriteShellLink(link);
    // The header: its size and the shell link class.
    ASSERT_GE(bytes.size(), 0x4Cu);
    // The size is a little-endian 32-bit number, so its low byte 0x4C (76) comes first. The
    // 16-byte class id follows at offsets 4 to 19; its first three bytes and its last are checked.
    EXPECT_EQ(bytes[0], 0x4C);
    EXPECT_EQ(bytes[4], 0x01);
    EXPECT_EQ(bytes[5], 0x14);
    EXPECT_EQ(bytes[6], 0x02);
    EXPECT_EQ(bytes[19], 0x46);
    auto back = ReadShellLink(bytes);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->target, link.target);
    EXPECT_EQ(back->description, link.description);
    EXPECT_EQ(back->workingDir, link.workingDir);
    EXPECT_EQ(back->arguments, link.arguments);
    EXPECT_EQ(back->iconLocation, link.iconLocation);
    EXPECT_EQ(back->iconIndex, 3);
    // Every shorter piece is refused, never read past its end.
    for (std::size_t n = 0; n + 4 < bytes.size(); n += 7)
        EXPECT_FALSE(ReadShellLink(std::span(bytes.data(), n)).has_value()) << n;
}

TEST(LauncherTest, ExecLinesQuoteEveryArgument) {
    Launcher l;
    l.name = "Game\nName";
    l.program = "/games/my game/KORVA";
    // Each argument carries one character that is special in an Exec line: a dollar sign, a
    // percent sign, a quote and a backslash.
    l.arguments = {"$HOME", "100%", "a\"b", "back\\slash"};
    l.shortcut = "/x/Game.lnk";
    std::string text = DesktopEntryText(l);
    EXPECT_THAT(text, HasSubstr("Name=Game\\nName\n"));
    // Two layers of escaping apply. Quoting puts a backslash before $, " and \, then the string
    // rule of desktop entries doubles every backslash: a"b becomes a\"b and then a\\"b, and one
    // backslash ends up as four. A percent sign is doubled because a single one starts a field
    // code.
    EXPECT_THAT(text, HasSubstr("Exec=\"/games/my game/KORVA\" \"\\\\$HOME\" \"100%%\" "
                                "\"a\\\\\"b\" \"back\\\\\\\\slash\"\n"));
    // The id comes from the normalized path of the shortcut, so "/x/./Game.lnk" finds the same
    // launcher, while an equal file name in another folder gets its own.
    EXPECT_EQ(LauncherFolder::IdFor("/x/Game.lnk"), LauncherFolder::IdFor("/x/./Game.lnk"));
    EXPECT_NE(LauncherFolder::IdFor("/x/Game.lnk"), LauncherFolder::IdFor("/y/Game.lnk"));
}

TEST(WinIniTest, SetsKeysInTheirSections) {
    struct Case {
        const char* name;
        std::string before;
        std::string after;
    };
    // Each case sets K=V in section S. A replaced key takes the new spelling but the section
    // header keeps its old one; new lines end in CR LF even in a file with bare LF; a last line
    // without an ending gets one before a section is added; and "[S" without its bracket does not
    // count as the section.
    const Case cases[] = {
        {"empty file", "", "[S]\r\nK=V\r\n"},
        {"key replaced, case ignored", "[s]\r\nk=old\r\nx=1\r\n", "[s]\r\nK=V\r\nx=1\r\n"},
        {"key added at the section's end", "[S]\nA=1\n\n[T]\nB=2\n",
         "[S]\nA=1\nK=V\r\n\n[T]\nB=2\n"},
        {"section added", "[T]\r\nB=2", "[T]\r\nB=2\r\n[S]\r\nK=V\r\n"},
        {"damaged lines kept", "garbage\r\n[S\r\n=\r\n", "garbage\r\n[S\r\n=\r\n[S]\r\nK=V\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(IniSetValue(c.before, "S", "K", "V"), c.after);
    }
}

// The folder dialog command of the system status lib: the dialog's params,
// the bracket, and the edit's last text kept also after Cancel.
TEST_F(DesktopIntegrationTest, FolderDialogKeepsTheEditAndCutsAtWholeCharacters) {
    // Each answer carries the text left in the edit. The first is a Cancel with text typed, the
    // second an OK whose text is too long for the buffer the script gives.
    Reply(IdCancel, "C:\\TYPED");
    Reply(IdOk, "C:\\あいう");
    Script("INIT.SO4", R"(
        _str_set_text_z 0, 0, "C:\\START"
        _dir_dialog_ex R10, 0, 0, 100, 1, "$S0 caption", 0, "$S0 prompt"
        act 1
        _dir_dialog_ex R10, 0, 0, 7, 0, "c", 0, "p"
        act 2
        _end)");
    std::map<int, std::pair<std::int32_t, std::string>> seen;
    action = [&](Engine& e, int act) { seen[act] = {GetVar(e, 10), ReadStrVar(e, 0, 0)}; };
    Run();
    ASSERT_GE(Host().Boxes().size(), 2u);
    const RecordedBox& first = Host().Boxes()[0];
    EXPECT_EQ(first.dialogKind, DialogKind::FolderInput);
    EXPECT_EQ(first.dialogTextIn, "C:\\START");
    // $S0 is replaced by string 0 in the caption but stays as written in the prompt.
    EXPECT_EQ(first.dialogRequest.caption, "C:\\START caption");
    EXPECT_EQ(first.dialogRequest.prompt, "$S0 prompt");
    // The script's size of 100 counts the closing NUL, so the edit may hold 99 bytes.
    EXPECT_EQ(first.dialogRequest.maxLength, 99u);
    EXPECT_TRUE(first.dialogRequest.browseTitle.has_value());
    // Cancel shows only in the result variable; the typed text has still replaced "C:\START" in
    // string 0.
    EXPECT_EQ(seen[1].first, 0);
    EXPECT_EQ(seen[1].second, "C:\\TYPED");
    // Seven bytes with the NUL: "C:\" and one whole character.
    EXPECT_EQ(seen[2].first, 1);
    // Six bytes are left for text: "C:\" takes three and the first character two. The sixth could
    // hold only half of the next character, so it is dropped.
    EXPECT_EQ(Cp932ToUtf8(seen[2].second), "C:\\あ");
}

} // namespace
} // namespace korva::test
