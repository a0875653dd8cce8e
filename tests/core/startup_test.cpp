// Start-up from the configuration file or the string table, the single
// instance, the App Paths folders, and the orderly end.
#include "asm/assembler.h"
#include "asm/pack_script.h"
#include "core/engine.h"
#include "core/sjis_text.h"
#include "core/startup.h"
#include "files/registry_path.h"
#include "fixtures/archive_writer.h"
#include "platform/cp932.h"
#include "support/engine_fixture.h"
#include "support/test_commands.h"

#include <gmock/gmock.h>

namespace korva::test {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;

// The tests write the files and registry values a start would find, run the program and then
// inspect the engine and the recorded host. Tests that need an instance to stay alive, or want
// just the configuration, stop after InitPre; the rest go through RunProgram, which also covers
// the shutdown.
class StartupTest : public EngineFixture {};

TEST_F(StartupTest, ConfigFileEntriesInLineOrderWithStarReplaced) {
    auto lines = DefaultConfigLines("*.SO4");
    lines[0] = "*のゲーム"; // entry 1
    lines[8] = "*.TAG";     // line 9 is entry 18
    lines[9] = "";          // entry 9: no install folder
    lines[18] = "*_MAIN";   // entry 19
    WriteConfig(lines);
    WriteScript("KORVA.SO4", "_end");

    EXPECT_EQ(RunProgram(KorvaTestProfile()), 0);
    Engine& e = E();
    // Entries are kept in code page 932, while the literals of this file are UTF-8, so the text is
    // converted before it is compared.
    EXPECT_EQ(Cp932ToUtf8(e.config[1]), "KORVAのゲーム");
    EXPECT_EQ(e.config[18], "KORVA.TAG");
    EXPECT_EQ(e.config[19], "KORVA_MAIN");
    EXPECT_EQ(e.textSlots[0], "KORVA.SO4");
    EXPECT_EQ(e.config[16], "KORVA");
    EXPECT_EQ(e.paths.baseName, "KORVA");
    EXPECT_EQ(e.paths.exeDir, "C:\\GAME\\");
    EXPECT_TRUE(Host().Boxes().empty());

    // The main window: caption and class from entry 1, centred on the
    // classic 1024 x 768 screen, fixed frame, caption and menu bar.
    ASSERT_FALSE(Host().Windows().empty());
    const RecordedWindow& w = Host().Windows().front();
    EXPECT_EQ(Cp932ToUtf8(w.desc.caption), "KORVAのゲーム");
    EXPECT_EQ(w.desc.className, e.config[1]);
    EXPECT_EQ(w.desc.clientWidth, 640);
    EXPECT_EQ(w.desc.clientHeight, 480);
    // Client size plus the frame: 640 + 2 * 3 = 646 wide, and 480 plus 3 above and below, 19 for
    // the caption and 19 for the menu bar = 524 high.
    EXPECT_EQ(w.desc.width, 640 + 2 * 3);
    EXPECT_EQ(w.desc.height, 480 + 3 + 19 + 19 + 3);
    // (1024 - 646) / 2 = 189 and, with 19 and 28 pixels kept free of the height, (768 - 19 - 28 -
    // 524) / 2 = 98, rounded down.
    EXPECT_EQ(w.desc.x, (1024 - 646) / 2);
    EXPECT_EQ(w.desc.y, (768 - 19 - 28 - 524) / 2);
    EXPECT_EQ(w.desc.style, 0x00CB0000u);
    EXPECT_TRUE(w.destroyed);
}

TEST_F(StartupTest, StringTableDefaultsWhenThereIsNoConfigFile) {
    WriteScript("INIT.SO4", ".op 0x3F0\n_end");
    std::size_t varCount = 0;
    std::int32_t fadeLevel = 0, textColour = 0;
    // The variables are sampled while the script runs, so the test sees what start-up put there
    // and not what the shutdown leaves.
    gProbe = [&](Engine& e) {
        varCount = e.scriptVars.size();
        fadeLevel = e.scriptVars[1000];
        textColour = e.scriptVars[1017];
    };
    EXPECT_EQ(RunProgram(KorvaTestProfile()), 0);
    Engine& e = E();
    EXPECT_EQ(e.config[2], "800");
    EXPECT_EQ(e.config[7], "KORVA.DAT");
    EXPECT_EQ(e.config[12], "KORVA.VER");
    EXPECT_EQ(e.config[19], "VORDA_KORVA_MAIN");
    EXPECT_EQ(e.textSlots[0], "INIT.SO4");
    // 2000 + 22000 + 30096 = 54096 variables, the middle number being the N of the defaults.
    EXPECT_EQ(varCount, 2000u + 22000u + 30096u);
    EXPECT_EQ(fadeLevel, 256);
    EXPECT_EQ(textColour, 255);
    EXPECT_EQ(e.surfaces[0].width, 800);
}

// Entries 12 and 15 come out empty here and start-up still succeeds, whereas a table text that is
// itself empty makes it fail, as the next test shows.
TEST_F(StartupTest, RemovalProgramDefaultsLeaveLineFeedEntriesEmpty) {
    WriteScript("PELTAN.SO4", "_end");
    EXPECT_EQ(RunProgram(PeltanTestProfile()), 0);
    Engine& e = E();
    EXPECT_TRUE(e.config[12].empty());
    EXPECT_TRUE(e.config[15].empty());
    EXPECT_EQ(e.config[19], "VORDA_KORVA_PELTAN");
    EXPECT_EQ(Cp932ToUtf8(e.config[16]), "セットアップ");
    EXPECT_EQ(Host().Windows().front().desc.style, 0x00C80000u);
}

TEST_F(StartupTest, EmptyStringTableTextFailsWithTheInitPreBox) {
    ProgramProfile broken = KorvaTestProfile();
    // The profile is a copy, so the change stays in this test. With no configuration file present,
    // the string table is what start-up reads.
    broken.stringTable[13] = "";
    EXPECT_EQ(RunProgram(broken), kExitFailure);
    ASSERT_EQ(Host().Boxes().size(), 1u);
    EXPECT_EQ(BoxText(0), "初期化に失敗しました(InitPre)");
    // Start-up fails before a main window exists, so the box has no owner, and its caption differs
    // from the KORVA that later failures show.
    EXPECT_EQ(BoxCaption(0), "vorda");
    EXPECT_EQ(Host().Boxes()[0].request.owner, 0u);
    EXPECT_TRUE(Host().Windows().empty());
}

TEST_F(StartupTest, ShortOrDamagedConfigFileStillEndsInOrder) {
    // Eight lines only: no TAG file, no folders, no mutex; the sizes of
    // line 2 are not numbers.
    WriteConfig({"KORVA", "wide", "", "10", "10", "INIT.SO4", "", ""});
    WriteScript("INIT.SO4", "_end");
    EXPECT_EQ(RunProgram(KorvaTestProfile()), 0);
    Engine& e = E();
    EXPECT_TRUE(e.config[18].empty());
    EXPECT_TRUE(e.config[19].empty());
    EXPECT_EQ(e.surfaces[0].width, 0);
    EXPECT_FALSE(e.app.mutex);
}

TEST_F(StartupTest, LongConfigLineGoesOnAsTheNextLine) {
    auto lines = DefaultConfigLines();
    // An entry holds at most 255 bytes and the rest is taken as a line of its own: 300 = 255 + 45.
    // Everything below moves down by one, so the default width 640 lands in entry 3.
    lines[0] = std::string(300, 'A'); // entry 1 takes 255 bytes
    lines.pop_back();                 // the remainder fills the lines below
    WriteConfig(lines);
    WriteScript("INIT.SO4", "_end");
    // InitPre alone is enough to read the configuration; the shifted entries are not meant to
    // start a program.
    Engine& e = NewEngine(KorvaTestProfile());
    ASSERT_EQ(InitPre(e), 1);
    EXPECT_EQ(e.config[1], std::string(255, 'A'));
    EXPECT_EQ(e.config[2], std::string(45, 'A'));
    EXPECT_EQ(e.config[3], "640");
}

TEST_F(StartupTest, SecondCopyEndsSilentlyAndRemovalProgramRunsBeside) {
    WriteScript("INIT.SO4", "_end");
    WriteScript("PELTAN.SO4", "_end");
    // The first engine stays alive, and with it its mutex, until the test ends; the later copies
    // must find it held.
    Engine& first = NewEngine(KorvaTestProfile());
    ASSERT_EQ(InitPre(first), 1);

    // A host of its own keeps this copy's boxes and windows apart from those of the first. It is
    // declared before the engine that uses it, so it is destroyed after it.
    HeadlessHost secondHost(Options());
    Engine second(secondHost, KorvaTestProfile());
    EXPECT_EQ(WinMain(second), 0);
    EXPECT_TRUE(secondHost.Boxes().empty());
    EXPECT_TRUE(secondHost.Windows().empty());

    HeadlessHost removalHost(Options());
    Engine removal(removalHost, PeltanTestProfile());
    // The removal program has a different mutex name in entry 19, so the running game does not
    // stop it.
    EXPECT_EQ(InitPre(removal), 1);

    // A second removal program beside the first ends as silently.
    HeadlessHost secondRemovalHost(Options());
    Engine secondRemoval(secondRemovalHost, PeltanTestProfile());
    EXPECT_EQ(WinMain(secondRemoval), 0);
    EXPECT_TRUE(secondRemovalHost.Boxes().empty());
    EXPECT_TRUE(secondRemovalHost.Windows().empty());
}

// The removal program in a folder of the installation: its archive
// (KORVU.DAT, .LST, .TAG) lies only in the installation folder above it,
// which the game's App Paths value names, and the start script found there
// runs with glyph and choice work surfaces of 800 x 600.
TEST_F(StartupTest, RemovalProgramRunsFromTheArchiveOfTheInstallationAboveIt) {
    Options().modulePath = "C:\\GAME\\UNINST\\PELTAN.EXE";
    std::filesystem::create_directories(GameDir() / "UNINST");
    // This engine serves to write the registry value; the program started below is another engine
    // and reads it back.
    Engine& setup = NewEngine();
    ASSERT_EQ(RegSetString(setup,
                           Sjis("2:\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App "
                                "Paths\\KORVA.EXE\\Path"),
                           "C:\\GAME"),
              1);
    // No loose PELTAN.SO4 exists in this test, so the start can succeed just through the archive
    // member, packed as a script file is.
    const std::vector<fixtures::ArchiveMember> members = {
        {"PELTAN.SO4", PackScript(AssembleOrDie(".op 0x3F0\n_end"))}};
    const fixtures::ArchiveFiles archive = fixtures::BuildArchive(members);
    WriteGameFile("KORVU.DAT", archive.data);
    WriteGameFile("KORVU.LST", archive.list);
    WriteGameFile("KORVU.TAG", archive.tag);
    std::vector<int> sizes;
    // The surfaces are measured during the run, while the engine still has them.
    gProbe = [&](Engine& e) {
        const Surface& choice = e.surfaces[kChoiceSurfaceNormal];
        sizes = {e.glyphs.kanji.width, e.glyphs.kanji.height, choice.width, choice.height};
    };
    EXPECT_EQ(RunProgram(PeltanTestProfile()), 0);
    EXPECT_TRUE(Host().Boxes().empty());
    // The registry value has no backslash at its end; the stored folder does, so file names can be
    // appended directly.
    EXPECT_EQ(E().paths.installDir, "C:\\GAME\\");
    EXPECT_EQ(E().paths.exeDir, "C:\\GAME\\UNINST\\");
    EXPECT_THAT(sizes, ElementsAre(800, 600, 800, 600));
}

TEST_F(StartupTest, MissingStartScriptAsksThenEndsInOrder) {
    // The answers are used in the order the boxes appear: Cancel ends the retries for the missing
    // file, Ok closes the box that reports the failed start.
    Reply(IdCancel);
    Reply(IdOk);
    EXPECT_EQ(RunProgram(KorvaTestProfile()), kExitFailure);
    EXPECT_THAT(BoxTexts(), ElementsAre("INIT.SO4 が open できません (INIT.SO4)",
                                        "初期化に失敗しました(InitNext)"));
    EXPECT_EQ(Host().Boxes()[0].request.buttons, BoxButtons::RetryCancel);
    EXPECT_EQ(BoxCaption(1), "KORVA");
    // Unlike a failure in InitPre, this one happens with the main window already created, so the
    // box is owned by it.
    EXPECT_NE(Host().Boxes()[1].request.owner, 0u);
    EXPECT_EQ(Host().UnansweredBoxes(), 0);
    // AppTerm ran: the timer is gone, the mutex released.
    EXPECT_EQ(E().app.engineTimerRunning, 0);
    EXPECT_FALSE(E().app.mutex);
}

TEST_F(StartupTest, CorruptStartScriptEndsWithABoxNamingIt) {
    // A packed header that promises far more than the stream holds.
    WriteGameFile("INIT.SO4", std::string("\x04\x00\x00\x00\xff\xff\x00\x00\x01\x41\x42", 11));
    EXPECT_EQ(RunProgram(KorvaTestProfile()), kExitFailure);
    auto texts = BoxTexts();
    // At least two boxes: the first must name the script and the last must report the failed
    // start. What lies between is left open, and the check also guards front() and back().
    ASSERT_GE(texts.size(), 2u);
    EXPECT_THAT(texts.front(), HasSubstr("INIT.SO4"));
    EXPECT_EQ(texts.back(), "初期化に失敗しました(InitNext)");
}

TEST_F(StartupTest, InstallFolderIsReadFromAppPaths) {
    Engine& setup = NewEngine();
    std::string path =
        Sjis("2:\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths\\KORVA.EXE\\Path");
    ASSERT_EQ(RegSetString(setup, path, "C:\\INSTALL"), 1);
    // The start script lies only in the install folder.
    std::filesystem::create_directories(DriveC() / "INSTALL");
    // Script names are relative to the game folder, so the path climbs out of it first. As the
    // game folder has no INIT.SO4, a successful run proves that the install folder was searched.
    WriteScript("../INSTALL/INIT.SO4", "_end");

    EXPECT_EQ(RunProgram(KorvaTestProfile()), 0);
    EXPECT_EQ(E().paths.installDir, "C:\\INSTALL\\");
    EXPECT_TRUE(E().paths.cdromDir.empty());
    EXPECT_TRUE(Host().Boxes().empty());
}

TEST_F(StartupTest, RunAtExitStartsAfterTheLoopWithRetryOnFailure) {
    WriteScript("INIT.SO4",
                ".op 0x3F2 T:\"\\\"C:\\\\Prog Files\\\\SETUP.EXE\\\" /q\", T:\"C:\\\\\"\n");
    // The first attempt fails and Retry leads to a second, so the host records two processes, of
    // which the second started.
    Options().failProcessStarts = 1;
    Reply(IdRetry);
    EXPECT_EQ(RunProgram(KorvaTestProfile()), 0);
    ASSERT_EQ(Host().Processes().size(), 2u);
    EXPECT_FALSE(Host().Processes()[0].started);
    EXPECT_TRUE(Host().Processes()[1].started);
    EXPECT_THAT(Host().Processes()[1].argv, ElementsAre("C:\\Prog Files\\SETUP.EXE", "/q"));
    EXPECT_EQ(Host().Processes()[1].workDir, "C:\\");
    ASSERT_EQ(Host().Boxes().size(), 1u);
    EXPECT_EQ(BoxText(0), "\"C:\\Prog Files\\SETUP.EXE\" /q の起動に失敗しました dir:C:\\");
    EXPECT_EQ(Host().Boxes()[0].request.owner, 0u);
    // It starts only after the main window is gone.
    EXPECT_TRUE(Host().Windows().front().destroyed);
}

TEST_F(StartupTest, CloseFromOutsideEndsWithoutRunningScript) {
    // The probe stands behind a click wait that gets no click. It would run if closing the window
    // released the wait and let the script go on.
    WriteScript("INIT.SO4", "_wait_click 0\n.op 0x3F0\n_end");
    bool probed = false;
    gProbe = [&](Engine&) { probed = true; };
    InputEvent close;
    close.at = 1000;
    close.kind = InputEvent::Kind::Message;
    close.message.id = Msg::Close;
    Options().input.push_back(close);
    EXPECT_EQ(RunProgram(KorvaTestProfile()), 0);
    EXPECT_FALSE(probed);
    EXPECT_TRUE(Host().Windows().front().destroyed);
    // The close arrives at 1000, so the end must follow within a second of virtual time.
    EXPECT_LT(Host().TimeGetTime(), 2000u);
}

// Main-surface sizes from a .cfg that no screen holds: the main window's
// geometry wraps in 32 bits (never undefined), no backend allocates a client
// area beyond its bound, and the surface fails its screen allocation with
// the box start-up shows for it.
struct OversizedCase {
    const char* width;
    const char* height;
    int windowWidth, windowX; // the wrapped geometry of the main window record
};

class OversizedMainSurfaceTest : public StartupTest,
                                 public ::testing::WithParamInterface<OversizedCase> {};

TEST_P(OversizedMainSurfaceTest, FailsWithTheScreenAllocationBox) {
    const OversizedCase& c = GetParam();
    auto lines = DefaultConfigLines();
    lines[1] = c.width;
    lines[2] = c.height;
    WriteConfig(lines);
    WriteScript("INIT.SO4", "_end");
    // Declines the retry that the screen allocation box offers.
    Reply(IdCancel);
    EXPECT_EQ(RunProgram(KorvaTestProfile()), kExitFailure);
    EXPECT_THAT(BoxTexts(), ElementsAre("画面が確保できません(CreateDIB) (INIT.SO4)",
                                        "初期化に失敗しました(InitNext)"));
    EXPECT_EQ(E().app.startupFailed, 1);
    EXPECT_EQ(E().surfaces[0].windowWidth, c.windowWidth);
    ASSERT_FALSE(Host().Windows().empty());
    const RecordedWindow& w = Host().Windows().front();
    // For the negative widths, 1024 less the width goes beyond 32 bits before it is halved: 1024 +
    // 2147483643 = 2147484667. Halving after a 32-bit wrap would give a negative position, not the
    // 1073742333 expected here.
    EXPECT_EQ(w.desc.x, c.windowX);
    EXPECT_LE(w.pixels.width, kMaxClientExtent);
    EXPECT_LE(w.pixels.height, kMaxClientExtent);
    // The pixel buffer must match the bounded size and not the requested one, or drawing by width
    // and height would leave it.
    EXPECT_EQ(w.pixels.pixels.size(),
              static_cast<std::size_t>(w.pixels.width) * static_cast<std::size_t>(w.pixels.height));
}

// 65536 x 65536 is chosen because its product, 2 to the power of 32, is 0 in 32 bits and could
// pass a careless size check. In the last case -2147483648 + 6 = -2147483642 needs no wrap, and
// the position comes out the same as in the first after rounding.
INSTANTIATE_TEST_SUITE_P(Sizes, OversizedMainSurfaceTest,
                         ::testing::Values(
                             // 2147483647 + 2 * 3 wraps to -2147483643; centred on the 1024-pixel
                             // screen, (1024 + 2147483643) / 2 fits again.
                             OversizedCase{"2147483647", "480", -2147483643, 1073742333},
                             OversizedCase{"100000", "100000", 100006, (1024 - 100006) / 2},
                             OversizedCase{"65536", "65536", 65542, (1024 - 65542) / 2},
                             OversizedCase{"-2147483648", "-2147483648", -2147483642, 1073742333}));

// The name is cut at the first dot after the last backslash: GAME.BIN.EXE becomes GAME.cfg, the
// dot in the folder ver1.2 is left alone, and a name without a dot has the extension appended.
TEST(ConfigNames, ExtensionOfTheFileNameIsReplaced) {
    struct Case {
        const char* module;
        const char* cfg;
    } cases[] = {
        {"C:\\GAME\\GAME.EXE", "C:\\GAME\\GAME.cfg"},
        {"C:\\Games\\ver1.2\\GAME.EXE", "C:\\Games\\ver1.2\\GAME.cfg"},
        {"C:\\GAME\\GAME", "C:\\GAME\\GAME.cfg"},
        {"C:\\GAME\\GAME.BIN.EXE", "C:\\GAME\\GAME.cfg"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ConfigFileName(c.module), c.cfg) << c.module;
}

// Leading blanks and a sign are accepted, reading stops at the first character that is no digit,
// and text without digits is 0. A number too large wraps in 32 bits and is not held at the
// maximum: 4294967296 gives 0.
TEST(ConfigNames, DecimalValues) {
    struct Case {
        const char* text;
        int value;
    } cases[] = {{"800", 800}, {"  -12x", -12}, {"+7", 7}, {"abc", 0}, {"", 0}, {"4294967296", 0}};
    for (const Case& c : cases)
        EXPECT_EQ(DecimalValue(c.text), c.value) << c.text;
}

} // namespace
} // namespace korva::test
