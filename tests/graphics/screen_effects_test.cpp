// Screen transitions on small screens: pinned frames of the classic types,
// a press stopping one at a known step, the mask transitions' end
// composites and the extension opcodes' gauge and search sub-commands.
#include "core/flow_support.h"
#include "graphics/screen_effects.h"
#include "graphics/surface.h"
#include "text/gauge.h"

#include <gtest/gtest.h>

namespace korva::test {
namespace {

// Runs screen transitions, scrolling and the gauge inside a running engine and pins the pixels,
// script variables and virtual time they leave behind. A test sets a script containing `act 1` and
// a callback in `action`, then calls Run(), so both have to be in place first; nearly all checks
// sit in the callback, on the live engine. Sources come from MakeSource and are painted in flat
// colours, so a single pixel tells which frame or band was shown. Transitions run after
// SetEffectScreenSize and the two table initialisers, work that `_effect_prepare` does for a
// script.
class ScreenEffectsTest : public FlowFixture {
  protected:
    // Surface 0 is the screen; slot 5 gets a 24-bit source of four frames.
    static void MakeSource(Engine& e, int slot, int w, int h, int bits) {
        Surface& s = e.surfaces[static_cast<std::size_t>(slot)];
        s.type = 0;
        // CreateDIB is passed only the slot and the bit depth, so the size has to be in the
        // surface before the call.
        s.width = w;
        s.height = h;
        // A failed ASSERT leaves only this helper; the calling test carries on with the slot as it
        // is.
        ASSERT_EQ(CreateDIB(e, slot, e.palette.dibColorTable, bits), 1);
    }
    // Writes three bytes per pixel in blue, green, red order, so it suits 24-bit surfaces only.
    // The rows y0 to y0 + rows - 1 must lie inside the bitmap.
    static void Fill(Surface& s, int y0, int rows, std::uint8_t b, std::uint8_t g, std::uint8_t r) {
        for (int y = y0; y < y0 + rows; ++y)
            for (int x = 0; x < s.dib.width; ++x) {
                std::uint8_t* p = s.PixelBytes(x, y, 3);
                p[0] = b, p[1] = g, p[2] = r;
            }
    }
};

TEST_F(ScreenEffectsTest, ExtensionOpcodesRunTransitionsGaugeAndSearches) {
    Script("INIT.SO4", R"(
        _effect_prepare
        _screen_effect 0, 0, 0
        _gauge_pointer 1000
        _gauge_get_pointer R20
        _gauge_get_pointer_permille R21
        _gauge_pointer 0
        _gauge_get_pointer_permille R22
        _gauge_level 500
        _gauge_get_level R23
        _gauge_get_level_permille R24
        _gauge_split -5
        _let R30, 0
        _let R31, 3
        _let R32, -1
        _let R33, 7
        _let R34, 2
        _find_positive_var R40, 1, R30, 5
        _find_positive_var R41, 5, R30, 5
        _list_positive_vars 0, R50, R30, 5
        .op 0x301 B:27
        .op 0x310
        act 1
        _end
    )");
    // The level is truncated on a scale of 413 in both directions: 500 * 413 / 1000 gives 206, and
    // 206 * 1000 / 413 gives 498, not 500. The negative split ends up as 0. Of R30 to R34 only
    // R31, R33 and R34 are positive; the search counts them from 0, so index 1 yields variable
    // number 33 and index 5 yields -1.
    action = [](Engine& e, int) {
        EXPECT_EQ(e.effects.screen.width, e.surfaces[0].width);
        EXPECT_EQ(e.effects.wave[0][5], 128);
        EXPECT_EQ(e.effects.wave[31][32], 252);
        EXPECT_EQ(e.effects.ruleFade[0][0], 255);
        EXPECT_EQ(e.effects.ruleFade[255][255], 0);
        EXPECT_EQ(GetVar(e, 20), 413);
        EXPECT_EQ(GetVar(e, 21), 1000);
        EXPECT_EQ(GetVar(e, 22), 21);
        EXPECT_EQ(GetVar(e, 23), 206);
        EXPECT_EQ(GetVar(e, 24), 498);
        EXPECT_EQ(e.gauge.split, 0);
        EXPECT_EQ(GetVar(e, 40), 33);
        EXPECT_EQ(GetVar(e, 41), -1);
        // Eight pairs of offset from R30 and value: R31 = 3 becomes 1, 3. Unused pairs are filled
        // with -1, 0.
        const int pairs[16] = {1, 3, 3, 7, 4, 2, -1, 0, -1, 0, -1, 0, -1, 0, -1, 0};
        for (int i = 0; i < 16; ++i)
            EXPECT_EQ(GetVar(e, 50 + i), pairs[i]) << i;
    };
    EXPECT_EQ(Run(), 0);
    const auto boxes = BoxTexts();
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_NE(boxes[0].find("未定義命令です extend01"), std::string::npos);
    EXPECT_NE(boxes[1].find("未定義命令です"), std::string::npos);
}

TEST_F(ScreenEffectsTest, GaugeApproachAndMarkerAndIntro) {
    // 100 pixels: 6 while at least 48 remain, then 5, 4, 3, and 2 below 24.
    int cur = 0, steps = 0;
    std::vector<int> moves;
    // The step limit ends the loop if the value never arrives. The first nine moves are 6 each,
    // with 100 down to 52 remaining, and reach 54.
    while (cur != 100 && steps++ < 100) {
        const int next = GaugeApproach(cur, 100);
        moves.push_back(next - cur);
        cur = next;
    }
    EXPECT_EQ(cur, 100);
    EXPECT_EQ(moves.front(), 6);
    EXPECT_EQ(moves.back(), 2);
    // With 1 pixel left, less than the smallest move, the result lands on the target instead of
    // passing it; this also covers moving downwards.
    EXPECT_EQ(GaugeApproach(50, 49), 49);

    Script("INIT.SO4", "act 1\n_end");
    action = [](Engine& e, int) {
        GaugeReset(e);
        e.gauge.hidden = 0;
        e.gauge.target = 0;
        e.gauge.marker = 100;
        e.gauge.introStep = 1;
        std::vector<int> phases;
        for (int i = 0; i < 14; ++i) {
            GaugeDraw(e, 1);
            phases.push_back(e.gauge.blinkPhase);
        }
        // After 12 the blink phase goes back to 7, not 1, so phases 1 to 6 appear once. The intro
        // step stops at 13, although fourteen draws counted from 1 would give 15.
        const std::vector<int> want = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 7, 8};
        EXPECT_EQ(phases, want);
        EXPECT_EQ(e.gauge.introStep, 13);
    };
    EXPECT_EQ(Run(), 0);
}

TEST_F(ScreenEffectsTest, ClassicTypesEndOnTheNewPictureAndAPressStopsEarly) {
    // A key at 100 ms stops type 1 (20 ms steps) after its sixth step.
    InputEvent down;
    down.kind = InputEvent::Kind::KeyDown;
    down.key = 'A';
    Options().input.push_back(down);
    Script("INIT.SO4", "act 1\n_end");
    action = [this](Engine& e, int) {
        SetEffectScreenSize(e);
        InitWaveTable(e);
        InitRuleFadeTable(e);
        MakeSource(e, 5, e.surfaces[0].width, 2 * e.surfaces[0].height, 8);
        Surface& src = e.surfaces[5];
        std::fill(src.dib.pixels.begin(), src.dib.pixels.end(), 7);
        for (int type : {0, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 13, 14, 50}) {
            // Repainted for each type, so a 7 left by the previous transition cannot satisfy the
            // checks.
            std::fill(e.surfaces[0].dib.pixels.begin(), e.surfaces[0].dib.pixels.end(), 1);
            ScreenEffect(e, e.app.mainWindow, 0, 5, type);
            EXPECT_EQ(e.surfaces[0].dib.pixels[0], 7) << type;
            // The last byte is compared only when the surface is no taller than the transition
            // area; rows below that area need not change.
            EXPECT_EQ(e.surfaces[0].dib.pixels.back() == 7 ||
                          e.surfaces[0].height > e.effects.screen.height,
                      true)
                << type;
        }
        // The run above took far longer than 100 ms of virtual time; the key
        // is delivered and drained by now, so set up a fresh press.
        Host().AdvanceClock(0);
        const std::uint32_t start = Host().TimeGetTime();
        InputEvent press;
        // Relative to the current virtual time, since the loop above has already moved the clock.
        // 110 ms falls between the fifth step (100) and the sixth (120), hence at least 120 ms
        // below.
        press.at = start + 110;
        press.kind = InputEvent::Kind::KeyDown;
        press.key = 'B';
        Host().ScheduleInput(press);
        ScreenEffect(e, e.app.mainWindow, 0, 5, 1);
        const std::uint32_t took = Host().TimeGetTime() - start;
        EXPECT_GE(took, 120u);
        EXPECT_LT(took, 160u);
    };
    EXPECT_EQ(Run(), 0);
}

TEST_F(ScreenEffectsTest, MaskTransitionsEndOnTheTargetOrTheStartPicture) {
    Script("INIT.SO4", "act 1\n_end");
    action = [](Engine& e, int) {
        MakeSource(e, 6, 64, 16, 24);
        MakeSource(e, 5, 64, 64, 24);
        e.surfaces[0].width = 64; // the transition size follows surface 0's size
        e.surfaces[0].height = 16;
        SetEffectScreenSize(e);
        e.surfaces[0].width = e.surfaces[6].width;
        InitWaveTable(e);
        InitRuleFadeTable(e);
        Surface& src = e.surfaces[5];
        Surface& scr = e.surfaces[6];
        Fill(src, 0, 16, 10, 20, 30);  // frame 0
        Fill(src, 16, 16, 40, 50, 60); // frame 1
        Fill(src, 32, 16, 70, 80, 90); // frame 2
        for (int mask : {0, 255}) {
            // The mask is the blue byte of the fourth frame: 0 lets the target through, 255 keeps
            // the start picture.
            Fill(src, 48, 16, static_cast<std::uint8_t>(mask), 0, 0);
            for (int type : {101, 102, 103, 104, 106, 107, 108, 111}) {
                // The screen starts out as frame 1, so a kept pixel reads 40 and 60, a replaced
                // one 70 and 90 from frame 2.
                Fill(scr, 0, 16, 40, 50, 60);
                ScreenEffect(e, e.app.mainWindow, 6, 5, type);
                const std::uint8_t* p = scr.PixelBytes(63, 15, 3);
                // The downward wipe's gradient takes no mask: its last step
                // shows the target whatever the mask keeps.
                const bool target = mask == 0 || type == 111;
                EXPECT_EQ(p[0], target ? 70 : 40) << type << " mask " << mask;
                EXPECT_EQ(p[2], target ? 90 : 60) << type << " mask " << mask;
            }
        }
        Fill(src, 32, 16, 0, 0, 0); // the rule image: everything turns at once
        ScreenEffect(e, e.app.mainWindow, 6, 5, 109);
        // Type 111 left 70 here, so 10 shows that frame 0 has replaced it.
        EXPECT_EQ(scr.PixelBytes(5, 5, 3)[0], 10);
        ScreenEffect(e, e.app.mainWindow, 6, 5, 150);
        EXPECT_EQ(scr.PixelBytes(5, 5, 3)[1], 20);
        // An 8-bit screen: frame 0 is copied at once, nothing read outside.
        MakeSource(e, 7, 64, 16, 8);
        ScreenEffect(e, e.app.mainWindow, 7, 5, 101);
    };
    EXPECT_EQ(Run(), 0);
}

} // namespace
} // namespace korva::test

namespace korva::test {
namespace {

TEST_F(ScreenEffectsTest, ScrollShowsItsFramesAndEndsOnTheStripsEnd) {
    Script("INIT.SO4", "act 1\n_end");
    action = [this](Engine& e, int) {
        SetEffectScreenSize(e);
        const int h = e.surfaces[0].rows;
        MakeSource(e, 5, e.surfaces[0].width, 2 * h, 8);
        Surface& src = e.surfaces[5];
        std::fill(src.dib.pixels.begin(), src.dib.pixels.end(), 3);
        // The lower half starts h rows down, counted in bytes by the pitch, so 3 or 9 tells which
        // half is on screen.
        std::fill(src.dib.pixels.begin() + static_cast<std::ptrdiff_t>(h) * src.dib.pitch,
                  src.dib.pixels.end(), 9);
        struct Case {
            std::int32_t step, end;
            std::uint8_t shown; // the top-left pixel at the end
            // One frame is shown per offset, both ends included: with h = 480, step 2 takes 241
            // frames and step -8 takes 61. INT32_MIN has no positive counterpart in 32 bits, yet
            // must give one frame. A zero step, or an end less than a screen high, shows none. The
            // screen is not cleared between cases, so their order matters.
            std::uint32_t frames;
        } cases[] = {{2, 2 * h, 9, static_cast<std::uint32_t>(h / 2 + 1)},
                     {-8, 2 * h, 3, static_cast<std::uint32_t>(h / 8 + 1)},
                     {0, 2 * h, 3, 0},
                     {INT32_MIN, 2 * h, 3, 1},
                     {2, h - 4, 3, 0}};
        for (const Case& c : cases) {
            const std::uint32_t start = Host().TimeGetTime();
            EXPECT_EQ(ScrollEffect(e, e.app.mainWindow, 0, 5, 10, c.step, c.end), 0);
            EXPECT_EQ(e.surfaces[0].dib.pixels[0], c.shown) << c.step;
            // The delay is 10 ms per frame, so elapsed virtual time divided by 10 counts the
            // frames.
            EXPECT_EQ((Host().TimeGetTime() - start) / 10, c.frames) << c.step;
        }
    };
    EXPECT_EQ(Run(), 0);
}

} // namespace
} // namespace korva::test

namespace korva::test {
namespace {

TEST_F(ScreenEffectsTest, GaugeBarShowsFilledSplitAndEmptyParts) {
    Script("INIT.SO4", "act 1\n_end");
    action = [](Engine& e, int) {
        MakeSource(e, 32, 442, 153, 24);
        MakeSource(e, 6, 800, 60, 24);
        Surface& bar = e.surfaces[32];
        Fill(bar, 0, 51, 10, 10, 10);   // between the split and the level
        Fill(bar, 51, 51, 20, 20, 20);  // filled
        Fill(bar, 102, 51, 30, 30, 30); // empty
        GaugeReset(e);
        e.gauge.hidden = 0;
        e.gauge.target = 6;
        // Current and target level are equal, so no approach movement shifts the edge during the
        // redraw.
        e.gauge.levelCurrent = e.gauge.levelTarget = 300;
        e.gauge.split = 200;
        GaugeRedraw(e, 1);
        const Surface& out = e.surfaces[6];
        // The three samples are 100 pixels apart, as are split and level. For x = 600 to fall
        // within 200 to 300, the bar must begin between 300 and 400, which puts 500 below the
        // split and 700 past the level.
        EXPECT_EQ(out.PixelBytes(500, 10)[0], 20); // below the split: filled
        EXPECT_EQ(out.PixelBytes(600, 10)[0], 10); // 200 to 300: the first row
        EXPECT_EQ(out.PixelBytes(700, 10)[0], 30); // past the level: empty
        EXPECT_EQ(out.PixelBytes(700, 2)[0], 0);   // above the panel: untouched
    };
    EXPECT_EQ(Run(), 0);
}

} // namespace
} // namespace korva::test
