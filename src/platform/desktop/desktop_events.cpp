// The desktop message loop: SDL's events become the engine's messages in the
// shared queue, and the key state follows them.
#include "platform/cp932.h"
#include "platform/desktop/box_views.h"
#include "platform/desktop/debug_window_view.h"
#include "platform/desktop/desktop_host.h"
#include "platform/desktop/game_window.h"
#include "platform/desktop/imgui_window.h"
#include "platform/desktop/key_map.h"
#include "platform/process.h"

#include <SDL.h>

#include <algorithm>

namespace korva {

namespace {

// Keyboard focus moving between two of our own windows passes through a
// moment without focus; only a longer one means another program took over.
constexpr Uint32 kFocusSettleMs = 150;
// Longest wait without a timer due: nothing is missed by waking up now and
// then.
constexpr Uint32 kIdleWaitMs = 1000;
// While the about box is shown it gets a frame at least this often.
constexpr Uint32 kAboutFrameMs = 100;
// The system's wheel step.
constexpr int kWheelDelta = 120;

std::int32_t PackPoint(int x, int y) {
    return static_cast<std::int32_t>((static_cast<std::uint32_t>(x) & 0xFFFF) |
                                     (static_cast<std::uint32_t>(y) << 16));
}

// The character a key gives besides the text input: the control characters
// the system's key translation produces.
int ControlCharOf(int vk) {
    switch (vk) {
    case 0x08:
    case 0x09:
    case 0x0D:
    case 0x1B:
        return vk;
    default:
        return 0;
    }
}

} // namespace

ImGuiWindow* DesktopHost::BoxFor(Uint32 sdlWindow) const {
    if (modal_ && modal_->SdlId() == sdlWindow)
        return modal_;
    if (aboutWindow_ && aboutWindow_->SdlId() == sdlWindow)
        return aboutWindow_.get();
    return nullptr;
}

void DesktopHost::PushInput(const Message& m) {
    FlushMove();
    queue_.PushInput(m);
}

void DesktopHost::FlushMove() {
    if (pendingMove_) {
        queue_.PushInput(*pendingMove_);
        pendingMove_.reset();
    }
}

void DesktopHost::PostActivate(bool active) {
    if (WindowId main = MainWindow())
        queue_.Post(Message{main, Msg::ActivateApp, active ? 1u : 0u, 0});
}

void DesktopHost::PumpEvents() {
    SDL_Event e;
    while (SDL_PollEvent(&e))
        HandleEvent(e);
    FlushMove();
    UpdateActivation();
    ReapEndedChildren();
}

void DesktopHost::HandleEvent(const SDL_Event& e) {
    switch (e.type) {
    case SDL_QUIT:
        // A close request from outside: a signal or the session ending. From
        // now on no box waits for an answer.
        sessionEnding_ = true;
        if (WindowId main = MainWindow())
            queue_.Post(Message{main, Msg::Close, 0, 0});
        else
            queue_.PostQuit(0);
        break;
    case SDL_WINDOWEVENT:
        HandleWindowEvent(e.window);
        break;
    case SDL_KEYDOWN:
    case SDL_KEYUP:
        HandleKey(e.key);
        break;
    case SDL_TEXTINPUT:
        HandleText(e.text);
        break;
    case SDL_MOUSEMOTION:
        HandleMouse(e, e.motion.windowID);
        break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
        HandleMouse(e, e.button.windowID);
        break;
    case SDL_MOUSEWHEEL:
        HandleMouse(e, e.wheel.windowID);
        break;
    default:
        break;
    }
}

void DesktopHost::HandleWindowEvent(const SDL_WindowEvent& we) {
    if (ImGuiWindow* box = BoxFor(we.windowID)) {
        SDL_Event e{};
        e.window = we;
        box->Feed(e);
        return;
    }
    if (WindowId debug = DebugFromSdl(we.windowID)) {
        SDL_Event e{};
        e.window = we;
        HandleDebugEvent(debug, e);
        return;
    }
    WindowId id = FromSdl(we.windowID);
    GameWindow* win = Find(id);
    if (!win)
        return;
    switch (we.event) {
    case SDL_WINDOWEVENT_SIZE_CHANGED:
        // The player resized a window with a sizing frame: the engine snaps
        // the size to its zoom grid and places the window again.
        if (auto outer = win->UserResize(we.data1, we.data2)) {
            queue_.Post(Message{
                id, Msg::SizeRequest, 0,
                static_cast<std::int32_t>((outer->first & 0xFFFF) | (outer->second << 16))});
        }
        win->Redraw();
        queue_.Invalidate(id);
        [[fallthrough]];
    case SDL_WINDOWEVENT_MOVED:
        // The window manager may move or size the full-screen window after
        // the fact.
        if (win->FullScreen()) {
            win->KeepCoveringScreen();
            FollowPicture(id);
        }
        break;
    case SDL_WINDOWEVENT_EXPOSED:
    case SDL_WINDOWEVENT_RESTORED:
        // The last picture at once, then the engine paints afresh.
        win->Redraw();
        queue_.Invalidate(id);
        break;
    case SDL_WINDOWEVENT_CLOSE:
        // The close box goes to the window procedure as the window menu's
        // Close; the script decides whether the program ends. A window whose
        // box is open is disabled.
        if (!modal_)
            queue_.Post(Message{id, Msg::SysCommand, static_cast<std::uint32_t>(SysCmd::Close), 0});
        break;
    case SDL_WINDOWEVENT_MAXIMIZED:
        // The engine sizes its windows itself; the request reaches the script
        // when the window has a maximise box.
        SDL_RestoreWindow(win->Sdl());
        if (!modal_ && win->HasMaximizeBox())
            queue_.Post(
                Message{id, Msg::SysCommand, static_cast<std::uint32_t>(SysCmd::Maximize), 0});
        break;
    case SDL_WINDOWEVENT_MINIMIZED:
        // The window manager may offer what the caption lacks.
        if (win->RefusesMinimize())
            SDL_RestoreWindow(win->Sdl());
        break;
    default:
        break;
    }
}

void DesktopHost::HandleKey(const SDL_KeyboardEvent& ke) {
    const bool down = ke.type == SDL_KEYDOWN;
    const int vk = VirtualKeyFromSdl(ke.keysym);
    const int sided = SidedVirtualKeyFromSdl(ke.keysym);
    // The key state is the keyboard's, whichever window has the focus: a key
    // that answered a box is still down for the engine afterwards.
    for (int k : {vk, sided}) {
        if (k && down)
            input_.Press(k);
        else if (k)
            input_.Release(k);
    }
    SDL_Event e{};
    e.key = ke;
    if (ImGuiWindow* box = BoxFor(ke.windowID)) {
        box->Feed(e);
        return;
    }
    // While a box is open its owner is disabled: the keyboard is the box's.
    if (modal_) {
        modal_->Feed(e);
        return;
    }
    if (WindowId debug = DebugFromSdl(ke.windowID)) {
        HandleDebugEvent(debug, e);
        if (vk)
            PushInput(Message{debug, down ? Msg::KeyDown : Msg::KeyUp,
                              static_cast<std::uint32_t>(vk), 0});
        return;
    }
    WindowId target = FromSdl(ke.windowID);
    if (!target)
        target = MainWindow();
    // The menu bar's keys (Alt, F10, Alt + an access key, and every key while
    // a menu is open) are the bar's.
    if (GameWindow* win = Find(target);
        win && win->MenuBar() && win->MenuBarShown() && win->MenuBar()->Feed(e)) {
        // A frame at once: the key's press is seen before its release,
        // which may follow in the same batch of events.
        if (down)
            win->ServiceMenuBar();
        menuBarFed_ = true;
        return;
    }
    if (!target || !vk)
        return;
    if (!down) {
        PushInput(Message{target, Msg::KeyUp, static_cast<std::uint32_t>(vk), 0});
        return;
    }
    PushInput(
        Message{target, Msg::KeyDown, static_cast<std::uint32_t>(vk), ke.repeat ? (1 << 30) : 0});
    if (int c = ControlCharOf(vk))
        PushInput(Message{target, Msg::Char, static_cast<std::uint32_t>(c), 0});
}

void DesktopHost::HandleText(const SDL_TextInputEvent& te) {
    SDL_Event e{};
    e.text = te;
    if (ImGuiWindow* box = BoxFor(te.windowID)) {
        box->Feed(e);
        return;
    }
    if (modal_) {
        modal_->Feed(e);
        return;
    }
    WindowId target = FromSdl(te.windowID);
    if (!target)
        target = MainWindow();
    if (!target)
        return;
    // A double-byte character arrives as its two bytes, one message each.
    for (unsigned char c : Utf8ToCp932(te.text))
        PushInput(Message{target, Msg::Char, c, 0});
}

void DesktopHost::HandleMouse(const SDL_Event& e, Uint32 sdlWindow) {
    int vk = 0;
    if (e.type == SDL_MOUSEBUTTONDOWN || e.type == SDL_MOUSEBUTTONUP) {
        vk = VirtualKeyFromSdlButton(e.button.button);
        if (vk && e.type == SDL_MOUSEBUTTONDOWN)
            input_.Press(vk);
        else if (vk)
            input_.Release(vk);
    }
    if (ImGuiWindow* box = BoxFor(sdlWindow)) {
        box->Feed(e);
        return;
    }
    if (modal_)
        return;
    if (WindowId debug = DebugFromSdl(sdlWindow)) {
        HandleDebugEvent(debug, e);
        return;
    }
    WindowId target = FromSdl(sdlWindow);
    GameWindow* win = Find(target);
    if (!win)
        return;
    if (win->MenuBar() && win->MenuBarShown() && win->MenuBar()->Feed(e)) {
        menuBarFed_ = true;
        return;
    }
    // Points of the window's picture in the engine's client coordinates
    // (below the menu bar; scaled back in full screen).
    auto client = [&](int wx, int wy) {
        int cx = 0, cy = 0;
        win->ToClient(wx, wy, cx, cy);
        return PackPoint(cx, cy);
    };
    switch (e.type) {
    case SDL_MOUSEMOTION:
        if (pendingMove_ && pendingMove_->window != target)
            FlushMove();
        pendingMove_ = Message{target, Msg::MouseMove, 0, client(e.motion.x, e.motion.y)};
        break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
        if (vk)
            PushInput(Message{target,
                              e.type == SDL_MOUSEBUTTONDOWN ? Msg::ButtonDown : Msg::ButtonUp,
                              static_cast<std::uint32_t>(vk), client(e.button.x, e.button.y)});
        break;
    case SDL_MOUSEWHEEL: {
        int steps = e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -e.wheel.y : e.wheel.y;
        if (steps == 0)
            break;
        int x = 0, y = 0;
        SDL_GetMouseState(&x, &y);
        PushInput(Message{target, Msg::Wheel, static_cast<std::uint32_t>(steps * kWheelDelta),
                          client(x, y)});
        break;
    }
    default:
        break;
    }
}

void DesktopHost::HandleDebugEvent(WindowId id, const SDL_Event& e) {
    auto it = debugWindows_.find(id);
    if (it == debugWindows_.end())
        return;
    DebugWindowView& view = *it->second;
    view.Window().Feed(e);
    std::vector<ScrollBarMessage> sent;
    // Points of the content, below the caption bar.
    const auto caption = static_cast<int>(ImGuiWindow::kCaptionHeight);
    bool bar = false;
    if (e.type == SDL_MOUSEBUTTONDOWN || e.type == SDL_MOUSEBUTTONUP)
        bar = view.OnMouse(e, e.button.x, e.button.y - caption, sent);
    else if (e.type == SDL_MOUSEMOTION)
        bar = view.OnMouse(e, e.motion.x, e.motion.y - caption, sent);
    // The wheel scrolls by rows, as the scroll bar's arrows do.
    if (e.type == SDL_MOUSEWHEEL && e.wheel.y != 0) {
        const int steps = e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -e.wheel.y : e.wheel.y;
        for (int i = 0; i < 3; ++i)
            sent.push_back({steps > 0 ? scroll::LineUp : scroll::LineDown, 0});
    }
    SendScroll(id, sent);
    // A press inside the rows is the window's own: its point in the rows'
    // pixels.
    if (e.type == SDL_MOUSEBUTTONDOWN && !bar) {
        int vk = VirtualKeyFromSdlButton(e.button.button);
        const int y = e.button.y - caption;
        if (vk && y >= 0)
            PushInput(Message{id, Msg::ButtonDown, static_cast<std::uint32_t>(vk),
                              PackPoint(e.button.x, y)});
    }
}

void DesktopHost::SendScroll(WindowId id, const std::vector<ScrollBarMessage>& sent) {
    for (const auto& m : sent)
        PushInput(Message{id, Msg::VScroll, m.code, m.position});
}

void DesktopHost::UpdateActivation() {
    const Uint32 now = SDL_GetTicks();
    if (SDL_GetKeyboardFocus()) {
        focusLostAt_.reset();
        if (!active_) {
            active_ = true;
            PostActivate(true);
        }
        return;
    }
    if (!active_)
        return;
    if (!focusLostAt_) {
        focusLostAt_ = now;
        return;
    }
    if (now - *focusLostAt_ >= kFocusSettleMs) {
        active_ = false;
        focusLostAt_.reset();
        input_.ReleaseKeys();
        PostActivate(false);
    }
}

void DesktopHost::ServiceAboutBox() {
    if (!aboutWindow_)
        return;
    bool close = false;
    if (aboutWindow_->NeedsFrame())
        aboutWindow_->Frame([&] { close = aboutView_->Draw(*aboutWindow_); });
    if (close || aboutWindow_->CloseRequested()) {
        aboutWindow_.reset();
        aboutView_.reset();
    }
}

bool DesktopHost::GetMessage(Message& out, int& exitCode) {
    while (true) {
        PumpEvents();
        ServiceAboutBox();
        ServiceMenuBars();
        ServiceDebugWindows();
        const Uint32 now = SDL_GetTicks();
        switch (queue_.Take(now, out, exitCode)) {
        case MessageQueue::Taken::Message:
            return true;
        case MessageQueue::Taken::Quit:
            return false;
        case MessageQueue::Taken::None:
            break;
        }
        // Nothing to hand out: sleep until an event comes or the next timer
        // falls due.
        Uint32 wait = kIdleWaitMs;
        if (auto due = queue_.NextTimerDue()) {
            auto left = static_cast<std::int32_t>(*due - now);
            wait = left <= 0 ? 0 : std::min<Uint32>(wait, static_cast<Uint32>(left));
        }
        if (focusLostAt_)
            wait = std::min(wait, kFocusSettleMs);
        if (aboutWindow_ || !debugWindows_.empty())
            wait = std::min(wait, kAboutFrameMs);
        for (const auto& [id, win] : windows_)
            if (win->MenuBar() && win->MenuBar()->Active())
                wait = std::min(wait, kAboutFrameMs);
        SDL_Event e;
        if (SDL_WaitEventTimeout(&e, static_cast<int>(wait)))
            HandleEvent(e);
    }
}

} // namespace korva
