// The chip, sprite, line and animation commands from assembled scripts:
// operand lists, the show and off-screen forms and what reaches the window,
// segment counts of the list forms, the Retry/Cancel and result-variable
// paths, and the animation commands' refusals ending the program.
#include "graphics/fill_copy_support.h"
#include "graphics/window_blit.h"

#include <gmock/gmock.h>

#include <functional>
#include <string>
#include <vector>

namespace korva::test {
namespace {

using ::testing::ElementsAre;

// Runs script text through the whole program, with C++ checks called at marked points of the
// script. The script and the probes run inside Run, so a test's later checks see the program
// already ended.
class ScriptDrawTest : public FillCopyTest {
  protected:
    // Runs `source`; its n-th PROBE calls probes[n]. Returns the probes run.
    int Run(std::string source, const std::vector<std::function<void(Engine&)>>& probes,
            const ProgramProfile& profile = KorvaTestProfile()) {
        // The search starts from the front each time and still ends, because the replacement holds
        // no PROBE of its own. The numbers of probes therefore follow the order in which the
        // script reaches them, not their place in the text.
        for (std::size_t at; (at = source.find("PROBE")) != std::string::npos;)
            source.replace(at, 5, ".op 0x3F0");
        // The start script's name depends on the program: a Peltan profile gets PELTAN.SO4, all
        // others INIT.SO4.
        WriteScript(profile.kind == ProgramKind::Peltan ? "PELTAN.SO4" : "INIT.SO4", source);
        std::size_t next = 0;
        // The lambda holds next and probes by reference, so it may only be called while this
        // function is running.
        gProbe = [&](Engine& e) {
            // The assertion leaves only the lambda: one probe too many fails the test, but the
            // script goes on.
            ASSERT_LT(next, probes.size());
            probes[next++](e);
        };
        RunProgram(profile);
        // The count tells a script that ran to its end from one that was ended early, which is why
        // tests compare it.
        return static_cast<int>(next);
    }
    // Whether the main window shows pixel (x, y) of surface 0.
    static bool Shows(Engine& e, int x, int y) {
        // Surface 0 must be an 8-bit one, as its pixel is used as an index into the colour table;
        // the top byte of the entry is dropped before comparing. The comparison is with the
        // surface as it is now, so false means that the window still holds an older colour, and a
        // pixel drawn in the old colour would count as shown. Without window pixels the answer is
        // false.
        const Surface& s = e.surfaces[0];
        const Framebuffer* fb = e.host.WindowPixels(s.window);
        return fb && fb->pixels[static_cast<std::size_t>(y * fb->width + x)] ==
                         (s.dib.colorTable[Px(s, x, y)] & 0xFFFFFF);
    }
};

// After the surface and the colour, a polyline takes two values per point, and a list of separate
// lines takes four per segment. Values that do not make up a whole point or segment are dropped.
TEST_F(ScriptDrawTest, LineCommandsCountTheirValuesAndOnlyTheShowFormsReachTheWindow) {
    EXPECT_EQ(Run("PROBE\n"
                  "_line8 0, 9, 0, 0, 9, 0\n"
                  "_polyline8 5, 1, 0, 0, 3, 0, 3, 3\n"
                  "_polyline8 5, 2, 0, 5, 3, 5, 3, 8, 7\n"
                  "_lines8 5, 3, 10, 0, 12, 0, 10, 2, 12, 2\n"
                  "_lines8 5, 4, 10, 5, 12, 5, 10, 7, 12, 7, 1, 1, 1\n"
                  "_line24 6, 0x112233, 0, 0, 1, 0\n"
                  "PROBE\n"
                  "_line8_show 0, 9, -5, -5, 5, 5\n"
                  "PROBE\n_end",
                  {[&](Engine& e) {
                       Make(e, 5, 8, 16, 16);
                       Make(e, 6, 24, 4, 4);
                       Paint(e.surfaces[5], 0);
                       Paint(e.surfaces[0], 0);
                       // Brings the window level with the cleared surface, so that a later
                       // difference can only come from a line drawn without a refresh.
                       RefreshWindowRect(e, 0, 0, 0, 16, 16);
                   },
                   [&](Engine& e) {
                       const Surface& s = e.surfaces[5];
                       EXPECT_EQ(Px(e.surfaces[0], 5, 0), 9u);
                       EXPECT_FALSE(Shows(e, 5, 0)); // the plain form left the window
                       EXPECT_EQ(Px(s, 3, 3), 1u);   // two segments from six values
                       EXPECT_EQ(Px(s, 3, 8), 2u);   // seven values: still two segments
                       EXPECT_EQ(Px(s, 12, 2), 3u);  // eight values: two segments
                       EXPECT_EQ(Px(s, 12, 7), 4u);  // eleven: still two
                       // The three values left over in the list of eleven, 1, 1, 1, must not draw
                       // anything.
                       EXPECT_EQ(Px(s, 1, 1), 0u);
                       EXPECT_EQ(Px(e.surfaces[6], 1, 0), 0x112233u);
                   },
                   [&](Engine& e) {
                       // Refreshed: (0, 0, 6, 6) from the listed end points, clamped.
                       EXPECT_TRUE(Shows(e, 0, 0));
                       EXPECT_TRUE(Shows(e, 5, 0)); // also the earlier plain line's pixels
                       EXPECT_TRUE(Shows(e, 5, 5));
                       // The plain line runs on to x = 9 in the surface, but the refresh ended
                       // before x = 6, so the window still has the old colour here.
                       EXPECT_FALSE(Shows(e, 6, 0));
                   }}),
              3);
}

// One 2 x 2 block goes through each way of drawing, and its lower right pixel, 4, is looked for at
// each target. The sprites are then saved, allocated anew at another size and loaded, to show that
// a sprite survives the trip through the files.
TEST_F(ScriptDrawTest, ChipAndSpriteCommandsDrawTheSamePixelsOnAndOffScreen) {
    EXPECT_EQ(Run("PROBE\n"
                  "_chip_alloc 4096\n"
                  "_get_chip 5, 0, -1, 0, 0, 2, 2\n"
                  "_put_chip_offscreen 0, 0, 0, 0, -1, 0, 0, -1, -1\n"
                  "PROBE\n"
                  "_put_chip 0, 0, 4, 0, -1, 0, 0, -1, -1\n"
                  "_put_chip_frame_offscreen 0, 8, 0, 1, 1, 0, -1, 0, -1, 0, -1, 0, -1, 0, -1, "
                  "0, -1, 0, -1, 0, -1, 0, -1\n"
                  "_sprite_alloc 4096\n"
                  "_get_sprite08 5, 3, 7, 0, 0, 2, 2\n"
                  "_put_sprite08 3, 0, 12, 0\n"
                  "_get_sprite24 6, 0, -1, 0, 0, 2, 1\n"
                  "_put_sprite24 0, 6, 2, 2\n"
                  "_save_sprite \"A.IDX\", \"A.DAT\"\n"
                  "_sprite_alloc 8192\n"
                  "_load_sprite \"A.IDX\", \"A.DAT\"\n"
                  "_put_sprite08 3, 0, 12, 4\n"
                  "PROBE\n_end",
                  {[&](Engine& e) {
                       Surface& s = Make(e, 5, 8, 4, 4);
                       // The four pixels all differ, so a shifted or mirrored block would be
                       // noticed; the 7 at (1, 0) is the value the 8-bit sprite is cut with as its
                       // key.
                       SetPx(s, 0, 0, 1);
                       SetPx(s, 1, 0, 7);
                       SetPx(s, 0, 1, 3);
                       SetPx(s, 1, 1, 4);
                       Surface& t = Make(e, 6, 24, 4, 4);
                       SetPx(t, 0, 0, 0x010203);
                       SetPx(t, 1, 0, 0x040506);
                       Paint(e.surfaces[0], 0);
                       RefreshWindowRect(e, 0, 0, 0, 16, 8);
                   },
                   [&](Engine& e) {
                       EXPECT_EQ(Px(e.surfaces[0], 1, 1), 4u);
                       // The chip is in the surface already, but the off-screen form did not
                       // refresh the window.
                       EXPECT_FALSE(Shows(e, 1, 1));
                   },
                   [&](Engine& e) {
                       const Surface& s = e.surfaces[0];
                       // The targets are x = 0 off screen, x = 4 shown and x = 8 by the off-screen
                       // frame form.
                       for (int x : {0, 4, 8})
                           EXPECT_EQ(Px(s, x + 1, 1), 4u) << x;
                       EXPECT_TRUE(Shows(e, 5, 1));
                       EXPECT_FALSE(Shows(e, 9, 1)); // the off-screen frame
                       // The sprite lies at (12, 0), so its key pixel (1, 0) falls on (13, 0) and
                       // leaves the painted 0 there.
                       EXPECT_EQ(Px(s, 13, 0), 0u);  // key 7 is transparent
                       EXPECT_EQ(Px(s, 12, 0), 1u);
                       // The second drawing is at (12, 4), so source pixel (0, 1) with value 3
                       // lands on (12, 5).
                       EXPECT_EQ(Px(s, 12, 5), 3u); // drawn again after the load
                       EXPECT_EQ(Px(e.surfaces[6], 3, 2), 0x040506u);
                       // The load fills the pool of the second allocation and does not bring back
                       // the 4096 of the time of saving.
                       EXPECT_EQ(e.sprites.capacity, 8192);
                   }}),
              3);
}

// The pixels alone, 8 x 8 at one byte each, take up the 64 allocated. Nothing changes between the
// tries, so Retry fails in the same way and asks again, and Cancel then ends the program.
TEST_F(ScriptDrawTest, ACutThatDoesNotFitAsksAndCancelEndsTheProgram) {
    Reply(IdRetry);
    Reply(IdCancel);
    // The second probe is there so that a script which wrongly went on would return 2 instead of
    // running out of probes.
    EXPECT_EQ(Run("PROBE\n_chip_alloc 64\n_get_chip 5, 0, -1, 0, 0, 8, 8\nPROBE\n_end",
                  {[&](Engine& e) { Make(e, 5, 8, 8, 8); }, [](Engine&) {}}),
              1);
    EXPECT_THAT(BoxTexts(), ElementsAre("GetChipに失敗しました (INIT.SO4)",
                                        "GetChipに失敗しました (INIT.SO4)"));
}

// With a result variable a failed save stores 1 and raises no box; the load has no such variable,
// so it asks.
TEST_F(ScriptDrawTest, SpriteFilesFollowTheResultVariableAndLoadFailureRules) {
    Reply(IdCancel); // the missing index file's Retry/Cancel
    // Backslashes are escaped twice, once for C++ and once for the script's own string.
    EXPECT_EQ(Run("PROBE\n"
                  "_sprite_alloc 256\n"
                  "_save_sprite \"C:\\\\NODIR\\\\A.IDX\", \"A.DAT\", R20\n"
                  "_save_sprite \"B.IDX\", \"B.DAT\", R21\n"
                  "PROBE\n"
                  "_load_sprite \"NONE.IDX\", \"B.DAT\"\n"
                  "PROBE\n_end",
                  {[&](Engine& e) { e.scriptVars[20] = e.scriptVars[21] = 9; },
                   [&](Engine& e) {
                       // Both variables started at 9, so the 1 and the 0 must have been written by
                       // the two saves.
                       EXPECT_EQ(e.scriptVars[20], 1);
                       EXPECT_EQ(e.scriptVars[21], 0);
                   },
                   [](Engine&) {}}),
              2);
    // The single box belongs to the load, which proves that the failed save stayed silent. Cancel
    // ended the program before the third probe, hence the 2 above.
    EXPECT_THAT(BoxTexts(), ElementsAre("NONE.IDX が open できません (INIT.SO4)"));
}

// One refused command and its box text, without the script name that the test appends.
struct AnimeRefusal {
    const char* command;
    const char* box;
};

class AnimeRefusalTest : public ScriptDrawTest,
                         public ::testing::WithParamInterface<AnimeRefusal> {};

// A refusal ends the program before the next instruction, so the probe behind the command is not
// reached.
TEST_P(AnimeRefusalTest, EndsTheProgramWithItsMessage) {
    EXPECT_EQ(Run(std::string(GetParam().command) + "\nPROBE\n_end", {[](Engine&) {}}), 0);
    EXPECT_THAT(BoxTexts(), ElementsAre(std::string(GetParam().box) + " (INIT.SO4)"));
}

// The values lie just past the limits: slots run from 0 to 31, the maximum from 1 to 32, and two
// data values from position 2047 would reach 2048. The box texts are compared whole, doubled
// letters included.
INSTANTIATE_TEST_SUITE_P(
    Commands, AnimeRefusalTest,
    ::testing::Values(
        AnimeRefusal{"_anime 32, 1, 0, 0", "anime 番号が高すぎますす (_anime)"},
        AnimeRefusal{"_anime -1, 1, 0, 0", "anime 番号が高すぎますす (_anime)"},
        AnimeRefusal{"_set_anime_value 40, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1",
                     "anime 番号が高すぎますす (_set_anime_value)"},
        AnimeRefusal{"_set_anime_data 32, 0, 1", "anime 番号が高すぎますす (_set_anime_data)"},
        AnimeRefusal{"_set_anime_data 0, 2047, 1, 2", "anime data が多すぎます (_set_anime_dataa)"},
        AnimeRefusal{"_set_anime_max 0", "anime 番号が高すぎますす (_set_anime_max)"},
        AnimeRefusal{"_set_anime_max 33", "anime 番号が高すぎますす (_set_anime_max)"}));

// The second _anime passes -1 for mode and position, which keeps both, and changes only the wait.
TEST_F(ScriptDrawTest, AnimationCommandsFillTheTable) {
    EXPECT_EQ(Run("_set_anime_value 3, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1\n"
                  "_set_anime_data 3, 10, 7, 8, 9\n"
                  "_anime 3, 1, 10, 4\n"
                  "_anime 3, -1, -1, 5\n"
                  "_set_anime_max 1\n"
                  "_anime_on\n"
                  "PROBE\n"
                  "_anime_reset\n_anime_off\n"
                  "PROBE\n_end",
                  {[](Engine& e) {
                       const AnimeSlot& s = e.anime.slots[3];
                       // The twelve values after the slot number are bits from the lowest up: the
                       // first and the twelfth are set, giving 0x001 + 0x800 = 0x801.
                       EXPECT_EQ(s.mask, 0x801);
                       // The data 7, 8, 9 was written from position 10 on, so position 11 holds 8.
                       EXPECT_EQ(s.data[11], 8);
                       EXPECT_EQ(s.mode, 1);
                       EXPECT_EQ(s.pc, 10);
                       EXPECT_EQ(s.wait, 5);
                       // The command takes a count and the table keeps the last slot number, so 1
                       // becomes 0.
                       EXPECT_EQ(e.anime.last, 0);
                       EXPECT_EQ(e.anime.on, 1);
                   },
                   [](Engine& e) {
                       const AnimeSlot& s = e.anime.slots[3];
                       EXPECT_EQ(s.mode, 0);
                       EXPECT_EQ(s.pc, 0);
                       // The reset clears the running state, mode and position, but keeps what
                       // _set_anime_value stored.
                       EXPECT_EQ(s.mask, 0x801);
                       EXPECT_EQ(e.anime.on, 0);
                   }}),
              2);
}

// The removal program keeps the table but has no animation tick.
TEST_F(ScriptDrawTest, TheRemovalProgramRunsNoAnimations) {
    for (const ProgramProfile* profile : {&KorvaTestProfile(), &PeltanTestProfile()}) {
        SCOPED_TRACE(profile->kind == ProgramKind::Peltan ? "PELTAN" : "KORVA");
        // Each program needs a fresh fixture. The extra pair is balanced, since the framework has
        // already called SetUp once and calls TearDown at the end.
        TearDown();
        SetUp();
        // Neither program can yield -1, so a probe that did not run cannot pass as a result.
        int pc = -1;
        EXPECT_EQ(Run("_set_anime_data 0, 0, -2, 0, -3, 0\n"
                      "_set_anime_value 0, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1\n"
                      "_anime 0, 1, 0, 0\n_anime_on\n_wait 300\nPROBE\n_end",
                      {[&](Engine& e) { pc = e.anime.slots[0].pc; }}, *profile),
                  1);
        // The wait leaves time for ticks: in KORVA the position moves from 0 past the first two
        // data values to 2, while in Peltan it stays at 0 although the same commands were
        // accepted.
        EXPECT_EQ(pc, profile->kind == ProgramKind::Peltan ? 0 : 2);
    }
}

} // namespace
} // namespace korva::test
