// The narrow platform layer the engine runs on. Everything the engine needs
// from the operating system goes through one Host; the headless backend (tests,
// automated runs) and the desktop backend (SDL2) implement it.
//
// Texts crossing this interface are Shift-JIS byte strings unless a name says
// Utf8; each backend converts where a text leaves for the user or the disk.
#pragma once

#include <algorithm>
#include <cstdint>
#include <ctime>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace korva {

class AudioMixer;
class FileNamespace;
class GlyphFonts;
class LauncherFolder;
class RegistryStore;
struct SelfRemovalRequest;
class VirtualMixer;

using WindowId = std::uint32_t; // 0 = no window

// The engine's own small set of window messages.
enum class Msg : std::uint16_t {
    None,
    Timer,       // wparam = timer id
    Paint,       // the window's client area needs repainting
    KeyDown,     // wparam = virtual key, lparam bit 30 = key was already down
    KeyUp,       // wparam = virtual key
    Char,        // wparam = character byte
    MouseMove,   // lparam = client x | client y << 16
    ButtonDown,  // wparam = virtual key of the button (1 left, 2 right, 4 middle)
    ButtonUp,    // wparam = virtual key of the button
    Command,     // wparam = menu command id
    SysCommand,  // wparam = system command (see SysCmd)
    Close,       // a close request from outside the program
    Destroy,     // sent by the engine itself when it destroys a window
    ActivateApp, // wparam = 1 activated, 0 deactivated
    Wheel,       // wparam = signed wheel delta

    // Window state and system notices.
    Size,            // lparam = client width | client height << 16
    Activate,        // wparam = 1 the window was activated, 0 deactivated
    NcDoubleClick,   // a double-click outside the client area; lparam = client point
    PaletteChanged,  // the system palette changed
    QueryNewPalette, // the window is about to get the focus: realise its palette
    DisplayChange,   // the display mode changed
    MciNotify,       // a media device's completion notice; wparam/lparam the notice
    ImeNotify,       // wparam = the input method editor's notice
    SizeRequest,     // the user resizes the window: lparam = outer width | height << 16
    WheelRoll,       // the registered wheel message: wparam = the signed rotation
    VScroll,         // a scroll bar: wparam = scroll code, lparam = the thumb's position
    HScroll,         // the same for the horizontal scroll bar

    User, // engine-private posted messages; wparam/lparam its own
};

// System commands that reach the window procedure through the window menu.
enum class SysCmd : std::uint32_t { Close = 0xF060, Maximize = 0xF030, About = 0x0FF0 };

struct Message {
    WindowId window = 0;
    Msg id = Msg::None;
    std::uint32_t wparam = 0;
    std::int32_t lparam = 0;
};

// Virtual-key codes the engine tests by number.
namespace vk {
constexpr int LButton = 0x01, RButton = 0x02, MButton = 0x04;
constexpr int Return = 0x0D, Shift = 0x10, Control = 0x11, Escape = 0x1B, Space = 0x20;
constexpr int Numpad0 = 0x60;
} // namespace vk

struct WindowDesc {
    std::string className; // Shift-JIS
    std::string caption;   // Shift-JIS
    std::uint32_t style = 0;
    std::uint32_t exStyle = 0;
    int x = 0, y = 0;          // outer position
    int width = 0, height = 0; // outer size
    int clientWidth = 0, clientHeight = 0;
    WindowId owner = 0;
    bool hasMenu = false;
};

// 32-bit framebuffer of a window's client area: 0x00RRGGBB per pixel, top-down.
struct Framebuffer {
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> pixels;
};

// The picture of a child window (a movie window) at (x, y) in its parent's
// client area; `blackAround` blackens the rest of the client area (a picture
// over the whole window).
struct ChildPicture {
    int x = 0, y = 0;
    bool blackAround = false;
    Framebuffer pixels;
};

// No backend keeps pixels for a client area larger than this on either axis:
// the engine asks for no larger window, and a backend bounds what it is given
// all the same, so no size from a script or a .cfg reaches an allocation.
constexpr int kMaxClientExtent = 4096;

// A client extent as a backend makes it: 0 to kMaxClientExtent.
inline int BoundClientExtent(std::int64_t extent) {
    return static_cast<int>(std::clamp<std::int64_t>(extent, 0, kMaxClientExtent));
}

// Sizes the framebuffer for a client area (bounded as above), all black.
inline void ResizeFramebuffer(Framebuffer& fb, int width, int height) {
    fb.width = BoundClientExtent(width);
    fb.height = BoundClientExtent(height);
    fb.pixels.assign(static_cast<std::size_t>(fb.width) * static_cast<std::size_t>(fb.height), 0);
}

enum class BoxButtons { Ok, RetryCancel, OkCancel, YesNo, YesNoCancel };
enum class BoxIcon { None, Warning, Information, Error, Question };
// Answers use the system's button ids.
enum BoxAnswer : int {
    IdOk = 1,
    IdCancel = 2,
    IdAbort = 3,
    IdRetry = 4,
    IdIgnore = 5,
    IdYes = 6,
    IdNo = 7
};

struct MessageBoxRequest {
    WindowId owner = 0;                 // 0 = no owner
    std::optional<std::string> caption; // none = the system's default caption
    std::string text;
    BoxButtons buttons = BoxButtons::Ok;
    BoxIcon icon = BoxIcon::None;
};

enum class DialogKind { TextInput, FolderInput };
struct DialogRequest {
    DialogKind kind = DialogKind::TextInput;
    WindowId owner = 0;
    std::string caption;
    std::string prompt;
    std::size_t maxLength = 259; // bytes the edit takes, without the NUL
    // Texts of buttons 1 and 2 (Shift-JIS); none = the dialog's own labels.
    std::optional<std::string> okLabel;
    std::optional<std::string> cancelLabel;
    // The folder input's Browse button ("参照"): the title of the folder
    // browser it opens at the edit's folder; none = no Browse button. A
    // folder chosen there replaces the edit's text.
    std::optional<std::string> browseTitle;
};

// A dialog of controls whose every change takes effect at once (the volume
// settings and the drive count): sliders, drop-down lists and check boxes,
// each with its dialog id, and OK (id 1) with an optional Cancel (id 2).
enum class DialogControlKind { Label, Slider, DropList, CheckBox };
struct DialogControl {
    int id = 0;
    DialogControlKind kind = DialogControlKind::Label;
    std::string text;               // a label's or a check box's text (Shift-JIS)
    int minimum = 0, maximum = 0;   // a slider's range
    std::vector<std::string> items; // a list's items (Shift-JIS)
    bool newRow = false;            // starts a new row of controls
};
struct ControlDialogRequest {
    WindowId owner = 0;
    std::string caption; // Shift-JIS
    std::vector<DialogControl> controls;
    std::optional<std::string> cancelLabel; // none = no Cancel button
    bool centreOnScreen = false;            // else centred over its owner
};
// The engine's side of such a dialog: what each control shows, and each
// change the user makes. A slider reports its scroll code with its position
// (5 while the thumb is dragged, 8 when it is let go).
class ControlDialogHandler {
  public:
    virtual ~ControlDialogHandler() = default;
    // A slider's position, a list's selected item (-1 = none), a box's state.
    virtual int Value(int id) = 0;
    virtual void Changed(int id, int value, int code) = 0;
};
constexpr int kTrackbarThumbTrack = 5, kTrackbarEndTrack = 8;

// A dialog's own button labels (UTF-8), shown when the request names none.
constexpr const char* kDialogOkLabel = "OK";
constexpr const char* kDialogCancelLabel = "キャンセル";
// The labels of a message box's buttons (UTF-8), the same in both backends.
constexpr const char* kBoxOkLabel = "OK";
constexpr const char* kBoxCancelLabel = "キャンセル";
constexpr const char* kBoxRetryLabel = "再試行(R)";
constexpr const char* kBoxYesLabel = "はい(Y)";
constexpr const char* kBoxNoLabel = "いいえ(N)";

// The menu bar of a window as the engine's menus hold it. Texts are
// Shift-JIS with "&" marking the access key; a bitmap item shows its pixels.
struct MenuBarItem {
    std::string text;
    std::uint32_t id = 0;    // the command id sent when it is chosen
    std::uint32_t flags = 0; // the system's MF_ bits: checked, grayed, separator, popup...
    std::vector<MenuBarItem> children; // a popup's items
    Framebuffer bitmap;                // a bitmap item's picture (0 x 0 when none)
};
constexpr std::uint32_t kMfGrayed = 0x0001, kMfDisabled = 0x0002, kMfBitmap = 0x0004,
                        kMfChecked = 0x0008, kMfPopup = 0x0010, kMfMenuBarBreak = 0x0020,
                        kMfMenuBreak = 0x0040, kMfOwnerDraw = 0x0100, kMfByPosition = 0x0400,
                        kMfSeparator = 0x0800;

// What a debug window shows: rows of Shift-JIS text in character cells,
// from the engine's own scroll position. The engine keeps the source alive
// while the window is open.
class DebugWindowSource {
  public:
    virtual ~DebugWindowSource() = default;
    virtual int RowCount() const = 0;
    virtual std::string Row(int row) const = 0;
    virtual int ScrollRow() const = 0;
    virtual int ScrollColumn() const = 0;
};
// The codes of a scroll bar's VScroll and HScroll messages.
namespace scroll {
constexpr std::uint32_t LineUp = 0, LineDown = 1, PageUp = 2, PageDown = 3, ThumbPosition = 4,
                        ThumbTrack = 5, Top = 6, Bottom = 7, EndScroll = 8;
} // namespace scroll
// The character cell of the debug windows in pixels; their clicks arrive as
// client points that the engine turns into rows and columns with it.
constexpr int kDebugCellWidth = 8, kDebugCellHeight = 16;

// A named single-instance lock; released when the object goes away.
class NamedLock {
  public:
    virtual ~NamedLock() = default;
};

enum class LockResult { Created, AlreadyExists, Failed };

class Host {
  public:
    virtual ~Host() = default;

    // --- Clock -------------------------------------------------------------
    // Milliseconds since some start, wrapping at 2^32 (timeGetTime).
    virtual std::uint32_t TimeGetTime() = 0;
    // Called once per executed instruction: the headless clock charges time.
    virtual void ChargeInstruction() {}
    // Called for the bytes a string operation reads or writes, which may be
    // the whole variable array in one instruction: the headless clock
    // charges time for them too.
    virtual void ChargeBytes(std::uint64_t /*bytes*/) {}
    // Busy wait until TimeGetTime() >= t (unsigned); headless jumps the clock.
    virtual void BusyWaitUntil(std::uint32_t t) = 0;
    // Calendar time in seconds since 1970-01-01 UTC, as the C library's time().
    virtual std::int64_t CalendarTime() { return static_cast<std::int64_t>(std::time(nullptr)); }

    // --- Windows and messages ------------------------------------------------
    virtual WindowId CreateWindow(const WindowDesc& desc) = 0;
    virtual void DestroyWindow(WindowId w) = 0;
    virtual void MoveWindow(WindowId w, int x, int y, int width, int height, int clientWidth,
                            int clientHeight) = 0;
    virtual void ShowWindow(WindowId w, bool show) = 0;
    virtual void SetCaption(WindowId w, const std::string& caption) = 0;
    virtual bool WindowExists(WindowId w) const = 0;
    // The window's client pixels; the engine draws here, then presents.
    virtual Framebuffer* WindowPixels(WindowId w) = 0;
    virtual void PresentWindow(WindowId w) = 0;
    virtual void InvalidateWindow(WindowId w) = 0;
    // A child window's picture stays on top of what the engine draws in its
    // parent: every present of the parent shows it over the parent's pixels
    // (which keep it). `child` tells one parent's children apart; showing a
    // child again replaces its picture.
    virtual void ShowChildPicture(WindowId /*parent*/, std::uint32_t /*child*/,
                                  const ChildPicture& /*picture*/) {}
    virtual void HideChildPicture(WindowId /*parent*/, std::uint32_t /*child*/) {}
    // Restacks windows: the first stays where it is, each next one goes
    // directly behind the one before it; windows not named keep their place.
    virtual void SetWindowOrder(const std::vector<WindowId>& /*topToBottom*/) {}
    // Makes the window the active one with the keyboard focus.
    virtual void ActivateWindow(WindowId /*w*/) {}
    // Keeps the window above every window that is not kept so (on), or
    // puts it back among them (off); the extended style's topmost bit.
    virtual void SetWindowTopmost(WindowId /*w*/, bool /*on*/) {}

    // Blocks until a message is there; false once the quit message is taken
    // (exitCode then holds its value). Retrieval order: posted messages, then
    // input, then paint, then at most one pending timer.
    virtual bool GetMessage(Message& out, int& exitCode) = 0;
    virtual void PostMessage(const Message& m) = 0;
    virtual void PostQuitMessage(int exitCode) = 0;
    // Removes the first pending input message of that window and id (and, for
    // buttons, that button: 0 = any); true when one was removed.
    virtual bool RemoveInputMessage(WindowId w, Msg id, std::uint32_t button) = 0;
    // True when key or mouse-button messages reached the queue since the last
    // call (the queue status a busy loop polls to notice a press).
    virtual bool InputArrived() { return false; }
    virtual bool SetTimer(WindowId w, std::uint32_t id, std::uint32_t periodMs) = 0;
    virtual void KillTimer(WindowId w, std::uint32_t id) = 0;

    // --- Input state --------------------------------------------------------
    // Bit 15: down now; bit 0: pressed since the last query of this key.
    virtual std::uint16_t GetAsyncKeyState(int virtualKey) = 0;
    virtual bool MouseButtonsSwapped() const = 0;
    virtual void GetCursorPos(int& x, int& y) = 0; // screen coordinates
    virtual void SetCursorPos(int x, int y) = 0;
    // False once no input can ever arrive again (a headless run whose input
    // timeline is used up), so that a busy wait for a release can give up.
    virtual bool MoreInputExpected() const { return true; }

    // --- Boxes and dialogs --------------------------------------------------
    virtual int MessageBox(const MessageBoxRequest& request) = 0;
    // The about box of the window menu: modeless, returns at once; the engine
    // learns it closed through IsAboutBoxOpen().
    virtual void OpenAboutBox(WindowId owner, const std::string& caption,
                              const std::string& text) = 0;
    virtual bool IsAboutBoxOpen() const = 0;
    // The about box opened by a script command: modal, returns once it is
    // closed. A backend that draws it only modelessly opens it and returns.
    virtual void RunAboutBox(WindowId owner, const std::string& caption, const std::string& text) {
        OpenAboutBox(owner, caption, text);
    }
    // A modal dialog with one edited text (the text-input and folder-input
    // dialogs); `text` holds the edit's content in and out. IdOk or IdCancel.
    virtual int RunDialog(const DialogRequest& request, std::string& text) = 0;
    // A modal dialog of controls: IdOk or IdCancel. A backend that cannot
    // show one closes it at once with OK, changing nothing.
    virtual int RunControlDialog(const ControlDialogRequest& /*request*/,
                                 ControlDialogHandler& /*handler*/) {
        return IdOk;
    }
    // The input method editor, on only while an input dialog is open.
    virtual void EnableIme(bool /*on*/) {}

    // --- Sound ----------------------------------------------------------------
    // The mixer every sound plays through. Headless it has rendered up to the
    // virtual clock's present whenever it is asked for; the desktop opens its
    // audio device the first time.
    virtual AudioMixer& Mixer() = 0;
    // The emulated sound card's volume devices (mixer lines, aux, MIDI-out
    // and wave-out volumes), which set the mixer's channel gains.
    virtual VirtualMixer& SoundCard() = 0;

    // --- Menus, cursor, debug windows -------------------------------------
    // Shows the menu bar of the window (empty: no items). The bar's height is
    // the metrics table's; the engine counts it in the window's outer size.
    virtual void SetMenuBar(WindowId /*w*/, const std::vector<MenuBarItem>& /*bar*/) {}
    // The mouse cursor over the program's windows.
    virtual void ShowCursor(bool /*show*/) {}
    // A window of plain text rows for the debug windows; its key presses and
    // button presses come back as messages to it (points in client pixels,
    // with the cell size above). 0 when it cannot be made.
    virtual WindowId CreateDebugWindow(const std::string& /*title*/,
                                       const DebugWindowSource* /*source*/) {
        return 0;
    }
    // The contents changed: the window is drawn again from its source.
    virtual void RefreshDebugWindow(WindowId /*w*/) {}

    // --- Screen ---------------------------------------------------------------
    // The real screen, where the backend has one; the engine's own screen is
    // the emulated display mode of the metrics table.
    virtual int ScreenWidth() const { return 1024; }
    virtual int ScreenHeight() const { return 768; }
    // Emulated display modes: the window's client area of width x height is
    // shown over the whole real screen, scaled with its aspect kept (on =
    // true), or as an ordinary window again. The user's own display mode is
    // never changed.
    virtual void SetFullScreen(WindowId /*w*/, bool /*on*/, int /*width*/, int /*height*/) {}

    // --- Host services --------------------------------------------------------
    // The program's own path as a Windows path (Shift-JIS).
    virtual std::string ModulePath() const = 0;
    virtual LockResult AcquireNamedLock(const std::string& name,
                                        std::unique_ptr<NamedLock>& lock) = 0;
    // Starts a process from a Windows command line, without a shell; the
    // working directory is a Windows path (empty = the current one).
    virtual bool StartProcess(const std::string& commandLine, const std::string& workDir) = 0;
    virtual FileNamespace& Files() = 0;
    virtual RegistryStore& Registry() = 0;
    // The glyph layer (glyph_fonts.h): text rendered into 1-bit bitmaps.
    virtual GlyphFonts& Fonts() = 0;
    // Opens a document, folder or web address with the desktop's own opener
    // (verb "open", "explore"...); `target` is a Windows path inside the
    // mapped drives or an address. Whether the opener was started.
    virtual bool OpenDocument(const std::string& verb, const std::string& target) = 0;
    // Where the launchers of the emulated Start Menu's shortcuts go.
    virtual const LauncherFolder& Launchers() = 0;
    // Starts the helper that removes the program once it has ended.
    virtual bool StartSelfRemoval(const SelfRemovalRequest& request) = 0;
    // A line of the engine's debug log (Shift-JIS), for whoever watches the
    // run from outside; the log window shows it inside.
    virtual void DebugOutput(const std::string& /*line*/) {}
    // The system reports the Windows 9x family with this version (for the
    // version-dependent steps of start-up).
    virtual bool IsWin9x() const { return true; }
    virtual std::uint32_t OsVersionMajor() const { return 4; }
    virtual std::uint32_t OsVersionMinor() const { return 10; }
};

} // namespace korva
