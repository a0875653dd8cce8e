/*
 * Plays the numbered picture transitions and the vertical scroll. ScreenEffect picks the
 * transition and drives it through an EffectRun, whose Begin and Finish pace each step and notice
 * input. A stepped transition cut short by input still ends with the whole picture copied and
 * shown, so the final screen does not depend on when it stopped. The effect screen size must be
 * set beforehand, since it gives each run its dimensions.
 */
#include "graphics/screen_effects.h"

#include "core/engine.h"
#include "graphics/copy.h"
#include "graphics/screen_effect_run.h"
#include "graphics/screen_effects24.h"
#include "graphics/zoom.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

namespace korva {

// Always reads slot 0, whichever slot a transition later draws on, so it has to be called again
// when that surface changes size.
void SetEffectScreenSize(Engine& e) {
    e.effects.screen.width = e.surfaces[0].width;
    e.effects.screen.height = e.surfaces[0].height;
}

// Each row is a sine around 128 with a period of 128 entries and an amplitude of 4 * r. Row 0 is
// flat; row 1 peaks at 132 for j = 32.
void InitWaveTable(Engine& e) {
    for (int r = 0; r < kWaveRows; ++r)
        for (int j = 0; j < kWaveColumns; ++j)
            e.effects.wave[r][j] = static_cast<std::uint8_t>(
                std::trunc(128.0 + 4.0 * r * std::sin(2.0 * std::numbers::pi * j / 128.0)));
}

// Row r holds 255 from c = 2 * r upwards and falls by one per step below that, down to 0. Row 0 is
// all 255; row 100 has 50 - 200 + 255 = 105 at c = 50.
void InitRuleFadeTable(Engine& e) {
    for (int r = 0; r < kRuleFadeRows; ++r)
        for (int c = 0; c < 256; ++c)
            e.effects.ruleFade[r][c] =
                static_cast<std::uint8_t>(std::clamp(c - 2 * r + 255, 0, 255));
}

int InputArrived(Engine& e) {
    return e.host.InputArrived() ? 1 : 0;
}

int DrainInput(Engine& e, WindowId window) {
    Host& h = e.host;
    h.RemoveInputMessage(window, Msg::ButtonDown, vk::LButton);
    h.RemoveInputMessage(window, Msg::ButtonDown, vk::RButton);
    h.RemoveInputMessage(window, Msg::ButtonUp, vk::LButton);
    h.RemoveInputMessage(window, Msg::ButtonUp, vk::RButton);
    h.RemoveInputMessage(window, Msg::KeyDown, 0);
    h.RemoveInputMessage(window, Msg::KeyUp, 0);
    h.GetAsyncKeyState(vk::Return);
    // What was queued before is gone or belongs to the script: only input
    // from now on stops the next steps.
    h.InputArrived();
    return 1;
}

void FillSurfaceColor(Engine& e, int slot, std::uint32_t colour) {
    Surface* s = SurfaceAt(e, slot);
    if (!s)
        return;
    std::vector<std::uint8_t>& px = s->dib.pixels;
    // Negative pitch or row counts become 0, and the product is then capped by the real size of
    // the vector.
    const std::int64_t wanted = static_cast<std::int64_t>(std::max(s->pitch, 0)) *
                                static_cast<std::int64_t>(std::max(s->rows, 0));
    const std::int64_t bytes = std::min<std::int64_t>(wanted, static_cast<std::int64_t>(px.size()));
    // The colour word is 0x00BBGGRR while pixels are stored blue first, so the top colour byte
    // comes first.
    const std::uint8_t bgr[3] = {static_cast<std::uint8_t>(colour >> 16),
                                 static_cast<std::uint8_t>(colour >> 8),
                                 static_cast<std::uint8_t>(colour)};
    // Whole groups of 12 bytes (four pixels) are written and a remainder stays as it was: of 100
    // bytes, 96 are filled.
    const std::int64_t whole = bytes / 12 * 12;
    for (std::int64_t i = 0; i < whole; ++i)
        px[static_cast<std::size_t>(i)] = bgr[i % 3];
}

namespace {

// Runs `count` steps of `period` ms, stopping after the step input arrived in.
template <typename Draw> void RunSteps(EffectRun& run, int count, std::uint32_t period, Draw draw) {
    // Input is tested after drawing, so the first step is shown even if input is already waiting.
    for (int i = 0; i < count; ++i) {
        run.Begin(period);
        draw(i);
        if (run.Finish())
            return;
    }
}

void SpiralEffect(EffectRun& run) {
    // Walks 192 tiles of 40 x 40 pixels, a fixed 16 x 12 field (640 x 480), clockwise inwards from
    // the top left.
    int column = 0, row = 0, dx = 1, dy = 0;
    // The tile at which each direction turns. A limit moves inwards as it is used, so the next lap
    // stays off finished tiles; top starts at 1 because the first run already covers row 0.
    int right = 15, bottom = 11, left = 0, top = 1;
    for (int tile = 0; tile < 192; ++tile) {
        // Copied before Begin, so this time is added to the 5 ms instead of being part of it.
        run.Copy(40 * column, 40 * row, 40, 40);
        run.Begin(5);
        run.Blit(40 * column, 40 * row, 40, 40);
        if (run.Finish())
            return;
        column += dx;
        row += dy;
        if (column == right && dx == 1) {
            --right;
            dx = 0, dy = 1;
        }
        if (row == bottom && dy == 1) {
            --bottom;
            dx = -1, dy = 0;
        }
        if (column == left && dx == -1) {
            ++left;
            dx = 0, dy = -1;
        }
        if (row == top && dy == -1) {
            ++top;
            dx = 1, dy = 0;
        }
    }
}

// The staircase wipe along columns (type 10) or rows (type 11).
void StaircaseEffect(EffectRun& run, bool rows) {
    const std::int64_t extent = rows ? run.Height() : run.Width();
    const std::int64_t across = rows ? run.Width() : run.Height();
    const std::int64_t last = rows ? 840 : 960;
    const std::uint32_t period = rows ? 20 : 25;
    // Bars lie 20 pixels apart from b on, and each is copied 2 pixels narrower than the one
    // before. In the third step i is 6, and the bars at 0, 20 and 40 are copied 6, 4 and 2 wide.
    std::int64_t a = 0, b = 0, i = 2, s = 0;
    while (true) {
        run.Begin(period);
        std::int64_t x = b;
        for (std::int64_t j = i; j > a; j -= 2) {
            if (rows)
                run.Copy(0, x, across, j);
            else
                run.Copy(x, 0, j, across);
            x += 20;
        }
        if (rows)
            run.Blit(0, b, across, 20 * i);
        else
            run.Blit(b, 0, x - b, across);
        s += 20;
        i = std::min<std::int64_t>(i + 2, 20);
        // The front bar stays at 0 while i grows to 20, then moves on by one bar a step: after ten
        // steps s is 200 and b is 200 - 180 = 20. The cap holds it on the last bar.
        b = std::min<std::int64_t>(s - 20 * ((i - 2) / 2), extent - 20);
        if (b + 10 * i > extent)
            a = i - (extent - b) / 20;
        // Finish comes first in the test so that the last step also waits out its period.
        if (run.Finish() || s >= last)
            return;
    }
}

void InterleaveEffect(EffectRun& run) {
    const int w = run.Width(), h = run.Height();
    // Rounds up, so an odd height gets a pair for its last even row; the missing odd partner is
    // skipped by the 2 * k + 1 < h test.
    const int pairs = (std::max(h, 0) + 1) / 2;
    std::vector<std::int64_t> leftEnd(static_cast<std::size_t>(pairs));
    std::vector<std::int64_t> rightStart(static_cast<std::size_t>(pairs));
    for (int k = 0; k < pairs; ++k) {
        // Rows farther from the middle start farther outside and so enter later. At 640 x 480 the
        // top row starts at -240 and is at 704 in the last of the 60 steps, past the full width.
        const std::int64_t d = std::abs(2 * k - h / 2);
        leftEnd[static_cast<std::size_t>(k)] = -d;
        rightStart[static_cast<std::size_t>(k)] = w + d;
    }
    RunSteps(run, 60, 20, [&](int) {
        for (int k = 0; k < pairs; ++k) {
            std::int64_t& l = leftEnd[static_cast<std::size_t>(k)];
            std::int64_t& r = rightStart[static_cast<std::size_t>(k)];
            // Even rows grow from the left edge, odd rows from the right. An end still outside the
            // screen copies nothing.
            if (l > 0)
                run.Copy(0, 2 * k, std::min<std::int64_t>(l, w), 1);
            if (2 * k + 1 < h && r < w) {
                const std::int64_t from = std::max<std::int64_t>(r, 0);
                run.Copy(from, 2 * k + 1, w - from, 1);
            }
            l += 16;
            r -= 16;
        }
        run.BlitAll();
    });
}

void TwoPictureEffect(EffectRun& run) {
    Engine& e = run.engine();
    const int w = run.Width(), h = run.Height();
    FillSurfaceColor(e, run.ScreenSlot(), 0);
    // The picture is read from source row h downwards, so it lies one screen height below the top.
    // It appears 40 rows low under a black band, then 10 ms later in its proper place.
    run.CopyFrom(0, h, w, static_cast<std::int64_t>(h) - 40, 0, 40);
    run.BlitAll();
    e.host.BusyWaitUntil(e.host.TimeGetTime() + 10);
    run.CopyFrom(0, h, w, h, 0, 0);
    run.BlitAll();
}

// Type 14: down through the strip, a pause, then quickly back up.
void ScrollPairEffect(EffectRun& run) {
    Engine& e = run.engine();
    const Surface* s = SurfaceAt(e, run.ScreenSlot());
    const WindowId own = s ? s->window : 0;
    const std::int64_t end = s ? 2 * static_cast<std::int64_t>(s->rows) : 0;
    const int strip = PieceInt(end);
    // A nonzero result means input stopped the scroll, which skips both the pause and the way
    // back.
    if (ScrollEffect(e, own, run.ScreenSlot(), run.SourceSlot(), 55, 2, strip) != 0)
        return;
    const std::uint32_t until = e.host.TimeGetTime() + 1000;
    // The signed difference stays right when the millisecond counter wraps: with until = 5 and the
    // clock at 0xFFFFFFF0 it is -21, so the wait goes on.
    while (static_cast<std::int32_t>(e.host.TimeGetTime() - until) < 0) {
        if (InputArrived(e))
            break;
        e.host.BusyWaitUntil(e.host.TimeGetTime() + 1);
    }
    // Input during the pause ends just the pause. This scroll drains it first and still runs.
    ScrollEffect(e, own, run.ScreenSlot(), run.SourceSlot(), 55, -8, strip);
}

void RunClassicType(EffectRun& run, std::int32_t type) {
    const std::int64_t w = run.Width(), h = run.Height();
    switch (type) {
    case 1:
        // Shows strips without copying, so the screen surface must already hold the new picture;
        // types 3 and 8 rely on the same.
        RunSteps(run, 20, 20, [&](int i) { run.Blit(0, 24 * i, w, 24); });
        break;
    case 2:
        RunSteps(run, 20, 20, [&](int i) {
            run.Copy(32 * i, 0, 32, h);
            run.Blit(32 * i, 0, 32, h);
        });
        break;
    case 3:
        RunSteps(run, 20, 20, [&](int i) {
            run.Blit(0, h / 2 + 12 * i, w, 12);
            run.Blit(0, h / 2 - 12 - 12 * i, w, 12);
        });
        break;
    case 4:
        RunSteps(run, 20, 20, [&](int i) {
            // Two 16-pixel columns move outwards from the middle. At width 640 they start at 304
            // and 320 and end at 0 and 624.
            run.Copy(w / 2 - 16 - 16 * i, 0, 16, h);
            run.Copy(w / 2 + 16 * i, 0, 16, h);
            run.BlitColumns();
        });
        break;
    case 5:
        SpiralEffect(run);
        break;
    case 6:
        RunSteps(run, 20, 20, [&](int i) {
            run.Copy(0, 0, 32 * (i + 1), h);
            run.BlitColumns();
        });
        break;
    case 7:
        RunSteps(run, 20, 40, [&](int i) {
            // The source's four corner pieces grow along the middle line. At 640 x 480 the last
            // step has 320 x 240 pieces, each then in its own quarter.
            const std::int64_t cw = 16 * (i + 1), ch = 12 * (i + 1);
            run.CopyFrom(0, 0, cw, ch, 0, h / 2 - ch);
            run.CopyFrom(0, h - ch, cw, ch, 0, h / 2);
            run.CopyFrom(w - cw, 0, cw, ch, w - cw, h / 2 - ch);
            run.CopyFrom(w - cw, h - ch, cw, ch, w - cw, h / 2);
            run.BlitColumns();
        });
        break;
    case 8:
        // Blinds over a fixed 480 rows, whatever the screen's height.
        RunSteps(run, 12, 30, [&](int i) {
            // Step 0 has height 0 and draws nothing, and step 11 shows 22 of each blind's 24 rows;
            // the full blit in ScreenEffect supplies the rest.
            for (int y = 0; y <= 456; y += 24)
                run.Blit(0, y, w, 2 * i);
        });
        break;
    case 9:
        RunSteps(run, 16, 40, [&](int i) {
            for (std::int64_t y = i; y < h; y += 16)
                run.Copy(0, y, w, 1);
            run.BlitAll();
        });
        break;
    case 10:
        StaircaseEffect(run, false);
        break;
    case 11:
        StaircaseEffect(run, true);
        break;
    case 13:
        InterleaveEffect(run);
        break;
    case 14:
        ScrollPairEffect(run);
        break;
    default:
        break;
    }
}

// True for types whose steps bring in the picture themselves. Copying it all beforehand would let
// their full-screen blits reveal it in the first step.
bool CopiesPiecesItself(std::int32_t type) {
    return type == 2 || (type >= 4 && type <= 7) || (type >= 9 && type <= 13);
}

} // namespace

void ScreenEffect(Engine& e, WindowId window, int screen, int source, std::int32_t type) {
    // The unsigned cast sends negative types this way too: -1 becomes 4294967295.
    if (static_cast<std::uint32_t>(type) > 100) {
        ScreenEffect24(e, window, screen, source, type);
        return;
    }
    EffectRun run(e, window, screen, source);
    if (!SurfaceAt(e, screen) || !SurfaceAt(e, source))
        return;
    if (type == 12) {
        TwoPictureEffect(run);
        run.Drain();
        return;
    }
    if (!CopiesPiecesItself(type))
        run.Copy(0, 0, run.Width(), run.Height());
    if (type >= 1 && type <= 14) {
        // Input queued before the transition would otherwise end it after its first step.
        run.Drain();
        RunClassicType(run, type);
    }
    // Completes what an interrupted or partial transition left out, in the surface and then in the
    // window.
    run.Copy(0, 0, run.Width(), run.Height());
    run.BlitAll();
    run.Drain();
}

int ScrollEffect(Engine& e, WindowId window, int screen, int source, std::uint16_t delay,
                 std::int32_t step, std::int32_t end) {
    Surface* scr = SurfaceAt(e, screen);
    Surface* src = SurfaceAt(e, source);
    if (!scr || !src)
        return 0;
    EffectRun run(e, window, screen, source);
    run.Drain();
    const std::int64_t hs = scr->rows;
    // A strip taller than the source holds no more frames than the source.
    const std::int64_t strip = std::min<std::int64_t>(end, src->dib.height);
    const std::int64_t magnitude = step < 0 ? -static_cast<std::int64_t>(step) : step;
    // A step of 0 gives -1, so the loop shows no frame and control goes straight to the final
    // position.
    const std::int64_t count = magnitude == 0 ? -1 : (strip - hs) / magnitude;
    std::int64_t y = step > 0 ? 0 : strip - hs;
    // Both ends are included: a 960-row strip on a 480-row screen at step 2 takes 241 frames, y =
    // 0 to 480.
    for (std::int64_t frame = 0; frame <= count; ++frame) {
        run.Begin(delay);
        // Frames go from the source straight to the window; the screen surface is not updated
        // until the scroll is over.
        ZoomBlt(e, run.Window(), 0, 0, scr->width, PieceInt(hs), *src, 0, PieceInt(y));
        y += step;
        if (run.Finish())
            break;
    }
    // Taken from the direction, not from y, so a scroll stopped by input still lands on its end
    // position.
    const std::int64_t final = step > 0 ? strip - hs : 0;
    run.CopyFrom(0, final, run.Width(), run.Height(), 0, 0);
    ZoomBlt(e, run.Window(), 0, 0, run.Width(), run.Height(), *src, 0, PieceInt(final));
    run.Drain();
    return run.Stopped() ? -1 : 0;
}

} // namespace korva
