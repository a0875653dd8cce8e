#include "platform/message_queue.h"

#include <algorithm>

namespace korva {

namespace {
// Unsigned tick comparison that survives the 49.7-day wrap.
bool Reached(std::uint32_t now, std::uint32_t due) {
    return static_cast<std::int32_t>(now - due) >= 0;
}
} // namespace

void MessageQueue::PostQuit(int exitCode) {
    quit_ = true;
    quitCode_ = exitCode;
}

void MessageQueue::Invalidate(WindowId w) {
    if (std::find(paint_.begin(), paint_.end(), w) == paint_.end())
        paint_.push_back(w);
}

void MessageQueue::Validate(WindowId w) {
    std::erase(paint_, w);
}

void MessageQueue::SetTimer(WindowId w, std::uint32_t id, std::uint32_t periodMs,
                            std::uint32_t now) {
    KillTimer(w, id);
    timers_.push_back(Timer{w, id, periodMs, now + periodMs});
}

void MessageQueue::KillTimer(WindowId w, std::uint32_t id) {
    std::erase_if(timers_, [&](const Timer& t) { return t.window == w && t.id == id; });
}

bool MessageQueue::RemoveInput(WindowId w, Msg id, std::uint32_t button) {
    for (auto it = input_.begin(); it != input_.end(); ++it) {
        if (it->window == w && it->id == id && (button == 0 || it->wparam == button)) {
            input_.erase(it);
            return true;
        }
    }
    return false;
}

void MessageQueue::ForgetWindow(WindowId w) {
    std::erase_if(posted_, [&](const Message& m) { return m.window == w && w != 0; });
    std::erase_if(input_, [&](const Message& m) { return m.window == w; });
    Validate(w);
    std::erase_if(timers_, [&](const Timer& t) { return t.window == w; });
}

MessageQueue::Taken MessageQueue::Take(std::uint32_t now, Message& out, int& exitCode) {
    if (!posted_.empty()) {
        out = posted_.front();
        posted_.pop_front();
        return Taken::Message;
    }
    if (quit_) {
        quit_ = false;
        exitCode = quitCode_;
        return Taken::Quit;
    }
    if (!input_.empty()) {
        out = input_.front();
        input_.pop_front();
        return Taken::Message;
    }
    if (!paint_.empty()) {
        // Taking the paint message validates the window: every paint handler
        // begins with a paint that does so.
        out = Message{paint_.front(), Msg::Paint, 0, 0};
        paint_.erase(paint_.begin());
        return Taken::Message;
    }
    // At most one timer message is ever pending: a timer that fell due several
    // periods ago still yields one message, and the next is a period later.
    Timer* next = nullptr;
    for (Timer& t : timers_) {
        if (Reached(now, t.due) && (!next || static_cast<std::int32_t>(t.due - next->due) < 0))
            next = &t;
    }
    if (next) {
        out = Message{next->window, Msg::Timer, next->id, 0};
        next->due = now + next->period;
        return Taken::Message;
    }
    return Taken::None;
}

std::optional<std::uint32_t> MessageQueue::NextTimerDue() const {
    std::optional<std::uint32_t> best;
    for (const Timer& t : timers_) {
        if (!best || static_cast<std::int32_t>(t.due - *best) < 0)
            best = t.due;
    }
    return best;
}

} // namespace korva
