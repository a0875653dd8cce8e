// The script flow commands: ending, waiting on the clock, running without
// yield, inline tables, the instruction's own offset, starting another main
// script and the debug prints.
#include "core/debug_log.h"
#include "core/input_support.h"
#include "core/log_kinds.h"
#include "core/vm_state.h"

#include <gmock/gmock.h>

#include <map>

namespace korva::test {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;

// What an "act N" line saw: the virtual time, the messages delivered so far,
// and R2 (the time a wait was given).
struct Seen {
    std::uint32_t time = 0;
    std::uint32_t messages = 0;
    std::int32_t r2 = 0;
};

class ScriptFlowTest : public InputFixture {
  protected:
    // Runs INIT.SO4, recording what each act saw.
    int RunRecording() {
        seen.clear();
        action = [this](Engine& e, int act) {
            seen[act] = {Host().TimeGetTime(), Host().MessagesDelivered(), GetVar(e, 2)};
        };
        return Run();
    }
    std::map<int, Seen> seen;
};

TEST_F(ScriptFlowTest, EndSwitchesOffEveryEventButTheExitEvent) {
    const char* hooks = R"(
        _menu_event_label h
        _exit_event_file "EXIT.SO4"
        _timer_event_file "TIMER.SO4"
        _set_timer_interval 1000
        _key_event_label h
    )";
    for (bool fromCalledFile : {false, true}) {
        SCOPED_TRACE(fromCalledFile ? "from a called file" : "from level 0");
        Fresh();
        std::string main = std::string(hooks) +
                           (fromCalledFile ? "_gosub_text \"SUB.SO4\"\n" : "_end\n") +
                           "mark 9\n_end\nh: _return_event";
        Script("INIT.SO4", main);
        Script("SUB.SO4", "mark 1\n_end\nmark 9\n_return_text");
        EXPECT_EQ(Run(), 0);
        EXPECT_THAT(marks, fromCalledFile ? std::vector<int>{1} : std::vector<int>{});
        EXPECT_THAT(BoxTexts(), ElementsAre());
        EXPECT_EQ(E().eventHooks[MenuEvent].mode, 0);
        EXPECT_EQ(E().eventHooks[ExitEvent].mode, 2);
        EXPECT_EQ(E().eventHooks[TimerEvent].mode, 0);
        EXPECT_EQ(E().eventHooks[KeyEvent].mode, 0);
        EXPECT_TRUE(Host().Windows().front().destroyed);
    }
}

// Every wait starts a little before the tick count wraps: times compare by
// difference, so none of them waits 49 days.
TEST_F(ScriptFlowTest, WaitsOnTheVirtualClockAcrossTheWrap) {
    // Where act 2 runs: in the same slice, after a yield, or either (a busy
    // wait that ran past the slice's end lets the next message go on).
    enum class Next { SameSlice, AfterYield, Either };
    struct Case {
        const char* name;
        const char* wait;   // runs between act 1 and act 2; R2 = now + delta
        std::int32_t delta; // ms from the time at act 1
        Next next;
        bool endsAtR2; // act 2 runs exactly at R2 (else at once)
    };
    const Case cases[] = {
        {"_wait 0 goes on in the same slice", "_wait 0", 0, Next::SameSlice, false},
        {"_wait_until more than a second past", "_wait_until R2", -5000, Next::SameSlice, false},
        {"_wait_until 300 ms ahead busy-waits", "_wait_until R2", 300, Next::Either, true},
        {"_wait_until 5 s ahead yields", "_wait_until R2", 5000, Next::AfterYield, true},
        {"_spin_until blocks until the time", "_spin_until R2", 2500, Next::Either, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Fresh();
        Options().startTime = 0xFFFFFFFFu - 1500;
        Options().maxMillis = 20000;
        Script("INIT.SO4", "_get_time R1\n_let R2, R1 + " + std::to_string(c.delta) + "\nact 1\n" +
                               c.wait + "\nact 2\n_end");
        RunRecording();
        ASSERT_EQ(seen.size(), 2u);
        const Seen& before = seen[1];
        const Seen& after = seen[2];
        if (c.next != Next::Either) {
            EXPECT_EQ(after.messages != before.messages, c.next == Next::AfterYield);
        }
        const auto due = static_cast<std::uint32_t>(before.r2);
        if (c.endsAtR2) {
            // A few instructions' virtual cost past the time, no more.
            EXPECT_LE(after.time - due, 1u);
        } else {
            EXPECT_LE(after.time - before.time, 1u);
        }
    }
}

TEST_F(ScriptFlowTest, PauseEndsAtItsDeadlineAcrossTheWrap) {
    Options().startTime = 0xFFFFFFFFu - 1500;
    Script("INIT.SO4", "act 1\n_wait 3000\nact 2\n_end");
    RunRecording();
    ASSERT_EQ(seen.size(), 2u);
    std::uint32_t waited = seen[2].time - seen[1].time;
    EXPECT_GE(waited, 3000u);
    EXPECT_LE(waited, 3000u + 100u); // the next engine tick
}

// The ticks run during a long _wait_until: the timer event fires until the
// last second, which is a busy wait; the script goes on at the given time.
TEST_F(ScriptFlowTest, LongWaitUntilKeepsTheEngineTicking) {
    Script("INIT.SO4", R"(
        _set_timer_interval 5
        _timer_event_label tick
        _get_time R1
        _let R2, R1 + 5000
        act 1
        _wait_until R2
        act 2
        _end
    tick:
        act 3
        _return_event)");
    std::uint32_t start = 0, due = 0, end = 0;
    std::vector<std::uint32_t> ticks;
    action = [&](Engine& e, int act) {
        std::uint32_t now = e.host.TimeGetTime();
        if (act == 1) {
            start = now;
            due = static_cast<std::uint32_t>(GetVar(e, 2));
        } else if (act == 2) {
            end = now;
        } else {
            ticks.push_back(now);
        }
    };
    Run();
    EXPECT_LE(end - due, 1u);
    // Every 6 timer messages of 55 ms while the first four seconds tick.
    ASSERT_GE(ticks.size(), 2u);
    EXPECT_NEAR(static_cast<double>(ticks.size()), 4000.0 / (6 * 55), 1.0);
    EXPECT_LE(ticks[ticks.size() - 2] - start, 4000u);
    // The tick that starts the last second's busy wait (message 73) enters
    // the event too: the handler runs once the time is reached, then the
    // script goes on.
    EXPECT_LE(ticks.back() - due, 1u);
    EXPECT_GE(end, ticks.back());
}

TEST_F(ScriptFlowTest, WaitReleaseWithAndWithoutItsOperand) {
    struct Case {
        const char* name;
        const char* command;
        bool waitsForRelease; // act 2 only once Space is up at 500
    };
    const Case cases[] = {
        {"no operand: flush and wait", "_wait_release", true},
        {"1: wait", "_wait_release 1", true},
        {"2: flush only, still yields", "_wait_release 2", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Fresh();
        Options().input = {Key(0, vk::Space, true), Key(500, vk::Space, false)};
        Script("INIT.SO4", std::string("act 1\n") + c.command + "\nact 2\n_end");
        RunRecording();
        ASSERT_EQ(seen.size(), 2u);
        EXPECT_NE(seen[2].messages, seen[1].messages);
        EXPECT_EQ(seen[2].time >= 500, c.waitsForRelease);
    }
}

// A key pressed while the script runs is still in the queue; flushing it
// keeps its key event from being raised.
TEST_F(ScriptFlowTest, WaitReleaseFlushDropsInputThatArrivedMeanwhile) {
    for (bool flush : {true, false}) {
        SCOPED_TRACE(flush ? "flushed" : "kept");
        Fresh();
        Options().input = {Key(1000, 'A', true), Key(1010, 'A', false)};
        // Running without yield, so the slice the spin overran goes on.
        Script("INIT.SO4", std::string(R"(
            _set_key_event_mask 0x41, 1
            _key_event_label handler
            _run_fast_on
            _spin_until 1500
            )") + (flush ? "_wait_release 2" : "_wait_release 0") +
                               R"(
            _run_fast_off
            _wait 300
            mark 2
            _end
        handler:
            mark 1
            _return_event)");
        Run();
        EXPECT_EQ(marks, (flush ? std::vector<int>{2} : std::vector<int>{1, 2}));
    }
}

// With run-without-yield on, yielding instructions follow each other in the
// same timer message; a wait still ends it.
TEST_F(ScriptFlowTest, RunFastKeepsOneTimerMessageGoing) {
    Script("INIT.SO4", R"(
        _run_fast_on
        act 1
        .op 0x3F1
        .op 0x3F1
        act 2
        _wait 100
        act 3
        _run_fast_off
        .op 0x3F1
        act 4
        _end)");
    RunRecording();
    ASSERT_EQ(seen.size(), 4u);
    EXPECT_EQ(seen[2].messages, seen[1].messages);
    EXPECT_NE(seen[3].messages, seen[2].messages);
    EXPECT_NE(seen[4].messages, seen[3].messages);
}

TEST_F(ScriptFlowTest, TableReadAddsTheIndexes) {
    struct Case {
        const char* name;
        const char* operands;
        std::int32_t value;
    };
    // The table holds 100 + i in word i.
    const Case cases[] = {
        {"no index reads the word at the label", "tab", 100},
        {"2 and 3 read 20 bytes after the label", "tab, 2, 3", 105},
        {"variables and negative indexes", "tab, R5, -2", 105},
        {"a sum past the text reads 0", "tab, 100000", 0},
        {"a sum before the text reads 0", "tab, -1000", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Fresh();
        Script("INIT.SO4", std::string("_let R5, 7\n_table_read R1, ") + c.operands +
                               "\nmark R1\n_end\n"
                               "tab:\n.bytes 64 00 00 00 65 00 00 00 66 00 00 00 67 00 00 00\n"
                               ".bytes 68 00 00 00 69 00 00 00 6A 00 00 00 6B 00 00 00\n");
        Run();
        EXPECT_THAT(marks, ElementsAre(c.value));
        EXPECT_EQ(E().debugLog.reported[kLogTableRange], c.value == 0);
    }
}

TEST_F(ScriptFlowTest, GetHereThenAJumpToItRerunsIt) {
    Script("INIT.SO4", R"(
        _let R2, 0
        _get_here R1
        _let R3, R1
        _inc R2
        mark R2
        _if R2 < 3
          _goto_value R1
        _endif
        _if R1 == R3
          mark 10
        _endif
        _end)");
    Run();
    EXPECT_THAT(marks, ElementsAre(1, 2, 3, 10));
}

// Another main script from inside a timer event's handler: the stacks and
// the label hooks go (the exit event's as well, since its text is freed),
// the file hooks stay.
TEST_F(ScriptFlowTest, LoadSo4ResetsTheStacksAndLabelHooks) {
    Script("INIT.SO4", R"(
        _menu_event_label h
        _exit_event_label h
        _key_event_label h
        _timer_event_file "TIMER.SO4"
        _push 5
        _wait_click 0
        mark 9
        _end
    h:  _return_event)");
    Script("TIMER.SO4", "_load_so4 \"NEXT.SO4\"\nmark 9\n_end");
    Script("NEXT.SO4", "_timer_event_off\nact 1\n_end");
    action = [&](Engine& e, int) {
        marks.push_back(1);
        EXPECT_EQ(e.eventHooks[MenuEvent].mode, 0);
        EXPECT_EQ(e.eventHooks[ExitEvent].mode, 0);
        EXPECT_EQ(e.eventHooks[KeyEvent].mode, 0);
        EXPECT_EQ(e.textSlots[4], "TIMER.SO4");
        EXPECT_EQ(e.socDepth, 0);
        EXPECT_EQ(e.textLevel, 0);
        EXPECT_EQ(e.vm.depth, 0);
        EXPECT_EQ(e.vm.mode, kModeRunning);
        EXPECT_EQ(e.textSlots[0], "NEXT.SO4");
    };
    Run();
    EXPECT_THAT(marks, ElementsAre(1));
    EXPECT_THAT(BoxTexts(), ElementsAre());
}

TEST_F(ScriptFlowTest, DebugPrintsExpandTheirTextAndFormatTheValue) {
    Script("INIT.SO4", R"(
        _let R1, 42
        _debug_print "plain $AR1"
        _debug_print_value "v=", 255
        _debug_print_value "", -1
        _debug_print_value "zero ", 0
        _end)");
    Run();
    EXPECT_THAT(DebugLines(),
                ElementsAre("plain 42", "v=255(0X000000FF)", "-1(0XFFFFFFFF)", "zero 0(00000000)"));
    ASSERT_TRUE(E().debWin.open);
    EXPECT_EQ(E().debWin.lineCount, 4);
    EXPECT_EQ(DebWinLine(E(), 1), "v=255(0X000000FF)");
}

// The log holds 1024 lines in 131072 bytes; the line that does not fit
// empties it and becomes line 0.
TEST_F(ScriptFlowTest, FullDebugLogStartsOver) {
    struct Case {
        const char* name;
        int lineBytes;
        int prints;
        int linesLeft; // after the prints
    };
    const Case cases[] = {
        {"the 1025th line", 3, 1025, 1},
        {"1024 lines fit", 3, 1024, 1024},
        {"32 lines of 4000 bytes fit, the 33rd does not", 4000, 33, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Fresh();
        std::string text(static_cast<std::size_t>(c.lineBytes - 1), 'x');
        Script("INIT.SO4", R"(
            _let R1, 0
            _while R1 < )" + std::to_string(c.prints) +
                               R"(
              _inc R1
              _debug_print ")" +
                               text + R"($AR1"
            _endwhile 0
            _end)");
        Run();
        EXPECT_EQ(Host().DebugLines().size(), static_cast<std::size_t>(c.prints));
        EXPECT_EQ(E().debWin.lineCount, c.linesLeft);
        EXPECT_THAT(std::string(DebWinLine(E(), c.linesLeft - 1)),
                    HasSubstr(std::to_string(c.prints)));
    }
}

} // namespace
} // namespace korva::test
