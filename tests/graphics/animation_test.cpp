// The animation table: a program over twelve ticks against its phase mask,
// pauses, jumps, the slot limit, programs that run past their data or loop
// without a pause, the surface swap record, draw lists, records that leave
// a pending dissolve alone, and the click-wait animation starting and
// stopping with a click wait run from a script.
#include "graphics/animation.h"
#include "graphics/draw_records.h"
#include "graphics/fill_copy_support.h"

#include <gmock/gmock.h>

#include <functional>
#include <string>
#include <vector>

namespace korva::test {
namespace {

using ::testing::ElementsAre;

// A fill record of colour c into pixel (x, 0) of surface 5, no refresh.
std::vector<std::int32_t> FillPixel(int c, int x = 0) {
    return {-10, 0, c, 5, x, 0, 1, 1};
}

std::vector<std::int32_t> Join(std::initializer_list<std::vector<std::int32_t>> parts) {
    std::vector<std::int32_t> out;
    for (const auto& p : parts)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}

class AnimeTest : public FillCopyTest {
  protected:
    static void Load(Engine& e, int slot, const std::vector<std::int32_t>& program,
                     std::int32_t mask) {
        ASSERT_EQ(SetAnimeData(e, slot, 0, program), AnimeDataResult::Stored);
        e.anime.slots[static_cast<std::size_t>(slot)].mask = mask;
        ASSERT_TRUE(SetAnimeState(e, slot, 1, 0, 0));
    }
    // Pixel (x, 0) of surface 5 after each of n ticks, cleared to 0 before each.
    static std::vector<std::uint32_t> Ticks(Engine& e, int n, int x = 0) {
        std::vector<std::uint32_t> seen;
        Surface& s = e.surfaces[5];
        for (int i = 0; i < n; ++i) {
            SetPx(s, x, 0, 0);
            AnimeTick(e);
            seen.push_back(Px(s, x, 0));
        }
        return seen;
    }
};

TEST_F(AnimeTest, AProgramOverTwelveTicksFollowsItsPhaseMask) {
    RunProbe([&](Engine& e) {
        Make(e, 5, 8, 4, 1);
        // The engine tick before the first instruction has moved the phase.
        EXPECT_EQ(e.anime.phase, 10);
        ResetAnimeTable(e);
        // Bits 10 and 4: the first and the seventh tick after a reset.
        Load(e, 0, Join({FillPixel(1), {-2, 0}, FillPixel(2), {-2, 0}, {-3, 0}}), 1 << 10 | 1 << 4);
        SetAnimeOn(e, true);
        EXPECT_THAT(Ticks(e, 13), ElementsAre(1, 0, 0, 0, 0, 0, 2, 0, 0, 0, 0, 0, 1));
        EXPECT_EQ(e.anime.phase, 10);
        // Off: the phase moves on, nothing runs.
        SetAnimeOn(e, false);
        EXPECT_THAT(Ticks(e, 12), ElementsAre(0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0));
        EXPECT_EQ(e.anime.phase, 10);
    });
}

TEST_F(AnimeTest, PausesSkipPhaseHitsAndTheEndStopsTheSlotAtItsStart) {
    RunProbe([&](Engine& e) {
        Make(e, 5, 8, 4, 1);
        SetAnimeOn(e, true);
        Load(e, 0, Join({FillPixel(1), {-2, 3}, FillPixel(2), {-2, 0}, FillPixel(3), {-1}}), 0xFFF);
        EXPECT_THAT(Ticks(e, 8), ElementsAre(1, 0, 0, 0, 2, 3, 0, 0));
        EXPECT_EQ(e.anime.slots[0].mode, 0);
        EXPECT_EQ(e.anime.slots[0].pc, 0);
        // A mask of 0 never runs; _set_anime_max 1 runs slot 0 only.
        Load(e, 1, FillPixel(4, 1), 0);
        Load(e, 2, Join({FillPixel(5, 2), {-1}}), 0xFFF);
        ASSERT_TRUE(SetAnimeMax(e, 2));
        EXPECT_THAT(Ticks(e, 1, 2), ElementsAre(0));
        ASSERT_TRUE(SetAnimeMax(e, 32));
        EXPECT_THAT(Ticks(e, 1, 2), ElementsAre(5));
        EXPECT_FALSE(SetAnimeMax(e, 0));
        EXPECT_FALSE(SetAnimeMax(e, 33));
        // A negative pause counts down through the 32-bit wrap.
        ASSERT_TRUE(SetAnimeState(e, 2, 1, 0, INT32_MIN));
        EXPECT_THAT(Ticks(e, 1, 2), ElementsAre(0));
        EXPECT_EQ(e.anime.slots[2].wait, INT32_MAX);
    });
}

TEST_F(AnimeTest, RunawayProgramsAreStoppedAndLoggedOnce) {
    RunProbe([&](Engine& e) {
        Make(e, 5, 8, 4, 1);
        SetAnimeOn(e, true);
        Load(e, 0, {-3, 0}, 0xFFF);                       // jumps for ever
        Load(e, 1, Join({FillPixel(1), {-3, 0}}), 0xFFF); // draws for ever
        Load(e, 2, {-3, 2045}, 0xFFF);                    // a record past the data
        Load(e, 3, {-99}, 0xFFF);                         // no such record
        Load(e, 4, {-3, -7}, 0xFFF);                      // a jump outside the data
        e.anime.slots[2].data[2045] = -4;
        AnimeTick(e);
        for (int k = 0; k < 5; ++k)
            EXPECT_EQ(e.anime.slots[static_cast<std::size_t>(k)].mode, 0) << k;
        EXPECT_EQ(SetAnimeData(e, 0, 2047, std::vector<std::int32_t>{1, 2}),
                  AnimeDataResult::TooMuchData);
        EXPECT_EQ(SetAnimeData(e, 0, -1, std::vector<std::int32_t>{1}),
                  AnimeDataResult::TooMuchData);
        EXPECT_EQ(SetAnimeData(e, 0, 2048, std::vector<std::int32_t>{}),
                  AnimeDataResult::TooMuchData);
        EXPECT_EQ(SetAnimeData(e, 0, 2047, std::vector<std::int32_t>{5}), AnimeDataResult::Stored);
        EXPECT_EQ(SetAnimeData(e, 32, 0, std::vector<std::int32_t>{1}), AnimeDataResult::BadSlot);
        EXPECT_FALSE(SetAnimeState(e, -1, 1, 0, 0));
    });
    int loops = 0;
    for (const std::string& line : DebugLines())
        loops += line.find("loops without a pause") != std::string::npos;
    EXPECT_EQ(loops, 1);
}

TEST_F(AnimeTest, TheSwapRecordExchangesPixelsOfAlikeSurfacesOnly) {
    RunProbe([&](Engine& e) {
        Surface& a = Make(e, 5, 8, 4, 2);
        Surface& b = Make(e, 6, 8, 4, 2);
        Surface& other = Make(e, 7, 24, 4, 2);
        Paint(a, 1);
        Paint(b, 2);
        Paint(other, 3);
        const std::vector<std::int32_t> swap = {-12, 5, 6};
        RunDrawOpcode(e, swap);
        EXPECT_EQ(Px(a, 0, 0), 2u);
        EXPECT_EQ(Px(b, 0, 0), 1u);
        RunDrawOpcode(e, swap);
        EXPECT_EQ(Px(a, 0, 0), 1u);
        const std::vector<std::int32_t> mismatched = {-12, 5, 7};
        RunDrawOpcode(e, mismatched);
        EXPECT_EQ(Px(a, 0, 0), 1u);
        EXPECT_EQ(Px(other, 0, 0), 3u);
        const std::vector<std::int32_t> outside = {-12, 5, 400};
        RunDrawOpcode(e, outside);
    });
}

TEST_F(AnimeTest, DrawListsRunToTheirEndMarkAndLeaveAPendingDissolveAlone) {
    RunProbe([&](Engine& e) {
        Surface& s = Make(e, 5, 8, 4, 1);
        Make(e, 6, 8, 4, 1, 1); // shown: a copy with an effect would dissolve
        e.fillCopy.copy.destination = 42;
        const auto list = Join({FillPixel(1, 0),
                                {-2, 0, 0, 0, 0},                    // a negative sprite number
                                {-4, 3, -1, 5, 0, 0, 4, 1, 6, 0, 0}, // effect 3 on a shown surface
                                {-7, 0, 0x00FFFFFF, 5, 1, 0, 1, 1},
                                {-1},
                                FillPixel(9, 3)});
        EXPECT_EQ(RunDrawList(e, list), 0);
        EXPECT_EQ(Px(s, 0, 0), 1u);
        EXPECT_EQ(Px(s, 1, 0), 0xFFu);
        EXPECT_EQ(Px(s, 3, 0), 0u); // after the end mark
        EXPECT_EQ(e.fillCopy.copy.destination, 42);
        // The copy's own result is the list's result; a cut record stops the list.
        EXPECT_EQ(RunDrawList(e, std::vector<std::int32_t>{-4, 3, -1, 5, 0, 0, 4, 1, 6, 0, 0}), 1);
        EXPECT_EQ(RunDrawList(e, std::vector<std::int32_t>{-10, 0, 7, 5}), 0);
        EXPECT_EQ(RunDrawList(e, std::vector<std::int32_t>{}), 0);
        EXPECT_EQ(DrawOpcodeLength(-46), 9);
        EXPECT_EQ(DrawOpcodeLength(-47), 0);
        EXPECT_EQ(DrawOpcodeLength(-12), 3);
        EXPECT_EQ(DrawOpcodeLength(-27), 17);
    });
}

TEST_F(AnimeTest, ASurfaceFreedBetweenTicksIsNoLongerDrawn) {
    RunProbe([&](Engine& e) {
        Make(e, 5, 8, 4, 1);
        SetAnimeOn(e, true);
        Load(e, 0, Join({FillPixel(1), {-2, 0}, {-3, 0}}), 0xFFF);
        AnimeTick(e);
        FreeSurface(e, 5);
        AnimeTick(e);
        AnimeTick(e);
        EXPECT_EQ(e.anime.slots[0].mode, 1);
    });
}

// The click wait of a script: the wait animation's slot runs during the
// wait only, then its end does its clean-up.
class WaitAnimeTest : public FillCopyTest {
  protected:
    struct Seen {
        int mode;
        std::uint32_t pixel;
    };
    // Runs the script; each engine tick records slot 0's mode and pixel
    // (0, 0) of surface 5 after the animations ran.
    std::vector<Seen> Run(const std::string& setUp) {
        InputEvent down, up;
        down.at = 1000;
        down.kind = InputEvent::Kind::KeyDown;
        down.key = 0x0D;
        up = down;
        up.at = 1050;
        up.kind = InputEvent::Kind::KeyUp;
        Options().input = {down, up};
        Options().maxMillis = 4000;
        WriteScript("INIT.SO4", ".op 0x3F0\n" + setUp +
                                    "_set_anime_data 0, 0, -10, 0, 9, 5, 0, 0, 1, 1, -2, 0, "
                                    "-10, 0, 8, 5, 0, 0, 1, 1, -2, 0, -3, 0\n"
                                    "_set_anime_value 0, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1\n"
                                    "_anime_on\n_wait_click 0\n.op 0x3F0\n_wait 200\n_end");
        std::vector<Seen> seen;
        int probes = 0;
        gTick = [&](Engine& e) {
            AnimeTick(e);
            seen.push_back({e.anime.slots[0].mode, Px(e.surfaces[5], 0, 0)});
        };
        gProbe = [&](Engine& e) {
            if (probes++ == 0) {
                Make(e, 5, 8, 4, 4);
                Make(e, 6, 8, 4, 4);
                Paint(e.surfaces[6], 6);
                e.hooks.AnimeTick = [](Engine& en) { gTick(en); };
            } else {
                afterWait_ = {e.anime.slots[0].mode, Px(e.surfaces[5], 0, 0)};
                afterWaitSlot1_ = e.anime.slots[1].mode;
            }
        };
        RunProgram(KorvaTestProfile());
        gTick = nullptr;
        EXPECT_EQ(probes, 2);
        return seen;
    }
    static inline std::function<void(Engine&)> gTick;
    Seen afterWait_{-1, 0};
    int afterWaitSlot1_ = -1;
};

TEST_F(WaitAnimeTest, TheSlotRunsDuringTheWaitAndAFillCleansUp) {
    const auto seen = Run("_set_wait_anime1 0, 4, 0, 0, 2, 2\n_set_wait_anime2 0, 6, 0, 0, 0, "
                          "0, 5, 0, 0\n_set_wait_anime1 0, 4, 0, 0, 2, 2\n");
    ASSERT_GT(seen.size(), 10u);
    int nines = 0, eights = 0;
    for (const Seen& s : seen) {
        nines += s.pixel == 9;
        eights += s.pixel == 8;
    }
    EXPECT_GT(nines, 3);
    EXPECT_GT(eights, 3);
    EXPECT_EQ(afterWait_.mode, 0);
    EXPECT_EQ(afterWait_.pixel, 4u); // the fill on the target the copy form named
    EXPECT_EQ(seen.back().pixel, 4u);
}

TEST_F(WaitAnimeTest, ACopyBringsThePictureBack) {
    Run("_set_wait_anime2 0, 6, 0, 0, 2, 2, 5, 0, 0\n");
    EXPECT_EQ(afterWait_.pixel, 6u);
}

TEST_F(WaitAnimeTest, AHeldSlotStopsDuringTheWaitAndRunsAgainAfterIt) {
    const auto seen =
        Run("_set_anime_data 1, 0, -2, 0, -3, 0\n_set_anime_value 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, "
            "1, 1\n_anime 1, 1, 0, 0\n_set_wait_anime3 0, 1\n");
    EXPECT_EQ(afterWait_.mode, 0);
    EXPECT_EQ(afterWaitSlot1_, 1);
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(seen.front().mode, 1);
}

TEST_F(WaitAnimeTest, WithoutAWaitAnimationTheClickWaitStartsNone) {
    const auto seen = Run("_set_wait_anime 0\n_anime_reset\n");
    for (const Seen& s : seen)
        EXPECT_EQ(s.mode, 0);
}

} // namespace
} // namespace korva::test
