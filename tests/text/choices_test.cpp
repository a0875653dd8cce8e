// Choice menus: navigation by keys, mouse and bindings against the picked
// value; the three choice surfaces' images; the warp point; menus nothing
// can end.
#include "core/input.h"
#include "core/input_support.h"
#include "text/choices.h"

#include <gmock/gmock.h>

#include <map>

namespace korva::test {
namespace {

using ::testing::ElementsAre;

// Four 20 x 20 image choices stacked at x 200 on surface 0 (values 10, 20,
// 30, 40; tab orders 5, 3, 3, 8), linked in a ring through up and down.
// Their normal, hover and pressed images are colours 1, 2 and 3 at x 300,
// 320 and 340. The menu waits with 20 in the result variable.
std::string Menu(const std::string& extra, const std::string& third = "0, 340, 0") {
    return R"(
        _cls 0, 1, 0, 300, 0, 20, 20
        _cls 0, 2, 0, 320, 0, 20, 20
        _cls 0, 3, 0, 340, 0, 20, 20
        _clear_choices
        _add_image_choice 10, 5, 200, 0, 20, 20, 0, 300, 0, 0, 320, 0, 0, 340, 0
        _add_image_choice 20, 3, 200, 20, 20, 20, 0, 300, 0, 0, 320, 0, 0, 340, 0
        _add_image_choice 30, 3, 200, 40, 20, 20, 0, 300, 0, 0, 320, 0, )" +
           third + R"(
        _add_image_choice 40, 8, 200, 60, 20, 20, 0, 300, 0, 0, 320, 0, 0, 340, 0
        _set_choice_links 0, 3, 1, 0, 0
        _set_choice_links 1, 0, 2, 1, 1
        _set_choice_links 2, 1, 3, 2, 2
        _set_choice_links 3, 2, 0, 3, 3
    )" + extra +
           R"(
        _let R5, 20
        _select R5, 3, 0, 0, 0, 0, 0
        mark R5
        _get_select_key R6
        mark R6
        _end
    )";
}

struct NavCase {
    const char* name;
    const char* extra; // bindings before the menu shows
    bool disableThird;
    std::vector<InputEvent> input;
    std::vector<int> marks; // the picked value, then the last choice key
};

class ChoiceNavigation : public InputFixture, public ::testing::WithParamInterface<NavCase> {};

InputEvent K(std::uint32_t at, int key, bool down) {
    InputEvent e;
    e.at = at;
    e.kind = down ? InputEvent::Kind::KeyDown : InputEvent::Kind::KeyUp;
    e.key = key;
    return e;
}
std::vector<InputEvent> Tap(std::uint32_t at, int key) {
    return {K(at, key, true), K(at + 20, key, false)};
}
std::vector<InputEvent> Then(std::vector<InputEvent> a, const std::vector<InputEvent>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}
InputEvent M(std::uint32_t at, int x, int y) {
    InputEvent e;
    e.at = at;
    e.kind = InputEvent::Kind::MouseMove;
    e.x = x;
    e.y = y;
    return e;
}
InputEvent B(std::uint32_t at, int button, bool down) {
    InputEvent e = K(at, button, down);
    e.kind = down ? InputEvent::Kind::ButtonDown : InputEvent::Kind::ButtonUp;
    return e;
}

constexpr int kF1 = 0x70;

const NavCase kNavCases[] = {
    {"EnterPicksTheStartChoice", "", false, Tap(300, vk::Return), {20, vk::Return}},
    {"SpacePicksToo", "", false, Tap(300, vk::Space), {20, vk::Space}},
    {"DownMovesAlongTheLink",
     "",
     false,
     Then(Tap(300, vk::Down), Tap(400, vk::Return)),
     {30, vk::Return}},
    {"UpWrapsThroughTheRing",
     "",
     false,
     Then(Then(Tap(300, vk::Up), Tap(400, vk::Up)), Tap(500, vk::Return)),
     {40, vk::Return}},
    {"NumpadTwoMovesDown",
     "",
     false,
     Then(Tap(300, vk::Numpad2), Tap(400, vk::Return)),
     {30, vk::Return}},
    {"TabGoesToTheNextLargerOrder",
     "",
     false,
     Then(Tap(300, vk::Tab), Tap(400, vk::Return)),
     {10, vk::Return}},
    {"ShiftTabWrapsToTheLargestOrder",
     "",
     false,
     Then(Then({K(300, vk::Shift, true)}, Tap(350, vk::Tab)),
          Then({K(400, vk::Shift, false)}, Tap(500, vk::Return))),
     {40, vk::Return}},
    {"ADisabledChoiceIsReachedButNotPicked",
     "",
     true,
     Then(Then(Tap(300, vk::Down), Tap(400, vk::Return)),
          Then(Tap(500, vk::Down), Tap(600, vk::Return))),
     {40, vk::Return}},
    {"ABoundKeyEndsWithItsValue", "_bind_key 20, 77", false, Tap(300, kF1), {77, kF1}},
    {"ABoundArrowTakesItsBinding",
     "_bind_key 5, 66",
     false,
     Tap(300, vk::Numpad2),
     {66, vk::Numpad2}},
    {"TheCancelButtonEndsTheMenu",
     "_bind_cancel_keys 99",
     false,
     {B(300, vk::RButton, true), B(350, vk::RButton, false)},
     {99, vk::RButton}},
    {"EscIsACancelKey", "_bind_cancel_keys 99", false, Tap(300, vk::Escape), {99, vk::Escape}},
    {"AClickPicksTheChoiceUnderTheMouse",
     "",
     false,
     {M(300, 205, 65), B(400, vk::LButton, true), B(450, vk::LButton, false)},
     {40, vk::LButton}},
    {"TheReleasePicksWhereItHappens",
     "",
     false,
     {M(300, 205, 65), B(400, vk::LButton, true), M(420, 205, 5), B(450, vk::LButton, false)},
     {10, vk::LButton}},
    {"AClickOnADisabledChoiceDoesNothing",
     "",
     true,
     {M(300, 205, 45), B(400, vk::LButton, true), B(450, vk::LButton, false), M(500, 205, 25),
      B(600, vk::LButton, true), B(650, vk::LButton, false)},
     {20, vk::LButton}},
    {"ABoundPrimaryButtonTakesAnyClick",
     "_bind_ok_keys 55",
     false,
     {M(300, 5, 400), B(400, vk::LButton, true), B(450, vk::LButton, false)},
     {55, vk::LButton}},
};

TEST_P(ChoiceNavigation, PicksTheValue) {
    const NavCase& c = GetParam();
    Script("INIT.SO4", Menu(c.extra, c.disableThird ? "0, -2, 0" : "0, 340, 0"));
    Options().input = c.input;
    EXPECT_EQ(Run(), 0);
    EXPECT_EQ(marks, c.marks);
}

INSTANTIATE_TEST_SUITE_P(Keys, ChoiceNavigation, ::testing::ValuesIn(kNavCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The choices' images on surface 0: the current one hovered when the menu
// opens, then normal, hover and pressed as the keys move.
TEST_F(InputFixture, ChoiceImagesFollowTheCurrentChoice) {
    std::map<int, std::array<int, 4>> shown;
    action = [&](Engine& e, int act) {
        for (int i = 0; i < 4; ++i)
            shown[act][static_cast<std::size_t>(i)] = *e.surfaces[0].PixelBytes(205, 5 + 20 * i);
    };
    std::string menu = Menu("");
    // A menu that only draws comes first.
    menu.insert(menu.find("_let R5, 20"), "_let R5, 30\n_select R5, 1, 0, 0, 0, 0, 0\nact 1\n");
    menu.insert(menu.find("mark R5"), "act 2\n");
    Script("INIT.SO4", menu);
    Options().input =
        Then(Tap(300, vk::Down), {K(400, vk::Return, true), K(450, vk::Return, false)});
    EXPECT_EQ(Run(), 0);
    EXPECT_EQ(shown[1], (std::array<int, 4>{1, 1, 2, 1}));
    // Down from 20 to 30, Enter pressed and released on it.
    EXPECT_EQ(shown[2], (std::array<int, 4>{1, 1, 3, 1}));
    EXPECT_THAT(marks, ElementsAre(30, vk::Return));
}

// Text choices: rendered into the three choice surfaces with each state's
// box colour, sized by the widest with size rule 1, and copied from there.
TEST_F(InputFixture, TextChoicesRenderTheirThreeStates) {
    std::map<int, std::array<int, 3>> shown;
    std::array<int, 4> rect{};
    action = [&](Engine& e, int act) {
        shown[act] = {*e.surfaces[0].PixelBytes(101, 101), *e.surfaces[0].PixelBytes(101, 117),
                      *e.surfaces[0].PixelBytes(125, 101)};
        const ChoiceEntry& c = e.choices.entries[0];
        rect = {c.x, c.y, c.w, c.h};
    };
    Script("INIT.SO4", R"(
        _let R1005, 9
        _let R1006, 0
        _let R1007, 6
        _let R1008, 4
        _let R1009, 9
        _let R1010, 0
        _let R1011, 5
        _let R1012, 4
        _let R1013, 9
        _let R1014, 0
        _let R1015, 7
        _let R1016, 4
        _let R1021, 0
        _let R1022, 0
        _clear_choices
        _add_text_choice 1, "あ"
        _add_text_choice 2, "いい"
        _let R5, 1
        _select R5, 0x11, 0, 100, 100, 200, 100
        act 1
        _select R5, 0x13, 0, 100, 100, 200, 100
        act 2
        mark R5
        _end
    )");
    Options().input =
        Then(Tap(300, vk::Down), {K(400, vk::Return, true), K(450, vk::Return, false)});
    EXPECT_EQ(Run(), 0);
    EXPECT_EQ(rect, (std::array<int, 4>{0, 0, 32, 16}));
    // First choice hovered (5) over the widest text's width, the second
    // normal (6).
    EXPECT_EQ(shown[1], (std::array<int, 3>{5, 6, 5}));
    // After Down and Enter: first normal, second pressed.
    EXPECT_EQ(shown[2], (std::array<int, 3>{6, 7, 6}));
    EXPECT_THAT(marks, ElementsAre(2));
}

// Cursor warp: a 200 x 40 choice at (10, 20), origin (100, 50), zoom 100:
// the mouse goes to (280, 90) in the main window's client area.
TEST_F(InputFixture, CursorWarpGoesToTheWarpPoint) {
    int x = 0, y = 0;
    action = [&](Engine& e, int) {
        e.host.GetCursorPos(x, y);
        const WindowPoint corner = ClientCorner(e, e.surfaces[0]);
        x -= corner.x;
        y -= corner.y;
    };
    Script("INIT.SO4", R"(
        _clear_choices
        _add_image_choice 1, 0, 10, 20, 200, 40, 0, 0, 0, 0, 0, 0, 0, 0, 0
        _set_choice_cursor_warp 1
        _select R5, 1, 0, 100, 50, 0, 0
        act 1
        _end
    )");
    EXPECT_EQ(Run(), 0);
    EXPECT_EQ(x, 280);
    EXPECT_EQ(y, 90);
}

// A menu without choices, or with every choice disabled and no key bound,
// does not hold the script: it goes on with the variable as it was.
TEST_F(InputFixture, AMenuNothingCanEndDoesNotWait) {
    Script("INIT.SO4", R"(
        _clear_choices
        _let R5, 7
        _select R5, 3, 0, 0, 0, 0, 0
        mark R5
        _add_image_choice 1, 0, 10, 20, 20, 20, 0, 0, 0, 0, 0, 0, 0, -2, 0
        _select R5, 3, 0, 0, 0, 0, 0
        mark R5
        _add_image_choice 2, 0, 10, 40, 20, 20, 0, 0, 0, 0, 0, 0, 0, 0, 0
        _select R5, 3, 300, 0, 0, 0, 0
        mark R5
        _end
    )");
    EXPECT_EQ(Run(), 0);
    // A menu surface outside the table is ignored too.
    EXPECT_THAT(marks, ElementsAre(7, 7, 7));
    EXPECT_THAT(DebugLines(), testing::Contains(testing::HasSubstr("300")));
}

} // namespace
} // namespace korva::test
