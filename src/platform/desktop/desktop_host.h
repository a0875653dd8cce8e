// The desktop backend: SDL2 windows showing the engine's framebuffers, the
// real clock, keyboard and mouse from SDL's events, and the boxes and dialogs
// drawn with Dear ImGui in windows of their own.
#pragma once

#include "platform/child_pictures.h"
#include "platform/desktop/input_state.h"
#include "platform/desktop/screen_transform.h"
#include "platform/desktop/scroll_bar.h"
#include "platform/file_namespace.h"
#include "platform/glyph_fonts.h"
#include "platform/host.h"
#include "platform/launchers.h"
#include "platform/message_queue.h"
#include "platform/virtual_mixer.h"

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

// SDL's types, known here by name only: the engine's programs include this
// header without SDL's.
struct SDL_Window;
struct SDL_WindowEvent;
struct SDL_KeyboardEvent;
struct SDL_TextInputEvent;
union SDL_Event;

namespace korva {

struct DesktopOptions {
    std::string modulePath; // Windows path of the program file
    std::map<char, std::filesystem::path> drives;
    std::map<char, DriveKind> driveKinds;               // the drives that are not fixed
    std::vector<std::filesystem::path> writableFolders; // on read-only drives
    std::string currentDirectory;                       // Windows path; empty = the module's folder
    std::filesystem::path registryFile;
    std::filesystem::path soundCardFile;  // the emulated sound card's device values
    std::filesystem::path lockFolder;     // empty = the user's default
    std::filesystem::path launcherFolder; // the user's applications folder
};

class ImGuiWindow;
class AboutBoxView;
class DesktopAudio;
class GameWindow;
class DebugWindowView;

// SDL's video and events, started before and stopped after everything else.
class SdlSession {
  public:
    // None when there is no display to show windows on (no display variable,
    // or only a driver that shows nothing); the one-line reason is on stderr.
    static std::unique_ptr<SdlSession> Start();
    SdlSession() = default;
    ~SdlSession();
    SdlSession(const SdlSession&) = delete;
    SdlSession& operator=(const SdlSession&) = delete;
};

class DesktopHost final : public Host {
  public:
    DesktopHost(DesktopOptions options, std::unique_ptr<SdlSession> sdl);
    ~DesktopHost() override;

    // Clock
    std::uint32_t TimeGetTime() override;
    void BusyWaitUntil(std::uint32_t t) override;

    // Windows and messages
    WindowId CreateWindow(const WindowDesc& desc) override;
    void DestroyWindow(WindowId w) override;
    void MoveWindow(WindowId w, int x, int y, int width, int height, int clientWidth,
                    int clientHeight) override;
    void ShowWindow(WindowId w, bool show) override;
    void SetWindowOrder(const std::vector<WindowId>& topToBottom) override;
    void SetWindowTopmost(WindowId w, bool on) override;
    void RunAboutBox(WindowId owner, const std::string& caption, const std::string& text) override;
    int RunControlDialog(const ControlDialogRequest& request,
                         ControlDialogHandler& handler) override;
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
    bool GetMessage(Message& out, int& exitCode) override;
    void PostMessage(const Message& m) override { queue_.Post(m); }
    void PostQuitMessage(int exitCode) override { queue_.PostQuit(exitCode); }
    bool RemoveInputMessage(WindowId w, Msg id, std::uint32_t button) override;
    bool InputArrived() override;
    bool SetTimer(WindowId w, std::uint32_t id, std::uint32_t periodMs) override;
    void KillTimer(WindowId w, std::uint32_t id) override { queue_.KillTimer(w, id); }

    // Input
    std::uint16_t GetAsyncKeyState(int virtualKey) override;
    // SDL does not report the system's button-swap setting; a swap made in
    // the X server's pointer map already reaches us as swapped buttons.
    bool MouseButtonsSwapped() const override { return false; }
    void GetCursorPos(int& x, int& y) override;
    void SetCursorPos(int x, int y) override;

    // Boxes and dialogs
    int MessageBox(const MessageBoxRequest& request) override;
    void OpenAboutBox(WindowId owner, const std::string& caption, const std::string& text) override;
    bool IsAboutBoxOpen() const override { return aboutWindow_ != nullptr; }
    int RunDialog(const DialogRequest& request, std::string& text) override;
    // The folder browser, modal over the owner: the chosen folder's Windows
    // path, or none after Cancel. For any dialog that asks for a folder.
    std::optional<std::string> BrowseForFolder(const std::string& startSjis, WindowId owner,
                                               const std::string& utf8Title);

    // Menus, cursor, debug windows, full screen
    void SetMenuBar(WindowId w, const std::vector<MenuBarItem>& bar) override;
    void ShowCursor(bool show) override;
    WindowId CreateDebugWindow(const std::string& title, const DebugWindowSource* source) override;
    void RefreshDebugWindow(WindowId w) override;
    void SetFullScreen(WindowId w, bool on, int width, int height) override;

    // Screen
    int ScreenWidth() const override;
    int ScreenHeight() const override;

    // Host services
    std::string ModulePath() const override { return options_.modulePath; }
    LockResult AcquireNamedLock(const std::string& name, std::unique_ptr<NamedLock>& lock) override;
    bool StartProcess(const std::string& commandLine, const std::string& workDir) override;
    FileNamespace& Files() override { return *files_; }
    RegistryStore& Registry() override { return *registry_; }
    AudioMixer& Mixer() override;
    VirtualMixer& SoundCard() override { return *soundCard_; }
    GlyphFonts& Fonts() override { return *fonts_; }
    bool OpenDocument(const std::string& verb, const std::string& target) override;
    const LauncherFolder& Launchers() override { return launchers_; }
    bool StartSelfRemoval(const SelfRemovalRequest& request) override;

  private:
    GameWindow* Find(WindowId w) const;
    // The engine window an SDL window id belongs to (0 = none).
    WindowId FromSdl(std::uint32_t sdlId) const;
    // The first window still open: the main window.
    WindowId MainWindow() const;
    SDL_Window* OwnerSdl(WindowId owner) const;
    // The other windows follow the picture of main window w while it is in
    // full screen, and the engine's coordinates again once it is not.
    void FollowPicture(WindowId w);
    // Keeps each window above the others while it or its owner is topmost.
    void ApplyTopmost();

    // Takes every pending SDL event.
    void PumpEvents();
    void HandleEvent(const SDL_Event& e);
    void HandleWindowEvent(const SDL_WindowEvent& e);
    void HandleKey(const SDL_KeyboardEvent& e);
    void HandleText(const SDL_TextInputEvent& e);
    void HandleMouse(const SDL_Event& e, std::uint32_t sdlWindow);
    void PushInput(const Message& m);
    // Consecutive moves are one message, as the system coalesces them.
    void FlushMove();
    void PostActivate(bool active);
    // An ImGui box the event goes to, or none.
    ImGuiWindow* BoxFor(std::uint32_t sdlWindow) const;
    void UpdateActivation();
    void ServiceAboutBox();
    // Frames of the menu bars in use and of the debug windows; a menu
    // command chosen goes to its window.
    void ServiceMenuBars();
    void ServiceDebugWindows();
    // The debug window an SDL window id belongs to (0 = none).
    WindowId DebugFromSdl(std::uint32_t sdlId) const;
    // A key or button event of a debug window: fed to its view, and the
    // engine gets it as the window's message.
    void HandleDebugEvent(WindowId id, const SDL_Event& e);
    // What a debug window's scroll bar sends, as the window's messages.
    void SendScroll(WindowId id, const std::vector<ScrollBarMessage>& sent);

    // Runs a box's own loop until it answers; meanwhile the engine's windows
    // are only redrawn and their input is dropped. Once the session is
    // ending, the box answers `quitAnswer` at once.
    int RunModal(ImGuiWindow& box, const std::function<std::optional<int>()>& draw,
                 std::optional<int> closeAnswer, int quitAnswer);

    std::unique_ptr<SdlSession> sdl_; // first in, last out
    std::unique_ptr<DesktopAudio> audio_;
    DesktopOptions options_;
    std::unique_ptr<FileNamespace> files_;
    std::unique_ptr<RegistryStore> registry_;
    std::unique_ptr<GlyphFonts> fonts_;
    std::unique_ptr<VirtualMixer> soundCard_;
    LauncherFolder launchers_;
    MessageQueue queue_;
    ChildPictures childPictures_;
    std::map<WindowId, std::unique_ptr<GameWindow>> windows_;
    WindowId nextWindow_ = 1;
    InputState input_;
    bool active_ = false;
    std::optional<std::uint32_t> focusLostAt_; // the app seems inactive since then
    std::unique_ptr<AboutBoxView> aboutView_;
    std::unique_ptr<ImGuiWindow> aboutWindow_;
    ImGuiWindow* modal_ = nullptr; // the modal box being run, if any
    bool sessionEnding_ = false;   // a close request came from outside
    std::optional<Message> pendingMove_;
    std::map<WindowId, std::unique_ptr<DebugWindowView>> debugWindows_;
    std::uint32_t lastDebugFrame_ = 0;
    // How the other windows follow the main window's full-screen picture.
    std::optional<ScreenTransform> screenTransform_;
    bool menuBarFed_ = false; // a menu bar took an event since its last frame
};

} // namespace korva
