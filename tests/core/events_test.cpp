// The four script events: hooked by the event commands, raised by window
// messages and the engine tick, entered above the current wait and returning
// to it.
#include "core/input_support.h"
#include "core/vm_state.h"
#include "core/window_proc.h"

#include <gmock/gmock.h>

namespace korva::test {
namespace {

using ::testing::ElementsAre;

class EventsTest : public InputFixture {};

struct Seen {
    std::int32_t r10 = 0, r11 = 0;
    int mode = -1, below = -1; // the handler's mode and the one beneath it
};

// Each event, in label and file mode, entered from a click wait: the handler
// sees its values in mode 0 above the wait, and its return resumes the wait,
// which Enter then ends.
TEST_F(EventsTest, EventsEnterAboveAClickWaitAndReturnToIt) {
    struct Case {
        const char* name;
        const char* hook;                 // the commands that set the hook
        const char* fileReturn;           // non-null: file mode, the file's return
        std::vector<InputEvent> input;    // before Enter at 3000
        std::vector<std::int32_t> values; // R10, R11 the handler read
    };
    const Case cases[] = {
        {"menu label",
         "_menu_event_label handler",
         nullptr,
         {Post(500, Msg::Command, 0x10005)},
         {5, 0}},
        {"menu file",
         "_menu_event_file \"EV.SO4\"",
         "_return_event_text",
         {Post(500, Msg::Command, 0x1234)},
         {0x1234, 0}},
        {"key press",
         "_set_key_event_mask 0x41, 1\n_key_event_label handler",
         nullptr,
         {Key(500, 'A', true), Key(600, 'A', false)},
         {'A', 1}},
        // A key marked 2 has its press swallowed and raises on release.
        {"key release only",
         "_set_key_event_mask 0x41, 0x102\n_key_event_label handler",
         nullptr,
         {Key(500, 'A', true), Key(600, 'A', false)},
         {'A', 2}},
        {"key file",
         "_set_key_event_mask 0x41, 1\n_key_event_file \"EV.SO4\"",
         "_return_text_mode 1",
         {Key(500, 'A', true), Key(600, 'A', false)},
         {'A', 1}},
        // The primary button's press raises the event; its release still
        // reaches the wait.
        {"button press",
         "_set_key_event_mask 1, 1\n_key_event_label handler",
         nullptr,
         {Button(500, vk::LButton, true), Button(600, vk::LButton, false)},
         {1, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Fresh();
        const char* body = R"(
            _get_menu_id R10
            _get_key_event R12, R13
            _if_goto menu, R10
            _let R10, R12
            _let R11, R13
        menu:
            act 1
)";
        if (c.fileReturn)
            Script("EV.SO4", std::string(body) + c.fileReturn);
        Script("INIT.SO4", std::string(c.hook) + R"(
            _wait_click 0
            mark 2
            _end
        handler:)" + body + "_return_event");
        std::vector<InputEvent> in = c.input;
        in.push_back(Key(3000, vk::Return, true));
        in.push_back(Key(3050, vk::Return, false));
        Options().input = in;
        std::vector<Seen> seen;
        int waitResult = 0;
        action = [&](Engine& e, int) {
            Seen s;
            s.r10 = GetVar(e, 10);
            s.r11 = GetVar(e, 11);
            s.mode = e.vm.mode;
            s.below = e.vm.stack[static_cast<std::size_t>(e.vm.depth - 1)];
            seen.push_back(s);
        };
        Run();
        waitResult = E().waitResult;
        ASSERT_EQ(seen.size(), 1u);
        EXPECT_EQ(seen[0].r10, c.values[0]);
        EXPECT_EQ(seen[0].r11, c.values[1]);
        EXPECT_EQ(seen[0].mode, kModeRunning);
        EXPECT_EQ(seen[0].below, kModeClickWait);
        EXPECT_THAT(marks, ElementsAre(2));
        // The button's release ended the wait; otherwise Enter did.
        EXPECT_EQ(waitResult, std::string(c.name) == "button press" ? 1 : vk::Return);
        EXPECT_THAT(BoxTexts(), ElementsAre());
    }
}

// A menu command that arrives while a box is open (its message loop hands
// posted messages on) is held back: the handler runs once the box has closed,
// and the command that opened the box finishes in its own mode.
TEST_F(EventsTest, NoEventEntersWhileABoxIsOpen) {
    Script("INIT.SO4", R"(
        _menu_event_label handler
        _message_box R20, 0, "box"
        mark 3
        act 1
        _end
    handler:
        _get_menu_id R21
        mark 1
        _return_event)");
    std::int32_t result = 0, id = 0;
    action = [&](Engine& e, int) {
        result = GetVar(e, 20);
        id = GetVar(e, 21);
    };
    Reply(IdOk);
    int modeInBox = -1;
    Options().onBox = [&](const RecordedBox&) {
        Engine& e = E();
        modeInBox = e.vm.mode;
        DispatchMessage(e, Message{e.app.mainWindow, Msg::Command, 7, 0});
        EXPECT_EQ(e.vm.mode, kModeBox); // nothing entered under the box
    };
    Run();
    EXPECT_EQ(modeInBox, kModeBox);
    EXPECT_THAT(marks, ElementsAre(1, 3));
    EXPECT_EQ(result, IdOk);
    EXPECT_EQ(id, 7);
    EXPECT_THAT(BoxTexts(), ElementsAre("box"));
}

// _set_timer_interval t and _timer_event_label: the event fires every t + 2
// ticks; the tick that enters the handler repeats in the same timer message
// (the entry leaves NoYieldCount at 1), so t + 1 messages lie between runs.
TEST_F(EventsTest, TimerEventFiresEveryIntervalPlusTwoTicks) {
    for (int interval : {1, 3}) {
        SCOPED_TRACE(interval);
        Fresh();
        Script("INIT.SO4", "_set_timer_interval " + std::to_string(interval) + R"(
            _timer_event_label handler
            act 1
            _wait 2000
            _timer_event_off
            act 3
            _wait 500
            _end
        handler:
            act 2
            _return_event)");
        std::uint32_t hooked = 0, off = 0;
        std::vector<std::uint32_t> runs;
        action = [&](Engine& e, int act) {
            std::uint32_t now = e.host.TimeGetTime();
            if (act == 1)
                hooked = now;
            else if (act == 3)
                off = now;
            else
                runs.push_back(now);
        };
        Run();
        ASSERT_GE(runs.size(), 4u);
        const std::uint32_t ticks = static_cast<std::uint32_t>(interval) + 2;
        // The first run: interval + 2 ticks after the tick that set the hook.
        EXPECT_NEAR(runs[0] - hooked, ticks * 55, 1.0);
        for (std::size_t i = 1; i < runs.size(); ++i)
            EXPECT_NEAR(runs[i] - runs[i - 1], (ticks - 1) * 55, 1.0);
        // Off: nothing during the last pause.
        EXPECT_GT(off, 0u);
        EXPECT_LE(runs.back(), off);
    }
}

// The hooks, the key mask and the values read back; ResetScriptState's rule
// that label-mode hooks go with their text, file-mode ones stay.
TEST_F(EventsTest, CommandsSetSwitchOffAndReadTheHooks) {
    Script("INIT.SO4", R"(
        _menu_event_label here
    here:
        _exit_event_file "EXIT.SO4"
        _timer_event_file "TIMER.SO4"
        _key_event_label here
        _set_key_event_mask 0x20, 0x1FF
        _get_key_event_mask R10, 0x20
        _set_key_event_mask 300, 1
        _get_key_event_mask R11, 300
        _get_exit_value R12
        act 1
        _menu_event_off
        _key_event_off
        act 2
        _end)");
    std::vector<std::array<int, 4>> modes;
    std::array<std::int32_t, 3> read{};
    action = [&](Engine& e, int) {
        std::array<int, 4> m{};
        for (int k = 0; k < 4; ++k)
            m[static_cast<std::size_t>(k)] = e.eventHooks[static_cast<std::size_t>(k)].mode;
        modes.push_back(m);
        read = {GetVar(e, 10), GetVar(e, 11), GetVar(e, 12)};
    };
    Run();
    ASSERT_EQ(modes.size(), 2u);
    EXPECT_THAT(modes[0], ElementsAre(1, 2, 2, 1));
    EXPECT_THAT(modes[1], ElementsAre(0, 2, 2, 0));
    EXPECT_EQ(read[0], -1); // the low byte, read as a signed byte
    EXPECT_EQ(read[1], 0);  // a key outside the table
    EXPECT_EQ(read[2], 0);
    EXPECT_EQ(E().textSlots[3], "EXIT.SO4");
    EXPECT_EQ(E().textSlots[4], "TIMER.SO4");
}

} // namespace
} // namespace korva::test
