// The message commands in running scripts: typing across ticks, click waits
// ended by a click or a key or skipped, a full page cleared by the click,
// timed pauses, and the text-area, font and user-glyph commands.
#include "core/input_support.h"
#include "core/sjis_text.h"
#include "core/vm_state.h"
#include "text/text_records.h"

#include <gmock/gmock.h>

namespace korva::test {
namespace {

using ::testing::ElementsAre;

class MessageCommandsTest : public InputFixture {
  protected:
    // Runs the script; each "act N" records the time, the wait result, the
    // text cursor of surface 0 and the wait-mode stack.
    struct Seen {
        std::uint32_t time = 0;
        int waitResult = 0;
        int cursorX = 0, cursorY = 0;
        std::vector<int> modes;
    };
    std::map<int, Seen> RunSeen(std::string_view source) {
        std::map<int, Seen> seen;
        Script("INIT.SO4", source);
        action = [&](Engine& e, int act) {
            Seen s{Host().TimeGetTime(),
                   e.waitResult,
                   e.surfaces[0].cursorX,
                   e.surfaces[0].cursorY,
                   {}};
            for (int i = 0; i <= e.vm.depth; ++i)
                s.modes.push_back(e.vm.stack[static_cast<std::size_t>(i)]);
            seen[act] = s;
        };
        Run();
        return seen;
    }
    static constexpr const char* kSetup = R"(
        _let R1020, 0
        _set_text_area 0, 10, 20, 320, 96
    )";
};

TEST_F(MessageCommandsTest, AClickWaitMarkWaitsForAClickOrAKey) {
    struct Case {
        const char* name;
        std::vector<InputEvent> input;
        int waitResult;
    };
    const Case cases[] = {
        {"click",
         {Move(990, 50, 50), Button(1000, vk::LButton, true), Button(1050, vk::LButton, false)},
         1},
        {"enter", {Key(1000, vk::Return, true), Key(1050, vk::Return, false)}, vk::Return},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Fresh();
        Options().input = c.input;
        auto seen = RunSeen(std::string(kSetup) + R"(
            _timer_event_label probe
            _set_timer_interval 3
            _mes 0, "あ$H0い"
            act 2
            _end
        probe:
            _timer_event_off
            act 1
            _return_event
        )");
        // While waiting: the click wait above typing, above the event's own
        // mode 0.
        ASSERT_TRUE(seen.count(1));
        EXPECT_THAT(seen[1].modes, ElementsAre(0, kModeTyping, kModeClickWait, kModeRunning));
        EXPECT_EQ(seen[1].cursorX, 26);
        ASSERT_TRUE(seen.count(2));
        EXPECT_GE(seen[2].time, 1000u);
        EXPECT_LT(seen[2].time, 1200u);
        EXPECT_EQ(seen[2].waitResult, c.waitResult);
        EXPECT_EQ(seen[2].cursorX, 42);
        EXPECT_THAT(seen[2].modes, ElementsAre(0));
    }
}

TEST_F(MessageCommandsTest, AnEmptyMessageIsDoneAtOnce) {
    auto seen = RunSeen(std::string(kSetup) + "act 1\n_mes 0, \"\"\nact 2\n_end");
    EXPECT_EQ(seen[1].time, seen[2].time);
    EXPECT_THAT(seen[2].modes, ElementsAre(0));
}

TEST_F(MessageCommandsTest, AFullPageWaitsThenClearsAndGoesOn) {
    Options().input = {Key(2000, vk::Space, true), Key(2050, vk::Space, false)};
    auto seen = RunSeen(R"(
        _let R1020, 0
        _set_text_area 0, 10, 20, 32, 16
        _mes 0, "ああいう"
        act 1
        _end
    )");
    // Two characters fill the area; the key clears it and the other two
    // start again at its top-left.
    ASSERT_TRUE(seen.count(1));
    EXPECT_GE(seen[1].time, 2000u);
    EXPECT_EQ(seen[1].cursorX, 42);
    EXPECT_EQ(seen[1].cursorY, 20);
    EXPECT_EQ(seen[1].waitResult, vk::Space);
}

TEST_F(MessageCommandsTest, TypingPausesAndTheSkipFlagPassesClickWaits) {
    auto seen = RunSeen(std::string(kSetup) + R"(
        act 1
        _mes 0, "あ$W500い"
        act 2
        _skip_on
        _mes 0, "う$H0え"
        act 3
        _skip_off
        _let R1023, 9
        _mes 0, "おか"
        act 4
        _end
    )");
    EXPECT_GE(seen[2].time - seen[1].time, 500u);
    EXPECT_LT(seen[2].time - seen[1].time, 720u);
    EXPECT_LT(seen[3].time - seen[2].time, 300u);
    EXPECT_EQ(seen[3].cursorX, 10 + 64);
    // One character every third tick: the second one three ticks on.
    EXPECT_GE(seen[4].time - seen[3].time, 3 * 55u);
    EXPECT_LT(seen[4].time - seen[3].time, 7 * 55u);
}

TEST_F(MessageCommandsTest, HomeAndClearCommands) {
    auto seen = RunSeen(std::string(kSetup) + R"(
        _mes 0, "ああ/あ|い"
        act 1
        _text_home_indent 0
        act 2
        _text_home 0
        act 3
        _mes 0, "う"
        _text_home_clear 0
        act 4
        _mes 0, "え"
        _clear_text_page 0
        act 5
        _text_clear 0
        _set_gaiji 0
        _mes 0, "お\xEC\x40"
        act 6
        _end
    )");
    EXPECT_EQ(seen[1].cursorX, 42);
    EXPECT_EQ(seen[1].cursorY, 36);
    EXPECT_EQ(seen[2].cursorX, 26); // the line start "|" left, at the top
    EXPECT_EQ(seen[2].cursorY, 20);
    EXPECT_EQ(seen[3].cursorX, 10);
    EXPECT_EQ(seen[4].cursorX, 10);
    EXPECT_EQ(seen[5].cursorX, 10);
    EXPECT_EQ(seen[6].cursorX, 42); // a user-glyph code takes a full-width cell
}

TEST_F(MessageCommandsTest, TextAreaAndFieldCommands) {
    Script("INIT.SO4", R"(
        _set_vertical_text 1
        _get_vertical_text R5
        _set_text_area 0, 100, 50, 200, 300
        _set_tab_width 0, 64
        _set_wrap_reserve 0, 16
        _set_indent_char 0, "「A"
        _set_text_clear_mode 0, 1
        _set_text_clear_color 0, 9
        _set_text_back 0, 3, 4, 5, 6
        act 1
        _move_text_area 0, 10, 20
        act 2
        _set_vertical_text 0
        _set_indent_char 0, ""
        _set_font 16, 2
        act 3
        _set_font 16, 7
        act 4
        _end
    )");
    std::vector<Surface> surfaces;
    std::vector<int> antiAlias;
    action = [&](Engine& e, int) {
        surfaces.push_back(e.surfaces[0]);
        antiAlias.push_back(e.text.antiAlias);
        EXPECT_EQ(GetVar(e, 5), 1);
    };
    Run();
    ASSERT_EQ(surfaces.size(), 4u);
    const Surface& s = surfaces[0];
    EXPECT_EQ(s.textAreaLeft, 300);
    EXPECT_EQ(s.lineStart, 300); // the tab width sets it to the area's left field
    EXPECT_EQ(s.tabWidth, 64);
    EXPECT_EQ(s.wrapReserve, 16);
    const std::string quote = Sjis("「");
    EXPECT_EQ(s.indentChar,
              static_cast<std::uint8_t>(quote[0]) | static_cast<std::uint8_t>(quote[1]) << 8);
    EXPECT_EQ(s.clearMode, 1);
    EXPECT_EQ(s.clearColor, 9);
    EXPECT_EQ(s.clearSource, 3);
    EXPECT_EQ(s.clearSourceKey, 6);
    // Moved so that the area spans x 10 to 210: right edge 210, the cursor
    // moved with it, line start the new top.
    EXPECT_EQ(surfaces[1].textAreaLeft, 210);
    EXPECT_EQ(surfaces[1].textAreaTop, 20);
    EXPECT_EQ(surfaces[1].cursorX, 210);
    EXPECT_EQ(surfaces[1].cursorY, 20);
    EXPECT_EQ(surfaces[1].lineStart, 20);
    EXPECT_EQ(surfaces[2].indentChar, 0);
    EXPECT_THAT(antiAlias, ElementsAre(0, 0, 1, 0));
}

} // namespace
} // namespace korva::test
