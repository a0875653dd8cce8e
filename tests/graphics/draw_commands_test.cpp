// The drawing and image commands run from assembled scripts on the headless
// host: the palette operand of the 8-bit image loads, the optional groups of
// _load_grph24b, failed loads ending the program, BMP saving with and
// without its result variable, and the fills, copies and copy patterns with
// when they wait. Pixels are read from the surfaces and from the windows'
// framebuffers.
#include "fixtures/bmp_writer.h"
#include "graphics/bmp_reader.h"
#include "graphics/fill_copy_support.h"
#include "graphics/window_blit.h"
#include "support/program_run.h"

#include <gmock/gmock.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include <unistd.h>

namespace korva::test {
namespace {

using fixtures::BmpPicture;
using ::testing::ElementsAre;

// TickHook is a plain function and captures nothing, so what a tick should do in the running test
// is handed over through this variable.
std::function<void(Engine&)> gTick;
void TickHook(Engine& e) {
    // Calling an empty std::function throws, and gTick is empty before Run sets it and after
    // TearDown clears it.
    if (gTick)
        gTick(e);
}

// A 4 x 2 8-bit picture using palette entries 10 to 13 of a 32-entry
// palette; each variant has other colours.
BmpPicture Paletted(int variant) {
    BmpPicture bmp;
    bmp.width = 4;
    bmp.height = 2;
    bmp.bitCount = 8;
    // Red, green and blue are 8 * i, i and 0x40 + variant, so entry 11 is 0x580B40 in variant 0
    // and 0x580B43 in variant 3. The low byte tells which file a palette came from. The largest
    // red, 8 * 31 = 0xF8, still fits in its byte.
    for (int i = 0; i < 32; ++i)
        bmp.palette.push_back(
            static_cast<std::uint32_t>(0x010000 * (8 * i) + 0x0100 * i + 0x40 + variant));
    // The second row mirrors the first, so a picture loaded upside down fails the pixel check.
    // Pixel (1, 0) has index 11, the entry the window and colour table checks look at.
    bmp.pixels = {10, 11, 12, 13, 13, 12, 11, 10};
    return bmp;
}

// Builds a 24-bit picture whose red gives the column and green the row: pixel (5, 1) is 0x673211.
// Up to 13 columns and 6 rows the values fit in a byte; beyond that a component would spill into
// its neighbour.
BmpPicture Colours(int w, int h) {
    BmpPicture bmp;
    bmp.width = w;
    bmp.height = h;
    bmp.bitCount = 24;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            bmp.pixels.push_back(
                static_cast<std::uint32_t>((x * 20 + 3) << 16 | (y * 50) << 8 | 0x11));
    return bmp;
}

class DrawCommandsTest : public FillCopyTest {
  protected:
    // gTick holds a lambda that captures the fixture, so it is dropped here before the fixture is
    // destroyed.
    void TearDown() override {
        gTick = nullptr;
        FillCopyTest::TearDown();
    }

    // Runs `source` as the start script; its n-th probe instruction (".op
    // 0x3F0", written PROBE) calls probes[n]. Engine ticks are counted.
    int Run(std::string source, const std::vector<std::function<void(Engine&)>>& probes) {
        // Each search starts again from the front; the loop ends because the replacement text does
        // not itself contain PROBE.
        for (std::size_t at; (at = source.find("PROBE")) != std::string::npos;)
            source.replace(at, 5, ".op 0x3F0");
        WriteScript("INIT.SO4", source);
        std::size_t next = 0;
        // The lambda refers to `next` and `probes` by reference, so it is valid only until Run
        // returns.
        gProbe = [&](Engine& e) {
            // The hook is set anew at each probe, so ticks are counted from the first probe
            // onwards, not from the program's start.
            e.hooks.AnimeTick = &TickHook;
            // A failed ASSERT leaves the lambda, so a script with more PROBE lines than probes
            // fails the test instead of indexing past the vector.
            ASSERT_LT(next, probes.size());
            // The index advances before the probe is called, so a probe counts as reached even
            // when its own checks fail.
            probes[next++](e);
        };
        gTick = [&](Engine&) { ++ticks_; };
        RunProgram(KorvaTestProfile());
        // The number of probes reached tells how far the script got: a command that ends the
        // program leaves the later probes uncounted, and tests of failures expect 1.
        return static_cast<int>(next);
    }

    void WriteBmp(const std::string& name, const BmpPicture& bmp) {
        WriteGameFile(name, fixtures::BuildBmp(bmp));
    }

    // The main window's pixel, 0x00RRGGBB.
    std::uint32_t MainPixel(Engine& e, int x, int y) {
        // Without a framebuffer the result is 0xDEAD, which no palette entry made by Paletted can
        // equal, as their low bytes run from 0x40 up by the variant. The mask drops the top byte
        // so that colours compare as plain RGB.
        const Framebuffer* fb = e.host.WindowPixels(e.surfaces[0].window);
        return fb ? fb->pixels[static_cast<std::size_t>(y * fb->width + x)] & 0xFFFFFF : 0xDEAD;
    }

    // Runs on through the whole test without being reset; probes compare it with a value noted
    // earlier.
    int ticks_ = 0;
};

TEST_F(DrawCommandsTest, ThePaletteOperandOfTheEightBitLoads) {
    struct Case {
        const char* command; // loads P<n>.BMP into surface 0
        int firstVar;        // where entry 0 went; -1 nowhere
        bool toBase;
        bool applied; // the surfaces' colour tables and the window changed
    };
    // The sixth operand selects where the palette goes. With -4 the number after the variable is
    // subtracted: R100 and 16 put entry 0 in variable 84 and entry 16 in variable 100. With -2 the
    // palette is dropped, with -3 it reaches the base table only, and with 5 it is also applied to
    // the surface and its window.
    const Case cases[] = {
        {"_load_grph256 0, -1, 0, 0, 0, 0, R100, \"P0.BMP\"", 100, false, false},
        {"_load_grph256b 0, -1, 0, 0, 0, -4, R100, 16, \"P1.BMP\"", 84, false, false},
        {"_load_grph256 0, -1, 0, 0, 0, -2, R100, \"P2.BMP\"", -1, false, false},
        {"_load_grph256 0, -1, 0, 0, 0, -3, R100, \"P3.BMP\"", -1, true, false},
        {"_load_grph256 0, -1, 0, 0, 0, 5, R100, \"P4.BMP\"", -1, true, true},
    };
    std::vector<BmpPicture> bmps;
    // One probe runs before the first load and one after each, so five loads need six probes; the
    // script and the probe list must be extended together.
    std::string source = "PROBE\n";
    for (std::size_t k = 0; k < std::size(cases); ++k) {
        bmps.push_back(Paletted(static_cast<int>(k)));
        WriteBmp("P" + std::to_string(k) + ".BMP", bmps.back());
        source += std::string(cases[k].command) + "\nPROBE\n";
    }
    source += "_end";

    ColorTable baseBefore{}, tableBefore{};
    std::uint32_t windowBefore = 0;
    std::vector<std::int32_t> varsBefore;
    auto capture = [&](Engine& e) {
        // Variables 84 to 131 cover both destinations, 84 to 115 for the -4 case and 100 to 131
        // for the plain one.
        varsBefore.assign(e.scriptVars.begin() + 84, e.scriptVars.begin() + 132);
        baseBefore = e.palette.baseColorTable;
        tableBefore = e.surfaces[0].dib.colorTable;
        windowBefore = MainPixel(e, 1, 0);
    };
    std::vector<std::function<void(Engine&)>> probes = {capture};
    for (std::size_t k = 0; k < std::size(cases); ++k) {
        // `k` is captured by value because the probes run after this loop has ended; the vectors
        // and the saved state outlive the run and can be taken by reference.
        probes.push_back([&, k](Engine& e) {
            const Case& c = cases[k];
            const BmpPicture& bmp = bmps[k];
            SCOPED_TRACE(c.command);
            const Surface& s = e.surfaces[0];
            // The surface holds the file's palette indices unchanged, whatever happens to the
            // palette.
            for (int y = 0; y < 2; ++y)
                for (int x = 0; x < 4; ++x)
                    EXPECT_EQ(Px(s, x, y), bmp.pixels[static_cast<std::size_t>(y * 4 + x)]);
            // Only the 32 entries present in the file are compared. Where the base table is not a
            // target, it must equal what the previous probe saw.
            for (std::size_t i = 0; i < 32; ++i) {
                if (c.firstVar >= 0) {
                    EXPECT_EQ(e.scriptVars[static_cast<std::size_t>(c.firstVar) + i],
                              static_cast<std::int32_t>(bmp.palette[i]));
                }
                EXPECT_EQ(e.palette.baseColorTable[i], c.toBase ? bmp.palette[i] : baseBefore[i]);
            }
            // The earlier cases have left palettes in these variables, so a stray write of the new
            // variant's colours would show.
            if (c.firstVar < 0) {
                EXPECT_EQ(std::vector<std::int32_t>(e.scriptVars.begin() + 84,
                                                    e.scriptVars.begin() + 132),
                          varsBefore);
            }
            // Entry 11 is one of the game's colours; no fade is set.
            if (c.toBase) {
                EXPECT_EQ(e.palette.dibColorTable[11] & 0xFFFFFF, bmp.palette[11]);
            }
            // The -3 case is the telling one: the game's table already has 0x580B43 for entry 11,
            // yet the surface's own table and the window keep the colour from before.
            EXPECT_EQ(s.dib.colorTable[11] & 0xFFFFFF,
                      c.applied ? bmp.palette[11] : tableBefore[11] & 0xFFFFFF);
            EXPECT_EQ(MainPixel(e, 1, 0), c.applied ? bmp.palette[11] : windowBefore);
            // Must come last: the state after this load becomes the baseline for the next case,
            // and capturing earlier would compare the state with itself.
            capture(e);
        });
    }
    EXPECT_EQ(Run(source, probes), static_cast<int>(probes.size()));
    EXPECT_THAT(BoxTexts(), ElementsAre());
}

// Three loads of one 6 x 3 picture use the optional operands step by step: none, four result
// variables, then the variables and a channel mask.
TEST_F(DrawCommandsTest, LoadGrph24bReportsWhereThePictureLanded) {
    const BmpPicture bmp = Colours(6, 3);
    WriteBmp("C.BMP", bmp);
    const std::string vars = "R10, R11, R12, R13";
    EXPECT_EQ(Run("PROBE\n"
                  "_load_grph24b 5, -1, 0, 1, 2, \"C.BMP\"\n"
                  "PROBE\n"
                  "_load_grph24b 5, -1, 0, 4, 1, \"C.BMP\", " +
                      vars +
                      "\n"
                      "PROBE\n"
                      "_load_grph24b 5, -1, 0, 0, 0, \"C.BMP\", " +
                      vars +
                      ", 5\n"
                      "PROBE\n_end",
                  {[&](Engine& e) {
                       Make(e, 5, 24, 8, 4, 1);
                       // Set to something other than 7 so that the first load, which gives no
                       // mask, is seen to put 7 back.
                       e.images.pt1ChannelMask = 3;
                       // No load reports -7, so a variable still holding it was not written.
                       for (int v = 10; v < 14; ++v)
                           e.scriptVars[static_cast<std::size_t>(v)] = -7;
                   },
                   [&](Engine& e) {
                       EXPECT_EQ(e.images.pt1ChannelMask, 7);
                       EXPECT_EQ(e.scriptVars[10], -7); // no variables given
                       const Surface& s = e.surfaces[5];
                       // The picture's first pixel lands at the given position (1, 2). SwapRB
                       // brings the file's colour into the byte order Px returns for 24-bit
                       // surfaces.
                       EXPECT_EQ(Px(s, 1, 2), SwapRB(bmp.pixels[0]));
                       // Surface pixel (6, 3) is picture pixel (5, 1), at index 5 + 1 * 6. The
                       // picture's third row would fall on y = 4, below the surface's 4 rows, and
                       // is cut off.
                       EXPECT_EQ(Px(s, 6, 3), SwapRB(bmp.pixels[5 + 6]));
                       EXPECT_TRUE(WindowShows(e, 5, 0, 0, 8, 4));
                   },
                   [&](Engine& e) {
                       // Drawn from (4, 1), clipped to 4 x 3; the full size reported.
                       EXPECT_THAT(std::vector<std::int32_t>(e.scriptVars.begin() + 10,
                                                             e.scriptVars.begin() + 14),
                                   ElementsAre(4, 1, 6, 3));
                       // The last column that fits: x = 7 is picture column 3 and y = 3 is picture
                       // row 2, index 15.
                       EXPECT_EQ(Px(e.surfaces[5], 7, 3), SwapRB(bmp.pixels[3 + 2 * 6]));
                       EXPECT_TRUE(WindowShows(e, 5, 0, 0, 8, 4));
                   },
                   [&](Engine& e) {
                       // The operand after the four variables is stored as the mask.
                       EXPECT_EQ(e.images.pt1ChannelMask, 5);
                       EXPECT_THAT(std::vector<std::int32_t>(e.scriptVars.begin() + 10,
                                                             e.scriptVars.begin() + 14),
                                   ElementsAre(0, 0, 6, 3));
                   }}),
              4);
    EXPECT_THAT(BoxTexts(), ElementsAre());
}

// A load that must stop the program, with the texts of the message boxes it shows on the way; an
// empty list means that it stops silently.
struct FailedLoad {
    const char* command;
    std::vector<std::string> boxes;
};

const FailedLoad kFailedLoads[] = {
    {"_load_grph24b 5, -1, 0, 0, 0, \"NONE.BMP\"", {"NONE.BMP が open できません (INIT.SO4)"}},
    {"_load_grph256 5, -1, 0, 0, 0, 0, R1, \"NONE.BMP\"",
     {"NONE.BMP が open できません (INIT.SO4)"}},
    {"_load_grph256b 5, -1, 0, 0, 0, 0, R1, 0, \"NONE.BMP\"",
     {"NONE.BMP が open できません (INIT.SO4)"}},
    {"_load_grph16 5, -1, 0, 0, 0, 0, R1, 0, \"NONE.P16\"",
     {"NONE.P16 が open できません (INIT.SO4)"}},
    // A JPEG that does not decode fails without a box.
    {"_load_grph24b 5, -1, 0, 0, 0, \"C.JPG\"", {}},
};

// The parameter is an index into kFailedLoads, so a new table row becomes a test of its own
// without further changes.
class FailedLoadTest : public DrawCommandsTest, public ::testing::WithParamInterface<int> {};

TEST_P(FailedLoadTest, EndsTheProgram) {
    const FailedLoad& c = kFailedLoads[GetParam()];
    // The file starts with the JPEG marker FF D8 but holds no image. It is written for each row,
    // though only the last one loads it.
    WriteGameFile("C.JPG", std::string_view("\xFF\xD8 not decoded"));
    // The answer has to be queued before the run, since the box comes up while the script is
    // running; the JPEG row shows no box and leaves it unused.
    Reply(IdCancel);
    // The second probe does nothing but must be there: if the load wrongly let the script go on,
    // Run would return 2 and the comparison would report it.
    EXPECT_EQ(Run(std::string("PROBE\n") + c.command + "\nPROBE\n_end",
                  {[&](Engine& e) { Make(e, 5, 24, 4, 4); }, [](Engine&) {}}),
              1);
    EXPECT_EQ(BoxTexts(), c.boxes);
}

INSTANTIATE_TEST_SUITE_P(Commands, FailedLoadTest,
                         ::testing::Range(0, static_cast<int>(std::size(kFailedLoads))));

// Saves once without a result variable, once with one, and once into a folder that does not exist.
// With a variable given, the failure is reported there and the script goes on to its second probe.
TEST_F(DrawCommandsTest, SaveGrphFollowsTheResultVariableConvention) {
    EXPECT_EQ(Run("PROBE\n"
                  "_save_grph 5, 0, 0, 2, 2, \"OK1.BMP\"\n"
                  "_save_grph 5, 0, 0, 2, 2, \"OK2.BMP\", R20\n"
                  "_save_grph 5, 0, 0, 2, 2, \"C:\\\\NODIR\\\\X.BMP\", R21\n"
                  "PROBE\n_end",
                  {[&](Engine& e) {
                       Make(e, 5, 24, 4, 4);
                       // 9 is neither result, so both the 0 and the 1 must have been written by
                       // the commands.
                       e.scriptVars[20] = e.scriptVars[21] = 9;
                   },
                   [&](Engine& e) {
                       EXPECT_EQ(e.scriptVars[20], 0);
                       EXPECT_EQ(e.scriptVars[21], 1);
                   }}),
              2);
    EXPECT_THAT(BoxTexts(), ElementsAre()); // the failed create asked nothing
    // 54 bytes of headers, two rows of two 24-bit pixels, each 6 bytes padded to 8, and 2 more
    // bytes at the end: 72 in all.
    EXPECT_EQ(ReadHostFile(GameDir() / "OK1.BMP").size(), 54u + 2 * 8 + 2);
    EXPECT_TRUE(std::filesystem::exists(GameDir() / "OK2.BMP"));
}

// The probes between the commands note the tick count in `at`, and the next probe compares: an
// unchanged count means that the command finished without giving up its time slice.
TEST_F(DrawCommandsTest, FillsAndCopiesWaitOnlyForADissolve) {
    int at = 0;
    EXPECT_EQ(Run("PROBE\n"
                  "_cls 0, 7, 5, 1, 1, 2, 2\n"
                  "PROBE\n"
                  "_cls 1, 8, 5, 0, 0, 4, 1\n"
                  "PROBE\n"
                  "_cls3 1, 9, 5, 0, 3, 4, 1\n"
                  "PROBE\n"
                  "_copy 0, -1, 5, 0, 0, 4, 4, 6, 0, 0\n"
                  "_cls2 0, 0x00332211, 7, 0, 0, 2, 1\n"
                  "_copy2 0, 0x00332211, 7, 0, 0, 3, 1, 8, 0, 0\n"
                  "PROBE\n_end",
                  {[&](Engine& e) {
                       Make(e, 5, 8, 4, 4, 1);
                       Make(e, 6, 8, 4, 4, 0);
                       Make(e, 7, 24, 3, 1, 0);
                       Make(e, 8, 24, 3, 1, 0);
                       // A colour that neither the fill nor the copy uses, so pixels that were
                       // skipped can be told from pixels that were written.
                       Paint(e.surfaces[8], 0x445566);
                       at = ticks_;
                   },
                   [&](Engine& e) {
                       EXPECT_EQ(ticks_, at); // done at once, in the same slice
                       // The fill starts at (1, 1) and is 2 x 2, so (1, 1) and (2, 2) are its
                       // opposite corners.
                       EXPECT_EQ(Px(e.surfaces[5], 1, 1), 7u);
                       EXPECT_EQ(Px(e.surfaces[5], 2, 2), 7u);
                       EXPECT_TRUE(WindowShows(e, 5, 0, 0, 4, 4));
                       at = ticks_;
                   },
                   [&](Engine& e) {
                       EXPECT_GE(ticks_ - at, 8); // eight steps of the dither
                       EXPECT_EQ(Px(e.surfaces[5], 3, 0), 8u);
                       EXPECT_TRUE(WindowShows(e, 5, 0, 0, 4, 4));
                       at = ticks_;
                   },
                   [&](Engine& e) {
                       EXPECT_EQ(ticks_, at); // no dissolve without refresh: nothing drawn
                       EXPECT_EQ(Px(e.surfaces[5], 0, 3), 0u);
                   },
                   [&](Engine& e) {
                       // Surface 6 now shows both earlier fills: 7 from the rectangle and 8 from
                       // the dissolved top row.
                       EXPECT_EQ(Px(e.surfaces[6], 1, 1), 7u);
                       EXPECT_EQ(Px(e.surfaces[6], 0, 0), 8u);
                       // Pixels of the key colour 0x00BBGGRR 0x00332211 are left out.
                       EXPECT_EQ(Px(e.surfaces[8], 0, 0), 0x445566u);
                       EXPECT_EQ(Px(e.surfaces[8], 1, 0), 0x445566u);
                       // _cls2 coloured only the first two pixels of surface 7. The third was
                       // still 0, which is not the key colour, and so was copied over 0x445566.
                       EXPECT_EQ(Px(e.surfaces[8], 2, 0), 0u);
                   }}),
              5);
    EXPECT_THAT(BoxTexts(), ElementsAre());
}

// The sixteen operands fill the 64-byte table four bytes at a time, lowest byte first: 0x04030201
// becomes 1, 2, 3, 4, and 0x7F000080 ends the table as 0x80, 0, 0, 0x7F.
TEST_F(DrawCommandsTest, CopyPatternCommands) {
    EXPECT_EQ(Run("_set_copy_pat_tiles 0x04030201, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, "
                  "0x7F000080\n"
                  "PROBE\n"
                  "_set_copy_pat 9, 0, 2, 0, 0\n"
                  "PROBE\n_end",
                  {[&](Engine& e) {
                       const CopyPatTable& t = e.fillCopy.copyPatTable;
                       EXPECT_THAT(std::vector<int>(t.begin(), t.begin() + 5),
                                   ElementsAre(1, 2, 3, 4, 0));
                       EXPECT_THAT(std::vector<int>(t.begin() + 60, t.begin() + 64),
                                   ElementsAre(0x80, 0, 0, 0x7F));
                   },
                   [](Engine&) {}}),
              1); // surface 9 has no pixels: the program ends
    EXPECT_THAT(BoxTexts(), ElementsAre("SetCopyPat に失敗しました (INIT.SO4)"));
}

// Surface 5 does have pixels here, so the failure comes from the pattern number 18 and not from a
// missing surface.
TEST_F(DrawCommandsTest, GetCopyPatOutsideThePatternsEndsTheProgram) {
    EXPECT_EQ(Run("PROBE\n_get_copy_pat 5, 0, 18, 0, 0\nPROBE\n_end",
                  {[&](Engine& e) { Make(e, 5, 8, 64, 8); }, [](Engine&) {}}),
              1);
    EXPECT_THAT(BoxTexts(), ElementsAre("GetCopyPat に失敗しました (INIT.SO4)"));
}

// The bundled demo loads its title picture into the main window: the
// screenshot of a headless run shows every pixel of TITLE.BMP in the
// picture's own colours, but for the 16 x 16 mark blinking in its lower
// right corner, which shows the letters' or their shadow's colour.
TEST(DemoPicture, TheScreenshotShowsTheTitlePicture) {
    namespace fs = std::filesystem;
    // The process id keeps test processes running at the same time out of each other's folders.
    const fs::path root =
        fs::temp_directory_path() / ("korva-demo-shot-" + std::to_string(::getpid()));
    fs::create_directories(root);
    const ProgramResult r = RunProcess(BuildDir() / "demo" / "DEMO",
                                       {{"KORVA_PLATFORM", "headless"},
                                        {"KORVA_DATA_DIR", (root / "data").string()},
                                        {"KORVA_LOCK_DIR", (root / "locks").string()},
                                        {"KORVA_MAX_MS", "2000"},
                                        {"KORVA_SCREENSHOT", (root / "shot.bmp").string()}},
                                       root / "stdout.txt");
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.output, "");
    // A file that cannot be opened gives an empty vector, which the size checks below turn into a
    // failure.
    auto read = [](const fs::path& path) {
        std::ifstream in(path, std::ios::binary);
        return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), {});
    };
    const std::vector<std::uint8_t> title = read(BuildDir() / "demo" / "TITLE.BMP");
    const std::vector<std::uint8_t> shot = read(root / "shot.bmp");
    // Both files are in memory by now. Cleaning up before the assertions means that a failed one,
    // which returns at once, leaves no folder behind.
    fs::remove_all(root);
    // 1078 is 54 bytes of headers plus 256 palette entries of 4 bytes, so the palette lookup below
    // stays inside the file for any index byte.
    ASSERT_GT(title.size(), 1078u);
    ASSERT_GT(shot.size(), 54u);
    // Offset 10 of a BMP holds where its pixel data starts; 18 and 22 hold the width and height.
    const std::uint32_t titleBits = *ReadLe32(title, 10), shotBits = *ReadLe32(shot, 10);
    const int w = 640, h = 480;
    ASSERT_EQ(ReadLe32(shot, 18), static_cast<std::uint32_t>(w));
    ASSERT_EQ(ReadLe32(shot, 22), static_cast<std::uint32_t>(h));
    ASSERT_GE(shot.size(), shotBits + static_cast<std::size_t>(h) * w * 3);
    // Mismatches are counted and checked once, as an EXPECT per pixel could print 307200 messages.
    int wrong = 0;
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            // Both files are bottom-up; the title's rows are 640 bytes, the
            // screenshot's 1920.
            const std::size_t row = static_cast<std::size_t>(h - 1 - y);
            const std::uint8_t index = title[titleBits + row * w + static_cast<std::size_t>(x)];
            // A palette entry is stored as blue, green, red and an unused byte; read as a
            // little-endian word and masked it is 0x00RRGGBB, the form `got` is put together in.
            const std::uint32_t want = *ReadLe32(title, 54 + 4u * index) & 0xFFFFFF;
            const std::size_t at = shotBits + (row * w + static_cast<std::size_t>(x)) * 3;
            const std::uint32_t got = std::uint32_t{shot[at]} | std::uint32_t{shot[at + 1]} << 8 |
                                      std::uint32_t{shot[at + 2]} << 16;
            // The 16 x 16 square from (608, 448), which ends 16 pixels short of the right and
            // bottom edges. When the shot falls within the blinking is not fixed, so either of two
            // palette colours is accepted there.
            const bool mark = x >= 608 && x < 624 && y >= 448 && y < 464;
            if (mark)
                wrong += got != (*ReadLe32(title, 54 + 4u * 210) & 0xFFFFFF) &&
                         got != (*ReadLe32(title, 54 + 4u * 211) & 0xFFFFFF);
            else
                wrong += got != want;
        }
    }
    EXPECT_EQ(wrong, 0);
}

} // namespace
} // namespace korva::test
