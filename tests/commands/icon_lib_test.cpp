// The icon lib: icon data within its buffer, region choices drawn by draw
// lists, choice texts and rectangles, the stores and an undefined
// sub-command.
#include "core/input.h"
#include "core/input_support.h"
#include "core/string_vars.h"

#include <gmock/gmock.h>

namespace korva::test {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;

TEST_F(InputFixture, IconDataIsStoredOnlyInsideItsBuffer) {
    std::vector<std::int32_t> words;
    action = [&](Engine& e, int) { words = e.choices.iconData; };
    Script("INIT.SO4", R"(
        _icon_alloc 64
        _set_icon_data 12, 7, 8, 9, 10
        _let R1, 0
        _set_icon_data_var R1, 1, 2, 3
        _set_icon_data_var R1, 4
        mark R1
        _set_icon_data 16
        act 1
        mark 1
        _set_icon_data 12, 1, 2, 3, 4, 5
        mark 2
        _end
    )");
    EXPECT_NE(Run(), 0);
    // The variable form appends; the fifth value past the end ends the run.
    EXPECT_THAT(marks, ElementsAre(4, 1));
    ASSERT_EQ(words.size(), 16u);
    EXPECT_THAT(std::vector<std::int32_t>(words.begin(), words.begin() + 4),
                ElementsAre(1, 2, 3, 4));
    EXPECT_THAT(std::vector<std::int32_t>(words.begin() + 12, words.end()),
                ElementsAre(7, 8, 9, 10));
    EXPECT_THAT(BoxTexts(), ElementsAre(HasSubstr("_set_icon_data 番号が高すぎますす")));
}

// A region choice: its shape is a region list, its three looks draw lists
// that fill its rectangle with colours 1, 2 and 3.
TEST_F(InputFixture, RegionChoicesHitTheirRegionsAndRunTheirDrawLists) {
    std::vector<int> seen;
    action = [&](Engine& e, int) { seen.push_back(*e.surfaces[0].PixelBytes(15, 15)); };
    Script("INIT.SO4", R"(
        _icon_alloc 400
        _set_icon_data 0, 10, 10, 20, 20, -1
        _set_icon_data 10, -6, 0, 1, 0, 10, 10, 20, 20, -1
        _set_icon_data 20, -6, 0, 2, 0, 10, 10, 20, 20, -1
        _set_icon_data 30, -6, 0, 3, 0, 10, 10, 20, 20, -1
        _set_icon_data 40, 40, 40, 10, 10, -1
        _set_icon_data 50, -1
        _clear_choices
        _add_image_choice 5, 0, -3, 0, 0, 0, 0, 10, 0, 0, 20, 0, 0, 30, 0
        _add_image_choice 6, 0, -3, 40, 0, 0, 0, 50, 0, 0, 50, 0, 0, 50, 0
        _set_select_start_mode 1
        _select R5, 1, 0, 0, 0, 0, 0
        act 1
        _select R5, 3, 0, 0, 0, 0, 0
        act 2
        mark R5
        _get_choice_count R6
        mark R6
        _get_selected_choice R6
        mark R6
        _end
    )");
    Options().input = {Move(300, 15, 15), Button(400, vk::LButton, true),
                       Button(450, vk::LButton, false)};
    EXPECT_EQ(Run(), 0);
    // Hovered as the menu opens, pressed when clicked; the second choice's
    // lists draw nothing.
    EXPECT_THAT(seen, ElementsAre(2, 3));
    EXPECT_THAT(marks, ElementsAre(5, 2, 0));
}

TEST_F(InputFixture, ChoiceTextsRectanglesAndStores) {
    std::vector<std::string> texts;
    action = [&](Engine& e, int) {
        texts = {ReadStrVar(e, 0, 0), ReadStrVar(e, 1, 0), ReadStrVar(e, 2, 0)};
    };
    Script("INIT.SO4", R"(
        _str_set_text 3, 0, "AB"
        _clear_choices
        _add_text_choice 1, "x$S3"
        _add_image_choice 2, 0, 10, 20, 30, 40, 0, 0, 0, 0, 0, 0, 0, 0, 0
        _get_choice_text 0, 0, 0
        _get_choice_text_raw 1, 0, 0
        _str_set_text_z 2, 0, "<"
        _cat_choice_text 2, 0
        _get_choice_rect 1, R1, R2, R3, R4
        mark R1
        mark R2
        mark R3
        mark R4
        _set_icon_value 42
        _get_icon_value R1
        mark R1
        _set_icon_table 1023, 5, 6
        _get_choice_rect 9, R1, R2, R3, R4
        act 1
        .op 0x0E0 B:21
        mark 99
        _end
    )");
    EXPECT_EQ(Run(), 0);
    EXPECT_THAT(texts, ElementsAre("xAB", "x$S3", "<xAB"));
    EXPECT_THAT(marks, ElementsAre(10, 20, 30, 40, 42, 99));
    EXPECT_THAT(BoxTexts(), ElementsAre(HasSubstr("icon lib:未定義命令です")));
}

} // namespace
} // namespace korva::test
