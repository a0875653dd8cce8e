// The message queue both backends share, with Windows' retrieval order:
// posted messages, the quit message, input, paint, then at most one pending
// timer message.
#pragma once

#include "platform/host.h"

#include <cstdint>
#include <deque>
#include <optional>
#include <utility>
#include <vector>

namespace korva {

class MessageQueue {
  public:
    void Post(const Message& m) { posted_.push_back(m); }
    void PushInput(const Message& m) {
        if (m.id == Msg::KeyDown || m.id == Msg::KeyUp || m.id == Msg::ButtonDown ||
            m.id == Msg::ButtonUp)
            inputArrived_ = true;
        input_.push_back(m);
    }
    // Whether key or button messages arrived since the last call.
    bool TakeInputArrived() { return std::exchange(inputArrived_, false); }
    void PostQuit(int exitCode);
    void Invalidate(WindowId w);
    void Validate(WindowId w);
    // Replaces a timer of the same window and id; the first message comes one
    // period after `now`.
    void SetTimer(WindowId w, std::uint32_t id, std::uint32_t periodMs, std::uint32_t now);
    void KillTimer(WindowId w, std::uint32_t id);
    bool RemoveInput(WindowId w, Msg id, std::uint32_t button);
    // Forgets everything queued for a destroyed window.
    void ForgetWindow(WindowId w);

    enum class Taken { None, Message, Quit };
    // Takes the next message that is ready at `now`.
    Taken Take(std::uint32_t now, Message& out, int& exitCode);
    // When the next timer falls due (nothing else pending), or none.
    std::optional<std::uint32_t> NextTimerDue() const;
    bool HasTimers() const { return !timers_.empty(); }
    bool HasPending() const {
        return !posted_.empty() || quit_ || !input_.empty() || !paint_.empty();
    }

  private:
    struct Timer {
        WindowId window;
        std::uint32_t id;
        std::uint32_t period;
        std::uint32_t due;
    };
    std::deque<Message> posted_;
    std::deque<Message> input_;
    std::vector<WindowId> paint_;
    std::vector<Timer> timers_;
    bool quit_ = false;
    bool inputArrived_ = false;
    int quitCode_ = 0;
};

} // namespace korva
