// One engine window on the desktop: an SDL window, its renderer and a
// streaming texture showing the 32-bit framebuffer the engine draws into.
#pragma once

#include "platform/desktop/menu_bar_view.h"
#include "platform/desktop/screen_transform.h"
#include "platform/desktop/sdl_handles.h"
#include "platform/host.h"

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace korva {

class GameWindow {
  public:
    // None when SDL cannot make the window or its renderer.
    static std::unique_ptr<GameWindow> Create(const WindowDesc& desc);
    GameWindow(SdlWindowPtr window, SdlRendererPtr renderer);

    SDL_Window* Sdl() const { return window_.get(); }
    Uint32 SdlId() const { return SDL_GetWindowID(window_.get()); }
    Framebuffer& Pixels() { return pixels_; }

    // The engine's outer geometry; true when the client size changed (the
    // framebuffer is then cleared to black at its new size).
    bool Move(int x, int y, int width, int height, int clientWidth, int clientHeight);
    void Show(bool show);
    bool Shown() const { return shown_; }
    void SetCaption(const std::string& sjisCaption);
    // The caption's boxes: the window manager's maximise reaches the engine
    // only through a maximise box, and a main window whose caption has no
    // minimise box cannot be minimised.
    bool HasMaximizeBox() const { return maximizeBox_; }
    bool RefusesMinimize() const { return refusesMinimize_; }

    // The window that owns this one (0 = none), as the engine made it.
    WindowId Owner() const { return owner_; }
    // The engine's topmost flag for the window, and whether the window is
    // kept above the others now (its own flag or its owner's: an owned
    // window stays above its owner).
    void SetTopmost(bool on) { topmost_ = on; }
    bool Topmost() const { return topmost_; }
    void KeepOnTop(bool on);

    // Uploads the framebuffer and shows it.
    void Present();
    // Shows again what was presented last (exposure, or while a box is open).
    void Redraw();

    // The menu bar above the picture (a window made with a menu has one).
    void SetMenuBar(std::vector<MenuBarItem> items);
    MenuBarView* MenuBar() const { return menuBar_.get(); }
    bool MenuBarShown() const;
    // Draws a frame of the bar (its popups follow the mouse and the keys).
    void ServiceMenuBar();
    // The command chosen in the bar since the last call, if any (a frame
    // drawn for a repaint may have taken the click).
    std::optional<std::uint32_t> TakeMenuChoice() { return std::exchange(pendingChoice_, {}); }

    // A size the player gave the window (SDL's window size): the engine's
    // outer size it stands for, when it is not the size the engine set.
    std::optional<std::pair<std::uint32_t, std::uint32_t>> UserResize(int width, int height) const;

    // While the main window is in full screen, the other windows are placed
    // and scaled as its picture is: a real point is origin + engine point x
    // scale. None: the engine's coordinates are the real ones.
    void SetScreenTransform(std::optional<ScreenTransform> t);
    // The transform this window's full-screen picture gives the others.
    ScreenTransform PictureTransform() const;

    // The emulated full screen: the window without frame over the whole
    // real display, the picture scaled into it with its aspect kept. The
    // user's display mode stays as it is.
    void SetFullScreen(bool on);
    bool FullScreen() const { return fullScreen_; }
    // In full screen, puts the window back over the whole display when the
    // window manager moved or sized it (a few times at most, so that one
    // that insists is not fought for ever).
    void KeepCoveringScreen();

    // A point of the SDL window in the engine's client coordinates, and
    // back; false when it lies on the menu bar.
    bool ToClient(int windowX, int windowY, int& clientX, int& clientY) const;
    void FromClient(int clientX, int clientY, int& windowX, int& windowY) const;

    // The client area's top-left corner in the engine's screen coordinates:
    // the outer position plus the classic frame, whatever the real window
    // manager draws around the window.
    int ClientX() const { return clientX_; }
    int ClientY() const { return clientY_; }
    bool ClientContains(int screenX, int screenY) const;

  private:
    void SetGeometry(const WindowDesc& desc);
    void ResizePixels(int width, int height);
    void ApplyWindowedGeometry();
    // Where the picture goes in the SDL window.
    SDL_Rect PictureRect() const;
    int BarHeight() const;

    SdlWindowPtr window_;
    SdlRendererPtr renderer_;
    SdlTexturePtr texture_;
    int textureWidth_ = 0, textureHeight_ = 0;
    Framebuffer pixels_;
    int clientX_ = 0, clientY_ = 0;
    bool shown_ = false;
    bool hasMenu_ = false;
    bool resizable_ = false;
    bool maximizeBox_ = false;
    bool refusesMinimize_ = false;
    int frameWidth_ = 0, frameHeight_ = 0; // the classic frame around the client area
    WindowId owner_ = 0;
    bool topmost_ = false;
    bool onTop_ = false;
    std::unique_ptr<MenuBarView> menuBar_;
    bool fullScreen_ = false;
    SDL_Rect screenBounds_{0, 0, 0, 0}; // the display the full screen covers
    static constexpr int kCoverTries = 4;
    int coverTries_ = 0;
    std::optional<ScreenTransform> transform_;
    std::optional<std::uint32_t> pendingChoice_; // chosen in the last frame of the bar
};

} // namespace korva
