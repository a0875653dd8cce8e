// Surfaces: the DIB layout, the field table, and the surface windows'
// geometry, stacking and switching.
#include "graphics/graphics_fixture.h"
#include "graphics/window_blit.h"
#include "graphics/zoom.h"

#include <gmock/gmock.h>

namespace korva::test {
namespace {

using ::testing::ElementsAre;

// The stride is the width rounded up to a multiple of 8 pixels, and the pitch is the stride times
// the bytes per pixel: 13 pixels at 24 bits give 16 pixels and 48 bytes. The row count is not
// rounded. A 0 x 0 surface succeeds too and has a DIB with no bytes.
TEST_F(GraphicsTest, CreateDibRoundsTheStrideUpToEightPixels) {
    struct Case {
        int width, height, bits, stride, pitch;
    };
    const Case cases[] = {
        {13, 5, 8, 16, 16}, {13, 5, 24, 16, 48},   {8, 2, 8, 8, 8},
        {1, 1, 24, 8, 24},  {641, 3, 8, 648, 648}, {0, 0, 8, 0, 0},
    };
    RunProbe([&](Engine& e) {
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << "@" << c.bits);
            // The cases share one slot, so each call after the first also has to replace the size
            // and pixels left by the one before.
            Surface& s = e.surfaces[5];
            s.width = c.width;
            s.height = c.height;
            ASSERT_EQ(CreateDIB(e, 5, e.palette.dibColorTable, c.bits), 1);
            EXPECT_EQ(s.stride, c.stride);
            EXPECT_EQ(s.pitch, c.pitch);
            EXPECT_EQ(s.rows, c.height);
            EXPECT_EQ(s.dibRows, c.height);
            EXPECT_EQ(s.bitsPerPixel, c.bits);
            EXPECT_TRUE(s.HasDib());
            EXPECT_EQ(s.dib.pixels.size(), static_cast<std::size_t>(c.pitch * c.height));
            // The last byte of the last row is addressable, one more is not.
            if (c.height > 0) {
                // Asks for a whole pitch of bytes, so the padding to the right of the visible
                // width must be addressable as well.
                EXPECT_NE(s.PixelBytes(0, c.height - 1, c.pitch), nullptr);
            }
            EXPECT_EQ(s.PixelBytes(0, c.height, 1), nullptr);
        }
    });
}

// Fields are set to odd values first, so that a reset can be told from a value that was zero
// anyway. Cursor and clear colour go back to 0 and the text area takes the surface's size, while
// clearSource and zOrder survive the call.
TEST_F(GraphicsTest, CreateDibSetsTextDefaultsAndDragMarginsBySlot) {
    RunProbe([&](Engine& e) {
        Surface& s = e.surfaces[7];
        s.width = 30;
        s.height = 20;
        s.cursorX = 9;
        s.clearColor = 4;
        s.clearSource = 3;
        s.zOrder = 6;
        ASSERT_EQ(CreateDIB(e, 7, e.palette.dibColorTable, 8), 1);
        EXPECT_EQ(s.cursorX, 0);
        EXPECT_EQ(s.clearColor, 0);
        EXPECT_EQ(s.textAreaWidth, 30);
        EXPECT_EQ(s.textAreaHeight, 20);
        EXPECT_EQ(s.dragFlag, 1);
        EXPECT_EQ(s.dragMarginLeft, -1);
        EXPECT_EQ(s.dragMarginBottom, -1);
        EXPECT_EQ(s.clearSource, 3); // left as it was
        EXPECT_EQ(s.zOrder, 6);
        // Slot 0 has drag margins of 0 where slot 7 gets -1.
        EXPECT_EQ(e.surfaces[0].dragMarginLeft, 0);
        EXPECT_EQ(e.surfaces[0].dragMarginBottom, 0);
    });
}

// The replies are used up in order: retry and cancel answer the two boxes of the 16-bit request,
// and the last cancel answers the oversized surface. A retry with nothing changed fails again and
// asks again.
TEST_F(GraphicsTest, CreateDibOfAnUnknownDepthAsksUntilCancel) {
    Reply(IdRetry);
    Reply(IdCancel);
    Reply(IdCancel);
    RunProbe([&](Engine& e) {
        e.surfaces[3].width = 10;
        e.surfaces[3].height = 10;
        EXPECT_EQ(CreateDIB(e, 3, e.palette.dibColorTable, 16), 0);
        EXPECT_FALSE(e.surfaces[3].HasDib());
        // A size no section can hold fails the same way, without allocating.
        e.surfaces[4].width = 60000;
        e.surfaces[4].height = 60000;
        EXPECT_EQ(CreateDIB(e, 4, e.palette.dibColorTable, 24), 0);
        // A slot outside the table returns 0 without asking; the three texts expected below leave
        // no room for a fourth box.
        EXPECT_EQ(CreateDIB(e, 261, e.palette.dibColorTable, 8), 0);
    });
    EXPECT_THAT(BoxTexts(), ElementsAre("画面が確保できません(CreateDIB) (INIT.SO4)",
                                        "画面が確保できません(CreateDIB) (INIT.SO4)",
                                        "画面が確保できません(CreateDIB) (INIT.SO4)"));
    EXPECT_EQ(Host().Boxes()[0].request.buttons, BoxButtons::RetryCancel);
}

// Fields are reached by number, and numbers outside the table give false in both directions. A
// failed read must leave the caller's variable alone, which is why v is set to 77 before the two
// bad indexes.
TEST_F(GraphicsTest, FieldIndexesReadAndWriteTheirFields) {
    Surface s;
    s.width = 13;
    s.pitch = 16;
    s.indentChar = 0x8140;
    s.style = 0x80C00000;
    std::int32_t v = 77;
    EXPECT_TRUE(GetSurfaceField(s, 2, v));
    EXPECT_EQ(v, 13);
    EXPECT_TRUE(GetSurfaceField(s, 40, v));
    EXPECT_EQ(v, 16);
    EXPECT_TRUE(GetSurfaceField(s, 38, v));
    // The field has 16 bits; sign extension would give -32448 instead of 0x8140.
    EXPECT_EQ(v, 0x8140); // zero-extended
    EXPECT_TRUE(GetSurfaceField(s, 34, v));
    EXPECT_EQ(static_cast<std::uint32_t>(v), 0x80C00000u);
    v = 77;
    EXPECT_FALSE(GetSurfaceField(s, 42, v));
    EXPECT_FALSE(GetSurfaceField(s, -1, v));
    EXPECT_EQ(v, 77);

    EXPECT_TRUE(SetSurfaceField(s, 38, 65537));
    // Writing keeps the low 16 bits: 65537 is 0x10001, which leaves 1.
    EXPECT_EQ(s.indentChar, 1);
    EXPECT_TRUE(SetSurfaceField(s, 32, 9));
    EXPECT_EQ(s.zOrder, 9);
    EXPECT_FALSE(SetSurfaceField(s, 35, 1234)); // the window is the engine's
    EXPECT_EQ(s.window, 0u);
    EXPECT_FALSE(SetSurfaceField(s, 42, 1));
}

// The pitch can be written from outside without resizing the section, so PixelBytes has to check
// against the real pixel bytes. This surface has 8 * 4 = 32 of them: with a pitch of 1000 row 1
// would start far behind the end, with -8 in front of the beginning.
TEST_F(GraphicsTest, PixelAccessStaysInsideTheSectionWhateverThePitchSays) {
    RunProbe([&](Engine& e) {
        Surface& s = e.surfaces[2];
        s.width = 8;
        s.height = 4;
        ASSERT_EQ(CreateDIB(e, 2, e.palette.dibColorTable, 8), 1);
        SetSurfaceField(s, static_cast<int>(SurfaceField::Pitch), 1000);
        EXPECT_EQ(s.PixelBytes(0, 1), nullptr);
        // Row 0 does not depend on the pitch, so it stays reachable.
        EXPECT_NE(s.PixelBytes(5, 0), nullptr);
        SetSurfaceField(s, static_cast<int>(SurfaceField::Pitch), -8);
        EXPECT_EQ(s.PixelBytes(0, 1), nullptr);
        EXPECT_EQ(s.PixelBytes(-1, 0), nullptr);
        EXPECT_EQ(SurfaceAt(e, 261), nullptr);
        EXPECT_EQ(SurfaceAt(e, -1), nullptr);
        // Refreshing a rectangle far outside draws nothing and does not fault.
        RefreshIfShown(e, 0, -50, -50, 5000, 5000, 1);
        RefreshIfShown(e, 400, 0, 0, 10, 10, 1);
        // Slot 400 is outside the table; the calls draw nothing there, and at least one line must
        // have reached the debug log.
        EXPECT_FALSE(e.debugLog.lines.empty());
    });
}

TEST_F(GraphicsTest, SurfaceWindowOuterSizeComesFromItsStyleAndTheZoom) {
    RunProbe([&](Engine& e) {
        // The zoom is set before the window is made, so the window has to be created at its zoomed
        // size instead of being resized later.
        ASSERT_EQ(SetWindowPar(e, 150, 150), 1);
        ASSERT_EQ(MakeSurface(e, 1, 1, 0, 30, 40, 100, 80), 1);
        const Surface& s = e.surfaces[1];
        EXPECT_EQ(s.zoomWidth, 150);
        EXPECT_EQ(s.zoomHeight, 120);
        // WS_POPUP | WS_CAPTION: dialog frame 3, caption 19.
        EXPECT_EQ(s.outerWidth, 106);
        EXPECT_EQ(s.outerHeight, 105);
        EXPECT_EQ(s.windowWidth, 156);
        EXPECT_EQ(s.windowHeight, 145);
        const RecordedWindow* w = WindowOf(s.window);
        ASSERT_NE(w, nullptr);
        EXPECT_EQ(w->desc.className, "VORDA_SubWin");
        EXPECT_EQ(w->desc.width, 156);
        EXPECT_EQ(w->desc.height, 145);
        EXPECT_EQ(w->pixels.width, 150);
        EXPECT_EQ(w->pixels.height, 120);
        EXPECT_TRUE(w->shown);
        // The client corner lands at (30, 40) from the main window's; the
        // offset is not scaled by the zoom.
        WindowPoint own = ClientCorner(e, s);
        WindowPoint main = ClientCorner(e, e.surfaces[0]);
        EXPECT_EQ(own.x - main.x, 30);
        EXPECT_EQ(own.y - main.y, 40);
        EXPECT_EQ(w->desc.x, s.windowX);
    });
}

// For a 400 x 300 window a quarter is 100 x 75, so x stays within -300 to 1024 - 100 = 924 and y
// within -225 to 768 - 75 = 693.
TEST_F(GraphicsTest, ClampKeepsAQuarterOfTheWindowOnTheScreen) {
    Surface s;
    s.windowWidth = 400;
    s.windowHeight = 300;
    struct Case {
        WindowPoint in, out;
    };
    const Case cases[] = {
        {{1000, 0}, {924, 0}},  {{-500, 0}, {-300, 0}},   {{0, 700}, {0, 693}},
        {{0, -400}, {0, -225}}, {{100, 100}, {100, 100}},
    };
    for (const Case& c : cases) {
        WindowPoint p = ClampWinPos(c.in, s, 1024, 768);
        EXPECT_EQ(p.x, c.out.x) << c.in.x;
        EXPECT_EQ(p.y, c.out.y) << c.in.y;
    }
    // On a screen too small for both bounds the lower one wins.
    WindowPoint p = ClampWinPos({0, 0}, s, -400, -400);
    EXPECT_EQ(p.x, -300);
    EXPECT_EQ(p.y, -225);
}

// Slots 3 and 1 share z-order 5, and slot 3 is made first. Slot 3 must still end up above slot 1,
// so the slot number breaks the tie and not the order of creation. The main window lies at the
// bottom.
TEST_F(GraphicsTest, RestackPutsLargerZOrderOnTopAndLowerSlotsLowerAmongEquals) {
    std::vector<WindowId> expected;
    RunProbe([&](Engine& e) {
        ASSERT_EQ(MakeSurface(e, 3, 1, 5, 0, 0, 10, 10), 1);
        ASSERT_EQ(MakeSurface(e, 1, 1, 5, 0, 0, 10, 10), 1);
        ASSERT_EQ(MakeSurface(e, 2, 1, 0, 0, 0, 10, 10), 1);
        ASSERT_EQ(MakeSurface(e, 4, 0, 9, 0, 0, 10, 10), 1); // off-screen: not stacked
        // Sorting may use the gate while it works but has to leave it with the value it found.
        const int gate = e.app.zOrderGate;
        SortSurfaceZOrder(e);
        EXPECT_EQ(e.app.zOrderGate, gate);
        expected = {e.surfaces[3].window, e.surfaces[1].window, e.surfaces[2].window,
                    e.surfaces[0].window};
        EXPECT_EQ(Host().StackingOrder(), expected);
        // A surface window raised by its zorder goes to the top.
        e.surfaces[2].zOrder = 6;
        SortSurfaceZOrder(e);
        EXPECT_EQ(Host().StackingOrder().front(), e.surfaces[2].window);
        // Freeing a surface removes its window from the stack.
        FreeSurface(e, 2);
        EXPECT_EQ(Host().StackingOrder().size(), 3u);
    });
}

// The window grows to 2 * 200 + 6 = 406 by 2 * 100 + 25 = 225. Its wanted place near x = 900 would
// then leave less than a quarter visible, so it is pulled back to 1024 - 101 = 923.
TEST_F(GraphicsTest, ZoomChangeResizesAndClampsEveryShownWindow) {
    RunProbe([&](Engine& e) {
        ASSERT_EQ(MakeSurface(e, 1, 1, 0, 900, 10, 200, 100), 1);
        ASSERT_EQ(SetWindowPar(e, 200, 200), 1);
        const Surface& s = e.surfaces[1];
        EXPECT_EQ(s.windowWidth, 406);
        EXPECT_EQ(s.windowHeight, 225);
        const RecordedWindow* w = WindowOf(s.window);
        ASSERT_NE(w, nullptr);
        EXPECT_EQ(w->desc.width, 406);
        EXPECT_EQ(w->pixels.width, 400);
        EXPECT_EQ(w->desc.x, 1024 - 406 / 4);
        const RecordedWindow* main = WindowOf(e.app.mainWindow);
        EXPECT_EQ(main->pixels.width, 1600);
        EXPECT_EQ(main->pixels.height, 1200);
    });
}

// The engine still holds the window's number after the host has destroyed it, so the move fails
// and asks. Cancel makes SetWindowPar return 0, but the new percentages were stored before the
// resize and are not taken back.
TEST_F(GraphicsTest, FailedWindowMoveAsksAndCancelStopsTheResize) {
    Reply(IdCancel);
    RunProbe([&](Engine& e) {
        ASSERT_EQ(MakeSurface(e, 1, 1, 0, 0, 0, 20, 20), 1);
        Host().DestroyWindow(e.surfaces[1].window); // gone behind the engine's back
        EXPECT_EQ(SetWindowPar(e, 200, 100), 0);
        EXPECT_EQ(e.zoom.percentX, 200); // stored all the same
    });
    EXPECT_THAT(BoxTexts(),
                ElementsAre("画面のサイズの変更ができません(MoveWindow/ResizeWin0) (INIT.SO4)"));
}

// The offsets must be saved while the main window is still at its old place; ResizeWin1 later uses
// them to put the surface windows back at the same distance from it.
TEST_F(GraphicsTest, DisplayModeMoveBringsWindowsBackToTheirOffsets) {
    RunProbe([&](Engine& e) {
        ASSERT_EQ(MakeSurface(e, 1, 1, 0, 50, 60, 20, 20), 1);
        const WindowPoint before = WindowCorner(e.surfaces[1]);
        ASSERT_EQ(SaveSurfaceWindowOffsets(e, e.app.mainWindow), 1);
        // The main window moves to the top-left corner for the new mode.
        Surface& main = e.surfaces[0];
        // Taken before the move, which changes the main window's position: moving it to (0, 0)
        // shifts the others by minus its old coordinates.
        const int dx = -main.windowX, dy = -main.windowY;
        ASSERT_TRUE(MoveSurfaceWindow(e, 0, 0, 0));
        ASSERT_EQ(ResizeWin1(e, e.app.mainWindow), 1);
        const WindowPoint after = WindowCorner(e.surfaces[1]);
        EXPECT_EQ(after.x, before.x + dx);
        EXPECT_EQ(after.y, before.y + dy);
    });
}

// Goes from windowed to off-screen and back in one slot. Place, pixels, z-order, cursor and tab
// width survive, but the clear colour and the drag flag return to the defaults CreateDIB sets, 0
// and 1.
TEST_F(GraphicsTest, SwitchingOffScreenAndBackKeepsPlaceImageAndTextFields) {
    RunProbe([&](Engine& e) {
        ASSERT_EQ(MakeSurface(e, 8, 1, 3, 70, 90, 16, 8), 1);
        Surface& s = e.surfaces[8];
        s.dib.pixels[5] = 42;
        s.cursorX = 4;
        s.tabWidth = 12;
        s.clearColor = 9;
        s.dragFlag = 0;
        // Copied now because the switch overwrites the field with the main window's number.
        const WindowId oldWindow = s.window;

        ASSERT_EQ(SetSurfaceWindowed(e, 8, e.app.mainWindow, 0), 1);
        EXPECT_EQ(s.type, 0);
        EXPECT_EQ(s.locateX, 70);
        EXPECT_EQ(s.locateY, 90);
        EXPECT_EQ(s.window, e.app.mainWindow); // the parent it was made with
        EXPECT_FALSE(Host().WindowExists(oldWindow));
        // The transit slot must not keep pixels once a switch is done.
        EXPECT_FALSE(e.surfaces[kTransitSlot].HasDib());
        // Off-screen again: nothing changes.
        ASSERT_EQ(SetSurfaceWindowed(e, 8, e.app.mainWindow, 0), 1);

        ASSERT_EQ(SetSurfaceWindowed(e, 8, e.app.mainWindow, 1), 1);
        EXPECT_EQ(s.type, 1);
        // A new window is made on the way back, so window numbers saved before a switch must not
        // be used after it.
        EXPECT_NE(s.window, e.app.mainWindow);
        WindowPoint own = ClientCorner(e, s);
        WindowPoint main = ClientCorner(e, e.surfaces[0]);
        EXPECT_EQ(own.x - main.x, 70);
        EXPECT_EQ(own.y - main.y, 90);
        EXPECT_EQ(s.dib.pixels[5], 42);
        EXPECT_EQ(s.cursorX, 4);
        EXPECT_EQ(s.tabWidth, 12);
        EXPECT_EQ(s.clearColor, 0);
        EXPECT_EQ(s.dragFlag, 1);
        EXPECT_EQ(s.zOrder, 3);
        // A surface without pixels is never switched.
        EXPECT_EQ(SetSurfaceWindowed(e, 9, e.app.mainWindow, 1), 1);
        EXPECT_EQ(e.surfaces[9].type, 0);
    });
}

} // namespace
} // namespace korva::test
