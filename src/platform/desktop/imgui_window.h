// A small window of its own drawn with Dear ImGui, for the boxes and dialogs:
// borderless, with a classic caption bar drawn here (draggable, with a close
// button when the box has one), so that it looks the same under any window
// manager. Each window has its own ImGui context and font atlas, so that a
// modal box can open while the modeless about box is shown.
#pragma once

#include "platform/desktop/sdl_handles.h"

#include <imgui.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace korva {

struct ImGuiWindowSpec {
    std::string title;     // UTF-8; the caption bar and the window manager's title
    std::string glyphText; // UTF-8; every character here gets a glyph
    // The size of the content below the caption bar, measured with the font.
    std::function<ImVec2(ImFont*)> measure;
    SDL_Window* owner = nullptr; // centred over it, else over the screen
    bool centreOnScreen = false; // over the owner's screen, not the owner
    bool closeButton = true;
};

class ImGuiWindow {
  public:
    // None when SDL cannot make the window or its renderer.
    static std::unique_ptr<ImGuiWindow> Create(const ImGuiWindowSpec& spec);
    ImGuiWindow(SdlWindowPtr window, SdlRendererPtr renderer, ImGuiContext* context,
                std::unique_ptr<ImVector<ImWchar>> ranges, const ImGuiWindowSpec& spec);
    ~ImGuiWindow();
    ImGuiWindow(const ImGuiWindow&) = delete;
    ImGuiWindow& operator=(const ImGuiWindow&) = delete;

    Uint32 SdlId() const { return SDL_GetWindowID(window_.get()); }
    SDL_Window* Sdl() const { return window_.get(); }

    // An event for this window (or one redirected to it while it is modal).
    void Feed(const SDL_Event& event);
    // Whether events came since the last frame, or the last frame is old.
    bool NeedsFrame() const;
    // Draws one frame: the caption bar, then `content` below it.
    void Frame(const std::function<void()>& content);

    // A key pressed (not a repeat) since the last frame.
    bool KeyPressed(SDL_Keycode key) const;
    // The close button or the window manager asked to close the window.
    bool CloseRequested() const { return closeRequested_; }
    void IgnoreCloseRequest() { closeRequested_ = false; }

    static constexpr float kCaptionHeight = 20.0f;
    static constexpr float kCloseButtonWidth = 18.0f;

  private:
    static SDL_HitTestResult HitTest(SDL_Window* window, const SDL_Point* point, void* self);
    void DrawCaption();

    SdlWindowPtr window_;
    SdlRendererPtr renderer_;
    ImGuiContext* context_ = nullptr;
    std::unique_ptr<ImVector<ImWchar>> ranges_;
    bool closeButton_ = true;
    std::string title_;
    std::vector<SDL_Keycode> keysPressed_;
    bool closeRequested_ = false;
    bool fed_ = true;
    Uint32 lastFrame_ = 0;
};

// A push button of the era's look: a raised bevel, pressed in while held; the
// default button has a black frame around it.
bool ClassicButton(const char* label, ImVec2 size, bool isDefault = false);

} // namespace korva
