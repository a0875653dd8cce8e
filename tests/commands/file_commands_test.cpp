// The file, registry, process and system commands on a temporary drive C:
// their results, their Retry/Cancel boxes and result variables, and paths
// that try to leave the drives.
#include "core/flow_support.h"
#include "core/string_vars.h"
#include "platform/cp932.h"
#include "platform/registry_store.h"

#include <gmock/gmock.h>

#include <csignal>
#include <ctime>
#include <fstream>
#include <functional>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace korva::test {
namespace {

namespace fs = std::filesystem;
using ::testing::ElementsAreArray;

// Runs file, folder, registry, process and save commands from scripts against a temporary drive C:
// and compares result variables, message boxes and the files left on the host. Most file commands
// are rows of one table, each with its own set-up, script, answers and final check; the other
// tests have their own scripts. RunSeen installs an action that copies variables and string 0 at
// each `act N` into `seen` and `text`, which the tests read after the run. Files, options and
// answers must be ready before the run. The last two tests run the engine in a forked child, so
// that a file size limit and its signal strike only that process.
class FileCommandsTest : public FlowFixture {
  protected:
    // Runs INIT.SO4; each "act N" keeps R10 to R17 and string 0.
    int RunSeen() {
        // One fixture object may run many programs, as the table test does, so the snapshots of
        // the run before are dropped.
        seen.clear();
        text.clear();
        action = [this](Engine& e, int act) {
            // Index i of a snapshot is variable R(10 + i), so seen[1][3] is R13 at act 1. Values
            // are appended, so an act number should occur once per run.
            for (int i = 10; i < 18; ++i)
                seen[act].push_back(GetVar(e, i));
            text[act] = Cp932ToUtf8(ReadStrVar(e, 0, 0));
        };
        return Run();
    }
    // The stream is a temporary that closes at the end of its statement, so the bytes are on disk
    // before a script starts. An existing file is overwritten.
    void Put(const std::string& rel, const std::string& bytes) {
        fs::path p = DriveC() / rel;
        fs::create_directories(p.parent_path());
        std::ofstream(p, std::ios::binary) << bytes;
    }
    // A missing file reads as an empty string, so a test that needs the file to exist must also
    // check that the result is not empty.
    std::string Get(const std::string& rel) {
        std::ifstream in(DriveC() / rel, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    // An act that was never reached has no key. Tests ask count() first, because operator[] would
    // create an empty entry.
    std::map<int, std::vector<std::int32_t>> seen;
    std::map<int, std::string> text;
};

struct FileCase {
    const char* name;
    // Gets the host folder of drive C: and a folder outside it, which is not created beforehand.
    // Null means that nothing is prepared.
    std::function<void(const fs::path& c, const fs::path& outside)> setup;
    const char* script;                // results in R10.., then "act 1"
    std::vector<int> replies;          // button answers, in order
    std::vector<std::int32_t> results; // R10 onward at act 1; empty = act 1 not reached
    // The texts of all boxes in order; an empty list requires that no box appeared.
    std::vector<std::string> boxes;
    std::function<void(const fs::path& c, const fs::path& outside)> check;
};

// The table's lambdas belong to no fixture object and cannot call Put or Get, so these two helpers
// take host paths instead.
void Write(const fs::path& p, const std::string& bytes) {
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << bytes;
}

std::string Read(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The table is built on the first call and kept until the program ends, so the returned reference
// stays valid. The lambdas capture nothing and get their folders as arguments.
const std::vector<FileCase>& FileCases() {
    static const std::vector<FileCase> cases = {
        {"ExistFileOnDiskAndMissing",
         [](const fs::path& c, const fs::path&) { Write(c / "GAME" / "A.TXT", "a"); },
         R"(_exist_file R10, "A.TXT"
            _exist_file R11, "NONE.TXT"
            _find_file R12, "C:\\GAME\\*.TXT"
            _find_file R13, "C:\\GAME\\*.BMP")",
         {},
         {1, 0, 1, 0},
         {},
         nullptr},
        {"CopyFileReplacesTheDestination",
         [](const fs::path& c, const fs::path&) {
             Write(c / "SRC.TXT", "new");
             // The destination exists with other content, so reading "new" afterwards proves that
             // it was replaced.
             Write(c / "DST.TXT", "old");
         },
         R"(_copy_file "C:\\SRC.TXT", "C:\\DST.TXT", R10)",
         {},
         {0},
         {},
         [](const fs::path& c, const fs::path&) { EXPECT_EQ(Read(c / "DST.TXT"), "new"); }},
        {"CopyFileMissingSourceWithResult",
         nullptr,
         R"(_copy_file "C:\\NONE.TXT", "C:\\DST.TXT", R10)",
         {},
         {1},
         {},
         [](const fs::path& c, const fs::path&) { EXPECT_FALSE(fs::exists(c / "DST.TXT")); }},
        {"CopyFileMissingSourceAsksAndCancelEnds",
         nullptr,
         R"(_copy_file "C:\\NONE.TXT", "C:\\DST.TXT")",
         {IdCancel},
         {},
         {"CopyFileに失敗しました (INIT.SO4)"},
         nullptr},
        {"CopyFileRetrySucceeds",
         nullptr,
         R"(_copy_file "C:\\LATE.TXT", "C:\\DST.TXT"
            _let R10, 7)",
         {IdRetry},
         {7},
         {"CopyFileに失敗しました (INIT.SO4)"},
         [](const fs::path& c, const fs::path&) { EXPECT_EQ(Read(c / "DST.TXT"), "late"); }},
        {"CopyFileOntoAReadOnlyFileFails",
         [](const fs::path& c, const fs::path&) {
             Write(c / "SRC.TXT", "new");
             Write(c / "RO.TXT", "old");
             // The mode is changed after the bytes are written, because a read-only file could not
             // then be opened for writing. The copy must respect it, whereas _delete_file below
             // removes a file of the same mode.
             fs::permissions(c / "RO.TXT", fs::perms::owner_read, fs::perm_options::replace);
         },
         R"(_copy_file "C:\\SRC.TXT", "C:\\RO.TXT", R10)",
         {},
         {1},
         {},
         [](const fs::path& c, const fs::path&) { EXPECT_EQ(Read(c / "RO.TXT"), "old"); }},
        {"DeleteFileMissingAsksWithItsName",
         nullptr,
         R"(_delete_file "C:\\GONE.TXT")",
         {IdCancel},
         {},
         {"C:\\GONE.TXT を削除できません (INIT.SO4)"},
         nullptr},
        {"DeleteFileRemovesAReadOnlyFile",
         [](const fs::path& c, const fs::path&) {
             Write(c / "RO.TXT", "x");
             fs::permissions(c / "RO.TXT", fs::perms::owner_read, fs::perm_options::replace);
         },
         R"(_delete_file "C:\\RO.TXT")",
         {},
         {0},
         {},
         [](const fs::path& c, const fs::path&) { EXPECT_FALSE(fs::exists(c / "RO.TXT")); }},
        {"FoldersWithResultVariables",
         [](const fs::path& c, const fs::path&) { Write(c / "FULL" / "F.TXT", "x"); },
         R"(_create_dir "C:\\NEW"
            _remove_dir "C:\\NEW", R10
            _remove_dir "C:\\FULL", R11
            _remove_dir "C:\\NONE", R12)",
         {},
         {0, 1, 1},
         {},
         [](const fs::path& c, const fs::path&) {
             EXPECT_FALSE(fs::exists(c / "NEW"));
             // R11 is 1 because the folder is not empty, and the file in it must survive the
             // failed removal. R12 is 1 for a folder that does not exist.
             EXPECT_TRUE(fs::exists(c / "FULL" / "F.TXT"));
         }},
        {"RemoveDirWithFilesAsksWithTheFolder",
         [](const fs::path& c, const fs::path&) { Write(c / "FULL" / "F.TXT", "x"); },
         R"(_remove_dir "C:\\FULL")",
         {IdCancel},
         {},
         {"C:\\FULL directory を削除できません (INIT.SO4)"},
         nullptr},
        {"CreateDirThatExistsAsks",
         [](const fs::path& c, const fs::path&) { fs::create_directories(c / "OLD"); },
         R"(_create_dir "C:\\OLD")",
         {IdCancel},
         {},
         {"C:\\OLD directory を作成できません (INIT.SO4)"},
         nullptr},
        {"SetCurrentDirToAMissingFolderAsks",
         nullptr,
         R"(_set_current_dir "C:\\NONE")",
         {IdCancel},
         {},
         {"C:\\NONE へ Current Directory の移動ができません (INIT.SO4)"},
         nullptr},
        {"CurrentDirAtTheRootIsTheDriveAlone",
         nullptr,
         R"(_set_current_dir "C:\\"
            _get_current_dir 0, 0, 260)",
         {},
         {0},
         {},
         nullptr},
        {"PathsThatLeaveTheDrivesFail",
         [](const fs::path& c, const fs::path& outside) {
             // The source is a real file, so a copy that fails here can only fail because of its
             // destination.
             Write(c / "SRC.TXT", "x");
             fs::create_directories(outside);
             // The link lies on drive C: but leads out of it, so a check of the path's text alone
             // would not notice that C:\LINK\ESCAPE.TXT ends up elsewhere.
             fs::create_directory_symlink(outside, c / "LINK");
         },
         R"(_copy_file "C:\\SRC.TXT", "C:\\..\\ESCAPE.TXT", R10
            _copy_file "C:\\SRC.TXT", "C:\\LINK\\ESCAPE.TXT", R11
            _copy_file "C:\\SRC.TXT", "Y:\\ESCAPE.TXT", R12
            _copy_file "C:\\SRC.TXT", "C:\\..\\..\\..\\..\\tmp\\ESCAPE.TXT", R13
            _remove_dir "C:\\LINK", R14
            _save_game "C:\\LINK\\SAVE.DAT", R15)",
         {},
         {1, 1, 1, 1, 1, 1},
         {},
         [](const fs::path& c, const fs::path& outside) {
             // Neither the copy nor the saved game may arrive through the link. The result
             // variables alone would not show a file written before the error was reported.
             EXPECT_TRUE(fs::is_empty(outside));
             EXPECT_FALSE(fs::exists(c / "ESCAPE.TXT"));
             // Removing the folder C:\LINK must fail and leave the link itself in place.
             EXPECT_TRUE(fs::is_symlink(c / "LINK"));
         }},
        {"DeleteRemovesALinkNeverItsTarget",
         [](const fs::path& c, const fs::path& outside) {
             Write(outside / "KEEP.TXT", "keep");
             fs::create_symlink(outside / "KEEP.TXT", c / "LINK.TXT");
         },
         R"(_delete_file "C:\\LINK.TXT")",
         {},
         {0},
         {},
         [](const fs::path& c, const fs::path& outside) {
             // symlink_status looks at the link itself; a plain exists() would follow it and
             // answer for the target.
             EXPECT_FALSE(fs::exists(fs::symlink_status(c / "LINK.TXT")));
             EXPECT_EQ(Read(outside / "KEEP.TXT"), "keep");
         }},
        {"SaveRegWritesRawValuesAndLoadRegRestoresThem",
         nullptr,
         R"(_let R10, 1
            _let R11, -2
            _let R12, 0x12345678
            _save_reg R10, 3, "C:\\VARS.BIN", R13
            _clear_vars R10, R12
            _load_reg R10, "C:\\VARS.BIN")",
         {},
         {1, -2, 0x12345678, 0},
         {},
         [](const fs::path& c, const fs::path&) {
             // Three variables of four bytes, low byte first: 1 is 01 00 00 00, -2 is FE FF FF FF
             // and 0x12345678 is 78 56 34 12. The length 12 is given because the bytes contain
             // NULs, which would end a C string.
             EXPECT_EQ(Read(c / "VARS.BIN"),
                       std::string("\x01\0\0\0\xFE\xFF\xFF\xFF\x78\x56\x34\x12", 12));
         }},
        {"LoadRegOfAShortFileReadsWhatItHas",
         [](const fs::path& c, const fs::path&) {
             // Five bytes are one whole variable and a quarter of the next. R10 becomes 5, and the
             // fifth byte replaces only the low byte of R11, turning 0x7700 into 0x7706.
             Write(c / "SHORT.BIN", std::string("\x05\0\0\0\x06", 5));
         },
         R"(_let R11, 0x7700
            _load_reg R10, "C:\\SHORT.BIN")",
         {},
         {5, 0x7706},
         {},
         nullptr},
        {"LoadRegNearTheEndStaysInsideTheVariables",
         [](const fs::path& c, const fs::path&) {
             // 4096 bytes would fill 1024 variables from R54095 on. The first must receive its
             // four 0x11 bytes, and the program must still go on to act 1.
             Write(c / "BIG.BIN", std::string(4096, '\x11'));
         },
         R"(_load_reg R54095, "C:\\BIG.BIN"
            _let R10, R54095)",
         {},
         {0x11111111},
         {},
         nullptr},
    };
    return cases;
}

TEST_F(FileCommandsTest, TableOfFileCommands) {
    for (const FileCase& c : FileCases()) {
        SCOPED_TRACE(c.name);
        Fresh();
        Options().replies.clear(); // the options outlive a fresh host
        Options().onBox = nullptr;
        // The folder lies under the test's root but not on drive C:, so anything that turns up in
        // it has left the emulated drive.
        fs::path outside = Root() / "outside";
        if (c.setup)
            c.setup(DriveC(), outside);
        // Answers are used in the order they are queued, one for each box that the case expects.
        for (int r : c.replies)
            Reply(r);
        // The source file appears only when the box is shown, so the first attempt fails and the
        // retry finds it. The case is picked by its name, so renaming it in the table means
        // changing this line too.
        if (std::string_view(c.name) == "CopyFileRetrySucceeds")
            Options().onBox = [this](const RecordedBox&) { Put("LATE.TXT", "late"); };
        Script("INIT.SO4", std::string(c.script) + "\nact 1\n_end");
        RunSeen();
        // An empty result list stands for a program that ended at the failed command, so the
        // appended `act 1` must not have run.
        if (c.results.empty()) {
            EXPECT_EQ(seen.count(1), 0u) << "the program should have ended";
        } else {
            // This must be an ASSERT: without a snapshot the range built below would run past an
            // empty vector.
            ASSERT_EQ(seen.count(1), 1u);
            // Only as many variables are compared as the case lists, starting at R10: two results
            // mean R10 and R11, and the rest of the eight are ignored.
            std::vector<std::int32_t> got(seen[1].begin(),
                                          seen[1].begin() + static_cast<long>(c.results.size()));
            EXPECT_THAT(got, ElementsAreArray(c.results));
        }
        EXPECT_THAT(BoxTexts(), ElementsAreArray(c.boxes));
        if (c.check)
            c.check(DriveC(), outside);
    }
}

TEST_F(FileCommandsTest, FolderQueriesGiveTheEmulatedFolders) {
    // Every query writes to string 0, so each one is followed by its own act to keep the answer
    // before the next replaces it.
    Script("INIT.SO4", R"(
        _set_current_dir "C:\\"
        _get_current_dir 0, 0, 260
        act 1
        _get_windows_dir 0, 0, 260
        act 2
        _get_special_folder 0, 0, 2
        act 3
        _get_special_folder 0, 0, 0x7777
        act 4
        _get_exe_dir 0, 0
        act 5
        _get_system_dir 0, 0, 6
        act 6
        _end)");
    RunSeen();
    // The root is given without its closing backslash, unlike the path the script set.
    EXPECT_EQ(text[1], "C:");
    EXPECT_EQ(text[2], "C:\\WINDOWS");
    EXPECT_EQ(text[3], "C:\\WINDOWS\\Start Menu\\Programs");
    // The path in the answer must also exist as a folder on the host, so that a script can put
    // files there.
    EXPECT_TRUE(fs::is_directory(DriveC() / "WINDOWS" / "Start Menu" / "Programs"));
    // A folder number that is not known gives an empty string, not the answer of the query before.
    EXPECT_EQ(text[4], "");
    EXPECT_EQ(text[5], "C:\\GAME");
    EXPECT_EQ(text[6], "C:\\WI"); // at most size bytes with the NUL
}

TEST_F(FileCommandsTest, RegistryValuesAndWinIni) {
    Script("INIT.SO4", R"(
        _let R10, 0x01020304
        _reg_write_dword "1:\\Software\\Vorda\\Game\\Count", R10
        _reg_write_string "1:\\Software\\Vorda\\Game\\Name", "ゲーム"
        _reg_write R10, 1, "1:\\Software\\Vorda\\Game\\Blob"
        _reg_exists R11, "1:\\Software\\Vorda\\Game\\Name"
        _reg_read R12, "1:\\Software\\Vorda\\Game\\Count"
        _reg_delete "1:\\Software\\Vorda\\Game\\Name"
        _reg_exists R13, "1:\\Software\\Vorda\\Game\\Name"
        _str_define 0, R20
        _reg_read R20, "1:\\Software\\Vorda\\Game\\Blob"
        _write_profile_string "Vorda", "Path", "C:\\GAME"
        _write_profile_string "vorda", "PATH", "C:\\GAME2"
        _write_profile_string "Other", "Key", "1"
        _system_parameters_info 20, 0, "C:\\WALL.BMP", 1
        act 1
        _end)");
    RunSeen();
    ASSERT_EQ(seen.count(1), 1u);
    // R11 was asked before the delete and R13 after it, so the same value name gives 1 and then 0.
    // R12 is the number read back from the registry.
    EXPECT_EQ(seen[1][1], 1);
    EXPECT_EQ(seen[1][2], 0x01020304);
    EXPECT_EQ(seen[1][3], 0);
    // The value is also looked up directly in the host's registry, which shows that the prefix
    // "1:" in the script leads to the current user's tree.
    auto value = Host().Registry().QueryValue(kHkeyCurrentUser, "Software\\Vorda\\Game", "Count");
    ASSERT_TRUE(value);
    EXPECT_EQ(value->type, kRegDword);
    std::ifstream ini(DriveC() / "WINDOWS" / "WIN.INI", std::ios::binary);
    // This local string hides the fixture's map of the same name. The extra parentheses keep the
    // line from being parsed as a function declaration.
    std::string text((std::istreambuf_iterator<char>(ini)), {});
    // "vorda" and "PATH" match the earlier entry regardless of case, so one line remains, with the
    // new key spelling under the old header. The wallpaper call adds the [Desktop] section at the
    // end.
    EXPECT_EQ(text, "[Vorda]\r\nPATH=C:\\GAME2\r\n[Other]\r\nKey=1\r\n[Desktop]\r\n"
                    "Wallpaper=C:\\WALL.BMP\r\n");
}

TEST_F(FileCommandsTest, ProcessesDocumentsDrivesAndTheClock) {
    fs::create_directories(Root() / "d");
    Options().drives['D'] = Root() / "d";
    // Both letters share one host folder; only the kind set for E: on the next line makes the two
    // drives differ.
    Options().drives['E'] = Root() / "d";
    Options().driveKinds['E'] = DriveKind::CdRom;
    // The clock query fills the same variables R10 to R17 as the drive queries, so act 1 keeps
    // those before they are overwritten.
    Script("INIT.SO4", R"(
        _create_process "C:\\GAME\\SETUP.EXE /s", ""
        _create_process "C:\\GAME\\SETUP.EXE", "C:\\GAME"
        _shell_execute "open", "C:\\GAME\\README.TXT", 1
        _get_logical_drives R10
        _get_drive_type R11, "E:\\"
        _get_drive_type R12, "C:\\"
        _get_drive_type R13, "M:\\"
        _get_disk_free_space "C:\\", R14, R15, R16, R17
        act 1
        _get_local_time R10, R11, R12, R13, R14, R15, R16, R17
        act 2
        _end)");
    RunSeen();
    ASSERT_EQ(Host().Processes().size(), 2u);
    EXPECT_EQ(Host().Processes()[0].commandLine, "C:\\GAME\\SETUP.EXE /s");
    EXPECT_EQ(Host().Processes()[0].workDir, "");
    EXPECT_EQ(Host().Processes()[1].workDir, "C:\\GAME");
    ASSERT_EQ(Host().Documents().size(), 1u);
    EXPECT_EQ(Host().Documents()[0].target, "C:\\GAME\\README.TXT");
    ASSERT_EQ(seen.count(2), 1u);
    // Bit 0 stands for A:, so C:, D: and E: are bits 2, 3 and 4: 4 + 8 + 16 = 28.
    EXPECT_EQ(seen[1][0], 0b11100); // C:, D:, E:
    // The numbers are those of the Windows drive types: 5 for a CD-ROM, 3 for a fixed disk and 1
    // for a letter without a drive, here M:.
    EXPECT_EQ(seen[1][1], 5);
    EXPECT_EQ(seen[1][2], 3);
    EXPECT_EQ(seen[1][3], 1);
    // R14 is sectors per cluster and R15 bytes per sector, so a cluster has 8 * 512 = 4096 bytes.
    EXPECT_EQ(seen[1][4], 8);
    EXPECT_EQ(seen[1][5], 512);
    // The free and total cluster counts have no fixed expected value, so only their relation is
    // tested: the total in R17 is not below the free count in R16.
    EXPECT_GE(seen[1][7], seen[1][6]);
    std::time_t t = static_cast<std::time_t>(Options().calendarStart);
    std::tm local{};
    // The expected fields are worked out in the host's own time zone, so the test does not depend
    // on where it runs.
    localtime_r(&t, &local);
    // The C library counts years from 1900 and months from 0, hence the two additions. The weekday
    // comes before the day of the month, in the order of the Windows time structure.
    EXPECT_EQ(seen[2][0], local.tm_year + 1900);
    EXPECT_EQ(seen[2][1], local.tm_mon + 1);
    EXPECT_EQ(seen[2][2], local.tm_wday);
    EXPECT_EQ(seen[2][3], local.tm_mday);
}

TEST_F(FileCommandsTest, CreateProcessFailureAsksWithTheCommandAndFolder) {
    // Just the first start fails, so the one queued Retry is enough for the command to succeed.
    Options().failProcessStarts = 1;
    Reply(IdRetry);
    Script("INIT.SO4", R"(
        _create_process "SETUP.EXE", "C:\\GAME"
        act 1
        _end)");
    RunSeen();
    EXPECT_THAT(BoxTexts(),
                ElementsAreArray({"SETUP.EXE の起動に失敗しました dir:C:\\GAME (INIT.SO4)"}));
    // The host records the failed attempt as well as the repeated one, which makes two entries for
    // a single command.
    EXPECT_EQ(Host().Processes().size(), 2u);
    EXPECT_EQ(seen.count(1), 1u);
}

// A saved game is written whole under a temporary name: a save that is
// killed while it writes leaves the previous save as it was.
TEST_F(FileCommandsTest, ASaveKilledMidWriteLeavesThePreviousSave) {
    Script("INIT.SO4", R"(
        _let R5, 5
        _save_game "SAVE.DAT"
        act 1
        _end)");
    RunSeen();
    std::string first = Get("GAME/SAVE.DAT");
    // Without this check a save that was never written would make the final comparison one of two
    // empty strings.
    ASSERT_FALSE(first.empty());

    // A second save dies inside its write: the writing process is killed
    // with the temporary file half written.
    Fresh();
    Options().replies.clear();
    // The first save is put back after Fresh(), so the child starts with a known previous file in
    // place.
    Put("GAME/SAVE.DAT", first);
    // The child gets its own copy of the fixture but works on the same files on disk. The limit
    // and the signal handling set below therefore end with it and do not touch the test process.
    pid_t child = fork();
    if (child == 0) {
        Script("INIT.SO4", R"(
            _let R5, 6
            _save_game "SAVE.DAT"
            _end)");
        // Killed from inside the write: the first write call never returns.
        Options().onBox = nullptr;
        struct sigaction sa {};
        // The default action of SIGXFSZ ends the process. It is set explicitly because an ignored
        // signal would be inherited and would turn the kill into an ordinary write error.
        sa.sa_handler = SIG_DFL;
        sigaction(SIGXFSZ, &sa, nullptr);
        struct rlimit limit {
            100, 100
        };
        // From here on no file of this process can grow beyond 100 bytes, so the save is stopped
        // partway.
        setrlimit(RLIMIT_FSIZE, &limit);
        RunSeen();
        // Reached only if the signal did not strike; the parent then sees a normal exit and fails
        // the test. _exit leaves at once, so the child does not carry on with the test runner's
        // remaining work.
        _exit(0);
    }
    int status = 0;
    // The save is read only after the child has ended, so the comparison cannot catch it in the
    // middle of a write.
    waitpid(child, &status, 0);
    EXPECT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(Get("GAME/SAVE.DAT"), first);
}

// A full disk: the writes fail, the commands report it through their result
// variables, and the previous files stay as they were.
TEST_F(FileCommandsTest, AFullDiskFailsTheWritesAndLosesNothing) {
    Put("GAME/SAVE.DAT", "previous save");
    // At 10000 bytes this source is well over the limit of 3000 set below, so both copies start
    // and then fail partway.
    Put("BIG.BIN", std::string(10000, 'b'));
    Put("METER.BIN", "previous copy");
    Script("INIT.SO4", R"(
        _save_game "SAVE.DAT", R10
        _copy_file_meter "C:\\BIG.BIN", "C:\\METER.BIN", 4096, 0, 0, 0, 0, 0, 0, 0, 0, R11
        _copy_file "C:\\BIG.BIN", "C:\\COPY.BIN", R12
        act 1
        _end)");
    pid_t child = fork();
    if (child == 0) {
        // Writes past 3000 bytes fail as on a full disk.
        signal(SIGXFSZ, SIG_IGN);
        struct rlimit limit {
            3000, 3000
        };
        setrlimit(RLIMIT_FSIZE, &limit);
        // The parent cannot see the child's variables, so the results travel in the exit status
        // and RunSeen would be of no use here.
        action = [this](Engine& e, int) {
            // One bit for each condition: bits 0 to 2 say that R10, R11 and R12 are 1, and bit 3
            // that no box appeared. All four together give 1 + 2 + 4 + 8 = 15.
            int code = (GetVar(e, 10) == 1) | (GetVar(e, 11) == 1) << 1 |
                       (GetVar(e, 12) == 1) << 2 | Host().Boxes().empty() << 3;
            _exit(code);
        };
        Run();
        // If the program never reaches act 1, the status is 0 and cannot be mistaken for the
        // expected 15.
        _exit(0);
    }
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0b1111);
    EXPECT_EQ(Get("GAME/SAVE.DAT"), "previous save");
    EXPECT_EQ(Get("METER.BIN"), "previous copy");
    // This destination did not exist before, so the failed copy must not leave a shortened file
    // under its name.
    EXPECT_FALSE(fs::exists(DriveC() / "COPY.BIN"));
    // The whole drive is searched, since the temporary files of the three commands may lie in
    // different folders; a failed write has to remove its own.
    for (const auto& entry : fs::recursive_directory_iterator(DriveC()))
        EXPECT_NE(entry.path().extension(), ".korva-tmp") << entry.path();
}

} // namespace
} // namespace korva::test
