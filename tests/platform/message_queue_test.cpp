// Windows' retrieval order and the one pending timer message.
#include "platform/message_queue.h"

#include <gtest/gtest.h>

#include <vector>

namespace korva {
namespace {

// Takes messages until none is left, with the clock held at now. A timer is rearmed from now, so
// it cannot come due again in the loop. A quit is listed as Msg::None.
std::vector<Msg> Drain(MessageQueue& q, std::uint32_t now) {
    std::vector<Msg> ids;
    Message m;
    int code = 0;
    while (true) {
        auto taken = q.Take(now, m, code);
        if (taken == MessageQueue::Taken::None)
            break;
        ids.push_back(taken == MessageQueue::Taken::Quit ? Msg::None : m.id);
    }
    return ids;
}

TEST(MessageQueue, PostedThenQuitThenInputThenPaintThenTimer) {
    // The calls run in the reverse of the expected order, so the result cannot come from the order
    // of arrival.
    MessageQueue q;
    q.SetTimer(1, 100, 55, 0);
    q.Invalidate(1);
    q.PushInput(Message{1, Msg::KeyDown, 0x41, 0});
    q.PostQuit(0);
    q.Post(Message{1, Msg::Command, 7, 0});
    EXPECT_EQ(Drain(q, 60),
              (std::vector<Msg>{Msg::Command, Msg::None, Msg::KeyDown, Msg::Paint, Msg::Timer}));
}

TEST(MessageQueue, ALateTimerYieldsOneMessageAndRearmsFromTheTake) {
    MessageQueue q;
    q.SetTimer(1, 100, 55, 0);
    EXPECT_TRUE(Drain(q, 54).empty());
    // Several periods late: still one message.
    EXPECT_EQ(Drain(q, 500).size(), 1u);
    // The next due time is 500 + 55 = 555, counted from the take and not from the missed periods.
    EXPECT_EQ(q.NextTimerDue(), 555u);
    q.KillTimer(1, 100);
    EXPECT_FALSE(q.NextTimerDue());
}

TEST(MessageQueue, PaintIsMergedPerWindowAndForgottenWithIt) {
    MessageQueue q;
    q.Invalidate(1);
    q.Invalidate(1);
    q.Invalidate(2);
    q.ForgetWindow(2);
    EXPECT_EQ(Drain(q, 0), (std::vector<Msg>{Msg::Paint}));
}

// 0xFFFFFFF0 + 55 wraps to 39. At 0xFFFFFFFF only 15 ticks have passed, at 40 it is 56, so a plain
// comparison of the numbers would fire too early.
TEST(MessageQueue, TimerDueTimesSurviveTheTickWrap) {
    MessageQueue q;
    q.SetTimer(1, 100, 55, 0xFFFFFFF0u);
    EXPECT_TRUE(Drain(q, 0xFFFFFFFFu).empty());
    EXPECT_EQ(Drain(q, 40).size(), 1u);
}

} // namespace
} // namespace korva
