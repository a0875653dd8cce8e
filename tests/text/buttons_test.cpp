// On-screen buttons: lighting under the mouse, the pressed image, the menu
// command a release sends, and the buttons that never fire.
#include "core/input_support.h"

#include <gmock/gmock.h>

#include <map>

namespace korva::test {
namespace {

using ::testing::ElementsAre;

// Surface 0 holds the three images of every button at x 100, 120 and 140
// (colours 1, 2 and 3); the buttons themselves lie at the left.
constexpr const char* kImages = R"(
    _cls 0, 1, 0, 100, 0, 20, 20
    _cls 0, 2, 0, 120, 0, 20, 20
    _cls 0, 3, 0, 140, 0, 20, 20
)";

class ButtonsTest : public InputFixture {
  protected:
    void SetUp() override {
        InputFixture::SetUp();
        action = [this](Engine& e, int act) {
            shown[act] = *e.surfaces[0].PixelBytes(2, 5);
            shown[act + 100] = *e.surfaces[0].PixelBytes(15, 5);
        };
    }
    // A script that sets up the buttons, then waits in a click wait for the
    // timeline, recording the menu commands the menu event sees.
    std::string Game(const std::string& buttons) {
        return std::string(kImages) + buttons + R"(
            _menu_event_label h
            act 1
            _wait 2000
            act 2
            _end
        h:  _get_menu_id R0
            .op 0x3F0
            _return_event
        )";
    }
    std::map<int, int> shown; // palette index at (2, 5) and (15, 5) at each act
};

TEST_F(ButtonsTest, AReleaseOnAButtonSendsItsCommandAndLightsItAgain) {
    // Button 3 at (0, 0) 10 x 10 and button 4 overlapping it at (5, 0) 12 x 10.
    Script("INIT.SO4", Game(R"(
        _button_set 4, 77, 0, 5, 0, 12, 10, 0, 100, 0, 0, 120, 0, 0, 140, 0
        _button_set 3, 55, 0, 0, 0, 10, 10, 0, 100, 0, 0, 120, 0, 0, 140, 0
    )"));
    Options().input = {Move(300, 6, 5),
                       Button(400, vk::LButton, true),
                       Move(500, 60, 60),
                       Button(600, vk::LButton, false),
                       Button(700, vk::LButton, true),
                       Move(750, 6, 5),
                       Button(800, vk::LButton, false),
                       Move(900, 16, 5),
                       Button(1000, vk::LButton, true),
                       Button(1100, vk::LButton, false)};
    EXPECT_EQ(Run(), 0);
    // Pressed on 3, dragged off and released elsewhere: nothing; pressed
    // elsewhere and released on 3 sends 55; a press and release on 4 sends 77.
    EXPECT_THAT(marks, ElementsAre(55, 77));
    // After the last click button 4 is lit again (hover image) under the
    // mouse, and button 3 shows its normal image.
    EXPECT_EQ(shown[2], 1);
    EXPECT_EQ(shown[102], 2);
}

TEST_F(ButtonsTest, ButtonsWithoutAPressedImageAndClearedButtonsNeverFire) {
    Script("INIT.SO4", Game(R"(
        _button_set 0, 10, 0, 0, 0, 10, 10, 0, 100, 0, 0, 120, 0, 0, -2, 0
        _button_set 1, 11, 0, 10, 0, 10, 10, 0, 100, 0, 0, 120, 0, 0, 140, 0
        _button_set 2, 12, 0, 10, 0, 10, 10, 0, 100, 0, 0, 120, 0, 0, 140, 0
        _button_delete 1
        _button_set 300, 13, 0, 0, 0, 10, 10, 0, 100, 0, 0, 120, 0, 0, 140, 0
    )"));
    Options().input = {
        Move(300, 5, 5),  Button(400, vk::LButton, true), Button(500, vk::LButton, false),
        Move(600, 15, 5), Button(700, vk::LButton, true), Button(800, vk::LButton, false)};
    EXPECT_EQ(Run(), 0);
    // Button 0 lights but never sends; 1 is gone, so 2 takes the click.
    EXPECT_THAT(marks, ElementsAre(12));
    EXPECT_THAT(DebugLines(), testing::Contains(testing::HasSubstr("button 300")));

    Fresh();
    Script("INIT.SO4", Game(R"(
        _button_set 1, 11, 0, 0, 0, 10, 10, 0, 100, 0, 0, 120, 0, 0, 140, 0
        _button_clear
    )"));
    Options().input = {Move(300, 5, 5), Button(400, vk::LButton, true),
                       Button(500, vk::LButton, false)};
    EXPECT_EQ(Run(), 0);
    EXPECT_THAT(marks, ElementsAre());
}

} // namespace
} // namespace korva::test
