// The real programs run on a game folder with the headless platform, as CI
// and users check a game: boxes on standard output, answers from a file,
// virtual time bounded, a screenshot at exit.
#include "asm/assembler.h"
#include "asm/pack_script.h"
#include "fixtures/movie_writer.h"
#include "fixtures/packed_wave_writer.h"
#include "support/audio_levels.h"
#include "support/program_run.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sstream>

#include <cmath>
#include <fstream>
#include <random>

namespace korva::test {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;

class HeadlessProgramTest : public ::testing::Test {
  protected:
    void SetUp() override {
        std::random_device rd;
        root_ = fs::temp_directory_path() / ("korva-e2e-" + std::to_string(rd()));
        fs::create_directories(root_ / "game");
        env_ = {{"KORVA_PLATFORM", "headless"},
                {"KORVA_DATA_DIR", (root_ / "data").string()},
                {"KORVA_LOCK_DIR", (root_ / "locks").string()},
                {"KORVA_MAX_MS", "5000"}};
    }
    void TearDown() override {
        std::error_code ec;
        fs::remove_all(root_, ec);
    }
    void Write(const fs::path& path, const std::string& bytes) {
        std::ofstream out(path, std::ios::binary);
        out << bytes;
    }
    void WriteScript(const std::string& name, std::string_view source) {
        auto packed = PackScript(AssembleOrDie(source));
        Write(root_ / "game" / name, std::string(packed.begin(), packed.end()));
    }
    // The program, linked into the game folder under the game's own name.
    fs::path Install(const std::string& program, const std::string& as) {
        fs::path link = root_ / "game" / as;
        fs::create_symlink(BuildDir() / program, link);
        return link;
    }
    ProgramResult Run(const fs::path& program) {
        return RunProcess(program, env_, root_ / "stdout.txt");
    }
    fs::path root_;
    std::map<std::string, std::string> env_;
};

// The demo script's own prints in standard error, in order, without the
// media events among them.
std::string DemoLines(const std::string& errors) {
    std::istringstream lines(errors);
    std::string demo;
    for (std::string line; std::getline(lines, line);)
        if (line.starts_with("[debug] demo: "))
            demo += line + "\n";
    return demo;
}

// Without input the demo shows its pictures, ends by itself well before the
// time bound, and leaves its closing picture as the screenshot; its debug
// prints arrive on standard error.
TEST_F(HeadlessProgramTest, DemoEndsByItselfAndLeavesAScreenshot) {
    env_["KORVA_MAX_MS"] = "60000";
    env_["KORVA_SCREENSHOT"] = (root_ / "shot.bmp").string();
    ProgramResult r = Run(BuildDir() / "demo" / "DEMO");
    EXPECT_EQ(r.exitCode, 0) << r.output;
    EXPECT_EQ(r.output, ""); // no box
    EXPECT_EQ(DemoLines(r.errors),
              "[debug] demo: title shown\n[debug] demo: message typed\n[debug] demo: "
              "answer 1(0X00000001)\n[debug] demo: photo shown\n");
    EXPECT_NE(r.errors.find("[debug] midi play: "), std::string::npos);
    EXPECT_NE(r.errors.find("[debug] wave play: 400 ms"), std::string::npos);
    std::ifstream shot(root_ / "shot.bmp", std::ios::binary);
    std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(shot)), {});
    ASSERT_GE(bytes.size(), 54u);
    EXPECT_EQ(bytes[0], 'B');
    EXPECT_EQ(bytes[1], 'M');
    int width = bytes[18] | bytes[19] << 8;
    int height = bytes[22] | bytes[23] << 8;
    EXPECT_EQ(width, 640);
    EXPECT_EQ(height, 480);
    EXPECT_EQ(bytes[28], 24);
}

// A click from the input file ends the demo's click wait: the screenshot
// taken a moment later shows the second page, not the first.
TEST_F(HeadlessProgramTest, TimedInputEndsAClickWaitAndTheNextPageShows) {
    auto shotAt11s = [&](const std::string& input) {
        Write(root_ / "input.txt", input);
        env_["KORVA_INPUT"] = (root_ / "input.txt").string();
        env_["KORVA_MAX_MS"] = "11000";
        env_["KORVA_SCREENSHOT"] = (root_ / "shot.bmp").string();
        ProgramResult r = Run(BuildDir() / "demo" / "DEMO");
        EXPECT_EQ(r.exitCode, 0) << r.errors;
        std::ifstream shot(root_ / "shot.bmp", std::ios::binary);
        return std::vector<unsigned char>((std::istreambuf_iterator<char>(shot)), {});
    };
    auto firstPage = shotAt11s("# nothing happens\n");
    auto secondPage = shotAt11s("# the first page stands by 9.5 s\n9500 click 300 200 left\n");
    ASSERT_EQ(firstPage.size(), 54u + 640u * 480u * 3u);
    ASSERT_EQ(secondPage.size(), firstPage.size());
    // The text box's first line (rows 336 to 352, bottom-up in the file)
    // changed; the title above it did not.
    auto rows = [](const std::vector<unsigned char>& bmp, int top, int bottom) {
        const std::size_t pitch = 640 * 3;
        return std::vector<unsigned char>(
            bmp.begin() + 54 + static_cast<long>((480 - bottom) * pitch),
            bmp.begin() + 54 + static_cast<long>((480 - top) * pitch));
    };
    EXPECT_NE(rows(firstPage, 336, 352), rows(secondPage, 336, 352));
    EXPECT_EQ(rows(firstPage, 0, 330), rows(secondPage, 0, 330));
}

// The demo's question by keys or the mouse from the input file: each answer
// leads to its own closing picture and the program ends by itself. The
// answers stand from about 18 s.
TEST_F(HeadlessProgramTest, TheDemosAnswersLeadToTheirOwnEndings) {
    struct Case {
        const char* name;
        const char* input;
        const char* ending;
    };
    const Case cases[] = {
        {"down and enter", "20000 key DOWN\n20200 key RETURN\n",
         "[debug] demo: answer 2(0X00000002)\n[debug] demo: closing picture shown\n"},
        {"down twice and space", "20000 key DOWN\n20200 key DOWN\n20400 key SPACE\n",
         "[debug] demo: answer 1(0X00000001)\n[debug] demo: photo shown\n"},
        {"a click on the second", "20000 click 100 394\n",
         "[debug] demo: answer 2(0X00000002)\n[debug] demo: closing picture shown\n"},
        {"a click on the first", "20000 click 100 376\n",
         "[debug] demo: answer 1(0X00000001)\n[debug] demo: photo shown\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Write(root_ / "input.txt", c.input);
        env_["KORVA_INPUT"] = (root_ / "input.txt").string();
        // The first answer taken by itself would only come at about 30 s.
        env_["KORVA_MAX_MS"] = "26000";
        ProgramResult r = Run(BuildDir() / "demo" / "DEMO");
        EXPECT_EQ(r.exitCode, 0) << r.errors;
        EXPECT_EQ(r.output, "");
        EXPECT_EQ(DemoLines(r.errors),
                  std::string("[debug] demo: title shown\n[debug] demo: message typed\n") +
                      c.ending);
    }
}

TEST_F(HeadlessProgramTest, ABadInputFileIsNamedAndNothingRuns) {
    Write(root_ / "input.txt", "100 click 1\n");
    env_["KORVA_INPUT"] = (root_ / "input.txt").string();
    ProgramResult r = Run(BuildDir() / "demo" / "DEMO");
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_THAT(r.errors, HasSubstr("line 1: 100 click 1"));
}

TEST_F(HeadlessProgramTest, BoxesArePrintedAndAnsweredFromTheAnswersFile) {
    // No start script: the file layer asks, the answer is Cancel, start-up
    // fails with its own box.
    Write(root_ / "answers.txt", "# the missing script\ncancel\nok\n");
    env_["KORVA_ANSWERS"] = (root_ / "answers.txt").string();
    ProgramResult r = Run(Install("korva", "GAME"));
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_THAT(r.output, HasSubstr("[box] caption: KORVA | text: INIT.SO4 が open できません "
                                    "(INIT.SO4) | buttons: 再試行(R)/キャンセル\n"));
    EXPECT_THAT(r.output, HasSubstr("[box] caption: KORVA | text: 初期化に失敗しました(InitNext) | "
                                    "buttons: OK\n"));
}

TEST_F(HeadlessProgramTest, RemovalProgramRunsItsOwnStartScript) {
    WriteScript("PELTAN.SO4", ".op 0x026\n_end");
    ProgramResult r = Run(Install("peltan", "PELTAN"));
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_THAT(r.output, HasSubstr("text: 未定義命令です(38) (PELTAN.SO4) | buttons: OK"));
}

TEST_F(HeadlessProgramTest, AWaitingScriptEndsAtTheTimeBound) {
    // Without answers a Retry/Cancel box takes Cancel; a waiting script is
    // closed from outside once the virtual time is used up.
    WriteScript("INIT.SO4", "_wait_click 0\n_end");
    ProgramResult r = Run(Install("korva", "GAME"));
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.output, "");
    EXPECT_THAT(r.errors, HasSubstr("the virtual time bound of 5000 ms was reached"));
}

// The exit status tells whoever started the program how it ended: 0 for a
// normal end (the time bound included), 1 when start-up failed or a script
// error ended it. A start-up that failed without its .cfg says on standard
// error which file it looked for, and where.
struct ExitCase {
    const char* what;
    const char* script; // none: no start script
    bool withConfig;
    int status;
    const char* box;         // a line standard output must hold
    bool notesMissingConfig; // standard error names GAME.cfg
};

void PrintTo(const ExitCase& c, std::ostream* os) {
    *os << c.what;
}

class ExitStatusTest : public HeadlessProgramTest,
                       public ::testing::WithParamInterface<ExitCase> {};

TEST_P(ExitStatusTest, TellsHowTheProgramEnded) {
    const ExitCase& c = GetParam();
    if (c.script)
        WriteScript("INIT.SO4", c.script);
    if (c.withConfig)
        Write(root_ / "game" / "GAME.cfg",
              "GAME\n640\n480\n22000\n30096\nINIT.SO4\n\n\n\n\n1600\n1200\n\n1600\n1200\n"
              "\nGAME\nCD\n\n");
    ProgramResult r = Run(Install("korva", "GAME"));
    EXPECT_EQ(r.exitCode, c.status) << r.output << r.errors;
    if (c.box) {
        EXPECT_THAT(r.output, HasSubstr(c.box));
    } else {
        EXPECT_EQ(r.output, "");
    }
    const std::string note = "[run] start-up failed without a configuration file: GAME.cfg was "
                             "looked for in " +
                             (root_ / "game").string() + " and the built-in defaults were used\n";
    if (c.notesMissingConfig) {
        EXPECT_THAT(r.errors, HasSubstr(note));
    } else {
        EXPECT_THAT(r.errors, ::testing::Not(HasSubstr("configuration file")));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Ends, ExitStatusTest,
    ::testing::Values(
        ExitCase{"NormalEnd", "_end", false, 0, nullptr, false},
        ExitCase{"TimeBound", "_wait_click 0\n_end", false, 0, nullptr, false},
        ExitCase{"ScriptError", "_endwhile 99999\n_end", false, 1,
                 "text: jump 先が text の外です(99999) (INIT.SO4) | buttons: OK", false},
        ExitCase{"StartUpWithoutConfig", nullptr, false, 1, "初期化に失敗しました(InitNext)", true},
        ExitCase{"StartUpWithConfig", nullptr, true, 1, "初期化に失敗しました(InitNext)", false}));

// String work on the whole variable array in a loop is charged by its bytes,
// so the virtual time bound ends the run.
TEST_F(HeadlessProgramTest, LongStringLoopsEndAtTheTimeBound) {
    for (const char* op :
         {"_strncpy_text 0, 0, \"x\", 0x7FFFFFFF", "_strcat_text 734, \"xxxxxxxxxxxxxxxx\""}) {
        SCOPED_TRACE(op);
        WriteScript("INIT.SO4", std::string("loop:\n") + op + "\n_goto loop\n");
        fs::remove(root_ / "game" / "GAME");
        ProgramResult r = Run(Install("korva", "GAME"));
        EXPECT_EQ(r.exitCode, 0);
        EXPECT_THAT(r.errors, HasSubstr("the virtual time bound of 5000 ms was reached"));
    }
}

// An input dialog's line names the buttons it shows.
TEST_F(HeadlessProgramTest, DialogLinesNameTheirOwnButtons) {
    WriteScript("INIT.SO4", "_input_dialog R10, 1, 0, 64, \"名前\", \"名前を入れて下さい\", "
                            "\"決定\", \"やめる\"\n_end");
    ProgramResult r = Run(Install("korva", "GAME"));
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.output,
              "[input dialog] caption: 名前 | text: 名前を入れて下さい | buttons: 決定/やめる\n");
}

#ifdef KORVA_TEST_DESKTOP
// With no display to open the desktop program says so in one line and ends
// at once, touching nothing.
TEST_F(HeadlessProgramTest, DesktopProgramWithoutADisplayEndsWithOneLine) {
    // No display variable at all, and a driver named that shows nothing.
    for (const char* driver : {"", "offscreen", "dummy"}) {
        SCOPED_TRACE(driver);
        std::map<std::string, std::string> env;
        if (driver[0] != '\0')
            env["SDL_VIDEODRIVER"] = driver;
        ProgramResult r =
            RunProcess(BuildDir() / "korva", env, root_ / "stdout.txt", Environment::Empty);
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_EQ(r.output, "");
        EXPECT_EQ(r.errors, "no display to open: set DISPLAY or WAYLAND_DISPLAY to a running "
                            "display, or run with KORVA_PLATFORM=headless\n");
    }
}
#endif

TEST_F(HeadlessProgramTest, DebugPrintsGoToStandardErrorInUtf8) {
    WriteScript("INIT.SO4", "_let R1, 7\n_debug_print_value \"値 $AR1 \", 255\n_end");
    ProgramResult r = Run(Install("korva", "GAME"));
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.errors, "[debug] 値 7 255(0X000000FF)\n");
}

// The volume dialog answered from the file lowers the wave channel at once:
// the audio file shows the sound at a quarter of its level from then on, and
// the emulated card keeps its values in the data folder.
TEST_F(HeadlessProgramTest, AVolumeDialogAnswerIsHeardInTheAudioFile) {
    fixtures::PcmSound tone{1, 16, 22050, {}};
    for (int i = 0; i < 22050 * 3; ++i)
        tone.samples.push_back(static_cast<std::int16_t>(16000 * std::sin(i / 4.0)));
    auto wave = fixtures::PlainWaveFile(tone);
    Write(root_ / "game" / "A.WAV", std::string(wave.begin(), wave.end()));
    WriteScript("INIT.SO4", "_let R116, 1\n_load_volume_settings R100\n_load_wav 0, \"A.WAV\"\n"
                            "_play_wav 0, 1\n_wait 1000\n_volume_dialog R100\n_wait 1000\n_end");
    Write(root_ / "answers.txt", "slider 1039 250\nok\n");
    env_["KORVA_ANSWERS"] = (root_ / "answers.txt").string();
    env_["KORVA_AUDIO_OUT"] = (root_ / "out.wav").string();
    ProgramResult r = Run(Install("korva", "GAME"));
    EXPECT_EQ(r.exitCode, 0) << r.errors;
    EXPECT_THAT(r.output, HasSubstr("ﾎﾞﾘｭｰﾑの設定"));
    std::ifstream in(root_ / "out.wav", std::ios::binary);
    std::vector<std::uint8_t> file((std::istreambuf_iterator<char>(in)), {});
    auto sound = fixtures::ReadPlainWave(file);
    ASSERT_TRUE(sound.has_value());
    auto peak = [&](std::size_t fromMs, std::size_t toMs) {
        return PeakBetween(*sound, fromMs, toMs);
    };
    // The dialog opens about a second in; the run ends about a second later.
    const std::size_t endMs = sound->samples.size() / 2 * 10 / 441;
    long before = peak(200, 900), after = peak(endMs - 800, endMs - 100);
    ASSERT_GT(before, 8000);
    EXPECT_NEAR(static_cast<double>(after) / before, 0.25, 0.02);
    // The wave channel kept its level (restore box off), and so did the card.
    std::ifstream card(root_ / "data" / "sound_card.txt");
    std::string text((std::istreambuf_iterator<char>(card)), {});
    EXPECT_THAT(text, HasSubstr("control 0 2 4000\n")); // the wave-out line under the speakers
}

// A movie with a tone played to its end by the real program: its media
// events on standard error and its sound in the audio file, from the play to
// the movie's end and no further.
TEST_F(HeadlessProgramTest, AMoviePlaysWithItsSoundInTheAudioFile) {
    fixtures::MovieSpec movie;
    movie.frames = 20; // two seconds at 10 frames a second
    movie.colour = [](int frame) { return frame < 10 ? 0xE02020u : 0x20C040u; };
    movie.tone = true;
    std::string why;
    ASSERT_TRUE(fixtures::WriteMovie(movie, root_ / "game" / "OPENING.AVI", &why)) << why;
    WriteScript("INIT.SO4", "_wait_until 1000\n"
                            "_play_video R1, \"OPENING.AVI\", 0, 100, 100, 64, 48, 0, 0, 1\n"
                            "_wait_video\n_wait 1000\n_end");
    env_["KORVA_AUDIO_OUT"] = (root_ / "out.wav").string();
    ProgramResult r = Run(Install("korva", "GAME"));
    EXPECT_EQ(r.exitCode, 0) << r.errors;
    for (const char* line : {"[debug] video open: avivideo ", "[debug] video play: ",
                             "[debug] video end\n", "[debug] video close: "})
        EXPECT_THAT(r.errors, HasSubstr(line));
    std::ifstream in(root_ / "out.wav", std::ios::binary);
    std::vector<std::uint8_t> file((std::istreambuf_iterator<char>(in)), {});
    auto sound = fixtures::ReadPlainWave(file);
    ASSERT_TRUE(sound.has_value());
    EXPECT_LT(PeakBetween(*sound, 100, 950), 10);
    EXPECT_GT(PeakBetween(*sound, 1100, 2900), 4000);
    EXPECT_LT(PeakBetween(*sound, 3200, 3900), 10);
}

} // namespace
} // namespace korva::test
