#include "platform/desktop/desktop_host.h"

#include "platform/desktop/box_views.h"
#include "platform/desktop/debug_window_view.h"
#include "platform/desktop/desktop_audio.h"
#include "platform/desktop/game_window.h"
#include "platform/desktop/imgui_window.h"
#include "platform/file_namespace.h"
#include "platform/glyph_fonts.h"
#include "platform/named_lock.h"
#include "platform/process.h"
#include "platform/registry_store.h"
#include "platform/self_removal.h"
#include "platform/sjis.h"

#include <SDL.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace korva {

// --- SDL session ---------------------------------------------------------------

namespace {

bool HasEnv(const char* name) {
    const char* v = std::getenv(name);
    return v != nullptr && v[0] != '\0';
}

// SDL's drivers that show nothing: a program on them would run unseen and
// wait for ever on its first box.
bool ShowsNothing(const char* driver) {
    return driver == nullptr || std::strcmp(driver, "offscreen") == 0 ||
           std::strcmp(driver, "dummy") == 0;
}

void ReportNoDisplay() {
    std::fputs("no display to open: set DISPLAY or WAYLAND_DISPLAY to a running display, "
               "or run with KORVA_PLATFORM=headless\n",
               stderr);
}

} // namespace

std::unique_ptr<SdlSession> SdlSession::Start() {
    // A driver named in SDL_VIDEODRIVER (a console's kmsdrm) is tried without
    // a display variable; otherwise one of the two is needed.
    if (!HasEnv("DISPLAY") && !HasEnv("WAYLAND_DISPLAY") && !HasEnv("SDL_VIDEODRIVER")) {
        ReportNoDisplay();
        return nullptr;
    }
    // The engine decides when the program ends: closing its last window is a
    // request to the script, not the end of the program.
    SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
    // A click that activates a window also counts as a click: games expect
    // the first click on an inactive window to reach them.
    SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_TIMER | SDL_INIT_EVENTS) != 0) {
        std::fprintf(stderr, "cannot start the desktop: %s\n", SDL_GetError());
        return nullptr;
    }
    if (ShowsNothing(SDL_GetCurrentVideoDriver())) {
        SDL_Quit();
        ReportNoDisplay();
        return nullptr;
    }
    SDL_StartTextInput();
    return std::make_unique<SdlSession>();
}

SdlSession::~SdlSession() {
    SDL_Quit();
}

// --- Host ------------------------------------------------------------------------

DesktopHost::DesktopHost(DesktopOptions options, std::unique_ptr<SdlSession> sdl)
    : sdl_(std::move(sdl)), audio_(std::make_unique<DesktopAudio>()), options_(std::move(options)),
      files_(std::make_unique<FileNamespace>()),
      registry_(std::make_unique<RegistryStore>(options_.registryFile)),
      fonts_(std::make_unique<GlyphFonts>(FontOptions{})), launchers_(options_.launcherFolder) {
    MapDriveTable(*files_, {options_.drives, options_.driveKinds, options_.writableFolders});
    std::string cwd = options_.currentDirectory;
    if (cwd.empty()) {
        // The program's folder, as when it is started from its own folder.
        std::size_t cut = FindLastBackslash(options_.modulePath);
        if (cut != std::string::npos)
            cwd = options_.modulePath.substr(0, cut + 1);
    }
    files_->SetCurrentDirectory(cwd);
    if (options_.lockFolder.empty())
        options_.lockFolder = DefaultLockFolder();
    soundCard_ = std::make_unique<VirtualMixer>(
        VirtualMixer::DefaultLayout(), options_.soundCardFile,
        [](const std::string& line) { std::fprintf(stderr, "%s\n", line.c_str()); });
    soundCard_->AttachAudio([this]() -> AudioMixer& { return audio_->MixerForGains(); });
}

DesktopHost::~DesktopHost() = default;

AudioMixer& DesktopHost::Mixer() {
    return audio_->Mixer();
}

std::uint32_t DesktopHost::TimeGetTime() {
    return SDL_GetTicks();
}

void DesktopHost::BusyWaitUntil(std::uint32_t t) {
    while (static_cast<std::int32_t>(SDL_GetTicks() - t) < 0)
        SDL_Delay(1);
}

// --- Windows ---------------------------------------------------------------------

GameWindow* DesktopHost::Find(WindowId w) const {
    auto it = windows_.find(w);
    return it == windows_.end() ? nullptr : it->second.get();
}

WindowId DesktopHost::FromSdl(Uint32 sdlId) const {
    for (const auto& [id, win] : windows_)
        if (win->SdlId() == sdlId)
            return id;
    return 0;
}

WindowId DesktopHost::MainWindow() const {
    return windows_.empty() ? 0 : windows_.begin()->first;
}

SDL_Window* DesktopHost::OwnerSdl(WindowId owner) const {
    GameWindow* w = Find(owner);
    return w && w->Shown() ? w->Sdl() : nullptr;
}

WindowId DesktopHost::CreateWindow(const WindowDesc& desc) {
    auto win = GameWindow::Create(desc);
    if (!win) {
        std::fprintf(stderr, "cannot create a window: %s\n", SDL_GetError());
        return 0;
    }
    // An owned window (a surface's) stays above its owner, also when the
    // player clicks the owner and the window manager raises it.
    if (GameWindow* owner = Find(desc.owner))
        SDL_SetWindowModalFor(win->Sdl(), owner->Sdl());
    WindowId id = nextWindow_++;
    if (screenTransform_)
        win->SetScreenTransform(screenTransform_);
    windows_.emplace(id, std::move(win));
    ApplyTopmost();
    return id;
}

void DesktopHost::SetWindowTopmost(WindowId w, bool on) {
    if (GameWindow* win = Find(w)) {
        win->SetTopmost(on);
        ApplyTopmost();
    }
}

void DesktopHost::ApplyTopmost() {
    for (const auto& [id, win] : windows_) {
        const GameWindow* owner = Find(win->Owner());
        win->KeepOnTop(win->Topmost() || (owner && owner->Topmost()));
    }
}

void DesktopHost::DestroyWindow(WindowId w) {
    if (windows_.erase(w) || debugWindows_.erase(w))
        queue_.ForgetWindow(w);
    childPictures_.ForgetWindow(w);
}

// --- Menus, cursor, debug windows, full screen --------------------------------

void DesktopHost::SetMenuBar(WindowId w, const std::vector<MenuBarItem>& bar) {
    if (GameWindow* win = Find(w))
        win->SetMenuBar(bar);
}

void DesktopHost::ShowCursor(bool show) {
    SDL_ShowCursor(show ? SDL_ENABLE : SDL_DISABLE);
}

void DesktopHost::SetFullScreen(WindowId w, bool on, int /*width*/, int /*height*/) {
    // The picture's size is the window's client size, which the engine sets
    // for the emulated mode; the window covers the real display meanwhile.
    GameWindow* main = Find(w);
    if (!main)
        return;
    main->SetFullScreen(on);
    queue_.Invalidate(w);
    FollowPicture(w);
}

void DesktopHost::FollowPicture(WindowId w) {
    GameWindow* main = Find(w);
    if (!main)
        return;
    std::optional<ScreenTransform> t;
    if (main->FullScreen())
        t = main->PictureTransform();
    else if (!screenTransform_)
        return;
    if (t == screenTransform_)
        return;
    // The surface windows sit on the scaled picture where the engine puts
    // them relative to the main window's client area, also after that area
    // moved (the menu brought down over the top of the screen).
    screenTransform_ = t;
    for (const auto& [id, win] : windows_) {
        if (id != w) {
            win->SetScreenTransform(screenTransform_);
            queue_.Invalidate(id);
        }
    }
}

WindowId DesktopHost::CreateDebugWindow(const std::string& title, const DebugWindowSource* source) {
    if (!source)
        return 0;
    ImGuiWindowSpec spec;
    spec.title = title;
    spec.glyphText = title;
    spec.measure = [](ImFont*) { return DebugWindowView::ContentSize(); };
    spec.closeButton = true;
    auto window = ImGuiWindow::Create(spec);
    if (!window)
        return 0;
    WindowId id = nextWindow_++;
    debugWindows_.emplace(id, std::make_unique<DebugWindowView>(source, std::move(window)));
    const ImVec2 size = DebugWindowView::RowsSize();
    queue_.Post(Message{id, Msg::Size, 0,
                        static_cast<std::int32_t>(static_cast<std::uint32_t>(size.x) |
                                                  (static_cast<std::uint32_t>(size.y) << 16))});
    return id;
}

void DesktopHost::RefreshDebugWindow(WindowId w) {
    auto it = debugWindows_.find(w);
    if (it != debugWindows_.end())
        it->second->dirty = true;
}

WindowId DesktopHost::DebugFromSdl(Uint32 sdlId) const {
    for (const auto& [id, view] : debugWindows_)
        if (view->Window().SdlId() == sdlId)
            return id;
    return 0;
}

void DesktopHost::ServiceDebugWindows() {
    // Live: every window is drawn again now and then, and at once when its
    // contents changed or it had events.
    constexpr Uint32 kLiveFrameMs = 200;
    for (auto& [id, view] : debugWindows_) {
        std::vector<ScrollBarMessage> repeated;
        view->Repeat(repeated);
        SendScroll(id, repeated);
        if (view->dirty || view->Window().NeedsFrame() ||
            SDL_GetTicks() - lastDebugFrame_ >= kLiveFrameMs)
            view->Draw();
        if (view->Window().CloseRequested()) {
            view->Window().IgnoreCloseRequest();
            queue_.Post(Message{id, Msg::Close, 0, 0});
        }
    }
    if (SDL_GetTicks() - lastDebugFrame_ >= kLiveFrameMs)
        lastDebugFrame_ = SDL_GetTicks();
}

void DesktopHost::ServiceMenuBars() {
    for (const auto& [id, win] : windows_) {
        MenuBarView* bar = win->MenuBar();
        if (!bar)
            continue;
        if (bar->Active() || menuBarFed_)
            win->ServiceMenuBar();
        if (auto chosen = win->TakeMenuChoice())
            queue_.Post(Message{id, Msg::Command, *chosen, 0});
    }
    menuBarFed_ = false;
}

void DesktopHost::MoveWindow(WindowId w, int x, int y, int width, int height, int clientWidth,
                             int clientHeight) {
    if (GameWindow* win = Find(w)) {
        if (win->Move(x, y, width, height, clientWidth, clientHeight))
            queue_.Invalidate(w);
        if (win->FullScreen())
            FollowPicture(w);
    }
}

void DesktopHost::SetWindowOrder(const std::vector<WindowId>& topToBottom) {
    // Raising from the bottom up leaves the first window on top.
    for (auto it = topToBottom.rbegin(); it != topToBottom.rend(); ++it) {
        if (GameWindow* win = Find(*it); win && win->Shown())
            SDL_RaiseWindow(win->Sdl());
    }
}

void DesktopHost::ShowWindow(WindowId w, bool show) {
    GameWindow* win = Find(w);
    if (!win)
        return;
    if (show && !win->Shown())
        queue_.Invalidate(w);
    win->Show(show);
}

void DesktopHost::SetCaption(WindowId w, const std::string& caption) {
    if (GameWindow* win = Find(w))
        win->SetCaption(caption);
}

bool DesktopHost::WindowExists(WindowId w) const {
    return Find(w) != nullptr;
}

Framebuffer* DesktopHost::WindowPixels(WindowId w) {
    GameWindow* win = Find(w);
    return win ? &win->Pixels() : nullptr;
}

void DesktopHost::PresentWindow(WindowId w) {
    if (GameWindow* win = Find(w)) {
        childPictures_.DrawOver(w, win->Pixels());
        win->Present();
    }
}

bool DesktopHost::SetTimer(WindowId w, std::uint32_t id, std::uint32_t periodMs) {
    queue_.SetTimer(w, id, periodMs, SDL_GetTicks());
    return true;
}

bool DesktopHost::RemoveInputMessage(WindowId w, Msg id, std::uint32_t button) {
    // Input still waiting in SDL has happened: it counts as queued.
    PumpEvents();
    return queue_.RemoveInput(w, id, button);
}

bool DesktopHost::InputArrived() {
    PumpEvents();
    return queue_.TakeInputArrived();
}

// --- Input ------------------------------------------------------------------------

std::uint16_t DesktopHost::GetAsyncKeyState(int virtualKey) {
    // The state follows the events, so the events SDL holds are taken first.
    PumpEvents();
    return input_.Query(virtualKey);
}

void DesktopHost::GetCursorPos(int& x, int& y) {
    // Screen coordinates as the engine sees its windows: a window's client
    // origin from its own geometry plus the position inside the window.
    int lx = 0, ly = 0;
    SDL_PumpEvents();
    SDL_GetMouseState(&lx, &ly);
    if (SDL_Window* focus = SDL_GetMouseFocus()) {
        if (GameWindow* win = Find(FromSdl(SDL_GetWindowID(focus)))) {
            int cx = 0, cy = 0;
            win->ToClient(lx, ly, cx, cy);
            x = win->ClientX() + cx;
            y = win->ClientY() + cy;
            return;
        }
    }
    int gx = 0, gy = 0;
    SDL_GetGlobalMouseState(&gx, &gy);
    if (GameWindow* main = Find(MainWindow())) {
        int rx = 0, ry = 0;
        SDL_GetWindowPosition(main->Sdl(), &rx, &ry);
        x = main->ClientX() + gx - rx;
        y = main->ClientY() + gy - ry;
        return;
    }
    x = gx;
    y = gy;
}

void DesktopHost::SetCursorPos(int x, int y) {
    // Only inside the program's own windows: the pointer elsewhere on the
    // user's desktop is not the game's to move.
    for (const auto& [id, win] : windows_) {
        if (win->Shown() && win->ClientContains(x, y)) {
            int wx = 0, wy = 0;
            win->FromClient(x - win->ClientX(), y - win->ClientY(), wx, wy);
            SDL_WarpMouseInWindow(win->Sdl(), wx, wy);
            return;
        }
    }
}

// --- Screen ---------------------------------------------------------------------

int DesktopHost::ScreenWidth() const {
    SDL_DisplayMode mode;
    return SDL_GetDesktopDisplayMode(0, &mode) == 0 ? mode.w : Host::ScreenWidth();
}

int DesktopHost::ScreenHeight() const {
    SDL_DisplayMode mode;
    return SDL_GetDesktopDisplayMode(0, &mode) == 0 ? mode.h : Host::ScreenHeight();
}

// --- Host services -------------------------------------------------------------

LockResult DesktopHost::AcquireNamedLock(const std::string& name,
                                         std::unique_ptr<NamedLock>& lock) {
    return AcquireLockFile(options_.lockFolder, name, lock);
}

bool DesktopHost::StartProcess(const std::string& commandLine, const std::string& workDir) {
    return SpawnWindowsCommandLine(*files_, commandLine, workDir);
}

bool DesktopHost::OpenDocument(const std::string& verb, const std::string& target) {
    auto address = DocumentAddress(*files_, verb, target);
    return address && SpawnHostProgram("xdg-open", {*address});
}

bool DesktopHost::StartSelfRemoval(const SelfRemovalRequest& request) {
    return StartSelfRemovalHelper(request);
}

} // namespace korva
