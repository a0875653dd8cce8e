// Waits keep their pace while a timer event's handler runs above them: every
// ticking wait takes its step on every engine tick, and a wait that ends on
// the tick an event is entered is taken out from beneath the handler.
#include "core/input_support.h"
#include "core/vm_state.h"

#include <gmock/gmock.h>

#include <functional>
#include <string>

namespace korva::test {
namespace {

using ::testing::ElementsAre;

// Faked media and subsystems for the waits whose players this build lacks:
// each reports "still going" until its step has been called `gLastCall` times.
int gCalls = 0;
int gLastCall = 0;
int StillGoing(Engine&) {
    return ++gCalls < gLastCall;
}
// Typing: two characters, a timed pause of 100 ms, then the end of the text.
int TypeWithAPause(Engine& e, int) {
    switch (++gCalls) {
    case 3:
        e.pauseDeadline = 100;
        return 3;
    case 4:
        return 0;
    default:
        return 1;
    }
}
int MeterCopy(Engine&, int) {
    return ++gCalls < gLastCall ? -1 : 0;
}

struct PaceCase {
    const char* name;
    // Script lines that start the wait; "act 2" then calls `start`.
    const char* wait;
    std::function<void(Engine&)> start;
    // Milliseconds from the wait's instruction to the next one: without a
    // timer event, with interval 0 and with interval 1.
    std::uint32_t ms[3];
};

class WaitPaceTest : public InputFixture {
  protected:
    void TearDown() override {
        gCalls = gLastCall = 0;
        InputFixture::TearDown();
    }

    // The script hooks the timer event (interval < 0: none) right before the
    // wait, in the same slice; `onHandler` runs in every handler run.
    std::uint32_t Elapsed(const PaceCase& c, int interval,
                          const std::function<void(Engine&)>& onHandler = nullptr) {
        Fresh();
        gCalls = 0;
        std::string hook;
        if (interval >= 0)
            hook = "_set_timer_interval " + std::to_string(interval) +
                   "\n_timer_event_label handler\n";
        Script("INIT.SO4", "act 1\n" + hook + "_get_time R1\n" + c.wait + R"(
            _get_time R2
            act 4
            _end
        handler:
            act 3
            _return_event)");
        std::uint32_t elapsed = 0;
        int wentOn = 0;
        action = [&](Engine& e, int act) {
            if (act == 4) {
                elapsed = static_cast<std::uint32_t>(GetVar(e, 2) - GetVar(e, 1));
                ++wentOn;
            } else if (act == 1) {
                ShowSurface(e, 20, 0, 0, 0, 8, 8);
                ShowSurface(e, 21, 0, 0, 0, 8, 8);
            } else if (act == 2) {
                c.start(e);
            } else if (onHandler) {
                onHandler(e);
            }
        };
        Run();
        EXPECT_THAT(BoxTexts(), ElementsAre());
        EXPECT_EQ(wentOn, 1);
        return elapsed;
    }
};

// A faked wait: the probe pushes the mode, and the next instruction yields.
constexpr const char* kFaked = "act 2\n.op 0x3F1\n";

// Timer event of interval i: hooked in message 0, it fires in message i + 2,
// then in every (i + 1)th message while a wait runs (its tick repeats in the
// same message for the handler) and every (i + 2)th while the script runs.
// A wait that ends in message N lets the script go on in message N + 1, or
// N + 2 when the event fires in N + 1.
const PaceCase kPaceCases[] = {
    // 9 steps of 4 ticks: the fill ends in message 36.
    {"timed fill", "_let R1024, 3\n_cls 4, 7, 20, 0, 0, 5, 5\n", nullptr, {2035, 2090, 2090}},
    // 10 steps of one tick: the copy ends in message 10.
    {"timed copy",
     "_let R1024, 0\n_copy 1, -1, 21, 0, 0, 4, 4, 20, 0, 0\n",
     nullptr,
     {605, 660, 660}},
    // The deadline is reached in message 19, on an event tick for both intervals.
    {"pause", "_wait 1000\n", nullptr, {1100, 1155, 1100}},
    // Messages 1 to 3 type (3 starts the pause above the typing), 5 ends the
    // pause, 6 the typing.
    {"typing with a pause",
     kFaked,
     [](Engine& e) {
         e.hooks.TextTick = &TypeWithAPause;
         PushVmState(e, kModeTyping);
     },
     {385, 440, 440}},
    {"video or click",
     kFaked,
     [](Engine& e) {
         gLastCall = 5;
         e.hooks.IsVideoPlaying = &StillGoing;
         PushVmState(e, kModeVideoOrClick);
     },
     {330, 385, 330}},
    // The last second is a busy wait; without an event the script goes on in
    // the same message.
    {"wait until a time", "_wait_until R1 + 2000\n", nullptr, {2000, 2055, 2000}},
    {"CD playing",
     kFaked,
     [](Engine& e) {
         gLastCall = 9;
         e.hooks.CdIsPlaying = &StillGoing;
         PushVmState(e, kModeCdPlaying);
     },
     {550, 605, 550}},
    {"metered copy",
     kFaked,
     [](Engine& e) {
         gLastCall = 7;
         e.hooks.CopyFileMeter = &MeterCopy;
         e.resultVarRequestFatal = 0;
         e.resultVarRequest = 30;
         PushVmState(e, kModeCopyMeter);
     },
     {440, 495, 440}},
    // Nothing is held: message 1 sets the history bit, message 2 pops.
    {"release wait", "_wait_release\n", nullptr, {165, 220, 220}},
    {"video to its end",
     kFaked,
     [](Engine& e) {
         gLastCall = 4;
         e.hooks.IsVideoPlaying = &StillGoing;
         PushVmState(e, kModeVideoToEnd);
     },
     {275, 330, 330}},
};

TEST_F(WaitPaceTest, EveryTickingWaitKeepsItsPaceUnderATimerEvent) {
    for (const PaceCase& c : kPaceCases) {
        for (int variant = 0; variant < 3; ++variant) {
            SCOPED_TRACE(testing::Message()
                         << c.name << ", timer event " << (variant == 0 ? "off" : "interval ")
                         << (variant == 0 ? "" : std::to_string(variant - 1)));
            EXPECT_NEAR(Elapsed(c, variant - 1), c.ms[variant], 2.0);
        }
    }
}

// The handler's view of the wait stack in each message it runs in: on the
// message the wait ends in, the wait is gone from beneath the handler's mode 0
// (depth 1 over the base), before it the wait lies beneath (depth 2).
TEST_F(WaitPaceTest, AWaitEndingOnAnEventTickIsTakenFromBeneathTheHandler) {
    struct Case {
        const PaceCase* wait;
        int interval;
        int lastWaitMessage;
        int mode;
    };
    const Case cases[] = {
        {&kPaceCases[2], 1, 19, kModePause},
        {&kPaceCases[0], 0, 36, kModeTimedFill},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.wait->name);
        struct Seen {
            int message, depth, below;
        };
        std::vector<Seen> seen;
        std::uint32_t elapsed = Elapsed(*c.wait, c.interval, [&](Engine& e) {
            const auto at = e.host.TimeGetTime() - static_cast<std::uint32_t>(GetVar(e, 1));
            seen.push_back({static_cast<int>((at + 27) / 55), e.vm.depth,
                            e.vm.stack[static_cast<std::size_t>(e.vm.depth - 1)]});
        });
        ASSERT_GE(seen.size(), 3u);
        std::size_t end = 0;
        while (end < seen.size() && seen[end].message < c.lastWaitMessage)
            ++end;
        ASSERT_LT(end, seen.size());
        ASSERT_GT(end, 0u);
        EXPECT_EQ(seen[end].message, c.lastWaitMessage);
        EXPECT_EQ(seen[end].depth, 1);
        EXPECT_EQ(seen[end].below, kModeRunning);
        EXPECT_EQ(seen[end - 1].depth, 2);
        EXPECT_EQ(seen[end - 1].below, c.mode);
        // The script went on after the wait, once, and after the handler.
        EXPECT_GT(elapsed, static_cast<std::uint32_t>(seen[end].message * 55));
    }
}

} // namespace
} // namespace korva::test
