// An install script run by the real program on temporary folders: files
// copied from a disc folder (metered and unpacked), registry values, a
// win.ini entry, a Program Manager group with a shortcut and its launcher;
// nothing is written anywhere else. And a removal script that removes its
// own program after it has ended.
#include "asm/assembler.h"
#include "asm/pack_script.h"
#include "files/lzss_encode.h"
#include "platform/registry_store.h"
#include "platform/shell_link.h"
#include "support/program_run.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <random>
#include <set>
#include <sys/prctl.h>
#include <sys/wait.h>

namespace korva::test {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;

class InstallTest : public ::testing::Test {
  protected:
    void SetUp() override {
        std::random_device rd;
        root_ = fs::temp_directory_path() / ("korva-install-" + std::to_string(rd()));
        for (const char* d : {"game", "disc", "data", "xdg", "locks"})
            fs::create_directories(root_ / d);
        env_ = {{"KORVA_PLATFORM", "headless"},
                {"KORVA_DATA_DIR", (root_ / "data").string()},
                {"KORVA_CDROM", (root_ / "disc").string()},
                {"XDG_DATA_HOME", (root_ / "xdg").string()},
                {"KORVA_LOCK_DIR", (root_ / "locks").string()},
                {"KORVA_MAX_MS", "60000"}};
    }
    void TearDown() override {
        std::error_code ec;
        fs::remove_all(root_, ec);
    }
    static void Write(const fs::path& path, const std::string& bytes) {
        fs::create_directories(path.parent_path());
        std::ofstream out(path, std::ios::binary);
        out << bytes;
    }
    static std::string Read(const fs::path& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    void WriteScript(const fs::path& path, std::string_view source) {
        auto packed = PackScript(AssembleOrDie(source));
        Write(path, std::string(packed.begin(), packed.end()));
    }
    // Every file under a folder with its contents.
    static std::map<std::string, std::string> Tree(const fs::path& folder) {
        std::map<std::string, std::string> out;
        for (const auto& entry : fs::recursive_directory_iterator(folder))
            out[fs::relative(entry.path(), folder).string()] =
                entry.is_regular_file() ? Read(entry.path()) : std::string("<folder>");
        return out;
    }
    void WritePlayersOwnFiles();
    // The player's drive and registry, without what the programs keep for
    // themselves: the registry's lock and the emulated sound card.
    std::map<std::string, std::string> PlayersData() const {
        auto files = Tree(root_ / "data");
        std::erase_if(files, [](const auto& entry) {
            return entry.first == "registry.txt.lock" || entry.first == "sound_card.txt";
        });
        return files;
    }
    // A program's App Paths folder value, written as another program would.
    void SetAppPath(const std::string& program, const std::string& folder) {
        RegistryStore registry(root_ / "data" / "registry.txt");
        ASSERT_TRUE(registry.SetValue(kHkeyLocalMachine, kAppPaths + "\\" + program, "Path", kRegSz,
                                      std::vector<std::uint8_t>(folder.begin(), folder.end())));
    }
    static inline const std::string kAppPaths =
        "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths";
    fs::path root_;
    std::map<std::string, std::string> env_;
};

TEST_F(InstallTest, AnInstallScriptPutsEverythingWhereItBelongsAndNothingElsewhere) {
    std::string data(300000, '\0');
    for (std::size_t i = 0; i < data.size(); ++i)
        data[i] = static_cast<char>(i * 31 + i / 977);
    Write(root_ / "disc" / "DATA.BIN", data);
    std::string text = "The game's readme, packed on the disc. ";
    for (int i = 0; i < 6; ++i)
        text += text;
    std::vector<std::uint8_t> packed(LzssEncodeBound(text.size()));
    packed.resize(LzssEncode(
        std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()), packed));
    Write(root_ / "disc" / "README.PAK", std::string(packed.begin(), packed.end()));
    Write(root_ / "disc" / "GAME.EXE", "the game's program");
    fs::create_symlink(BuildDir() / "korva", root_ / "game" / "KORVA");
    WriteScript(root_ / "game" / "INIT.SO4", R"(
        _create_dir "C:\\Program Files"
        _create_dir "C:\\Program Files\\Game"
        _copy_file_meter "Q:\\DATA.BIN", "C:\\Program Files\\Game\\DATA.BIN", 65536, 0, 0, 0, 0, 0, 0, 0, 0, R10
        _copy_file_lzss "Q:\\README.PAK", "C:\\Program Files\\Game\\README.TXT", R11
        _copy_file "Q:\\GAME.EXE", "C:\\Program Files\\Game\\GAME.EXE", R12
        _reg_write_string "2:\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths\\GAME.EXE\\Path", "C:\\Program Files\\Game\\"
        _write_profile_string "Game", "Installed", "1"
        _program_manager "[CreateGroup(Game)][AddItem(C:\\Program Files\\Game\\GAME.EXE,Play)]"
        _copy_file "Q:\\DATA.BIN", "Z:\\tmp\\korva-escape.bin", R13
        _copy_file "Q:\\DATA.BIN", "Q:\\COPY.BIN", R14
        _copy_file "Q:\\DATA.BIN", "C:\\..\\..\\escape.bin", R15
        _debug_print "results $AR10 $AR11 $AR12 $AR13 $AR14 $AR15"
        _create_dir "C:\\..\\..\\ESCAPE"
        _end)");
    env_["KORVA_ANSWERS"] = (root_ / "answers.txt").string();
    Write(root_ / "answers.txt", "cancel\n");
    auto gameBefore = Tree(root_ / "game");
    auto discBefore = Tree(root_ / "disc");

    ProgramResult r = RunProcess(root_ / "game" / "KORVA", env_, root_ / "stdout.txt");

    // Only the folder that tried to leave its drive was refused, with its box.
    EXPECT_EQ(r.errors, "[debug] results 0 0 0 1 1 1\n");
    EXPECT_THAT(r.output, HasSubstr("ESCAPE directory を作成できません"));
    fs::path game = root_ / "data" / "drive_c" / "Program Files" / "Game";
    EXPECT_EQ(Read(game / "DATA.BIN"), data);
    EXPECT_EQ(Read(game / "README.TXT"), text);
    EXPECT_EQ(Read(game / "GAME.EXE"), "the game's program");

    RegistryStore registry(root_ / "data" / "registry.txt");
    auto path = registry.QueryValue(
        kHkeyLocalMachine, "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths\\GAME.EXE",
        "Path");
    ASSERT_TRUE(path);
    EXPECT_EQ(std::string(path->data.begin(), path->data.end()),
              std::string("C:\\Program Files\\Game\\\0", 23));
    EXPECT_EQ(Read(root_ / "data" / "drive_c" / "WINDOWS" / "WIN.INI"),
              "[Game]\r\nInstalled=1\r\n");

    fs::path lnk =
        root_ / "data" / "drive_c" / "WINDOWS" / "Start Menu" / "Programs" / "Game" / "Play.lnk";
    std::string lnkBytes = Read(lnk);
    auto link = ReadShellLink(
        std::span(reinterpret_cast<const std::uint8_t*>(lnkBytes.data()), lnkBytes.size()));
    ASSERT_TRUE(link);
    EXPECT_EQ(link->target, "C:\\Program Files\\Game\\GAME.EXE");
    auto launchers = Tree(root_ / "xdg");
    ASSERT_EQ(launchers.size(), 2u); // the applications folder and one launcher
    std::string launcher = launchers.rbegin()->second;
    EXPECT_THAT(launcher, HasSubstr("Name=Play\n"));
    EXPECT_THAT(launcher, HasSubstr("Exec=\"" + (game / "GAME.EXE").string() + "\"\n"));

    // Nothing else was written: the game and disc folders are as they were,
    // and the test's root holds only what the test made.
    EXPECT_EQ(Tree(root_ / "game"), gameBefore);
    EXPECT_EQ(Tree(root_ / "disc"), discBefore);
    std::set<std::string> top;
    for (const auto& entry : fs::directory_iterator(root_))
        top.insert(entry.path().filename().string());
    EXPECT_EQ(top, (std::set<std::string>{"answers.txt", "data", "disc", "game", "locks",
                                          "stdout.txt", "stdout.txt.err", "xdg"}));
    EXPECT_FALSE(fs::exists("/tmp/korva-escape.bin"));
}

// What the player had before a game was installed: a folder of their own,
// a win.ini, another program's App Paths value, the Start Menu, Desktop and
// temporary folders, another launcher.
void InstallTest::WritePlayersOwnFiles() {
    fs::path c = root_ / "data" / "drive_c";
    Write(c / "My Games" / "SAVE.DAT", "the player's own save");
    Write(c / "WINDOWS" / "WIN.INI", "[Desktop]\r\nWallpaper=(None)\r\n");
    fs::create_directories(c / "WINDOWS" / "TEMP");
    fs::create_directories(c / "Program Files");
    fs::create_directories(c / "WINDOWS" / "Start Menu" / "Programs");
    fs::create_directories(c / "WINDOWS" / "Desktop");
    Write(root_ / "xdg" / "applications" / "other.desktop", "[Desktop Entry]\nName=Other\n");
    SetAppPath("OTHER.EXE", "C:\\Other\\");
}

// The removal program, started from the folder the install made, finds it
// through the game's App Paths value, asks whether to go on (the answers
// list says yes), removes what its script names and then itself.
TEST_F(InstallTest, PeltanRemovesWhatTheInstallMadeAndNothingElse) {
    WritePlayersOwnFiles();
    Write(root_ / "disc" / "DATA.BIN", std::string(1000, 'd'));
    Write(root_ / "disc" / "GAME.EXE", "the game's program");
    WriteScript(root_ / "disc" / "PELTAN.SO4", R"(
        _get_install_dir 1
        _debug_print "install folder $S1"
        _message_box R10, 0x24, "削除しますか"
        _if R10 == 7
          _goto kept
        _endif
        _delete_file "$S1DATA.BIN"
        _delete_file "$S1GAME.EXE"
        _delete_file "$S1PELTAN.SO4"
        _remove_dir "$S1SAVE"
        _reg_delete "2:\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths\\KORVA.EXE"
        _reg_delete "2:\\SOFTWARE\\Vorda"
        _write_profile_string "Game", "Installed", ""
        _program_manager "[DeleteGroup(Game)]"
        _delete_file "C:\\WINDOWS\\Desktop\\Play.lnk"
        _delete_self
        kept:
        _end)");
    fs::create_symlink(BuildDir() / "korva", root_ / "game" / "KORVA");
    WriteScript(root_ / "game" / "INIT.SO4", R"(
        _create_dir "C:\\Program Files\\Game"
        _create_dir "C:\\Program Files\\Game\\SAVE"
        _copy_file_meter "Q:\\DATA.BIN", "C:\\Program Files\\Game\\DATA.BIN", 65536, 0, 0, 0, 0, 0, 0, 0, 0, R10
        _copy_file "Q:\\GAME.EXE", "C:\\Program Files\\Game\\GAME.EXE", R11
        _copy_file "Q:\\PELTAN.SO4", "C:\\Program Files\\Game\\PELTAN.SO4", R12
        _reg_write_string "2:\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths\\KORVA.EXE\\Path", "C:\\Program Files\\Game\\"
        _reg_write_string "2:\\SOFTWARE\\Vorda\\Game\\Version", "1.00"
        _write_profile_string "Game", "Installed", "1"
        _program_manager "[CreateGroup(Game)][AddItem(C:\\Program Files\\Game\\GAME.EXE,Play)]"
        _make_short_cut "C:\\Program Files\\Game\\GAME.EXE", "C:\\WINDOWS\\Desktop\\Play.lnk"
        _debug_print "installed $AR10 $AR11 $AR12"
        _end)");
    const auto dataBefore = PlayersData();
    const auto xdgBefore = Tree(root_ / "xdg");
    const auto discBefore = Tree(root_ / "disc");

    ProgramResult install = RunProcess(root_ / "game" / "KORVA", env_, root_ / "stdout.txt");
    ASSERT_EQ(install.errors, "[debug] installed 0 0 0\n") << install.output;
    fs::path game = root_ / "data" / "drive_c" / "Program Files" / "Game";
    ASSERT_TRUE(fs::exists(game / "PELTAN.SO4"));
    ASSERT_EQ(Tree(root_ / "xdg").size(), xdgBefore.size() + 1); // the group's launcher
    // The removal program goes beside the game, as a setup would put it.
    fs::create_symlink(BuildDir() / "peltan", game / "PELTAN");

    Write(root_ / "answers.txt", "yes\n");
    env_["KORVA_ANSWERS"] = (root_ / "answers.txt").string();
    ASSERT_EQ(prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
    ProgramResult removal = RunProcess(game / "PELTAN", env_, root_ / "stdout.txt");
    int status = 0;
    while (waitpid(-1, &status, 0) > 0) {
    }
    EXPECT_EQ(removal.exitCode, 0) << removal.output << removal.errors;
    EXPECT_EQ(removal.errors, "[debug] install folder C:\\Program Files\\Game\\\n");
    EXPECT_THAT(removal.output, HasSubstr("削除しますか"));

    // Nothing the install made is left (the self-removal helper's files in
    // the temporary folder included) and nothing else changed, but for one
    // thing: the win.ini entry stays as an empty value, since no script
    // command can delete a win.ini key.
    EXPECT_FALSE(fs::exists(game));
    auto expected = dataBefore;
    expected.at("drive_c/WINDOWS/WIN.INI") += "[Game]\r\nInstalled=\r\n";
    EXPECT_EQ(PlayersData(), expected);
    EXPECT_EQ(Tree(root_ / "xdg"), xdgBefore);
    EXPECT_EQ(Tree(root_ / "disc"), discBefore);
}

// A registry value that does not name the installation the removal program
// runs from is refused at start-up: nothing is removed.
TEST_F(InstallTest, PeltanRefusesAnAppPathsValueOutsideItsInstallation) {
    WritePlayersOwnFiles();
    fs::path game = root_ / "data" / "drive_c" / "Program Files" / "Game";
    WriteScript(game / "PELTAN.SO4", R"(
        _get_install_dir 1
        _delete_file "$S1SAVE.DAT"
        _end)");
    Write(game / "SAVE.DAT", "the game's save");
    fs::create_symlink(BuildDir() / "peltan", game / "PELTAN");
    for (const char* value :
         {"C:\\", "C:\\My Games\\", "C:\\Program Files\\Game\\..\\..\\", "C:\\..\\..\\", "Z:\\",
          "X:\\Game\\", "C:\\Program Files\\Gam\\", "C:\\Program Files\\Game\\SAVE.DAT"}) {
        SCOPED_TRACE(value);
        SetAppPath("KORVA.EXE", value);
        auto before = PlayersData();
        ProgramResult r = RunProcess(game / "PELTAN", env_, root_ / "stdout.txt");
        EXPECT_NE(r.exitCode, 0);
        EXPECT_THAT(r.output, HasSubstr("はインストール先ではありません"));
        EXPECT_EQ(PlayersData(), before);
    }
    // The folder itself, however spelt, is taken.
    SetAppPath("KORVA.EXE", "c:\\program files\\GAME");
    ProgramResult r = RunProcess(game / "PELTAN", env_, root_ / "stdout.txt");
    EXPECT_EQ(r.exitCode, 0) << r.output;
    EXPECT_FALSE(fs::exists(game / "SAVE.DAT"));
}

// The program is removed by its helper once it has ended: the helper is
// reparented to this test (a subreaper), so the test waits for it.
TEST_F(InstallTest, DeleteSelfRemovesTheProgramLinkAndItsEmptiedFolder) {
    struct Case {
        const char* name;
        bool keepAFile;
    };
    for (const Case& c : {Case{"emptied folder goes", false}, Case{"a file keeps it", true}}) {
        SCOPED_TRACE(c.name);
        fs::path app = root_ / "game" / (c.keepAFile ? "kept" : "emptied");
        fs::create_directories(app);
        fs::create_symlink(BuildDir() / "korva", app / "KORVA");
        if (c.keepAFile)
            Write(app / "SAVE.DAT", "save");
        WriteScript(app / "INIT.SO4", R"(
            _delete_file "INIT.SO4"
            _delete_self
            _end)");
        ASSERT_EQ(prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
        ProgramResult r = RunProcess(app / "KORVA", env_, root_ / "stdout.txt");
        EXPECT_EQ(r.exitCode, 0) << r.output << r.errors;
        int status = 0;
        while (waitpid(-1, &status, 0) > 0) {
        }
        EXPECT_FALSE(fs::exists(fs::symlink_status(app / "KORVA")));
        EXPECT_TRUE(fs::exists(BuildDir() / "korva")); // what the link pointed to stays
        EXPECT_EQ(fs::exists(app), c.keepAFile);
        EXPECT_FALSE(fs::exists(root_ / "data" / "drive_c" / "WINDOWS" / "TEMP" / "Tolvu.bat"));
    }
}

} // namespace
} // namespace korva::test
