// The display zoom: the per-axis modes, the rectangles of the zoomed blit
// and the pixels it puts into a window.
#include "graphics/graphics_fixture.h"
#include "graphics/palette.h"
#include "graphics/zoom.h"

#include <gmock/gmock.h>

namespace korva::test {
namespace {

ZoomState Zoom(int px, int py) {
    ZoomState z;
    z.percentX = px;
    z.percentY = py;
    auto axis = [](int p, int& mode, int& factor, int& granule) {
        // The same as SetWindowPar, checked separately below.
        mode = p == 100 ? 0 : p % 100 == 0 ? 1 : 2;
        factor = p / 100;
        granule = 1;
        while (granule * p % 100 != 0)
            ++granule;
    };
    axis(px, z.modeX, z.factorX, z.granuleX);
    axis(py, z.modeY, z.factorY, z.granuleY);
    return z;
}

TEST_F(GraphicsTest, SetWindowParSetsModesFactorsAndGranules) {
    struct Case {
        int px, py;
        int modeX, factorX, granuleX, modeY, factorY, granuleY;
    };
    const Case cases[] = {
        {100, 100, 0, 1, 1, 0, 1, 1}, {200, 300, 1, 2, 1, 1, 3, 1},   {150, 100, 2, 0, 2, 0, 1, 1},
        {125, 100, 2, 0, 4, 0, 1, 1}, {133, 100, 2, 0, 100, 0, 1, 1},
    };
    RunProbe([&](Engine& e) {
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << c.px << "," << c.py);
            e.zoom = ZoomState{};
            ASSERT_EQ(SetWindowPar(e, c.px, c.py), 1);
            const ZoomState& z = e.zoom;
            EXPECT_EQ(z.modeX, c.modeX);
            EXPECT_EQ(z.granuleX, c.granuleX);
            EXPECT_EQ(z.modeY, c.modeY);
            EXPECT_EQ(z.factorY, c.factorY);
            EXPECT_EQ(z.granuleY, c.granuleY);
            if (c.modeX != 2) {
                EXPECT_EQ(z.factorX, c.factorX);
            }
        }
        // Below 100 on X: nothing stored. Below 100 on Y: X stored, modes kept.
        ASSERT_EQ(SetWindowPar(e, 100, 100), 1);
        EXPECT_EQ(SetWindowPar(e, 99, 200), 0);
        EXPECT_EQ(e.zoom.percentX, 100);
        EXPECT_EQ(e.zoom.percentY, 100);
        EXPECT_EQ(SetWindowPar(e, 200, 99), 0);
        EXPECT_EQ(e.zoom.percentX, 200);
        EXPECT_EQ(e.zoom.percentY, 100);
        EXPECT_EQ(e.zoom.modeX, 0);
        EXPECT_EQ(SetWindowPar(e, 100, 100), 1);
    });
}

TEST(ZoomBltTest, RectanglesFollowTheModes) {
    struct Case {
        int px, py;
        int x, y, w, h, sx, sy;
        ZoomBltRects expected;
    };
    const Case cases[] = {
        // 100%: a plain blit.
        {100, 100, 5, 5, 10, 10, 5, 5, {5, 5, 10, 10, 5, 5, 10, 10, false}},
        // Integer factors: the destination scales, the source stays.
        {200, 300, 5, 5, 10, 10, 5, 5, {5, 5, 10, 10, 10, 15, 20, 30, true}},
        // 150% across: whole granules of 2 plus two extra.
        {150, 100, 5, 0, 10, 4, 5, 0, {4, 0, 14, 6, 6, 0, 21, 6, true}},
        // 125% both ways: granules of 4.
        {125, 125, 9, 3, 8, 8, 9, 3, {8, 0, 16, 16, 10, 0, 20, 20, true}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.px << "," << c.py);
        ZoomBltRects r = ComputeZoomBlt(Zoom(c.px, c.py), c.x, c.y, c.w, c.h, c.sx, c.sy);
        const ZoomBltRects& x = c.expected;
        EXPECT_EQ(r.stretch, x.stretch);
        EXPECT_EQ(r.srcX, x.srcX);
        EXPECT_EQ(r.srcY, x.srcY);
        EXPECT_EQ(r.srcWidth, x.srcWidth);
        EXPECT_EQ(r.srcHeight, x.srcHeight);
        EXPECT_EQ(r.dstX, x.dstX);
        EXPECT_EQ(r.dstY, x.dstY);
        EXPECT_EQ(r.dstWidth, x.dstWidth);
        EXPECT_EQ(r.dstHeight, x.dstHeight);
    }
}

TEST_F(GraphicsTest, ZoomBltScalesPixelsIntoTheWindow) {
    RunProbe([&](Engine& e) {
        SetPaletteEntry(e, 10, 0x0000FF);
        SetPaletteEntry(e, 11, 0x00FF00);
        SetPalette(e);
        ASSERT_EQ(SetWindowPar(e, 200, 200), 1);
        Surface& s = e.surfaces[0];
        // A 2 x 2 checker at (4, 4).
        *s.PixelBytes(4, 4) = 10;
        *s.PixelBytes(5, 4) = 11;
        *s.PixelBytes(4, 5) = 11;
        *s.PixelBytes(5, 5) = 10;
        ZoomBlt(e, e.app.mainWindow, 4, 4, 2, 2, s, 4, 4);
        const Framebuffer& fb = *Host().WindowPixels(e.app.mainWindow);
        ASSERT_EQ(fb.width, 1600);
        auto at = [&](int x, int y) {
            return fb.pixels[static_cast<std::size_t>(y * fb.width + x)];
        };
        for (int y = 8; y < 12; ++y)
            for (int x = 8; x < 12; ++x)
                EXPECT_EQ(at(x, y), ((x - 8) / 2 + (y - 8) / 2) % 2 ? 0x00FF00u : 0x0000FFu)
                    << x << "," << y;
        EXPECT_EQ(at(12, 8), 0u);
        EXPECT_EQ(at(7, 8), 0u);

        // 150%: source x 4, width 4 drawn at x 6, width 6; the checker's
        // pixel 4 covers window columns 6 and 7, pixel 5 column 8 (nearest).
        ASSERT_EQ(SetWindowPar(e, 150, 100), 1);
        ZoomBlt(e, e.app.mainWindow, 5, 4, 1, 1, s, 5, 4);
        const Framebuffer& fb2 = *Host().WindowPixels(e.app.mainWindow);
        auto at2 = [&](int x, int y) {
            return fb2.pixels[static_cast<std::size_t>(y * fb2.width + x)];
        };
        EXPECT_EQ(at2(6, 4), 0x0000FFu);
        EXPECT_EQ(at2(7, 4), 0x0000FFu);
        EXPECT_EQ(at2(8, 4), 0x00FF00u);
        EXPECT_EQ(at2(8, 5), 0x0000FFu);

        // A blit far outside the surface and the window writes nothing wrong.
        ZoomBlt(e, e.app.mainWindow, 5000, -5000, 100000, 100000, s, -7, 9000);
    });
}

} // namespace
} // namespace korva::test
