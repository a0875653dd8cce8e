// One engine window on the desktop: an SDL window, its renderer and a
// streaming texture showing the 32-bit framebuffer the engine draws into.
#pragma once

#include "platform/desktop/sdl_handles.h"
#include "platform/host.h"

#include <memory>
#include <string>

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

    // Uploads the framebuffer and shows it.
    void Present();
    // Shows again what was presented last (exposure, or while a box is open).
    void Redraw();

    // The client area's top-left corner in the engine's screen coordinates:
    // the outer position plus the classic frame, whatever the real window
    // manager draws around the window.
    int ClientX() const { return clientX_; }
    int ClientY() const { return clientY_; }
    bool ClientContains(int screenX, int screenY) const;

  private:
    void SetGeometry(const WindowDesc& desc);
    void ResizePixels(int width, int height);

    SdlWindowPtr window_;
    SdlRendererPtr renderer_;
    SdlTexturePtr texture_;
    int textureWidth_ = 0, textureHeight_ = 0;
    Framebuffer pixels_;
    int clientX_ = 0, clientY_ = 0;
    bool shown_ = false;
};

} // namespace korva
