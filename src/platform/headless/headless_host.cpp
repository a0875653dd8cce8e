/*
 * Runs a program without a desktop, on a virtual clock. The clock, now_, moves on as work is
 * charged, and GetMessage jumps it to the next timer or input when nothing is ready. Scheduled
 * input waits in time order until DeliverInputDue turns it into key state and queued messages,
 * which happens before messages or keys are read. Boxes and dialogs take their answers from the
 * front of one reply list, with a default when it is empty. Windows stay in windows_ after they
 * are destroyed, so the first entry remains the main window.
 */
#include "platform/headless/headless_host.h"

#include "platform/command_line.h"
#include "platform/cp932.h"
#include "platform/file_namespace.h"
#include "platform/named_lock.h"
#include "platform/registry_store.h"

#include <algorithm>
#include <cstdio>

namespace korva {

namespace {

// Grace after the close request: a program that does not end by then is
// stopped as if its process were ended.
constexpr std::uint32_t kCloseGraceMs = 60000;

// The buttons as the desktop labels them.
std::string ButtonsText(BoxButtons b) {
    // Echo converts the caption and text from Shift-JIS but prints the buttons as they come, so
    // these labels must already be UTF-8.
    const std::string ok = kBoxOkLabel, cancel = kBoxCancelLabel, retry = kBoxRetryLabel,
                      yes = kBoxYesLabel, no = kBoxNoLabel;
    switch (b) {
    case BoxButtons::Ok:
        return ok;
    case BoxButtons::RetryCancel:
        return retry + "/" + cancel;
    case BoxButtons::OkCancel:
        return ok + "/" + cancel;
    case BoxButtons::YesNo:
        return yes + "/" + no;
    case BoxButtons::YesNoCancel:
        return yes + "/" + no + "/" + cancel;
    }
    return ok;
}

// Keeps each echoed record on one output line: a line feed becomes a backslash and an n, and
// carriage returns are dropped.
std::string OneLine(std::string s) {
    std::string out;
    for (char c : s) {
        if (c == '\n')
            out += "\\n";
        else if (c != '\r')
            out += c;
    }
    return out;
}

} // namespace

// The other initializers read options_, not the parameter, which has been moved from by then. This
// works because options_ is the first member declared.
HeadlessHost::HeadlessHost(HeadlessOptions options)
    : options_(std::move(options)), files_(std::make_unique<FileNamespace>()),
      registry_(std::make_unique<RegistryStore>(options_.registryFile)),
      fonts_(std::make_unique<GlyphFonts>(options_.fonts)), now_(options_.startTime),
      launchers_(options_.launcherFolder) {
    MapDriveTable(*files_, {options_.drives, options_.driveKinds, options_.writableFolders});
    std::string cwd = options_.currentDirectory;
    if (cwd.empty()) {
        // The program's folder, as when it is started from its own folder.
        std::size_t cut = options_.modulePath.find_last_of('\\');
        // The backslash is kept so that a program in a drive's root gets "C:\" and not "C:". For
        // "C:\GAME\A.EXE" the cut is at 7 and the folder is "C:\GAME\".
        if (cut != std::string::npos)
            cwd = options_.modulePath.substr(0, cut + 1);
    }
    files_->SetCurrentDirectory(cwd);
    if (options_.lockFolder.empty())
        options_.lockFolder = DefaultLockFolder();
    // The sort is stable so that events given for the same time, such as a press and its release,
    // keep the order they were listed in.
    std::stable_sort(options_.input.begin(), options_.input.end(),
                     [](const InputEvent& a, const InputEvent& b) {
                         // The signed difference keeps the order right when the 32-bit clock
                         // wraps: 0xFFFFFFF0 minus 0x10 is -32, so it comes first. It holds for
                         // times less than 2^31 ms apart.
                         return static_cast<std::int32_t>(a.at - b.at) < 0;
                     });
    pendingInput_ = options_.input;
    if (!options_.audioOut.empty())
        audioOut_ = std::make_unique<WavFileWriter>(options_.audioOut.string());
    // Both callbacks capture this host, so the card must not outlive it.
    soundCard_ =
        std::make_unique<VirtualMixer>(options_.soundCard, options_.soundCardFile,
                                       [this](const std::string& line) { DebugOutput(line); });
    // The card gets the mixer through Mixer(), not mixer_ directly, so sound is rendered up to the
    // present before the card works on it.
    soundCard_->AttachAudio([this]() -> AudioMixer& { return Mixer(); });
}

HeadlessHost::~HeadlessHost() = default;

// Sound up to now is rendered before the mixer is handed out, so a change the caller makes takes
// effect from the present and not retroactively.
AudioMixer& HeadlessHost::Mixer() {
    audioClock_.CatchUp(mixer_, now_ - options_.startTime, audioOut_.get());
    return mixer_;
}

// The file has to catch up with the clock before it is closed, or its end would be missing. With
// no file there is nothing to fail, so the result is true.
bool HeadlessHost::FinishAudio() {
    Mixer();
    if (!audioOut_)
        return true;
    bool ok = audioOut_->Close();
    // After this a second call returns true, and later catch-ups run without a file.
    audioOut_.reset();
    return ok;
}

// Costs below a millisecond collect in microRemainder_ until they fill one. At 10 microseconds
// each, 100 instructions move the clock by 1 ms.
void HeadlessHost::ChargeInstruction() {
    microRemainder_ += options_.instructionCostMicros;
    now_ += microRemainder_ / 1000;
    microRemainder_ %= 1000;
}

// Carries two remainders, bytes short of a microsecond and microseconds short of a millisecond, so
// many small charges add up like one large one. At 256 bytes per microsecond, 1000 bytes cost 3
// microseconds and leave 232 bytes over.
void HeadlessHost::ChargeBytes(std::uint64_t bytes) {
    // A setting of 0 is taken as 1 to avoid a division by zero.
    const std::uint64_t perMicro = std::max<std::uint32_t>(options_.bytesPerMicro, 1);
    byteRemainder_ += bytes;
    const std::uint64_t micros = microRemainder_ + byteRemainder_ / perMicro;
    byteRemainder_ %= perMicro;
    now_ += static_cast<std::uint32_t>(micros / 1000);
    microRemainder_ = static_cast<std::uint32_t>(micros % 1000);
}

// The wait ends at once by moving the clock, and a time already past leaves it alone. Input that
// falls due meanwhile is delivered at the next query, not here.
void HeadlessHost::BusyWaitUntil(std::uint32_t t) {
    if (static_cast<std::int32_t>(t - now_) > 0)
        now_ = t;
}

// A destroyed window is not found although its record remains. The pointer leads into windows_, so
// it must not be kept across CreateWindow, which can move the records.
RecordedWindow* HeadlessHost::Find(WindowId w) {
    for (auto& win : windows_)
        if (win.id == w && !win.destroyed)
            return &win;
    return nullptr;
}

const RecordedWindow* HeadlessHost::Find(WindowId w) const {
    for (const auto& win : windows_)
        if (win.id == w && !win.destroyed)
            return &win;
    return nullptr;
}

WindowId HeadlessHost::CreateWindow(const WindowDesc& desc) {
    RecordedWindow win;
    // Ids come from one counter shared with the debug windows and start at 1, which leaves 0 free
    // to mean the main window or none.
    win.id = nextWindow_++;
    win.desc = desc;
    ResizeFramebuffer(win.pixels, desc.clientWidth, desc.clientHeight);
    windows_.push_back(std::move(win));
    stacking_.insert(stacking_.begin(), windows_.back().id);
    return windows_.back().id;
}

// Takes the list in pairs and puts each window directly below the one named before it; windows not
// named keep their relative order. With 3, 2, 1 on the stack, the order {1, 3} gives 2, 1, 3.
void HeadlessHost::SetWindowOrder(const std::vector<WindowId>& topToBottom) {
    for (std::size_t i = 1; i < topToBottom.size(); ++i) {
        auto above = std::find(stacking_.begin(), stacking_.end(), topToBottom[i - 1]);
        auto self = std::find(stacking_.begin(), stacking_.end(), topToBottom[i]);
        // Ids that are unknown or destroyed are passed over, as is a window paired with itself.
        if (above == stacking_.end() || self == stacking_.end() || above == self)
            continue;
        WindowId moved = *self;
        stacking_.erase(self);
        // The erase shifts the entries and invalidates the iterator, so the upper window is looked
        // up again.
        above = std::find(stacking_.begin(), stacking_.end(), topToBottom[i - 1]);
        stacking_.insert(above + 1, moved);
    }
}

WindowId HeadlessHost::CreateDebugWindow(const std::string& title,
                                         const DebugWindowSource* source) {
    DebugWindowRecord r;
    r.id = nextWindow_++;
    r.title = title;
    // The source is held as a plain pointer and not owned, so it has to outlive the record.
    r.source = source;
    debugWindows_.push_back(r);
    return r.id;
}

// Nothing is drawn; only the number of requests is kept.
void HeadlessHost::RefreshDebugWindow(WindowId w) {
    for (DebugWindowRecord& r : debugWindows_)
        if (r.id == w)
            ++r.refreshes;
}

const HeadlessHost::DebugWindowRecord*
HeadlessHost::FindDebugWindow(const std::string& title) const {
    for (const DebugWindowRecord& r : debugWindows_)
        if (r.title == title)
            return &r;
    return nullptr;
}

void HeadlessHost::DestroyWindow(WindowId w) {
    // The id may belong to either kind of window. Debug windows are dropped outright, while
    // ordinary ones keep their record and last picture.
    std::erase_if(debugWindows_, [w](const DebugWindowRecord& r) { return r.id == w; });
    if (auto* win = Find(w)) {
        win->destroyed = true;
        win->shown = false;
        std::erase(stacking_, w);
        // Clears what the queue holds for the window, so the program is not handed messages for
        // one that is gone.
        queue_.ForgetWindow(w);
        childPictures_.ForgetWindow(w);
    }
}

void HeadlessHost::MoveWindow(WindowId w, int x, int y, int width, int height, int clientWidth,
                              int clientHeight) {
    auto* win = Find(w);
    if (!win)
        return;
    win->desc.x = x;
    win->desc.y = y;
    win->desc.width = width;
    win->desc.height = height;
    // A plain move keeps the picture and asks for no repaint. The sizes are bounded first because
    // the framebuffer is held to those bounds, and an oversized request would otherwise look like
    // a change every time.
    if (BoundClientExtent(clientWidth) != win->pixels.width ||
        BoundClientExtent(clientHeight) != win->pixels.height) {
        win->desc.clientWidth = clientWidth;
        win->desc.clientHeight = clientHeight;
        ResizeFramebuffer(win->pixels, clientWidth, clientHeight);
        queue_.Invalidate(w);
    }
}

void HeadlessHost::ShowWindow(WindowId w, bool show) {
    if (auto* win = Find(w)) {
        // Only the change from hidden to shown asks for a paint; showing a visible window again
        // does not.
        if (show && !win->shown)
            queue_.Invalidate(w);
        win->shown = show;
    }
}

void HeadlessHost::SetCaption(WindowId w, const std::string& caption) {
    if (auto* win = Find(w))
        win->desc.caption = caption;
}

bool HeadlessHost::WindowExists(WindowId w) const {
    return Find(w) != nullptr;
}

Framebuffer* HeadlessHost::WindowPixels(WindowId w) {
    auto* win = Find(w);
    return win ? &win->pixels : nullptr;
}

void HeadlessHost::PresentWindow(WindowId w) {
    RecordedWindow* win = Find(w);
    if (!win)
        return;
    // The child pictures are drawn into the window's own framebuffer before the callback runs, so
    // they are part of the picture it receives.
    childPictures_.DrawOver(w, win->pixels);
    if (options_.onPresent)
        options_.onPresent(w, win->pixels);
}

const Framebuffer* HeadlessHost::MainWindowPixels() const {
    return windows_.empty() ? nullptr : &windows_.front().pixels;
}

bool HeadlessHost::SetTimer(WindowId w, std::uint32_t id, std::uint32_t periodMs) {
    // Each refused request uses up one of the planned failures, and after that timers work
    // normally.
    if (options_.failTimerSets > 0) {
        --options_.failTimerSets;
        return false;
    }
    queue_.SetTimer(w, id, periodMs, now_);
    return true;
}

// The search starts at nextInput_, so events already delivered stay untouched. An event goes
// behind others of the same time, and one dated in the past becomes due at the next delivery.
void HeadlessHost::ScheduleInput(const InputEvent& e) {
    auto pos =
        std::upper_bound(pendingInput_.begin() + static_cast<std::ptrdiff_t>(nextInput_),
                         pendingInput_.end(), e, [](const InputEvent& a, const InputEvent& b) {
                             return static_cast<std::int32_t>(a.at - b.at) < 0;
                         });
    pendingInput_.insert(pos, e);
}

void HeadlessHost::ApplyInput(const InputEvent& e) {
    WindowId main = windows_.empty() ? 0 : windows_.front().id;
    WindowId target = e.window != 0 ? e.window : main;
    // The mask keeps the index within the 256 entries of the key tables.
    auto key = static_cast<std::size_t>(e.key & 0xFF);
    switch (e.kind) {
    case InputEvent::Kind::KeyDown: {
        // A second press without a release counts as a repeat and sets bit 30, where Windows
        // reports the previous key state.
        bool repeat = keyDown_[key];
        keyDown_[key] = true;
        pressedSinceQuery_[key] = true;
        queue_.PushInput(Message{target, Msg::KeyDown, static_cast<std::uint32_t>(e.key),
                                 repeat ? (1 << 30) : 0});
        break;
    }
    case InputEvent::Kind::KeyUp:
        keyDown_[key] = false;
        queue_.PushInput(Message{target, Msg::KeyUp, static_cast<std::uint32_t>(e.key), 0});
        break;
    case InputEvent::Kind::ButtonDown:
        // Mouse buttons share the key tables under their virtual key codes, so GetAsyncKeyState
        // reports them too.
        keyDown_[key] = true;
        pressedSinceQuery_[key] = true;
        // The point is packed as in Windows mouse messages, x in the low 16 bits and y above:
        // (100, 50) becomes 50 * 65536 + 100 = 3276900.
        queue_.PushInput(Message{target, Msg::ButtonDown, static_cast<std::uint32_t>(e.key),
                                 (cursorX_ & 0xFFFF) | (cursorY_ << 16)});
        break;
    case InputEvent::Kind::ButtonUp:
        keyDown_[key] = false;
        queue_.PushInput(Message{target, Msg::ButtonUp, static_cast<std::uint32_t>(e.key),
                                 (cursorX_ & 0xFFFF) | (cursorY_ << 16)});
        break;
    case InputEvent::Kind::MouseMove:
        cursorX_ = e.x;
        cursorY_ = e.y;
        queue_.PushInput(Message{target, Msg::MouseMove, 0, (e.x & 0xFFFF) | (e.y << 16)});
        break;
    case InputEvent::Kind::Wheel:
        // The key field holds the wheel's delta here, so it is passed on whole and no key state
        // changes.
        queue_.PushInput(Message{target, Msg::Wheel, static_cast<std::uint32_t>(e.key),
                                 (cursorX_ & 0xFFFF) | (cursorY_ << 16)});
        break;
    case InputEvent::Kind::Message: {
        Message m = e.message;
        if (m.window == 0)
            m.window = main;
        // This one is posted like a message from the program itself and not pushed as input.
        queue_.Post(m);
        break;
    }
    }
}

void HeadlessHost::DeliverInputDue() {
    while (nextInput_ < pendingInput_.size() &&
           static_cast<std::int32_t>(now_ - pendingInput_[nextInput_].at) >= 0) {
        ApplyInput(pendingInput_[nextInput_]);
        ++nextInput_;
    }
}

bool HeadlessHost::GetMessage(Message& out, int& exitCode) {
    while (true) {
        std::uint32_t elapsed = now_ - options_.startTime;
        // At the time limit the main window gets one close request, and closeSent_ keeps it from
        // being repeated on later calls.
        if (elapsed >= options_.maxMillis && !closeSent_) {
            timedOut_ = true;
            closeSent_ = true;
            if (!windows_.empty() && !windows_.front().destroyed)
                queue_.Post(Message{windows_.front().id, Msg::Close, 0, 0});
        }
        // Only a run that was asked to close and still goes on after the grace period is cut off
        // here.
        if (closeSent_ && elapsed >= options_.maxMillis + kCloseGraceMs) {
            exitCode = 0;
            return false;
        }
        // Due input has to enter the queue before the take, or a message that should be ready
        // would be missed and the clock could jump past it.
        DeliverInputDue();
        switch (queue_.Take(now_, out, exitCode)) {
        case MessageQueue::Taken::Message:
            ++delivered_;
            return true;
        case MessageQueue::Taken::Quit:
            return false;
        case MessageQueue::Taken::None:
            break;
        }
        // Nothing is ready: the virtual clock jumps to the next thing that
        // will happen, so a waiting program costs no real time.
        std::optional<std::uint32_t> next = queue_.NextTimerDue();
        // The earlier of the next timer and the next input wins: at time 200, with a timer due at
        // 500 and input at 300, the clock goes to 300.
        if (nextInput_ < pendingInput_.size()) {
            std::uint32_t at = pendingInput_[nextInput_].at;
            if (!next || static_cast<std::int32_t>(at - *next) < 0)
                next = at;
        }
        if (next) {
            // Something already due leaves the clock where it is, since time must not run
            // backwards. The loop then starts over and checks the limits against the new time.
            if (static_cast<std::int32_t>(*next - now_) > 0)
                now_ = *next;
            continue;
        }
        // Nothing will ever happen again: end as if closed from outside.
        if (!closeSent_ && !windows_.empty() && !windows_.front().destroyed) {
            closeSent_ = true;
            queue_.Post(Message{windows_.front().id, Msg::Close, 0, 0});
            continue;
        }
        // The close request was already sent, or there is no main window to take it, and still
        // nothing is pending.
        exitCode = 0;
        return false;
    }
}

// Bit 15 says the key is down now and bit 0 that it was pressed since the last query. A key tapped
// and released between two queries therefore returns 1, and the next query returns 0.
std::uint16_t HeadlessHost::GetAsyncKeyState(int virtualKey) {
    auto key = static_cast<std::size_t>(virtualKey & 0xFF);
    DeliverInputDue();
    std::uint16_t state = keyDown_[key] ? 0x8000 : 0;
    if (pressedSinceQuery_[key])
        state |= 1;
    pressedSinceQuery_[key] = false;
    return state;
}

void HeadlessHost::GetCursorPos(int& x, int& y) {
    x = cursorX_;
    y = cursorY_;
}

// No move message is queued, but later button and wheel messages carry this point.
void HeadlessHost::SetCursorPos(int x, int y) {
    cursorX_ = x;
    cursorY_ = y;
}

// Cancel is chosen wherever the box offers it. Yes/No has no such way out and gets Yes.
int HeadlessHost::DefaultAnswer(BoxButtons buttons) const {
    switch (buttons) {
    case BoxButtons::RetryCancel:
    case BoxButtons::OkCancel:
    case BoxButtons::YesNoCancel:
        return IdCancel;
    case BoxButtons::YesNo:
        return IdYes;
    case BoxButtons::Ok:
        return IdOk;
    }
    return IdOk;
}

void HeadlessHost::Echo(const std::string& kind, const std::string& caption,
                        const std::string& text, const std::string& buttons) const {
    if (!options_.echoBoxes)
        return;
    std::string line = "[" + kind + "] caption: " + OneLine(Cp932ToUtf8(caption)) +
                       " | text: " + OneLine(Cp932ToUtf8(text)) +
                       " | buttons: " + OneLine(buttons) + "\n";
    std::fwrite(line.data(), 1, line.size(), stdout);
    // Flushed line by line so that the output is complete even if the process is ended abruptly.
    std::fflush(stdout);
}

void HeadlessHost::DebugOutput(const std::string& line) {
    if (debugLines_.size() < kKeptRecords)
        debugLines_.push_back(line);
    if (!options_.echoDebug)
        return;
    std::string out = "[debug] " + OneLine(Cp932ToUtf8(line)) + "\n";
    std::fwrite(out.data(), 1, out.size(), stderr);
    std::fflush(stderr);
}

int HeadlessHost::MessageBox(const MessageBoxRequest& request) {
    RecordedBox box;
    box.request = request;
    box.at = now_;
    // The callback runs before the reply list is looked at, so it can still queue the answer for
    // this very box. It sees the record without an answer.
    if (options_.onBox)
        options_.onBox(box);
    if (!options_.replies.empty()) {
        box.answer = options_.replies.front().button;
        options_.replies.pop_front();
    } else {
        box.answer = DefaultAnswer(request.buttons);
        box.unanswered = true;
    }
    Echo("box", request.caption.value_or(""), request.text, ButtonsText(request.buttons));
    KeepBox(box);
    return box.answer;
}

void HeadlessHost::OpenAboutBox(WindowId owner, const std::string& caption,
                                const std::string& text) {
    // The about box has only OK: headless, it is closed at once and takes
    // no answer from the list.
    RecordedBox box;
    box.dialog = true;
    box.request = MessageBoxRequest{owner, caption, text, BoxButtons::Ok, BoxIcon::None};
    box.answer = IdOk;
    box.at = now_;
    Echo("about", caption, text, "OK");
    if (options_.onBox)
        options_.onBox(box);
    // The unanswered flag stays false, so about boxes do not add to that count.
    KeepBox(box);
}

// The changes at the front of the list go to the dialog's controls, in
// order; the button answer after them closes it.
int HeadlessHost::RunControlDialog(const ControlDialogRequest& request,
                                   ControlDialogHandler& handler) {
    RecordedBox box;
    box.dialog = true;
    box.controlDialog = request;
    // The values are read before any change is applied, so the record shows the dialog as it
    // opened.
    for (const DialogControl& control : request.controls)
        box.controlValues.push_back(handler.Value(control.id));
    box.request = MessageBoxRequest{request.owner, request.caption, "",
                                    request.cancelLabel ? BoxButtons::OkCancel : BoxButtons::Ok,
                                    BoxIcon::None};
    box.at = now_;
    Echo("dialog", request.caption, "", request.cancelLabel ? "OK/Cancel" : "OK");
    if (options_.onBox)
        options_.onBox(box);
    // A reply with button 0 is a change to a control and does not close the dialog. The loop stops
    // at the first real button or at the end of the list.
    while (!options_.replies.empty() && options_.replies.front().button == 0) {
        BoxReply change = options_.replies.front();
        options_.replies.pop_front();
        auto control = std::find_if(request.controls.begin(), request.controls.end(),
                                    [&change](const DialogControl& c) {
                                        // Both the id and the kind must match; otherwise the
                                        // change is used up without effect.
                                        return c.id == change.controlId && c.kind == change.control;
                                    });
        if (control == request.controls.end())
            continue; // no such control in this dialog
        int value = change.controlValue;
        switch (control->kind) {
        case DialogControlKind::Slider:
            // A value outside the slider's range is moved to its nearest end: 150 on a slider from
            // 0 to 100 becomes 100.
            value = std::clamp(value, control->minimum, control->maximum);
            // The handler gets a tracking step and then the end of it, the sequence a user's drag
            // produces.
            handler.Changed(control->id, value, kTrackbarThumbTrack);
            handler.Changed(control->id, value, kTrackbarEndTrack);
            break;
        case DialogControlKind::DropList:
            // A choice outside the list is ignored, not clamped, so the selection stays as it was.
            if (value >= 0 && value < static_cast<int>(control->items.size()))
                handler.Changed(control->id, value, 0);
            break;
        case DialogControlKind::CheckBox:
            handler.Changed(control->id, value != 0 ? 1 : 0, 0);
            break;
        case DialogControlKind::Label:
            break;
        }
    }
    if (!options_.replies.empty()) {
        int button = options_.replies.front().button;
        options_.replies.pop_front();
        // Cancel counts only when the dialog has such a button; any other answer closes it with
        // OK.
        box.answer = button == IdCancel && request.cancelLabel ? IdCancel : IdOk;
    } else {
        // With the list used up this dialog is accepted, while RunDialog cancels in the same case.
        box.answer = IdOk;
        box.unanswered = true;
    }
    KeepBox(box);
    return box.answer;
}

int HeadlessHost::RunDialog(const DialogRequest& request, std::string& text) {
    RecordedBox box;
    box.dialog = true;
    box.dialogKind = request.kind;
    box.dialogRequest = request;
    // The text is recorded before a reply can overwrite it.
    box.dialogTextIn = text;
    box.request = MessageBoxRequest{request.owner, request.caption, request.prompt,
                                    BoxButtons::OkCancel, BoxIcon::None};
    box.at = now_;
    if (options_.onBox)
        options_.onBox(box);
    if (!options_.replies.empty()) {
        const BoxReply& reply = options_.replies.front();
        // Any button other than OK is taken as Cancel.
        box.answer = reply.button == IdOk ? IdOk : IdCancel;
        // The text is replaced whichever button was given, so callers have to go by the returned
        // answer. A reply without text leaves the caller's string alone.
        if (reply.text)
            text = reply.text->substr(0, request.maxLength);
        // The reply is a reference into the list, so it may be removed only after its text has
        // been used.
        options_.replies.pop_front();
    } else {
        box.answer = IdCancel;
        box.unanswered = true;
    }
    // The buttons as the dialog shows them: the request's labels or its own.
    std::string buttons =
        (request.okLabel ? Cp932ToUtf8(*request.okLabel) : kDialogOkLabel) + std::string("/") +
        (request.cancelLabel ? Cp932ToUtf8(*request.cancelLabel) : std::string(kDialogCancelLabel));
    Echo(request.kind == DialogKind::FolderInput ? "folder dialog" : "input dialog",
         request.caption, request.prompt, buttons);
    KeepBox(box);
    return box.answer;
}

void HeadlessHost::KeepBox(const RecordedBox& box) {
    // Counted before the limit is checked, so unanswered boxes are still counted once records are
    // no longer kept.
    if (box.unanswered)
        ++unanswered_;
    if (boxes_.size() < kKeptRecords)
        boxes_.push_back(box);
}

LockResult HeadlessHost::AcquireNamedLock(const std::string& name,
                                          std::unique_ptr<NamedLock>& lock) {
    return AcquireLockFile(options_.lockFolder, name, lock);
}

// Nothing is launched: the command line is split and recorded, and the result says whether it held
// at least one argument.
bool HeadlessHost::StartProcess(const std::string& commandLine, const std::string& workDir) {
    RecordedProcess p;
    p.commandLine = commandLine;
    p.workDir = workDir;
    p.argv = SplitCommandLine(commandLine);
    p.at = now_;
    p.started = !p.argv.empty();
    // A planned failure overrides the result, but the attempt is recorded all the same.
    if (options_.failProcessStarts > 0) {
        --options_.failProcessStarts;
        p.started = false;
    }
    processes_.push_back(p);
    return p.started;
}

bool HeadlessHost::OpenDocument(const std::string& verb, const std::string& target) {
    documents_.push_back({verb, target, now_});
    return true;
}

bool HeadlessHost::StartSelfRemoval(const SelfRemovalRequest& request) {
    selfRemovals_.push_back(request);
    // The request is recorded either way. Without the option the caller is told it succeeded and
    // no helper runs.
    return options_.runSelfRemoval ? StartSelfRemovalHelper(request) : true;
}

} // namespace korva
