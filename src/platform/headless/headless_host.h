// The headless backend: a virtual clock, input injected on a timeline, boxes
// answered from a list, windows kept as framebuffers, processes and registry
// writes recorded. Every test and every automated run of a game folder uses it.
#pragma once

#include "platform/audio_mixer.h"
#include "platform/child_pictures.h"
#include "platform/file_namespace.h"
#include "platform/glyph_fonts.h"
#include "platform/host.h"
#include "platform/launchers.h"
#include "platform/message_queue.h"
#include "platform/self_removal.h"
#include "platform/virtual_mixer.h"

#include <array>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace korva {

// One scheduled input: at virtual time `at`, a key or button goes down or up,
// or the mouse moves, or any message arrives (a menu command, a close request).
struct InputEvent {
    enum class Kind { KeyDown, KeyUp, ButtonDown, ButtonUp, MouseMove, Wheel, Message };
    std::uint32_t at = 0;
    Kind kind = Kind::KeyDown;
    int key = 0; // virtual key (buttons: 1, 2, 4); the wheel's delta
    int x = 0, y = 0;
    // The window that gets a key, button or move; 0 = the main window. Points
    // are its client coordinates; a button takes the point of the last move.
    WindowId window = 0;
    Message message; // Kind::Message; window 0 = the main window
};

// An answer for the next box or dialog: a button id, and for dialogs the text.
struct BoxReply {
    int button = IdOk;
    std::optional<std::string> text; // Shift-JIS; none = leave the edit as it is
    // button 0: a change to a control of the open dialog of controls.
    DialogControlKind control = DialogControlKind::Label;
    int controlId = 0;
    int controlValue = 0;
};

struct RecordedBox;

struct HeadlessOptions {
    std::string modulePath; // Windows path of the program file
    std::map<char, std::filesystem::path> drives;
    std::map<char, DriveKind> driveKinds;               // the drives that are not fixed
    std::vector<std::filesystem::path> writableFolders; // on read-only drives
    std::string currentDirectory;                       // Windows path; empty = the module's folder
    std::filesystem::path launcherFolder;               // empty: launchers are not written
    // Self-removal is recorded; the helper really runs only when asked (the
    // real programs' headless runs), never inside a test binary.
    bool runSelfRemoval = false;
    std::filesystem::path registryFile;
    std::filesystem::path lockFolder;
    std::deque<BoxReply> replies;
    std::vector<InputEvent> input;
    std::uint32_t startTime = 0;
    std::int64_t calendarStart = 946684800;   // calendar time at startTime (2000-01-01)
    std::uint32_t instructionCostMicros = 10; // virtual time per executed instruction
    std::uint32_t bytesPerMicro = 256;        // string bytes touched per microsecond
    std::uint32_t maxMillis = 600000;         // then the program is closed from outside
    bool echoBoxes = false;                   // one UTF-8 line per box on stdout
    bool echoDebug = false;                   // one UTF-8 line per debug-log line on stderr
    bool buttonsSwapped = false;
    // Everything the mixer plays, as a 44100 Hz 16-bit stereo WAV from the
    // start to FinishAudio (silence included); empty = not written.
    std::filesystem::path audioOut;
    // The emulated sound card, and where its device values are kept between
    // runs (empty = not kept).
    VirtualMixer::Layout soundCard = VirtualMixer::DefaultLayout();
    std::filesystem::path soundCardFile;
    FontOptions fonts;         // the IPA fonts, or the synthetic test face
    int failProcessStarts = 0; // the first n process starts fail
    int failTimerSets = 0;     // the first n timer requests fail
    // Called while each box or dialog is open, before it is answered: a test
    // can change the world the way a user would before pressing Retry.
    std::function<void(const RecordedBox&)> onBox;
    // Called after each blit has reached a window's framebuffer: a test can
    // keep the pictures of a transition's steps.
    std::function<void(WindowId, const Framebuffer&)> onPresent;
};

struct RecordedBox {
    bool dialog = false;
    MessageBoxRequest request; // for dialogs: caption, text = prompt, owner
    DialogKind dialogKind = DialogKind::TextInput;
    DialogRequest dialogRequest; // dialogs: the whole request (labels, length)
    std::string dialogTextIn;
    ControlDialogRequest controlDialog; // a dialog of controls (controls not empty)
    std::vector<int> controlValues;     // each control's value as the dialog opened
    int answer = 0;
    bool unanswered = false; // the list was used up: the default was taken
    std::uint32_t at = 0;
};

struct RecordedWindow {
    WindowId id = 0;
    WindowDesc desc;
    bool shown = false;
    bool destroyed = false;
    bool topmost = false; // kept above the windows that are not
    Framebuffer pixels;
};

struct RecordedDocument {
    std::string verb;
    std::string target;
    std::uint32_t at = 0;
};

struct RecordedProcess {
    std::string commandLine;
    std::string workDir;
    std::vector<std::string> argv;
    bool started = false;
    std::uint32_t at = 0;
};

class HeadlessHost final : public Host {
  public:
    explicit HeadlessHost(HeadlessOptions options);
    ~HeadlessHost() override;

    // Clock
    std::uint32_t TimeGetTime() override { return now_; }
    std::int64_t CalendarTime() override {
        return options_.calendarStart + (now_ - options_.startTime) / 1000;
    }
    void ChargeInstruction() override;
    void ChargeBytes(std::uint64_t bytes) override;
    void BusyWaitUntil(std::uint32_t t) override;
    void AdvanceClock(std::uint32_t ms) { now_ += ms; }

    // Windows and messages
    WindowId CreateWindow(const WindowDesc& desc) override;
    void DestroyWindow(WindowId w) override;
    void MoveWindow(WindowId w, int x, int y, int width, int height, int clientWidth,
                    int clientHeight) override;
    void ShowWindow(WindowId w, bool show) override;
    void SetCaption(WindowId w, const std::string& caption) override;
    bool WindowExists(WindowId w) const override;
    Framebuffer* WindowPixels(WindowId w) override;
    void PresentWindow(WindowId w) override;
    void InvalidateWindow(WindowId w) override { queue_.Invalidate(w); }
    void ShowChildPicture(WindowId parent, std::uint32_t child,
                          const ChildPicture& picture) override {
        childPictures_.Show(parent, child, picture);
    }
    void HideChildPicture(WindowId parent, std::uint32_t child) override {
        childPictures_.Hide(parent, child);
    }
    void SetWindowOrder(const std::vector<WindowId>& topToBottom) override;
    void ActivateWindow(WindowId w) override { activeWindow_ = w; }
    void SetWindowTopmost(WindowId w, bool on) override {
        if (RecordedWindow* r = Find(w))
            r->topmost = on;
    }
    // The window last made active by the engine (0 = none yet).
    WindowId ActiveWindow() const { return activeWindow_; }
    bool GetMessage(Message& out, int& exitCode) override;
    void PostMessage(const Message& m) override { queue_.Post(m); }
    void PostQuitMessage(int exitCode) override { queue_.PostQuit(exitCode); }
    // Input that has happened by now is in the queue, as on a real system,
    // even while the program has not asked for messages.
    bool RemoveInputMessage(WindowId w, Msg id, std::uint32_t button) override {
        DeliverInputDue();
        return queue_.RemoveInput(w, id, button);
    }
    bool InputArrived() override {
        DeliverInputDue();
        return queue_.TakeInputArrived();
    }
    bool SetTimer(WindowId w, std::uint32_t id, std::uint32_t periodMs) override;
    void KillTimer(WindowId w, std::uint32_t id) override { queue_.KillTimer(w, id); }

    // Input
    std::uint16_t GetAsyncKeyState(int virtualKey) override;
    bool MouseButtonsSwapped() const override { return options_.buttonsSwapped; }
    void GetCursorPos(int& x, int& y) override;
    void SetCursorPos(int x, int y) override;
    bool MoreInputExpected() const override { return nextInput_ < pendingInput_.size(); }

    // Boxes and dialogs
    int MessageBox(const MessageBoxRequest& request) override;
    void OpenAboutBox(WindowId owner, const std::string& caption, const std::string& text) override;
    bool IsAboutBoxOpen() const override { return false; }
    int RunDialog(const DialogRequest& request, std::string& text) override;
    int RunControlDialog(const ControlDialogRequest& request,
                         ControlDialogHandler& handler) override;

    // Menus, cursor, debug windows, display
    void SetMenuBar(WindowId w, const std::vector<MenuBarItem>& bar) override {
        menuBarWindow_ = w;
        menuBar_ = bar;
        ++menuBarSets_;
    }
    void ShowCursor(bool show) override {
        cursorShown_ = show;
        ++cursorCalls_;
    }
    WindowId CreateDebugWindow(const std::string& title, const DebugWindowSource* source) override;
    void RefreshDebugWindow(WindowId w) override;
    void SetFullScreen(WindowId w, bool on, int width, int height) override {
        fullScreenWindow_ = on ? w : 0;
        fullScreenWidth_ = on ? width : 0;
        fullScreenHeight_ = on ? height : 0;
        fullScreenChanges_.push_back(on);
    }

    // Host services
    std::string ModulePath() const override { return options_.modulePath; }
    LockResult AcquireNamedLock(const std::string& name, std::unique_ptr<NamedLock>& lock) override;
    bool StartProcess(const std::string& commandLine, const std::string& workDir) override;
    FileNamespace& Files() override { return *files_; }
    RegistryStore& Registry() override { return *registry_; }
    GlyphFonts& Fonts() override { return *fonts_; }
    bool OpenDocument(const std::string& verb, const std::string& target) override;
    const LauncherFolder& Launchers() override { return launchers_; }
    bool StartSelfRemoval(const SelfRemovalRequest& request) override;
    void DebugOutput(const std::string& line) override;
    AudioMixer& Mixer() override;
    VirtualMixer& SoundCard() override { return *soundCard_; }
    // Renders the sound up to the present and closes the audio file; false
    // when it could not be written.
    bool FinishAudio();

    // What the run left behind, for tests and automated runs. A script that
    // shows boxes or prints in a loop for a whole run must not use up memory:
    // the first kKeptRecords boxes and debug lines are kept (every one is
    // still echoed when echoing is on).
    static constexpr std::size_t kKeptRecords = 65536;
    const std::vector<RecordedBox>& Boxes() const { return boxes_; }
    const std::vector<RecordedWindow>& Windows() const { return windows_; }
    // The live windows from the top of the stack down (a new window starts
    // on top).
    const std::vector<WindowId>& StackingOrder() const { return stacking_; }
    const std::vector<RecordedProcess>& Processes() const { return processes_; }
    const std::vector<RecordedDocument>& Documents() const { return documents_; }
    const std::vector<SelfRemovalRequest>& SelfRemovals() const { return selfRemovals_; }
    // The debug-log lines in the order written (Shift-JIS).
    const std::vector<std::string>& DebugLines() const { return debugLines_; }
    // Of all boxes and dialogs shown, kept or not, those the list did not answer.
    int UnansweredBoxes() const { return unanswered_; }
    void QueueReply(BoxReply reply) { options_.replies.push_back(std::move(reply)); }
    void ScheduleInput(const InputEvent& e);
    // The framebuffer of the first window created (the main window), also
    // after it was destroyed.
    const Framebuffer* MainWindowPixels() const;
    bool TimedOut() const { return timedOut_; }
    // The menu bar last shown, and how often it was set.
    const std::vector<MenuBarItem>& MenuBar() const { return menuBar_; }
    int MenuBarSets() const { return menuBarSets_; }
    bool CursorShown() const { return cursorShown_; }
    int CursorCalls() const { return cursorCalls_; }
    // The window shown over the whole screen (0 = none), the emulated mode
    // it was shown at, and every switch on (true) and off (false).
    WindowId FullScreenWindow() const { return fullScreenWindow_; }
    int FullScreenWidth() const { return fullScreenWidth_; }
    int FullScreenHeight() const { return fullScreenHeight_; }
    const std::vector<bool>& FullScreenChanges() const { return fullScreenChanges_; }
    // The open debug windows: their titles and what they show now.
    struct DebugWindowRecord {
        WindowId id = 0;
        std::string title;
        const DebugWindowSource* source = nullptr;
        int refreshes = 0;
    };
    const std::vector<DebugWindowRecord>& DebugWindows() const { return debugWindows_; }
    const DebugWindowRecord* FindDebugWindow(const std::string& title) const;
    std::uint32_t MessagesDelivered() const { return delivered_; }

  private:
    RecordedWindow* Find(WindowId w);
    const RecordedWindow* Find(WindowId w) const;
    void DeliverInputDue();
    void ApplyInput(const InputEvent& e);
    int DefaultAnswer(BoxButtons buttons) const;
    void KeepBox(const RecordedBox& box);
    void Echo(const std::string& kind, const std::string& caption, const std::string& text,
              const std::string& buttons) const;

    HeadlessOptions options_;
    AudioMixer mixer_;
    ClockedAudioRenderer audioClock_;
    std::unique_ptr<WavFileWriter> audioOut_;
    std::unique_ptr<VirtualMixer> soundCard_;
    std::unique_ptr<FileNamespace> files_;
    std::unique_ptr<RegistryStore> registry_;
    std::unique_ptr<GlyphFonts> fonts_;
    MessageQueue queue_;
    ChildPictures childPictures_;
    std::uint32_t now_ = 0;
    std::uint32_t microRemainder_ = 0;
    std::uint64_t byteRemainder_ = 0;
    std::vector<RecordedWindow> windows_;
    std::vector<WindowId> stacking_; // top first
    WindowId nextWindow_ = 1;
    WindowId activeWindow_ = 0;
    std::vector<InputEvent> pendingInput_; // sorted by time
    std::size_t nextInput_ = 0;
    std::array<bool, 256> keyDown_{};
    std::array<bool, 256> pressedSinceQuery_{};
    int cursorX_ = 0, cursorY_ = 0;
    std::vector<RecordedBox> boxes_;
    int unanswered_ = 0;
    std::vector<RecordedProcess> processes_;
    std::vector<RecordedDocument> documents_;
    std::vector<SelfRemovalRequest> selfRemovals_;
    LauncherFolder launchers_;
    std::vector<std::string> debugLines_;
    std::vector<MenuBarItem> menuBar_;
    WindowId menuBarWindow_ = 0;
    int menuBarSets_ = 0;
    bool cursorShown_ = true;
    int cursorCalls_ = 0;
    WindowId fullScreenWindow_ = 0;
    int fullScreenWidth_ = 0, fullScreenHeight_ = 0;
    std::vector<bool> fullScreenChanges_;
    std::vector<DebugWindowRecord> debugWindows_;
    bool timedOut_ = false;
    bool closeSent_ = false;
    std::uint32_t delivered_ = 0;
};

} // namespace korva
