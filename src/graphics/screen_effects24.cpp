/*
 * Draws each step of a transition into the screen surface from the source's stacked frames and
 * shows it in the window. Describe turns both surfaces into row pointers, RunMaskType picks the
 * drawing for the type, RunMaskSteps paces it, and ScreenEffect24 adds the last composite. An
 * input stop only leaves the step loop, so the closing drawing still runs. The wave and rule types
 * read tables from the engine's effects state, which must be filled beforehand.
 */
#include "graphics/screen_effects24.h"

#include "core/engine.h"
#include "graphics/screen_effect_run.h"

#include <algorithm>
#include <cstring>

namespace korva {

namespace {

// The screen's rows and the source's four frames, checked to lie inside
// their sections.
struct MaskFrames {
    std::uint8_t* screen = nullptr;
    const std::uint8_t* frames = nullptr;
    std::size_t pitch = 0;
    int width = 0, height = 0;
    const BlendTables* blend = nullptr;

    std::uint8_t* ScreenRow(int y) const { return screen + static_cast<std::size_t>(y) * pitch; }
    // Frames are stacked by the transition height, not by the source surface's own height: at
    // height 480, frame 3 begins at row 3 * 480 = 1440.
    const std::uint8_t* FrameRow(int k, int y) const {
        return frames + (static_cast<std::size_t>(k) * static_cast<std::size_t>(height) +
                         static_cast<std::size_t>(y)) *
                            pitch;
    }
    // The pixel at x of `dst` moved from `img` toward the old value by weight.
    void BlendPixel(std::uint8_t* dst, const std::uint8_t* img, unsigned weight) const {
        for (int c = 0; c < 3; ++c)
            dst[c] = blend->Blend(weight, img[c], dst[c]);
    }
    void CopyFrame(int k) const {
        std::memmove(screen, FrameRow(k, 0), pitch * static_cast<std::size_t>(height));
    }
    // MaskBlendRect of one whole row of frame `img` through the mask frame.
    void MaskRow(int y, int img) const {
        // Type 104 asks for y + i without checking it against the height, so rows off the screen
        // are dropped here.
        if (y < 0 || y >= height)
            return;
        std::uint8_t* d = ScreenRow(y);
        const std::uint8_t* s = FrameRow(img, y);
        const std::uint8_t* m = FrameRow(3, y);
        for (int x = 0; x < width; ++x)
            if (m[3 * x] != 255)
                BlendPixel(d + 3 * x, s + 3 * x, m[3 * x]);
    }
    // Blends onto what the screen holds now, so passes add up: a partly masked pixel comes nearer
    // to the image with each one. Types 101, 102 and 111 get three passes in all, and dropping one
    // would change their end picture.
    void MaskAll(int img) const {
        for (int y = 0; y < height; ++y)
            MaskRow(y, img);
    }
};

// The pointers stored in `f` lead straight into the two surfaces' pixels, so they hold only while
// neither surface is reallocated.
bool Describe(Engine& e, int screen, int source, MaskFrames& f) {
    Surface* scr = SurfaceAt(e, screen);
    Surface* src = SurfaceAt(e, source);
    const int w = e.effects.screen.width, h = e.effects.screen.height;
    if (!scr || !src || w <= 0 || h <= 0)
        return false;
    const Dib& a = scr->dib;
    const Dib& b = src->dib;
    // Since w is positive here, the test of w * 3 against the pitch also refuses a zero or
    // negative pitch, which the divisions below depend on.
    if (!scr->HasDib() || !src->HasDib() || a.bits != 24 || b.bits != 24 || a.width != b.width ||
        a.pitch != b.pitch || w > a.width || static_cast<std::int64_t>(w) * 3 > a.pitch)
        return false;
    const std::size_t pitch = static_cast<std::size_t>(a.pitch);
    if (a.pixels.size() / pitch < static_cast<std::size_t>(h) ||
        b.pixels.size() / pitch < 4 * static_cast<std::size_t>(h))
        return false;
    f.screen = scr->dib.pixels.data();
    f.frames = src->dib.pixels.data();
    f.pitch = pitch;
    f.width = w;
    f.height = h;
    f.blend = &e.blend;
    return true;
}

unsigned Clamp255(int v) {
    return static_cast<unsigned>(std::clamp(v, 0, 255));
}

template <typename Draw>
void RunMaskSteps(EffectRun& run, int count, std::uint32_t period, Draw draw) {
    for (int i = 0; i < count; ++i) {
        run.Begin(period);
        draw(i);
        run.BlitAll();
        if (run.Finish())
            return;
    }
}

// Left of `front` the target shows through the mask; the next 128 columns lead back to the start
// picture. With mask 0 the weight is 0 up to k = 64 (256 - 257 = -1, clamped), 3 at k = 65 and 251
// at k = 127.
void SoftWipeRight(const MaskFrames& f, int i) {
    f.CopyFrame(1);
    for (int y = 0; y < f.height; ++y) {
        std::uint8_t* d = f.ScreenRow(y);
        const std::uint8_t* s = f.FrameRow(2, y);
        const std::uint8_t* m = f.FrameRow(3, y);
        const int front = std::min(16 * i, f.width);
        for (int x = 0; x < front; ++x)
            if (m[3 * x] != 255)
                f.BlendPixel(d + 3 * x, s + 3 * x, m[3 * x]);
        for (int k = 0; k < 128 && front + k < f.width; ++k) {
            const int x = front + k;
            const int mv = m[3 * x];
            if (mv != 255)
                f.BlendPixel(d + 3 * x, s + 3 * x,
                             static_cast<unsigned>(std::max<int>(mv, Clamp255(mv + 4 * k - 257))));
        }
    }
}

void SoftWipeLeft(const MaskFrames& f, int i) {
    f.CopyFrame(1);
    const int start = f.width - 16 * i; // the region's left edge, maybe off the screen
    for (int y = 0; y < f.height; ++y) {
        std::uint8_t* d = f.ScreenRow(y);
        const std::uint8_t* s = f.FrameRow(2, y);
        const std::uint8_t* m = f.FrameRow(3, y);
        for (int x = std::max(start, 0); x < f.width; ++x) {
            const int mv = m[3 * x];
            if (mv == 255)
                continue;
            // k counts from the region's edge even when that lies off the screen, so the ramp
            // stays in place: with mask 0 the weight is 255 at k = 0, 3 at k = 63 and 0 from k =
            // 64.
            const int k = x - start;
            const unsigned weight =
                k < 128 ? static_cast<unsigned>(std::max<int>(mv, Clamp255(mv + 255 - 4 * k)))
                        : static_cast<unsigned>(mv);
            f.BlendPixel(d + 3 * x, s + 3 * x, weight);
        }
    }
}

void SoftWipeDown(const MaskFrames& f, int i) {
    f.CopyFrame(1);
    // The weight grows by one per row from n. Step 0 has n = 256 and blends nothing, step 1 has
    // 240 and blends rows 0 to 14, step 20 has -64, so 64 rows are copied plain and the ramp
    // starts below them. The mask only comes in with the final composite.
    const int n = 256 - 16 * i;
    int y = 0, weight = n;
    if (n < 0) {
        const int plain = std::min(16 * i - 256, f.height);
        std::memmove(f.ScreenRow(0), f.FrameRow(2, 0), f.pitch * static_cast<std::size_t>(plain));
        y = plain;
        weight = 0;
    }
    for (; y < f.height && weight <= 254; ++y, ++weight) {
        std::uint8_t* d = f.ScreenRow(y);
        const std::uint8_t* s = f.FrameRow(2, y);
        for (int x = 0; x < f.width; ++x)
            f.BlendPixel(d + 3 * x, s + 3 * x, static_cast<unsigned>(weight));
    }
}

// Steps 0 to 15 take the even table rows 0 to 30, steps 16 to 31 the odd rows 31 down to 1, so s
// must stay within 0 to 31. The 8 * s shifts the wave's phase from step to step.
int WaveOffset(const EffectTables& t, int s, int r) {
    const int row = s < 16 ? 2 * s : 63 - 2 * s;
    return t.wave[static_cast<std::size_t>(row)][static_cast<std::size_t>((8 * s + r) % 128)] - 128;
}

void WaveBlendEffect(const MaskFrames& f, const EffectTables& t, int s) {
    f.CopyFrame(1);
    const unsigned level = static_cast<unsigned>(255 - 4 * s);
    for (int r = 0; r < f.height; ++r) {
        const int shift = WaveOffset(t, s, r);
        std::uint8_t* d = f.ScreenRow(r);
        const std::uint8_t* img = f.FrameRow(2, r);
        const std::uint8_t* m = f.FrameRow(3, r);
        // The bounds keep both x and sx on the row: a shift of -5 at width 640 gives x 0 to 634
        // and sx 5 to 639. The mask is read at sx, so it moves with the picture.
        for (int x = std::max(shift, 0); x < std::min(f.width, f.width + shift); ++x) {
            const int sx = x - shift;
            if (m[3 * sx] != 255)
                f.BlendPixel(d + 3 * x, img + 3 * sx, f.blend->Tint(level, m[3 * sx]));
        }
    }
}

void WaveFadeEffect(const MaskFrames& f, const EffectTables& t, int s) {
    f.CopyFrame(1);
    for (int r = 0; r < f.height; ++r) {
        // The wave changes only the strength here and displaces no row. An offset of 40 at step 0
        // gives 10 + 255 = 265, hence the clamp.
        const unsigned level = Clamp255(WaveOffset(t, s, r) / 4 - 4 * s + 255);
        std::uint8_t* d = f.ScreenRow(r);
        const std::uint8_t* img = f.FrameRow(2, r);
        const std::uint8_t* m = f.FrameRow(3, r);
        for (int x = 0; x < f.width; ++x)
            if (m[3 * x] != 255)
                f.BlendPixel(d + 3 * x, img + 3 * x, f.blend->Tint(level, m[3 * x]));
    }
}

void RuleEffect(const MaskFrames& f, const EffectTables& t, int i) {
    f.CopyFrame(1);
    const auto& fade = t.ruleFade[static_cast<std::size_t>(i)];
    for (int y = 0; y < f.height; ++y) {
        std::uint8_t* d = f.ScreenRow(y);
        const std::uint8_t* img = f.FrameRow(0, y);
        const std::uint8_t* rule = f.FrameRow(2, y);
        for (int x = 0; x < f.width; ++x) {
            const unsigned weight = fade[rule[3 * x]];
            if (weight != 255)
                f.BlendPixel(d + 3 * x, img + 3 * x, weight);
        }
    }
}

void Negative(const MaskFrames& f) {
    std::uint8_t* p = f.ScreenRow(0);
    for (std::size_t i = 0; i < f.pitch * static_cast<std::size_t>(f.height); ++i)
        p[i] = static_cast<std::uint8_t>(~p[i]);
}

// The steps of the type and what follows them; false when the type has no
// common end composite.
bool RunMaskType(EffectRun& run, const MaskFrames& f, std::int32_t type) {
    const EffectTables& t = run.engine().effects;
    switch (type) {
    case 101:
    case 102:
    case 111:
        RunMaskSteps(run, type == 111 ? 46 : 40, 20, [&](int i) {
            if (type == 101)
                SoftWipeRight(f, i);
            else if (type == 102)
                SoftWipeLeft(f, i);
            else
                SoftWipeDown(f, i);
        });
        f.MaskAll(2);
        f.MaskAll(2);
        return true;
    case 103:
        RunMaskSteps(run, 16, 40, [&](int i) {
            for (int y = i; y < f.height; y += 16)
                f.MaskRow(y, 2);
        });
        f.MaskAll(2);
        return true;
    case 104:
        RunMaskSteps(run, 8, 80, [&](int i) {
            // Each band of 16 rows opens from its middle: for y = 8, step 0 draws rows 7 and 8,
            // step 7 rows 0 and 15.
            for (int y = 8; y < f.height; y += 16) {
                f.MaskRow(y - i - 1, 2);
                f.MaskRow(y + i, 2);
            }
        });
        f.MaskAll(2);
        return true;
    case 105:
        Negative(f);
        f.MaskAll(0);
        return true;
    case 106:
    case 107:
    case 108:
        RunMaskSteps(run, type == 107 ? 1 : 32, 20, [&](int s) {
            if (type == 106)
                WaveBlendEffect(f, t, s);
            else if (type == 108)
                WaveFadeEffect(f, t, s);
            else
                f.CopyFrame(1);
        });
        f.CopyFrame(1);
        f.MaskAll(2);
        return true;
    case 109:
        // i is a row of the fade table, taken in 18 steps from 0 to 255. Frame 2 holds the rule
        // image for this type, so the case returns false to keep it from being composited as a
        // target.
        for (int i = 0; i <= 255; i += 15) {
            run.Begin(20);
            RuleEffect(f, t, i);
            run.BlitAll();
            if (run.Finish())
                break;
        }
        f.CopyFrame(0);
        return false;
    case 110:
        return false;
    default:
        f.CopyFrame(0);
        return false;
    }
}

// Has to match the cases of RunMaskType that run steps: these are the types whose pending input is
// drained before the first step.
bool Animated(std::int32_t type) {
    return (type >= 101 && type <= 104) || (type >= 106 && type <= 109) || type == 111;
}

} // namespace

void ScreenEffect24(Engine& e, WindowId window, int screen, int source, std::int32_t type) {
    EffectRun run(e, window, screen, source);
    MaskFrames f;
    if (!Describe(e, screen, source, f)) {
        run.Copy(0, 0, run.Width(), run.Height());
        run.BlitAll();
        run.Drain();
        return;
    }
    if (Animated(type))
        run.Drain();
    if (RunMaskType(run, f, type))
        f.MaskAll(type == 105 ? 0 : 2);
    run.BlitAll();
    run.Drain();
}

} // namespace korva
