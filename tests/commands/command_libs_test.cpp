// The file/time lib and the system status lib, through scripts.
#include "commands/self_removal.h"
#include "core/flow_support.h"
#include "core/string_vars.h"
#include "fixtures/archive_writer.h"
#include "platform/cp932.h"

#include <gmock/gmock.h>

#include <fstream>

namespace korva::test {
namespace {

namespace fs = std::filesystem;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

// Scripts mark points with "act N"; the fixture records the variables and strings at each, and the
// test compares them after the run.
class CommandLibsTest : public FlowFixture {
  protected:
    void SetUp() override {
        // The base set-up goes first, and the time limit is then put on the options it leaves.
        FlowFixture::SetUp();
        Options().maxMillis = 5000; // a script that loops ends the run soon
    }
    // Each "act N" keeps R10 to R19 and strings 0 and 1.
    int RunSeen() {
        // The maps are filled only at acts that are reached, so whether a key exists tells if the
        // script got that far. An act reached twice adds ten more numbers but replaces the
        // strings.
        action = [this](Engine& e, int act) {
            for (int i = 10; i < 20; ++i)
                vars[act].push_back(GetVar(e, i));
            // Script strings are CP932 bytes; they are converted so that they can be compared with
            // the UTF-8 literals in the tests.
            strs[act] = {Cp932ToUtf8(ReadStrVar(e, 0, 0)), Cp932ToUtf8(ReadStrVar(e, 1, 0))};
        };
        return Run();
    }
    void Put(const std::string& rel, const std::string& bytes) {
        fs::path p = DriveC() / rel;
        fs::create_directories(p.parent_path());
        // Binary mode keeps line ends and NUL bytes as given. The temporary stream closes at the
        // end of the statement, so the file is complete before a script reads it.
        std::ofstream(p, std::ios::binary) << bytes;
    }
    // The first n of them; a missing act gives -999 each.
    std::vector<std::int32_t> Vars(int act, std::size_t n) {
        // Indexing creates an empty entry for a missing act, so a count check for that act has to
        // come before this call.
        std::vector<std::int32_t> v = vars[act];
        // The padding value makes a missing act fail its comparison rather than read past the end.
        v.resize(std::min<std::size_t>(n, 10), -999);
        return v;
    }
    std::map<int, std::vector<std::int32_t>> vars;
    std::map<int, std::pair<std::string, std::string>> strs;
};

TEST_F(CommandLibsTest, FileTimeLibReadsFilesAndTheirTimes) {
    // The length is given because the text holds NUL bytes: two little-endian numbers, 1 and 2,
    // and a single byte 3.
    Put("DATA.BIN", std::string("\x01\x00\x00\x00\x02\x00\x00\x00\x03", 9));
    Script("INIT.SO4", R"(
        _read_file_to_var R10, 4, 0, "C:\\DATA.BIN"
        act 1
        _let R10, -1
        _let R11, -1
        _read_file_to_var R10, 0, 4, "C:\\DATA.BIN"
        act 2
        _set_file_time 2001, 2, 0, 3, 4, 5, 6, 0, "C:\\DATA.BIN"
        _get_file_time R10, R11, R12, R13, R14, R15, R16, R17, "C:\\DATA.BIN"
        act 3
        _get_file_time_file R10, R11, R12, R13, R14, R15, R16, R17, "C:\\DATA.BIN"
        act 4
        _get_member_offset R10, "DATA.BIN"
        _get_member_size R11, "DATA.BIN"
        _exist_archive_member R12, "DATA.BIN"
        _exist_disk_file R13, "C:\\DATA.BIN"
        act 5
        _end)");
    RunSeen();
    // Length 0 reads to the end of the file: five bytes fill R10 with 2 and only the lowest byte
    // of R11, giving 3.
    EXPECT_THAT(Vars(1, 2), ElementsAre(2, 3)); // from offset 4: a short file reads what it has
    // Exactly four bytes were asked for, so R10 gets 1 and R11 keeps its -1.
    EXPECT_THAT(Vars(2, 2), ElementsAre(1, -1));
    // The weekday was set as 0 and comes back as 6, so it is worked out from the date and the
    // given value is ignored.
    EXPECT_THAT(Vars(3, 8), ElementsAre(2001, 2, 6, 3, 4, 5, 6, 0)); // 3 Feb 2001 was a Saturday
    EXPECT_THAT(Vars(4, 8), ElementsAre(2001, 2, 6, 3, 4, 5, 6, 0));
    // A file on the disk is not an archive member: offset and size are -1 and the member query
    // gives 0, while the disk query finds it.
    EXPECT_THAT(Vars(5, 4), ElementsAre(-1, -1, 0, 1));
    EXPECT_THAT(BoxTexts(), ElementsAre());
}

TEST_F(CommandLibsTest, FileTimeLibQueriesAndExtractsArchiveMembers) {
    // A long run of one letter for the packed member, so that a copy left packed could not equal
    // it.
    std::string text(3000, 'm');
    std::vector<fixtures::ArchiveMember> members = {
        {"MEM.TXT", {'a', 'b', 'c'}, false, 0x21, fixtures::MakeDosTime(1999, 12, 31, 23, 58, 10)},
        {"PACK.TXT", std::vector<std::uint8_t>(text.begin(), text.end()), true},
    };
    fixtures::ArchiveFiles files = fixtures::BuildArchive(members);
    WriteGameFile("KORVA.DAT", files.data);
    WriteGameFile("KORVA.LST", files.list);
    WriteGameFile("KORVA.TAG", files.tag);
    Script("INIT.SO4", R"(
        _exist_archive_member R10, "mem.txt"
        _get_member_offset R11, "MEM.TXT"
        _get_member_size R12, "MEM.TXT"
        _exist_file R13, "MEM.TXT"
        _find_file R14, "MEM.TXT"
        _exist_disk_file R15, "MEM.TXT"
        act 1
        _get_file_time_qev R10, R11, R12, R13, R14, R15, R16, R17, "MEM.TXT"
        act 2
        _copy_file_qev_to_file "MEM.TXT", "C:\\OUT.TXT"
        _copy_file_qev_to_file_lzss "PACK.TXT", "C:\\OUT2.TXT"
        _copy_file_qev_to_file "NONE.TXT", "C:\\OUT3.TXT"
        act 3
        _end)");
    // Answers the one box expected, for the member that does not exist.
    Reply(IdCancel);
    RunSeen();
    // The lower-case name finds the member. _exist_file sees into the archive, whereas _find_file
    // and _exist_disk_file look only at the disk and give 0.
    EXPECT_THAT(Vars(1, 6), ElementsAre(1, 0, 3, 1, 0, 0));
    // DOS times keep seconds in steps of two, so the even 10 comes back unchanged; the 5 is
    // Friday.
    EXPECT_THAT(Vars(2, 8), ElementsAre(1999, 12, 5, 31, 23, 58, 10, 0));
    EXPECT_EQ(vars.count(3), 0u); // the missing member asked, and Cancel ended the program
    EXPECT_THAT(BoxTexts(), ElementsAre("_copy_file_qev_to_file が失敗しました (INIT.SO4)"));
    std::ifstream out(DriveC() / "OUT.TXT", std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(out), {}), "abc");
    std::ifstream out2(DriveC() / "OUT2.TXT", std::ios::binary);
    // The packed member must arrive unpacked, all 3000 bytes of it.
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(out2), {}), text);
}

// The search keeps its current entry between commands, and the name, size and attribute commands
// read from that entry. C.BIN is there to be left out by the pattern.
TEST_F(CommandLibsTest, FileTimeLibSearchesFolders) {
    Put("LIST/A.TXT", "a");
    Put("LIST/B.TXT", "bb");
    Put("LIST/C.BIN", "c");
    Script("INIT.SO4", R"(
        _find_first_file R10, "C:\\LIST\\*.TXT"
        _get_find_name 0, 0
        _get_find_size R11, R12
        _get_find_attributes R13
        act 1
        _find_next_file R10
        _get_find_name2 0, 0
        act 2
        _find_next_file R10
        _get_find_size R11, R12
        act 3
        _find_first_file R10, "C:\\LIST\\*.DOC"
        act 4
        _end)");
    RunSeen();
    // Found, one byte long with 0 in the second size variable, and 0x20, the archive attribute of
    // Windows.
    EXPECT_THAT(Vars(1, 4), ElementsAre(1, 1, 0, 0x20));
    EXPECT_EQ(strs[1].first, "A.TXT");
    EXPECT_EQ(Vars(2, 1)[0], 1);
    EXPECT_EQ(strs[2].first, "B.TXT");
    // After the last entry: 0, and the last entry's data stays.
    EXPECT_THAT(Vars(3, 3), ElementsAre(0, 2, 0));
    // A first search without a match reports 0 just as the end of a list does.
    EXPECT_EQ(Vars(4, 1)[0], 0);
}

TEST_F(CommandLibsTest, FileTimeLibTextLinesWideningAndRenaming) {
    // The text ends with a line break, which matters for the line count below.
    Put("TEXT.TXT", "first\r\nsecond\r\n");
    Put("OLD.TXT", "old");
    Put("TAKEN.TXT", "taken");
    Script("INIT.SO4", R"(
        _text_load "C:\\TEXT.TXT"
        _get_text_line_count R10
        _get_text_line 0, 0, 1
        _get_text_line 1, 0, 3
        act 1
        _str_set_text_z 1, 0, "Ab1 ｶ"
        _to_full_width 0, 0, 1, 0
        _rename_file R10, "C:\\OLD.TXT", "C:\\TAKEN.TXT"
        _rename_file R11, "C:\\OLD.TXT", "C:\\NEW.TXT"
        act 2
        _text_free
        _get_text_line_count R10
        act 3
        _end)");
    RunSeen();
    // The empty rest after the last line break counts as a line, so two written lines give 3.
    EXPECT_EQ(Vars(1, 1)[0], 3);
    // Lines are numbered from 0, so 1 is the second; number 3 is past the end and gives an empty
    // string.
    EXPECT_EQ(strs[1].first, "second");
    EXPECT_EQ(strs[1].second, "");
    EXPECT_EQ(strs[2].first, "Ａｂ１　カ");
    // Renaming onto an existing name fails with 1 and leaves both files alone, which is why
    // OLD.TXT is still there for the second rename to succeed with 0.
    EXPECT_THAT(Vars(2, 2), ElementsAre(1, 0));
    EXPECT_TRUE(fs::exists(DriveC() / "NEW.TXT"));
    std::ifstream taken(DriveC() / "TAKEN.TXT");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(taken), {}), "taken");
    EXPECT_EQ(Vars(3, 1)[0], 0);
}

TEST_F(CommandLibsTest, FileTimeLibStateFilesAndTheirFailures) {
    // R5 is 0 at first, so the script jumps to start. The saved state has R5 = 42, and after the
    // load the script begins again with that value, does not jump and reaches act 2. R5 is set to
    // 0 before the load so that only the file can supply the 42.
    Script("INIT.SO4", R"(
        _unless_goto start, R5
        act 2
        _end
    start:
        _let R5, 42
        _save_state_file "C:\\NO\\SUCH\\STATE.DAT", 1, R10
        act 1
        _save_state_file "C:\\STATE.DAT", 1, R10
        _let R5, 0
        _load_state_file "C:\\STATE.DAT"
        _end)");
    // Should a box come up after all, Cancel would end the run, and the empty box list below would
    // fail.
    Reply(IdCancel);
    RunSeen();
    EXPECT_THAT(BoxTexts(), ElementsAre());
    EXPECT_EQ(Vars(1, 1)[0], 1);  // unwritable: 1 and no box
    ASSERT_EQ(vars.count(2), 1u); // the loaded game restarted from its first instruction
    EXPECT_THAT(BoxTexts(), ElementsAre());
}

TEST_F(CommandLibsTest, SystemStatusLibPathsAndInterpreterControls) {
    Put("GAME/KORVA.EXE", "the program");
    Script("INIT.SO4", R"(
        _let R10, 77
        _get_system_status R10, 1
        _set_system_status 0, 0
        _get_system_status R11, 0
        _add_no_yield_count -3
        _get_no_yield_count R12
        _add_no_yield_count 3
        _get_run_without_yield R13
        _get_active R14
        _get_os_version R15, R16, R17, R18
        _get_program_path 0
        _get_base_name 1
        act 1
        _get_install_dir 0
        _get_caption 1
        act 2
        _delete_self_by_copy
        act 3
        _end)");
    RunSeen();
    // The no-yield count may go below zero, hence -3, and the script adds it back at once. Windows
    // version 4.10 is followed by a build number whose high word repeats 4 and 10 as Windows 9x
    // gives it, with 0x08AE = 2222 below, and by platform 1.
    EXPECT_THAT(Vars(1, 9), ElementsAre(77, 0, -3, 0, 1, 4, 10, 0x040A08AE, 1));
    EXPECT_EQ(strs[1].first, "C:\\GAME\\KORVA.EXE");
    EXPECT_EQ(strs[1].second, "KORVA");
    EXPECT_EQ(strs[2].first, "");
    EXPECT_EQ(vars.count(3), 0u); // the program ended at once
    ASSERT_EQ(Host().SelfRemovals().size(), 1u);
    EXPECT_EQ(Host().SelfRemovals()[0].helperCopy.parent_path(), DriveC() / "WINDOWS" / "TEMP");
}

TEST_F(CommandLibsTest, DeleteSelfWritesTheBatchAndAsksForTheHelper) {
    Put("GAME/KORVA.EXE", "the program");
    // Made read-only so that the last check can show the command lifting this.
    fs::permissions(DriveC() / "GAME" / "KORVA.EXE", fs::perms::owner_read,
                    fs::perm_options::replace);
    Script("INIT.SO4", "_delete_self\nact 1\n_end");
    RunSeen();
    EXPECT_EQ(vars.count(1), 1u); // the script goes on; the removal waits for the end
    std::ifstream batch(DriveC() / "WINDOWS" / "TEMP" / "Tolvu.bat", std::ios::binary);
    // Windows does not delete a running program, so the batch repeats until the file is gone. Only
    // then can rmdir succeed, as it needs an empty folder, and the batch deletes itself last.
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(batch), {}),
              ":Repeat\r\n"
              "del \"C:\\GAME\\KORVA.EXE\"\r\n"
              "if exist \"C:\\GAME\\KORVA.EXE\" goto Repeat\r\n"
              "rmdir \"C:\\GAME\"\r\n"
              "del \"C:\\WINDOWS\\TEMP\\Tolvu.bat\"\r\n");
    ASSERT_EQ(Host().SelfRemovals().size(), 1u);
    const SelfRemovalRequest& r = Host().SelfRemovals()[0];
    EXPECT_EQ(r.program, DriveC() / "GAME" / "KORVA.EXE");
    EXPECT_EQ(r.folder, DriveC() / "GAME");
    EXPECT_EQ(r.batch, DriveC() / "WINDOWS" / "TEMP" / "Tolvu.bat");
    // This form relies on the batch alone; the form by copy is the one that names a helper.
    EXPECT_TRUE(r.helperCopy.empty());
    // The read-only program file was made deletable.
    EXPECT_NE(fs::status(DriveC() / "GAME" / "KORVA.EXE").permissions() & fs::perms::owner_write,
              fs::perms::none);
}

TEST(SelfRemovalTextTest, TheBatchAndTheCopysCommandLine) {
    // The folder comes without its closing backslash, as the command line below expects it.
    EXPECT_EQ(ProgramFolderOf("D:\\Games\\Title\\play.exe"), "D:\\Games\\Title");
    // The two numbers differ, so swapping the values of /w and /f would show.
    EXPECT_EQ(SelfDeleteCommandLine("C:\\WINDOWS\\TEMP\\Del1.tmp", 12, "D:\\G\\p.exe", "D:\\G", 34),
              "C:\\WINDOWS\\TEMP\\Del1.tmp /w12 /dD:\\G\\p.exe /rD:\\G /f34 /e");
}

TEST_F(CommandLibsTest, SystemStatusLibInputDialogTakesItsLabels) {
    Reply(IdOk, "typed");
    // String 0 serves both ways: its text fills the input field, and the typed text replaces it.
    Script("INIT.SO4", R"(
        _str_set_text_z 0, 0, "first"
        _input_dialog_ex R10, 0, 0, 32, 0, "cap", 0, "prompt", 0, "はい", 0, "いいえ"
        act 1
        _end)");
    RunSeen();
    ASSERT_FALSE(Host().Boxes().empty());
    const RecordedBox& box = Host().Boxes()[0];
    EXPECT_EQ(box.dialogKind, DialogKind::TextInput);
    EXPECT_EQ(box.dialogTextIn, "first");
    // A label that was not passed becomes an empty text and fails the comparison instead of being
    // read while absent.
    EXPECT_EQ(Cp932ToUtf8(box.dialogRequest.okLabel.value_or("")), "はい");
    EXPECT_EQ(Cp932ToUtf8(box.dialogRequest.cancelLabel.value_or("")), "いいえ");
    EXPECT_EQ(Vars(1, 1)[0], 1);
    EXPECT_EQ(strs[1].first, "typed");
}

} // namespace
} // namespace korva::test
