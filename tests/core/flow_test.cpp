// Flow control: SocStack, jumps and calls, labels, call frames, text levels,
// script libraries and the script events' entries and returns.
#include "core/event_entry.h"
#include "core/flow_support.h"
#include "core/startup.h"

#include <gmock/gmock.h>

#include <algorithm>

namespace korva::test {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

// Runs small scripts through FlowFixture and judges them by the path they leave in marks, by
// engine state inspected from act callbacks while the script is stopped there, and by the boxes
// shown. The tests go from jumps and the stack through called files and libraries to timer events
// that interrupt a wait. In table tests each case calls Fresh before writing its scripts, because
// Fresh replaces the game folder and clears both marks and action. A script that uses the timer
// helper must put the handler's label in R50 first.
class FlowTest : public FlowFixture {
  protected:
    // Hooks timer_event to the label held in R50, as the label command does.
    static void HookTimerToR50(Engine& e) {
        SetLabelEventHook(e, TimerEvent, static_cast<std::uint32_t>(GetVar(e, 50)));
        // An event fires interval + 2 ticks after it is hooked, so the countdown starts at
        // interval + 1. With an interval of 1 it starts at 2 and the handler enters on the third
        // tick.
        e.timerEventCountdown = e.timerEventInterval + 1;
    }
};

// In the find_label case both searches go past "_label R6 = R6 + 1". The search for 7 raises R6 to
// 1, finds no match ahead and gives -1; the search for 8 raises R6 to 2 and then matches. The jump
// lands on label 8, beyond the counting label, so the last mark is 2.
TEST_F(FlowTest, JumpsCallsAndLabels) {
    // In these scripts mark 9 stands where control must not arrive, so a wrong jump shows up as a
    // 9 in the list. Table indexes count from 0: _on_gosub 1 picks b, and _on_goto 2 with two
    // entries falls through just as -1 does.
    const MarksCase cases[] = {
        {"gosub returns after itself",
         R"(
            _gosub sub
            mark 2
            _end
        sub:
            mark 1
            _return)",
         {1, 2}},
        {"on_gosub returns after its whole table",
         R"(
            _on_gosub 1, a, b, c
            mark 3
            _end
        a:
            mark 9
            _return
        b:
            mark 2
            _return
        c:
            mark 9
            _return)",
         {2, 3}},
        {"on_goto with an index outside its table goes on",
         R"(
            _on_goto 2, a, b
            mark 1
            _on_goto -1, a
            mark 2
            _on_goto 0, b
        a:
            mark 9
        b:
            mark 3
            _end)",
         {1, 2, 3}},
        {"let_label then goto_value and gosub_value",
         R"(
            _let_label R5, there
            _let_label R6, sub
            _gosub_value R6
            _goto_value R5
            mark 9
        there:
            mark 2
            _end
        sub:
            mark 1
            _return)",
         {1, 2}},
        {"if_goto and unless_goto",
         R"(
            _if_goto a, 0
            mark 1
            _unless_goto a, 1
            mark 2
            _unless_goto b, 0
        a:
            mark 9
        b:
            _if_goto c, 5
            mark 9
        c:
            mark 3
            _end)",
         {1, 2, 3}},
        {"find_label looks forward only and evaluates the labels it passes",
         R"(
            _label 7
            _find_label R5, 7
            mark R5
            _find_label R5, 8
            _goto_value R5
            mark 9
            _label R6 = R6 + 1
            _label 8
            mark R6
            _end)",
         {-1, 2}},
    };
    for (const MarksCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Must come before Script, which writes into the folder made here. It also empties marks,
        // which Run only appends to.
        Fresh();
        Script("INIT.SO4", c.source);
        Run();
        EXPECT_THAT(marks, ElementsAreArray(c.marks));
        EXPECT_THAT(BoxTexts(), ElementsAre());
    }
}

// The push names its range from the high end and the pop from the low end, yet both treat R3 to R5
// alike. R5 ends up on top, so _pop gives 3. That 3 is pushed back and the variables are zeroed,
// so the final 1, 2, 3 can only have come from the stack.
TEST_F(FlowTest, StackOpcodesRestoreWhatTheySaved) {
    Script("INIT.SO4", R"(
        _let R3, 1
        _let R4, 2
        _let R5, 3
        _push_vars R5, R3
        _pop R6
        mark R6
        _push R6
        _let R3, 0
        _let R4, 0
        _let R5, 0
        _pop_vars R3, R5
        mark R3
        mark R4
        mark R5
        _end)");
    Run();
    EXPECT_THAT(marks, ElementsAre(3, 1, 2, 3));
}

// R10 points at 100 before the call. Inside the callee it reads 97, which is 100 less the operand
// 3. The first argument, the value 7, is in R100 and the second, R5's 9, in R99. The argument
// tagged 1 is copied back on return, so writing 42 to R99 changes R5 to 42, and R10 is 100 again.
// Here mark 9 is an expected argument value.
TEST_F(FlowTest, CallFrameStoresArgumentsAndGivesVariablesBack) {
    Script("INIT.SO4", R"(
        _let R5, 9
        _let R10, 100
        _call
        .op 0x0E9 L:callee, R:R10, V:3, B:0, V:7, B:1, R:R5
        mark R10
        mark R5
        _end
    callee:
        mark R10
        mark R100
        mark R99
        _let R99, 42
        _return)");
    Run();
    EXPECT_THAT(marks, ElementsAre(97, 7, 9, 100, 42));
    EXPECT_THAT(BoxTexts(), ElementsAre());
}

// Every gosub-type transfer raises NoYieldCount by one, which the decrement
// after its own instruction balances; a plain jump does not.
TEST_F(FlowTest, GosubTypeTransfersRaiseNoYieldCount) {
    // The _call row takes two script lines, the call and its 0x0E9 landing, but expects the same 3
    // as the single-line transfers.
    struct Case {
        const char* transfer;
        int seen;
    } cases[] = {
        {"_gosub t", 3},
        {"_gosub_value R5", 3},
        {"_on_gosub 0, t", 3},
        {"_lib_call 1", 3},
        {"_gosub_text \"T.SO4\"", 3},
        {"_on_gosub_text 0, name", 3},
        {"_call\n.op 0x0E9 L:t, R:R10, V:0", 3},
        {"_goto t", 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.transfer);
        Fresh();
        // File transfers land here and local ones at label t in INIT.SO4. Both places begin with
        // act 2, so the same number of instructions lies between the transfer and the reading in
        // every case.
        Script("T.SO4", "act 2\n_end");
        // The label variable and the library are prepared before act 1 sets the counter, so their
        // own decrements do not enter the sum. Transfers that do not need them ignore them.
        Script("INIT.SO4", std::string("_let_label R5, t\n_lib_load 1, \"T.SO4\"\nact 1\n") +
                               c.transfer + "\n_end\nt:\nact 2\n_end\nname: .text \"T.SO4\"");
        // Stays -1 if the transfer never reaches act 2, which matches no expected count.
        int seen = -1;
        action = [&](Engine& e, int act) {
            if (act == 1)
                e.noYieldCount = 5;
            else
                seen = e.noYieldCount;
        };
        Run();
        // 5, less one after the probe and one after the _let of "act 2";
        // less one more after a plain jump.
        EXPECT_EQ(seen, c.seen);
    }
}

// The second call goes through a table. Index 1 picks b, so mark 4 comes from B.SO4; choosing a
// would run SUB.SO4 again and leave another 2. The .text lines stand after _end because they are
// data for the table and must not be executed.
TEST_F(FlowTest, CalledFileReturnsAfterTheCallAndIsFreed) {
    Script("INIT.SO4", R"(
        mark 1
        _gosub_text "SUB.SO4"
        mark 3
        act 2
        _on_gosub_text 1, a, b
        mark 5
        _end
    a: .text "SUB.SO4"
    b: .text "B.SO4")");
    Script("SUB.SO4", "mark 2\nact 1\n_return_text");
    Script("B.SO4", "mark 4\n_return_text");
    // Act 1 runs inside SUB.SO4, where the stack holds just the return entry of the call. Act 2
    // runs back in the main script and checks that both the entry and the level's text are gone.
    action = [&](Engine& e, int act) {
        if (act == 1) {
            EXPECT_EQ(e.textLevel, 1);
            EXPECT_EQ(e.textSlots[1], "SUB.SO4");
            EXPECT_EQ(e.socDepth, 1);
        } else {
            EXPECT_EQ(e.textLevel, 0);
            EXPECT_FALSE(e.levels[1].text.has_value());
            EXPECT_EQ(e.socDepth, 0);
        }
    };
    Run();
    EXPECT_THAT(marks, ElementsAre(1, 2, 3, 4, 5));
    EXPECT_THAT(BoxTexts(), ElementsAre());
}

// The first two marks are the loaded flag before and after _lib_load, 0 and 1. The library is then
// called twice with no second load, which works only if returning from it leaves the text in the
// table. Act 1 checks the level's state on both calls.
TEST_F(FlowTest, LibraryRunsAtTheNextLevelAndStaysLoaded) {
    Script("INIT.SO4", R"(
        _lib_loaded R1, 3
        mark R1
        _lib_load 3, "LIB.SO4"
        _lib_loaded R1, 3
        mark R1
        _lib_call 3
        mark 20
        _lib_call 3
        mark 21
        _end)");
    Script("LIB.SO4", "mark 10\nact 1\n_return_text");
    action = [&](Engine& e, int) {
        EXPECT_EQ(e.textLevel, 1);
        EXPECT_EQ(e.levels[1].libIndex, 3);
        EXPECT_EQ(e.levels[1].keep, 1);
    };
    Run();
    EXPECT_THAT(marks, ElementsAre(0, 1, 10, 20, 10, 21));
    EXPECT_THAT(BoxTexts(), ElementsAre());
}

// A library freed or replaced while a level runs it: that level goes on in
// its own copy of the text and frees the copy when it returns.
TEST_F(FlowTest, LibraryFreedOrReplacedWhileRunningGoesOnInItsOwnCopy) {
    // Each library changes its own table entry in its first line, then still has to call a local
    // label and return. Afterwards the main script marks the loaded flag. When freed it is 0 and
    // no second call follows; when replaced it is 1 and the second call runs LIB2.SO4, adding 6.
    const MarksCase cases[] = {
        {"freed",
         R"(
            _lib_free 3
            mark 2
            _gosub local
            _return_text
        local:
            mark 3
            _return)",
         {1, 2, 3, 4, 0}},
        {"replaced",
         R"(
            _lib_load 3, "LIB2.SO4"
            mark 2
            _gosub local
            _return_text
        local:
            mark 3
            _return)",
         {1, 2, 3, 4, 1, 6}},
    };
    for (const MarksCase& c : cases) {
        SCOPED_TRACE(c.name);
        Fresh();
        Script("INIT.SO4", R"(
            _lib_load 3, "LIB.SO4"
            mark 1
            _lib_call 3
            mark 4
            _lib_loaded R1, 3
            mark R1
            _if R1
              _lib_call 3
            _endif
            _end)");
        Script("LIB.SO4", c.source);
        Script("LIB2.SO4", "mark 6\n_return_text");
        Run();
        EXPECT_THAT(marks, ElementsAreArray(c.marks));
        EXPECT_THAT(BoxTexts(), ElementsAre());
    }
}

// A new main script: every level's own text and the stack go, libraries stay.
TEST_F(FlowTest, LoadSo4FromACalledFileStartsOverAtLevelZero) {
    // By the time SUB.SO4 loads the new script the stack holds two entries, the pushed 77 and the
    // return entry. A depth of 0 in act 1 therefore shows that both were dropped. Neither mark 9
    // may run, since nothing returns to the old texts.
    Script("INIT.SO4", R"(
        _lib_load 2, "LIB.SO4"
        _push 77
        _gosub_text "SUB.SO4"
        mark 9
        _end)");
    Script("SUB.SO4", "_load_so4 \"NEXT.SO4\"\nmark 9\n_end");
    // Library 2 was loaded by the previous main script. Calling it here without loading it checks
    // that it is still usable, beyond being present in the table.
    Script("NEXT.SO4", "act 1\n_lib_call 2\nmark 2\n_end");
    Script("LIB.SO4", "mark 1\n_return_text");
    action = [&](Engine& e, int) {
        EXPECT_EQ(e.textLevel, 0);
        EXPECT_EQ(e.socDepth, 0);
        EXPECT_FALSE(e.levels[1].text.has_value());
        EXPECT_TRUE(e.libTable[2].has_value());
        EXPECT_EQ(e.textSlots[0], "NEXT.SO4");
    };
    Run();
    EXPECT_THAT(marks, ElementsAre(1, 2));
    EXPECT_THAT(BoxTexts(), ElementsAre());
}

// The number in a box depends on the error: a bad jump gives its target, as in 100000 or -4, a
// broken command gives its own position in the text, and a bad library call gives the library
// number. Popping too much is reported with the same overflow message as pushing too much.
TEST_F(FlowTest, BrokenFlowEndsTheProgramWithItsMessage) {
    const ErrorBoxCase cases[] = {
        {"push onto a full stack", R"(
            _let R1, 0
            _while R1 < 8192
              _push R1
              _inc R1
            _endwhile 0
            mark R1
            _push 0
            mark 9)",
         "SocStack が overflow しました (INIT.SO4)"},
        {"endless recursion", "r: _gosub r", "SocStack が overflow しました (INIT.SO4)"},
        {"pop from an empty stack", "_pop R1", "SocStack が overflow しました (INIT.SO4)"},
        {"pop_vars past the bottom", "_push 1\n_pop_vars R1, R2",
         "SocStack が overflow しました (INIT.SO4)"},
        {"return_event with an empty stack", "_return_event",
         "SocStack が overflow しました (INIT.SO4)"},
        {"a jump outside the text", "_goto 100000", "jump 先が text の外です(100000) (INIT.SO4)"},
        {"a computed jump before the text", "_goto_value -4",
         "jump 先が text の外です(-4) (INIT.SO4)"},
        {"a return to a pushed value outside the text", "_push 5000\n_return",
         "jump 先が text の外です(5000) (INIT.SO4)"},
        {"a call frame with a bad tag", "_call\n.op 0x0E9 L:0, R:R10, V:0, B:2, V:1",
         "命令が壊れています(0) (INIT.SO4)"},
        {"a call without its landing", "_call\n_end", "命令が壊れています(0) (INIT.SO4)"},
        {"return_text at level 0", "_return_text", "gosub text の stack が足りません (INIT.SO4)"},
        {"a file that does not load", "_gosub_text \"NONE.SO4\"",
         "NONE.SO4(so4 file) を _gosub_text しようとしましたが読み込めません (INIT.SO4)"},
        {"a table file that does not load", "_on_gosub_text 0, n\n_end\nn: .text \"NONE.SO4\"",
         "so4 file が読み込めません (INIT.SO4)"},
        {"a file that calls itself", "_gosub_text \"SELF.SO4\"",
         "SELF.SO4 を呼び出しましたが gosub text の stack が足りません (INIT.SO4)"},
        {"a main script that does not load", "_load_so4 \"NONE.SO4\"",
         "NONE.SO4(so4 file) が読み込めません (NONE.SO4)"},
        {"library number 1024", "_lib_call 1024", "lib 番号が異常です(1024) (INIT.SO4)"},
        {"library number -1", "_lib_free -1", "lib 番号が異常です(-1) (INIT.SO4)"},
        {"library number in lib_loaded", "_lib_loaded R1, 2000",
         "lib 番号が異常です(2000) (INIT.SO4)"},
        {"an empty library", "_lib_call 5", "lib が登録されていません (INIT.SO4)"},
        {"a library that does not load", "_lib_load 2, \"NONE.SO4\"",
         "NONE.SO4 がライブラリーとして読み込めません (INIT.SO4)"},
    };
    for (const ErrorBoxCase& c : cases) {
        SCOPED_TRACE(c.name);
        Fresh();
        // The added mark 9 is reached only if the script goes on after its error. In the
        // full-stack case the mark before the failing push is 8192, so it does not disturb the
        // count of nines.
        Script("INIT.SO4", std::string(c.source) + "\nmark 9\n_end");
        // The name in brackets is the main script's, not the running file's: SELF.SO4 makes the
        // call that runs out of levels, but the box says INIT.SO4. After a failed _load_so4 it is
        // already the new script's name.
        Script("SELF.SO4", "_gosub_text \"SELF.SO4\"\n_end");
        EXPECT_EQ(Run(), kExitFailure);
        // A file that does not open is asked about first (Retry/Cancel).
        ASSERT_FALSE(BoxTexts().empty());
        // Only the last box is compared, because an unreadable file brings up a question first.
        // That question and the error make the limit of two below.
        EXPECT_EQ(BoxTexts().back(), c.box);
        EXPECT_LE(BoxTexts().size(), 2u);
        EXPECT_EQ(std::count(marks.begin(), marks.end(), 9), 0);
        EXPECT_TRUE(Host().Windows().front().destroyed);
    }
}

// The loop pushes 0 to 8191, which fills the stack without an error, and the pop gives the last
// value, 8191. Together with the full-stack case above, this fixes the limit from both sides: 8192
// entries fit and one more ends the program.
TEST_F(FlowTest, StackHoldsExactly8192Entries) {
    Script("INIT.SO4", R"(
        _let R1, 0
        _while R1 < 8192
          _push R1
          _inc R1
        _endwhile 0
        _pop R2
        mark R2
        _end)");
    Run();
    EXPECT_THAT(marks, ElementsAre(8191));
    EXPECT_THAT(BoxTexts(), ElementsAre());
}

// ---- Events ----

// The timer event fires every interval + 2 ticks during a wait; the handler
// runs above the wait, and its return resumes the wait.
TEST_F(FlowTest, TimerEventRunsAboveAWaitAndReturnsToIt) {
    // Both ways of returning must resume the wait beneath the handler, so the same expectations
    // are applied to each.
    for (const char* ret : {"_return_event", "_return_mode 1"}) {
        SCOPED_TRACE(ret);
        Fresh();
        Script("INIT.SO4", std::string(R"(
            _let_label R50, handler
            act 1
            _wait 1000
            mark 100
            _end
        handler:
            act 2
            )") + ret);
        std::vector<std::uint32_t> times; // handler runs above the pause
        int afterWait = 0;                // runs once the pause is over
        std::uint32_t start = 0;
        action = [&](Engine& e, int act) {
            if (act == 1) {
                HookTimerToR50(e);
                start = e.host.TimeGetTime();
                return;
            }
            EXPECT_EQ(e.vm.mode, 0);
            // The entry just under the handler's mode tells where it was entered. Mode 4 there is
            // the pause; anything else means the event came after the pause had ended, and such a
            // run is counted apart so that it does not spoil the spacing check.
            if (e.vm.stack[static_cast<std::size_t>(e.vm.depth - 1)] == 4)
                times.push_back(e.host.TimeGetTime());
            else
                ++afterWait;
        };
        Run();
        // Runs are 110 ms apart, so a 1000 ms pause has room for about nine, and five is a loose
        // lower bound. It also guarantees that times.back() has an element to read.
        ASSERT_GE(times.size(), 5u);
        // Every third tick; the round that starts the handler ticks once more
        // in the same timer message, so the handler runs every other message.
        for (std::size_t i = 1; i < times.size(); ++i)
            EXPECT_EQ(times[i] - times[i - 1], 2 * 55u);
        EXPECT_LT(times.back(), start + 1000 + 55); // up to the tick that ends it
        // The event can still enter once between the end of the pause and the end of the script,
        // so one such run is allowed but not required.
        EXPECT_LE(afterWait, 1);
        EXPECT_THAT(marks, ElementsAre(100));
        EXPECT_THAT(BoxTexts(), ElementsAre());
    }
}

// An event entered on the very tick its wait ends runs first; the wait ends
// after the handler's return, and the handler's mode stays its own.
TEST_F(FlowTest, EventEnteredOnTheTickAWaitEndsRunsBeforeTheWaitEnds) {
    // Ticks come every 55 ms, so a wait of 160 ends on the third one, at 165. With the interval of
    // 1 the event is also due on the third tick, which makes the two coincide. Changing the wait
    // or the interval would lose the overlap this test needs.
    Script("INIT.SO4", R"(
        _let_label R50, handler
        act 1
        _wait 160
        mark 100
        _end
    handler:
        mark 1
        act 2
        _return_event)");
    // Act 2 switches the hook off from inside the handler. The handler therefore runs once, and
    // the marks can be compared exactly.
    action = [&](Engine& e, int act) {
        if (act == 1)
            HookTimerToR50(e);
        else
            e.eventHooks[TimerEvent].mode = 0;
    };
    Run();
    EXPECT_THAT(marks, ElementsAre(1, 100));
    EXPECT_THAT(BoxTexts(), ElementsAre());
}

// A label hook points into the text it was set in: set in a called file, it
// goes off when the file returns and its text is freed; set in a library, it
// stays valid while the library is loaded, even after the library returned,
// and freeing the library switches it off. Act 2 comes after the text went.
TEST_F(FlowTest, LabelHookGoesOffWhenItsTextGoes) {
    struct Case {
        const char* name;
        const char* init;
        const char* file; // the text that sets the hook
        const char* source;
        // Counts the closing 100 as well, so 3 asks for at least two handler runs and 2 for at
        // least one.
        std::size_t minMarks;
    } cases[] = {
        {"a called file", R"(
            _gosub_text "SUB.SO4"
            act 2
            _wait 1000
            mark 100
            _end)",
         "SUB.SO4", R"(
            _let_label R50, handler
            act 1
            _wait 500
            _return_text
        handler:
            mark 1
            _return_event)",
         3},
        {"a library", R"(
            _lib_load 4, "LIB.SO4"
            _lib_call 4
            _wait 400
            mark 100
            _lib_free 4
            act 2
            _wait 400
            _end)",
         "LIB.SO4", R"(
            _let_label R50, handler
            act 1
            _return_text
        handler:
            _goto on
            mark 9
        on:
            mark 1
            _return_event)",
         2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Fresh();
        Script("INIT.SO4", c.init);
        Script(c.file, c.source);
        // Act 1 is called from the file that sets the hook, so the hook belongs to that file's
        // text and not to INIT.SO4. Calling it from the main script would leave nothing to switch
        // off.
        action = [&](Engine& e, int act) {
            if (act == 1)
                HookTimerToR50(e);
            else
                EXPECT_EQ(e.eventHooks[TimerEvent].mode, 0);
        };
        Run();
        ASSERT_GE(marks.size(), c.minMarks);
        EXPECT_EQ(marks.back(), 100);
        // Every mark except the closing 100 must be a 1. This also rules out the 9 that the
        // library handler would leave if its _goto missed, which matters because the library has
        // already returned when the handler runs. In the library case the last wait comes after
        // 100, so a handler run there would fail the check as well.
        EXPECT_EQ(std::count(marks.begin(), marks.end(), 1), static_cast<long>(marks.size() - 1));
        EXPECT_THAT(BoxTexts(), ElementsAre());
    }
}

// A handler of the main script that fires while a called file runs reads its
// labels and blocks in its own text, and returns into the called file.
TEST_F(FlowTest, MainScriptHandlerFiringInACalledFileRunsInItsOwnText) {
    // R20 counts the handler's runs. The first takes the _goto inside the _if block and marks 1,
    // and later runs skip the block and mark 2. Both the block's end and the label must be found
    // in INIT.SO4 although SUB.SO4 is the file being waited in.
    Script("INIT.SO4", R"(
        _let_label R50, handler
        act 1
        _gosub_text "SUB.SO4"
        mark 100
        _end
    handler:
        _inc R20
        _if R20 == 1
          _goto first
        _endif
        mark 2
        _return_event
    first:
        mark 1
        _return_event)");
    // The wait gives the handler time to run at least twice, and act 2 comes after it, still
    // inside SUB.SO4.
    Script("SUB.SO4", "_wait 600\nmark 50\nact 2\n_return_text");
    action = [&](Engine& e, int act) {
        if (act == 1) {
            HookTimerToR50(e);
            return;
        }
        // Once the handlers have returned, the called file is back at level 1 and the level above
        // it no longer stands in for another text.
        EXPECT_EQ(e.textLevel, 1);
        EXPECT_EQ(e.levels[2].aliasOf, -1);
    };
    Run();
    ASSERT_GE(marks.size(), 4u);
    EXPECT_EQ(marks[0], 1);
    EXPECT_EQ(marks[1], 2);
    // Only the two ends of the list are fixed, because the number of handler runs during the wait
    // is not part of the test. The 50 shows that control came back into SUB.SO4, and the 100 that
    // SUB.SO4 then returned normally.
    EXPECT_THAT(std::vector<int>(marks.end() - 2, marks.end()), ElementsAre(50, 100));
    EXPECT_THAT(BoxTexts(), ElementsAre());
}

TEST_F(FlowTest, FileModeEventRunsItsFileAtTheNextLevel) {
    Script("INIT.SO4", R"(
        act 1
        _wait 500
        act 2
        mark 100
        _end)");
    Script("TEV.SO4", "mark 1\nact 3\n_return_event_text");
    action = [&](Engine& e, int act) {
        // Sets up by hand the state a file-mode timer hook needs: the file name in text slot 4,
        // mode 2 for a file where 1 would mean a label, and the countdown started as for a label
        // hook.
        if (act == 1) {
            e.textSlots[4] = "TEV.SO4";
            e.eventHooks[TimerEvent].mode = 2;
            e.timerEventCountdown = e.timerEventInterval + 1;
        } else if (act == 2) {
            // After the wait the main script is at level 0 again and level 1 holds no text, so the
            // event file was freed on its return and not kept as a library would be.
            EXPECT_EQ(e.textLevel, 0);
            EXPECT_FALSE(e.levels[1].text.has_value());
        } else {
            EXPECT_EQ(e.textLevel, 1);
            EXPECT_EQ(e.vm.mode, 0);
        }
    };
    Run();
    // At least two runs of the event file and the closing 100. A second run shows that the file
    // can be entered again after its text was freed.
    ASSERT_GE(marks.size(), 3u);
    EXPECT_EQ(marks.back(), 100);
    EXPECT_THAT(BoxTexts(), ElementsAre());
}

} // namespace
} // namespace korva::test
