// The desktop's placement arithmetic, which runs without a display: the
// full-screen picture's size and place, the windows that follow it, and the
// debug windows' scroll bar.
#include "platform/desktop/screen_transform.h"
#include "platform/desktop/scroll_bar.h"

#include <gtest/gtest.h>

namespace korva::test {
namespace {

// The picture in a full-screen window: a whole multiple when it fits well,
// else the largest size that fits, the aspect kept, centred below the bar.
TEST(FullScreenPictureTest, ScaleAndPlace) {
    struct Case {
        int windowW, windowH, top, width, height;
        RealRect picture;
    } cases[] = {
        {1024, 768, 0, 640, 480, {0, 0, 1024, 768}},    // 1.6
        {1024, 768, 19, 640, 480, {13, 19, 998, 749}},  // the bar takes 19 rows
        {1280, 960, 0, 640, 480, {0, 0, 1280, 960}},    // 2, whole
        {1366, 768, 0, 640, 480, {171, 0, 1024, 768}},  // wider screen: bands left and right
        {1400, 1050, 0, 640, 480, {60, 45, 1280, 960}}, // 2.19: the whole 2 is near enough
        {1150, 862, 0, 640, 480, {0, 0, 1149, 862}},    // 1.8: the whole 1 is too far
        {800, 600, 0, 1024, 768, {0, 0, 800, 600}},     // smaller than the picture
        {1024, 768, 0, 0, 480, {0, 0, 0, 0}},           // nothing to show
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.windowW) + "x" + std::to_string(c.windowH));
        EXPECT_EQ(FullScreenPicture(c.windowW, c.windowH, c.top, c.width, c.height), c.picture);
    }
}

// Full screen with the menu kept above the screen (the client corner at
// engine point (0, 0)) and with the menu brought down (the client corner at
// (0, 19), the picture smaller below the bar): a surface window whose client
// corner is at engine point (100, 60) sits where the engine puts it relative
// to the main window's client area, scaled as the picture is, both times.
TEST(FullScreenPictureTest, SurfaceWindowsFollowTheClientArea) {
    struct Case {
        int top, clientY;
        RealRect surface;
    } cases[] = {
        {0, 0, {160, 96, 102, 76}},
        {19, 19, {13 + 155, 19 + 63, 99, 74}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.top);
        const RealRect picture = FullScreenPicture(1024, 768, c.top, 640, 480);
        const ScreenTransform t = PictureTransform(0, 0, picture, 0, c.clientY, 640);
        // The main window's own client corner lands on the picture's.
        const RealRect main = PlaceOnScreen(t, 0, c.clientY, 640, 480);
        EXPECT_EQ(main.x, picture.x);
        EXPECT_EQ(main.y, picture.y);
        EXPECT_EQ(PlaceOnScreen(t, 100, 60, 64, 48), c.surface);
    }
    // The transform differs once the menu is down: one kept from before
    // would leave the surface windows off their place on the picture.
    const ScreenTransform up =
        PictureTransform(0, 0, FullScreenPicture(1024, 768, 0, 640, 480), 0, 0, 640);
    const ScreenTransform down =
        PictureTransform(0, 0, FullScreenPicture(1024, 768, 19, 640, 480), 0, 19, 640);
    EXPECT_FALSE(up == down);
}

// The scroll bar of a debug window: 400 pixels with arrows of 16, 25 rows
// in view.
TEST(ScrollBarTest, ThumbFollowsAndLeadsThePosition) {
    ScrollBarGeometry bar{400, 16, 25, 1024};
    EXPECT_EQ(bar.Range(), 999);
    EXPECT_EQ(bar.TrackLength(), 368);
    EXPECT_EQ(bar.ThumbLength(), 8); // the share would be under 9: the least thumb
    EXPECT_EQ(bar.ThumbStart(0), 16);
    EXPECT_EQ(bar.ThumbStart(999), 16 + 360);
    EXPECT_EQ(bar.ThumbStart(5000), 16 + 360); // beyond the end: the end
    // Dragged, the thumb stands for the position at its start, both ends
    // reached and each start mapping back to the position it shows.
    EXPECT_EQ(bar.PositionAt(0), 0);
    EXPECT_EQ(bar.PositionAt(16 + 360), 999);
    EXPECT_EQ(bar.PositionAt(10000), 999);
    for (int position : {0, 1, 250, 500, 998, 999})
        EXPECT_NEAR(bar.PositionAt(bar.ThumbStart(position)), position, 2);
    using Part = ScrollBarGeometry::Part;
    const int thumb = bar.ThumbStart(500);
    EXPECT_EQ(bar.PartAt(3, thumb), Part::LineUp);
    EXPECT_EQ(bar.PartAt(20, thumb), Part::PageUp);
    EXPECT_EQ(bar.PartAt(thumb + 2, thumb), Part::Thumb);
    EXPECT_EQ(bar.PartAt(thumb + 8, thumb), Part::PageDown);
    EXPECT_EQ(bar.PartAt(390, thumb), Part::LineDown);
    EXPECT_EQ(bar.PartAt(400, thumb), Part::None);
}

// Rows that all fit: no range, a thumb over the whole track, nothing to drag
// or page; the arrows still answer.
TEST(ScrollBarTest, NothingToScroll) {
    ScrollBarGeometry bar{400, 16, 25, 20};
    EXPECT_EQ(bar.Range(), 0);
    EXPECT_EQ(bar.ThumbLength(), 368);
    EXPECT_EQ(bar.PositionAt(200), 0);
    EXPECT_EQ(bar.PartAt(200, bar.ThumbStart(0)), ScrollBarGeometry::Part::None);
    EXPECT_EQ(bar.PartAt(2, bar.ThumbStart(0)), ScrollBarGeometry::Part::LineUp);
    ScrollBarGeometry tiny{20, 16, 1, 100}; // shorter than its two arrows
    EXPECT_EQ(tiny.TrackLength(), 0);
    EXPECT_EQ(tiny.ThumbLength(), 0);
    EXPECT_EQ(tiny.PositionAt(10), 0);
}

} // namespace
} // namespace korva::test
