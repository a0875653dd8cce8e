// Timed fills and copies step by step on the virtual clock: the program runs
// on the headless host, the first instruction sets a dissolve up and pushes
// its wait, and the test looks at the pixels before every engine tick.
#include "core/vm_state.h"
#include "graphics/copy.h"
#include "graphics/copy_patterns.h"
#include "graphics/fill.h"
#include "graphics/fill_copy_support.h"
#include "graphics/timed_rect.h"

#include <gmock/gmock.h>

#include <functional>
#include <string>
#include <vector>

namespace korva::test {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;

std::function<void(Engine&)> gTick;
void TickHook(Engine& e) {
    if (gTick)
        gTick(e);
}

struct Dissolve {
    // Sets the dissolve up; returns the wait mode to push (2 or 3), or 0.
    std::function<int(Engine&)> start;
    // Called before engine tick n, so it sees what n dissolve ticks painted.
    std::function<void(Engine&, int n)> beforeTick;
};

class DissolveTest : public FillCopyTest {
  protected:
    void TearDown() override {
        gTick = nullptr;
        FillCopyTest::TearDown();
    }

    // Runs the dissolves one after the other, each started by an instruction
    // and followed by a yield; returns for each the number of dissolve ticks
    // after which the script went on.
    std::vector<int> Run(const std::vector<Dissolve>& dissolves) {
        std::string source;
        for (std::size_t i = 0; i < dissolves.size(); ++i)
            source += ".op 0x3F0\n.op 0x3F1\n";
        WriteScript("INIT.SO4", source + ".op 0x3F0\n_end");
        std::vector<int> ended;
        std::size_t current = 0;
        int ticks = 0;
        bool started = false;
        gProbe = [&](Engine& e) {
            if (started) // the tick that ran this instruction is not the dissolve's
                ended.push_back(ticks - 1);
            started = true;
            if (ended.size() == dissolves.size())
                return;
            current = ended.size();
            ticks = 0;
            e.hooks.AnimeTick = &TickHook;
            if (int mode = dissolves[current].start(e))
                PushVmState(e, mode);
        };
        gTick = [&](Engine& e) {
            if (dissolves[current].beforeTick)
                dissolves[current].beforeTick(e, ticks);
            ++ticks;
        };
        RunProgram(KorvaTestProfile());
        return ended;
    }

    // The pixels of the rectangle that differ from `background`, row by row.
    static std::vector<bool> Changed(const Surface& s, int x, int y, int w, int h,
                                     std::uint32_t background) {
        std::vector<bool> out;
        for (int r = 0; r < h; ++r)
            for (int c = 0; c < w; ++c)
                out.push_back(Px(s, x + c, y + r) != background);
        return out;
    }
    static int Count(const std::vector<bool>& v) {
        return static_cast<int>(std::count(v.begin(), v.end(), true));
    }
};

// The ordered pattern of a timed fill: with variable 1024 at 2 a step comes
// every third tick, and the pixel of rectangle row r, column c is painted by
// the step of its phase ((0, 4, 2, 6 for k = h - r mod 4 = 0, 1, 2, 3) + c)
// AND 7, plus one.
TEST_F(DissolveTest, DitherFillPaintsOnePhaseEveryThirdTick) {
    struct Case {
        int w, h;
        std::vector<int> step; // of each pixel, row by row
    };
    const std::vector<Case> cases = {
        {1, 1, {5}},
        {1, 2, {3, 5}},
        {1, 4, {1, 7, 3, 5}},
        {3, 1, {5, 6, 7}},
        {9, 1, {5, 6, 7, 8, 1, 2, 3, 4, 5}},
    };
    std::vector<Dissolve> runs;
    for (const Case& c : cases) {
        runs.push_back({[&c, this](Engine& e) {
                            e.scriptVars[kVarDissolveTicks] = 2;
                            Surface& s = Make(e, 20, 8, 16, 8, 1);
                            EXPECT_TRUE(WindowShows(e, 20, 0, 0, 16, 8));
                            EXPECT_EQ(ClsRect(e, 1, 7, 0, 20, 2, 3, c.w, c.h, 1), 1);
                            EXPECT_EQ(Count(Changed(s, 0, 0, 16, 8, 0)), 0);
                            return kModeTimedFill;
                        },
                        [&c, this](Engine& e, int n) {
                            SCOPED_TRACE(testing::Message() << c.w << "x" << c.h << " tick " << n);
                            const Surface& s = e.surfaces[20];
                            const std::vector<bool> got = Changed(s, 2, 3, c.w, c.h, 0);
                            for (std::size_t i = 0; i < got.size(); ++i)
                                EXPECT_EQ(got[i], n >= 3 * c.step[i]) << "pixel " << i;
                            EXPECT_EQ(Count(Changed(s, 0, 0, 16, 8, 0)), Count(got));
                            EXPECT_TRUE(WindowShows(e, 20, 0, 0, 16, 8));
                        }});
    }
    EXPECT_THAT(Run(runs), ElementsAre(24, 24, 24, 24, 24));
}

// Partly outside its surface, a dissolve paints the inside part with the
// phases of the whole rectangle: surface columns 0, 1, 2 are rectangle
// columns 3, 4, 5 of a row with k = 1, phases 7, 0, 1.
TEST_F(DissolveTest, ClippedDitherKeepsThePhasesOfTheWholeRectangle) {
    std::vector<std::vector<bool>> seen;
    const std::vector<int> ended =
        Run({{[](Engine& e) {
                  Make(e, 20, 8, 16, 8, 1);
                  EXPECT_EQ(ClsRect(e, 1, 7, 0, 20, -3, 0, 6, 1, 1), 1);
                  return kModeTimedFill;
              },
              [&](Engine& e, int) { seen.push_back(Changed(e.surfaces[20], 0, 0, 16, 1, 0)); }}});
    EXPECT_THAT(ended, ElementsAre(8));
    ASSERT_EQ(seen.size(), 9u);
    const int step[3] = {8, 1, 2};
    for (int n = 0; n <= 8; ++n)
        for (int x = 0; x < 16; ++x)
            EXPECT_EQ(seen[static_cast<std::size_t>(n)][static_cast<std::size_t>(x)],
                      x < 3 && n >= step[x])
                << "tick " << n << " column " << x;
}

// A timed copy has ten steps: the first and the last show nothing new.
TEST_F(DissolveTest, DitherCopyStepsZeroAndNineShowNothing) {
    const int w = 8, h = 4;
    const std::uint32_t key = 0x00FF00;
    std::vector<int> counts;
    Run({{[&](Engine& e) {
              Surface& src = Make(e, 21, 24, 8, 4);
              for (int y = 0; y < h; ++y)
                  for (int x = 0; x < w; ++x)
                      SetPx(src, x, y, x == 5 ? key : 0x010101u * (1 + x + 8 * y));
              Make(e, 22, 24, 12, 6, 1);
              EXPECT_EQ(CopyRect(e, 1, static_cast<int>(key), 1, 21, 0, 0, w, h, 22, 3, 1, 1), 1);
              return kModeTimedCopy;
          },
          [&](Engine& e, int) {
              counts.push_back(Count(Changed(e.surfaces[22], 0, 0, 12, 6, 0)));
              EXPECT_TRUE(WindowShows(e, 22, 0, 0, 12, 6));
          }}});
    // 4 pixels a phase, less the key column's one pixel a row in phase
    // (s + 5) AND 7 of that row; after tick 10 the script goes on.
    std::vector<int> want = {0, 0};
    int total = 0;
    for (int phase = 0; phase < 8; ++phase) {
        for (int r = 0; r < h; ++r) {
            const int k = h - r, s = (k & 2) | ((k & 1) * 4);
            const int c = (phase - s) & 7;
            if (c != 5)
                ++total;
        }
        want.push_back(total);
    }
    want.push_back(total); // step 9, before the next instruction
    EXPECT_EQ(counts, want);
    EXPECT_EQ(total, 28);
}

// Tile dissolves use pattern `effect` and then tiles 0 and 1 of the next
// pattern: the fill's steps are tiles 1 to 7 and those two, the copy's tiles
// 0 to 7 and those two.
TEST_F(DissolveTest, TileDissolvesEndOnTheNextPatternsFirstTiles) {
    auto patterns = [](Engine& e) {
        e.fillCopy.copyPatTable.fill(0);           // pattern 2 empty
        e.fillCopy.copyPatTable[8 * 8] = 0x80;     // pattern 3 tile 0: mask row 0, column 0
        e.fillCopy.copyPatTable[8 * 8 + 8] = 0x01; // tile 1: mask row 0, column 7
    };
    std::vector<std::vector<int>> painted(2);
    auto observe = [&](int which) {
        return [&painted, which](Engine& e, int) {
            const std::vector<bool> got = Changed(e.surfaces[23], 0, 0, 16, 8, 0);
            // Only pixels of mask row 0 of each 8 x 8 cell, columns 0 or 7.
            int at = 0;
            for (int i = 0; i < 16 * 8; ++i)
                if (got[static_cast<std::size_t>(i)]) {
                    EXPECT_EQ(i / 16, 0);
                    EXPECT_TRUE(i % 8 == 0 || i % 8 == 7) << i;
                    ++at;
                }
            painted[static_cast<std::size_t>(which)].push_back(at);
        };
    };
    const std::vector<int> ended =
        Run({{[&](Engine& e) {
                  patterns(e);
                  Make(e, 23, 8, 16, 8, 1);
                  EXPECT_EQ(ClsRect(e, 2, 9, 0, 23, 0, 0, 16, 8, 1), 1);
                  return kModeTimedFill;
              },
              observe(0)},
             {[&](Engine& e) {
                  patterns(e);
                  Make(e, 24, 8, 16, 8);
                  ClsRect(e, 0, 9, 0, 24, 0, 0, 16, 8, 0);
                  Make(e, 23, 8, 16, 8, 1);
                  EXPECT_EQ(CopyRect(e, 2, -1, 0, 24, 0, 0, 16, 8, 23, 0, 0, 1), 1);
                  return kModeTimedCopy;
              },
              observe(1)}});
    EXPECT_THAT(ended, ElementsAre(9, 10));
    EXPECT_THAT(painted[0], ElementsAre(0, 0, 0, 0, 0, 0, 0, 0, 2, 4));
    EXPECT_THAT(painted[1], ElementsAre(0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 4));
}

TEST_F(DissolveTest, DefaultPatternCopyGrowsFromTheSeedAndIsCompleteAfterTile7) {
    std::vector<int> counts;
    const std::vector<int> ended =
        Run({{[&](Engine& e) {
                  Make(e, 25, 8, 16, 8);
                  ClsRect(e, 0, 9, 0, 25, 0, 0, 16, 8, 0);
                  Make(e, 26, 8, 16, 8, 1);
                  EXPECT_EQ(CopyRect(e, 5, -1, 0, 25, 0, 0, 16, 8, 26, 0, 0, 1), 1);
                  return kModeTimedCopy;
              },
              [&](Engine& e, int n) {
                  const std::vector<bool> got = Changed(e.surfaces[26], 0, 0, 16, 8, 0);
                  if (n == 1) { // tile 0: mask rows 0 and 1, columns 3 and 4
                      for (int i = 0; i < 16 * 8; ++i)
                          EXPECT_EQ(got[static_cast<std::size_t>(i)],
                                    i / 16 <= 1 && (i % 8 == 3 || i % 8 == 4))
                              << i;
                  }
                  counts.push_back(Count(got));
              }}});
    EXPECT_THAT(ended, ElementsAre(10));
    ASSERT_EQ(counts.size(), 11u);
    EXPECT_EQ(counts[1], 8);
    for (int n = 2; n <= 8; ++n)
        EXPECT_GT(counts[static_cast<std::size_t>(n)], counts[static_cast<std::size_t>(n - 1)]);
    for (int n = 8; n < 11; ++n)
        EXPECT_EQ(counts[static_cast<std::size_t>(n)], 16 * 8);
}

// Pattern 17's fill ends past the table: nothing there, not pattern 2 again.
TEST_F(DissolveTest, LastPatternsFinalStepsPaintNothing) {
    std::vector<int> counts;
    const std::vector<int> ended =
        Run({{[&](Engine& e) {
                  std::fill(e.fillCopy.copyPatTable.end() - 64, e.fillCopy.copyPatTable.end(), 0);
                  Make(e, 27, 24, 8, 8, 1);
                  EXPECT_EQ(ClsRect(e, 17, 0xFFFFFF, 1, 27, 0, 0, 8, 8, 1), 1);
                  return kModeTimedFill;
              },
              [&](Engine& e, int) {
                  counts.push_back(Count(Changed(e.surfaces[27], 0, 0, 8, 8, 0)));
              }}});
    EXPECT_THAT(ended, ElementsAre(9));
    EXPECT_EQ(counts, std::vector<int>(10, 0));
}

// A timed copy whose destination or source is freed, or whose destination
// is rebuilt off-screen, stops on the next tick without painting.
TEST_F(DissolveTest, CopyWhoseSurfaceGoesAwayStopsSafely) {
    enum class Action { FreeDestination, FreeSource, SwapDestination };
    std::vector<std::vector<std::uint8_t>> after(3);
    std::vector<std::vector<std::uint8_t>> atEnd(3);
    std::vector<Dissolve> runs;
    for (Action action : {Action::FreeDestination, Action::FreeSource, Action::SwapDestination}) {
        const auto i = static_cast<std::size_t>(action);
        runs.push_back({[](Engine& e) {
                            Surface& src = Make(e, 28, 24, 8, 8);
                            Paint(src, 0x336699);
                            Make(e, 29, 24, 8, 8, 1);
                            EXPECT_EQ(CopyRect(e, 1, -1, 0, 28, 0, 0, 8, 8, 29, 0, 0, 1), 1);
                            return kModeTimedCopy;
                        },
                        [&, action, i](Engine& e, int n) {
                            if (n == 3) {
                                if (action == Action::FreeDestination)
                                    FreeSurface(e, 29);
                                else if (action == Action::FreeSource)
                                    FreeSurface(e, 28);
                                else
                                    EXPECT_EQ(SetSurfaceWindowed(e, 29, e.app.mainWindow, 0), 1);
                                after[i] = e.surfaces[29].dib.pixels;
                            }
                            if (n == 4)
                                atEnd[i] = e.surfaces[29].dib.pixels;
                        }});
    }
    EXPECT_THAT(Run(runs), ElementsAre(4, 4, 4));
    EXPECT_TRUE(atEnd[0].empty());
    for (std::size_t i : {1u, 2u}) {
        EXPECT_FALSE(after[i].empty());
        EXPECT_EQ(atEnd[i], after[i]);
    }
}

} // namespace
} // namespace korva::test
