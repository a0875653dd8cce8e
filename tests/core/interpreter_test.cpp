// The timer-driven interpreter: dispatch, slices, wait modes and the
// release waits.
#include "core/engine.h"
#include "core/interpreter.h"
#include "core/startup.h"
#include "core/vm_state.h"
#include "support/engine_fixture.h"
#include "support/test_commands.h"

#include <gmock/gmock.h>

namespace korva::test {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;

// Most tests run a short script to its end on the host's virtual clock and look at when, or in
// which timer message, the probe instruction was reached. Bounds are given in ticks of 55 ms,
// because a wait can end no sooner than the next tick that notices it. The wait-stack tests work
// on an engine directly, without a script.
class InterpreterTest : public EngineFixture {
  protected:
    // Runs the script as the start script and returns the virtual times at
    // which the probe ran.
    std::vector<std::uint32_t> RunProbed(const std::string& source) {
        // No configuration file is written here, so the start script is the default one, INIT.SO4.
        WriteScript("INIT.SO4", source);
        std::vector<std::uint32_t> times;
        // The time is taken inside the instruction, so differences between entries measure what
        // the script did between two probes.
        gProbe = [&](Engine& e) { times.push_back(e.host.TimeGetTime()); };
        EXPECT_EQ(RunProgram(KorvaTestProfile()), 0);
        return times;
    }
    InputEvent Key(std::uint32_t at, int key, bool down) {
        InputEvent e;
        e.at = at;
        e.kind = down ? InputEvent::Kind::KeyDown : InputEvent::Kind::KeyUp;
        e.key = key;
        return e;
    }
    InputEvent Button(std::uint32_t at, int button, bool down) {
        InputEvent e;
        e.at = at;
        e.kind = down ? InputEvent::Kind::ButtonDown : InputEvent::Kind::ButtonUp;
        // Buttons travel in the same field as keys; button 1 is the primary one.
        e.key = button;
        return e;
    }
};

// The timer event's countdown and its reload wrap at the ends of the 32-bit
// range (a script may set any interval).
TEST_F(InterpreterTest, TimerCountdownWrapsAtTheEndsOfTheRange) {
    Engine& e = NewEngine();
    // One tick takes 1 off: INT32_MIN - 1 wraps to INT32_MAX, a positive countdown, so no reload
    // follows.
    e.timerEventCountdown = INT32_MIN;
    EngineTick(e);
    EXPECT_EQ(e.timerEventCountdown, INT32_MAX);
    // A countdown of 0 runs out on this tick and is reloaded with one more than the interval, and
    // INT32_MAX + 1 wraps to INT32_MIN.
    e.timerEventCountdown = 0;
    e.timerEventInterval = INT32_MAX;
    EngineTick(e);
    EXPECT_EQ(e.timerEventCountdown, INT32_MIN);
}

// The instruction's operands must be stepped over by its length; otherwise the probe behind it
// would not be reached. The box gives the opcode in decimal: 0x026 is 38.
TEST_F(InterpreterTest, UndefinedOpcodeShowsItsBoxOnceAndIsSkipped) {
    auto times = RunProbed(".op 0x026 V:5, T:\"abc\"\n.op 0x3F0\n_end");
    EXPECT_EQ(times.size(), 1u);
    EXPECT_THAT(BoxTexts(), ElementsAre("未定義命令です(38) (INIT.SO4)"));
    EXPECT_EQ(Host().Boxes()[0].request.buttons, BoxButtons::Ok);
    EXPECT_EQ(Host().Boxes()[0].request.icon, BoxIcon::Warning);
    EXPECT_EQ(BoxCaption(0), "KORVA");
}

TEST_F(InterpreterTest, OpcodesFrom0x1000AreSkippedSilentlyInTheSameSlice) {
    auto times = RunProbed(".op 0x3F0\n.op 0x1000 V:1\n.op 0xFFFF T:\"x\"\n.op 0x3F0\n_end");
    ASSERT_EQ(times.size(), 2u);
    // Less than one tick apart, so neither skipped opcode ended the slice.
    EXPECT_LT(times[1] - times[0], 55u);
    EXPECT_TRUE(Host().Boxes().empty());
}

TEST_F(InterpreterTest, SliceEndsAfter55MillisecondsOfVirtualTime) {
    // 1000 microseconds make each instruction cost 1 ms, so the count of instructions in a slice
    // equals its length in milliseconds.
    Options().instructionCostMicros = 1000;
    std::string source;
    for (int i = 0; i < 200; ++i)
        source += ".op 0x3F0\n";
    source += "_end\n";
    WriteScript("INIT.SO4", source);
    std::vector<std::uint32_t> messages;
    gProbe = [&](Engine& e) {
        // The number of messages delivered so far serves as the name of the slice: it stays the
        // same for instructions that run within one timer message.
        messages.push_back(static_cast<HeadlessHost&>(e.host).MessagesDelivered());
    };
    RunProgram(KorvaTestProfile());
    // Must stop the test on failure, since messages[55] is read below. The 200 probes fall into
    // slices of 55, 55, 55 and 35.
    ASSERT_EQ(messages.size(), 200u);
    // Instructions of one slice ran in one timer message: 55 of 1 ms each.
    EXPECT_EQ(std::count(messages.begin(), messages.end(), messages[0]), 55);
    // Entry 55 is the first probe of the second slice, which must be as long as the first.
    EXPECT_EQ(std::count(messages.begin(), messages.end(), messages[55]), 55);
}

TEST_F(InterpreterTest, YieldEndsTheSliceUnlessRunWithoutYieldIsOn) {
    std::vector<std::uint32_t> messages;
    gProbe = [&](Engine& e) {
        messages.push_back(static_cast<HeadlessHost&>(e.host).MessagesDelivered());
    };
    // 0x3F1 is the yield and 0x3F3 V:1 switches on running without yield. The same yield stands
    // before and after the switch, so the two halves differ in nothing else.
    WriteScript("INIT.SO4",
                ".op 0x3F0\n.op 0x3F1\n.op 0x3F0\n.op 0x3F3 V:1\n.op 0x3F1\n.op 0x3F0\n_end");
    RunProgram(KorvaTestProfile());
    ASSERT_EQ(messages.size(), 3u);
    EXPECT_NE(messages[0], messages[1]); // the yield ended the first message
    EXPECT_EQ(messages[1], messages[2]); // the next round ran in the same message
}

TEST_F(InterpreterTest, PauseEndsAtItsDeadline) {
    auto times = RunProbed(".op 0x3F0\n_wait 5000\n.op 0x3F0\n_wait 0\n.op 0x3F0\n_end");
    ASSERT_EQ(times.size(), 3u);
    EXPECT_GE(times[1] - times[0], 5000u);
    // The deadline may pass just after a tick, and the script goes on a tick after the wait is
    // popped, hence the allowance of 2 * 55 = 110 ms.
    EXPECT_LT(times[1] - times[0], 5000u + 2 * 55u);
    EXPECT_LT(times[2] - times[1], 55u); // _wait 0 does not yield
}

TEST_F(InterpreterTest, ClickWaitEndsOnPrimaryReleaseOrEnter) {
    // The first wait sees a click, down at 1000 and up at 1100. The second sees the key A, which
    // must do nothing, and then Enter at 4000.
    Options().input = {Button(1000, 1, true),  Button(1100, 1, false), Key(3000, 0x41, true),
                       Key(3100, 0x41, false), Key(4000, 0x0D, true),  Key(4050, 0x0D, false)};
    std::vector<int> results;
    std::vector<std::uint32_t> times;
    WriteScript("INIT.SO4", "_wait_click 0\n.op 0x3F0\n_wait_click 0\n.op 0x3F0\n_end");
    gProbe = [&](Engine& e) {
        results.push_back(e.waitResult);
        times.push_back(e.host.TimeGetTime());
    };
    RunProgram(KorvaTestProfile());
    ASSERT_EQ(times.size(), 2u);
    // Not before 1100: the press at 1000 alone does not end the wait, the release does.
    EXPECT_GE(times[0], 1100u);
    EXPECT_LT(times[0], 1200u);
    // The key A is not enabled; Enter always ends the wait.
    EXPECT_GE(times[1], 4000u);
    // The result tells what ended the wait: the button number 1, or the key code 0x0D of Enter.
    EXPECT_THAT(results, ElementsAre(1, 0x0D));
}

TEST_F(InterpreterTest, ReleaseWaitNeedsEverythingUpForAFullTick) {
    // Space is already down when the program starts and comes up at 500.
    Options().input = {Key(0, 0x20, true), Key(500, 0x20, false)};
    auto times = RunProbed("_wait_release\n.op 0x3F0\n_end");
    ASSERT_EQ(times.size(), 1u);
    // First tick with everything up (about 550) sets the history bit, the
    // next pops the wait, the one after runs the script.
    EXPECT_GE(times[0], 500u + 2 * 55u);
    EXPECT_LT(times[0], 500u + 4 * 55u);
}

// Damaged script text must end the program with one box and the failure code, and the main window
// must still be taken down in order.
TEST_F(InterpreterTest, BrokenInstructionsEndTheProgramWithAScriptError) {
    struct Case {
        const char* name;
        const char* source;
    } cases[] = {
        {"length below 4", ".bytes 08 00 02 00"},
        {"length past the text", ".op 0x008 V:1, len=200"},
        {"text without its end", ".op 0x3F0"},
        {"operand past the instruction's text", ".op 0x008 len=4"},
    };
    // One test body holds the four cases, so each gets a fixture of its own by hand. The extra
    // TearDown and SetUp stay balanced with the framework's own calls around the body, and the box
    // count and the first window then belong to the current case.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        WriteScript("INIT.SO4", c.source);
        EXPECT_EQ(RunProgram(KorvaTestProfile()), kExitFailure);
        ASSERT_EQ(Host().Boxes().size(), 1u);
        EXPECT_THAT(BoxText(0), HasSubstr("命令が壊れています"));
        EXPECT_THAT(BoxText(0), HasSubstr("(INIT.SO4)"));
        EXPECT_TRUE(Host().Windows().front().destroyed);
    }
}

// The modes come back in the order click wait, typing, pause, running. Typing is expected before
// pause although it was entered with PushVmStateBelow, so go by this order and not by that name.
TEST_F(InterpreterTest, WaitModesNestAndPopInOrder) {
    Engine& e = NewEngine();
    PushVmState(e, kModePause);
    PushVmStateBelow(e, kModeTyping);
    PushVmState(e, kModeClickWait);
    EXPECT_EQ(e.vm.mode, kModeClickWait);
    PopVmState(e);
    EXPECT_EQ(e.vm.mode, kModeTyping);
    PopVmState(e);
    EXPECT_EQ(e.vm.mode, kModePause);
    PopVmStates(e, 1);
    EXPECT_EQ(e.vm.mode, kModeRunning);
    EXPECT_EQ(e.vm.depth, 0);
    EXPECT_TRUE(Host().Boxes().empty());
}

TEST_F(InterpreterTest, WaitStackOverAndUnderflowAreScriptErrors) {
    Engine& e = NewEngine();
    // Fills the stack to its highest allowed depth, kVmStackSize - 1; the running mode at the
    // bottom takes no push.
    for (int i = 0; i < kVmStackSize - 1; ++i)
        PushVmState(e, kModePause);
    EXPECT_EQ(e.vm.depth, kVmStackSize - 1);
    // The push that does not fit is refused whole: depth and mode keep their values, a box is
    // shown, and the program is marked as closing.
    PushVmState(e, kModeClickWait);
    EXPECT_EQ(e.vm.depth, kVmStackSize - 1);
    EXPECT_EQ(e.vm.mode, kModePause);
    EXPECT_THAT(BoxTexts(), ElementsAre("VmState が overflow しました (TEST.SO4)"));
    EXPECT_EQ(e.app.closingFlag, 1);

    // A new engine starts at depth 0, so a single pop underflows. The host and its boxes outlive
    // the first engine, which is why the count is 2.
    Engine& fresh = NewEngine();
    PopVmState(fresh);
    EXPECT_EQ(fresh.vm.depth, 0);
    EXPECT_EQ(Host().Boxes().size(), 2u);
}

// The timer event's countdown is the witness: if it has not moved after a timer message, the
// engine tick did not run. Box mode and the release wait after a dialog hold it, while the
// ordinary release and click waits let time pass.
TEST_F(InterpreterTest, EngineTickStandsStillWhileABoxOrItsReleaseWaitHolds) {
    struct Case {
        int mode;
        bool ticks;
    } cases[] = {{kModeBox, false},
                 {kModeReleaseAfterDialog, false},
                 {kModeRelease, true},
                 {kModeClickWait, true}};
    for (const Case& c : cases) {
        Engine& e = NewEngine();
        PushVmState(e, c.mode);
        int before = e.timerEventCountdown;
        OnEngineTimer(e);
        EXPECT_EQ(e.timerEventCountdown != before, c.ticks) << "mode " << c.mode;
    }
}

} // namespace
} // namespace korva::test
