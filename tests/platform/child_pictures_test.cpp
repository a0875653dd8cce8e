// Child window pictures drawn over their parent's pixels: clipped to the
// parent wherever they lie, in the order shown, gone with a hide or with the
// parent.
#include "platform/child_pictures.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace korva {
namespace {

constexpr std::uint32_t kParent = 0x111111, kChild = 0xABCDEF;

Framebuffer Filled(int width, int height, std::uint32_t colour) {
    return Framebuffer{
        width, height,
        std::vector<std::uint32_t>(static_cast<std::size_t>(width) * height, colour)};
}

int CountOf(const Framebuffer& fb, std::uint32_t colour) {
    return static_cast<int>(std::count(fb.pixels.begin(), fb.pixels.end(), colour));
}

// The parent has 80 pixels. A 4 x 3 child at (-2, -1) loses two columns and one row, which leaves
// 2 x 2 = 4 covered.
struct PlaceCase {
    const char* name;
    int x, y, width, height; // the child's place and size in a 10 x 8 parent
    int covered;             // parent pixels the child covers
};

class ChildPlaces : public ::testing::TestWithParam<PlaceCase> {};

TEST_P(ChildPlaces, CoverOnlyWhatLiesInsideTheParent) {
    const PlaceCase& c = GetParam();
    ChildPictures children;
    ChildPicture child{c.x, c.y, false, Filled(c.width, c.height, kChild)};
    children.Show(1, 7, child);
    Framebuffer parent = Filled(10, 8, kParent);
    children.DrawOver(1, parent);
    EXPECT_EQ(CountOf(parent, kChild), c.covered);
    // The two counts add up to the whole parent, so a pixel of a third colour would fail the test
    // too.
    EXPECT_EQ(CountOf(parent, kParent), 80 - c.covered);
}

// Column 10 is the first one past the right edge, so that child covers nothing. The far case sits
// near the ends of the int range, where a difference such as 10 - x no longer fits in 32 bits.
INSTANTIATE_TEST_SUITE_P(Places, ChildPlaces,
                         ::testing::Values(PlaceCase{"Inside", 2, 3, 4, 2, 8},
                                           PlaceCase{"AboveAndLeft", -2, -1, 4, 3, 4},
                                           PlaceCase{"BelowAndRight", 8, 6, 5, 5, 4},
                                           PlaceCase{"LargerThanTheParent", -5, -5, 30, 30, 80},
                                           PlaceCase{"WhollyOutside", 10, 0, 4, 4, 0},
                                           PlaceCase{"FarOutside", -2147483647, 2147483600, 4, 4,
                                                     0}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ChildPictures, BlackAroundKeepsOnlyThePicture) {
    ChildPictures children;
    // With the flag set, whatever the picture does not cover turns to 0: 80 - 16 = 64 pixels, and
    // none of the parent's own colour is left.
    children.Show(1, 7, ChildPicture{3, 2, true, Filled(4, 4, kChild)});
    Framebuffer parent = Filled(10, 8, kParent);
    children.DrawOver(1, parent);
    EXPECT_EQ(CountOf(parent, kChild), 16);
    EXPECT_EQ(CountOf(parent, 0), 64);
}

TEST(ChildPictures, ShowReplacesHideAndForgetRemove) {
    ChildPictures children;
    children.Show(1, 7, ChildPicture{0, 0, false, Filled(2, 2, kChild)});
    children.Show(1, 7, ChildPicture{5, 5, false, Filled(1, 1, 0x222222)});
    // A picture is kept by parent and child number together, so child 7 of window 2 neither
    // replaces child 7 of window 1 nor is drawn over it.
    children.Show(2, 7, ChildPicture{0, 0, false, Filled(2, 2, kChild)});
    Framebuffer parent = Filled(10, 8, kParent);
    children.DrawOver(1, parent);
    EXPECT_EQ(CountOf(parent, kChild), 0) << "the second show replaced the first";
    EXPECT_EQ(CountOf(parent, 0x222222), 1);

    // Hide takes one child from its parent, while ForgetWindow drops what the parent holds; both
    // windows must then draw unchanged.
    children.Hide(1, 7);
    children.ForgetWindow(2);
    for (WindowId w : {1u, 2u}) {
        Framebuffer fresh = Filled(10, 8, kParent);
        children.DrawOver(w, fresh);
        EXPECT_EQ(CountOf(fresh, kParent), 80) << w;
    }
}

TEST(ChildPictures, AnInconsistentPictureOrParentIsLeftAlone) {
    ChildPictures children;
    // The picture claims 4 x 4 pixels but holds one, so drawing it by its size would read past the
    // end of its data.
    children.Show(1, 7, ChildPicture{0, 0, false, Framebuffer{4, 4, {kChild}}});
    Framebuffer parent = Filled(10, 8, kParent);
    children.DrawOver(1, parent);
    EXPECT_EQ(CountOf(parent, kParent), 80);
    children.Show(1, 7, ChildPicture{0, 0, true, Filled(4, 4, kChild)});
    // Here the parent is the short one, with 5 pixels for 10 x 8. The flag for black is set, so
    // even the blackening has to be skipped.
    Framebuffer broken{10, 8, std::vector<std::uint32_t>(5, kParent)};
    children.DrawOver(1, broken);
    EXPECT_EQ(broken.pixels, std::vector<std::uint32_t>(5, kParent));
}

} // namespace
} // namespace korva
