// The menu bar of the main window, drawn with Dear ImGui into the window's
// own renderer above the picture: the engine's menus with their popups,
// check marks, greyed items, separators and bitmap items, opened with the
// mouse or from the keyboard (Alt or F10, then the arrows; Alt plus an
// item's access key opens its popup).
#pragma once

#include "platform/desktop/sdl_handles.h"
#include "platform/host.h"

#include <imgui.h>

#include <memory>
#include <optional>
#include <vector>

namespace korva {

class MenuBarView {
  public:
    // None when ImGui cannot be set up on the window.
    static std::unique_ptr<MenuBarView> Create(SDL_Window* window, SDL_Renderer* renderer);
    MenuBarView(SDL_Window* window, SDL_Renderer* renderer, ImGuiContext* context,
                std::unique_ptr<ImVector<ImWchar>> ranges);
    ~MenuBarView();
    MenuBarView(const MenuBarView&) = delete;
    MenuBarView& operator=(const MenuBarView&) = delete;

    // The bar's height in pixels: the metrics table's menu height.
    static constexpr int kHeight = 19;

    void SetItems(std::vector<MenuBarItem> items);
    // An event of the window; true when the bar took it (the game sees it not).
    bool Feed(const SDL_Event& event);
    // A popup is open or the keyboard is in the bar: it wants frames and keys.
    bool Active() const { return active_ || settling_; }
    // Draws the bar (and any open popup) over what the renderer holds; the
    // command id of an item chosen in this frame.
    std::optional<std::uint32_t> Draw(int top);

  private:
    void DrawItems(const std::vector<MenuBarItem>& items, std::size_t depth,
                   std::optional<std::uint32_t>& chosen);
    SDL_Texture* BitmapTexture(const MenuBarItem& item);

    SDL_Window* window_;
    SDL_Renderer* renderer_;
    ImGuiContext* context_;
    std::unique_ptr<ImVector<ImWchar>> ranges_;
    std::vector<MenuBarItem> items_;
    std::vector<std::pair<const MenuBarItem*, SdlTexturePtr>> textures_;
    bool active_ = false;
    bool settling_ = false;         // one more frame is due: a popup has just closed
    bool keyboardEntry_ = false;    // Alt or F10 alone: the first popup opens
    std::optional<char> accessKey_; // Alt + letter: the popup with that key opens
};

// The label of a menu text (Shift-JIS, "&" before the access key) as UTF-8
// without the marks, and its access key (upper case, 0 when none).
std::string MenuLabel(const std::string& sjis);
char MenuAccessKey(const std::string& sjis);

} // namespace korva
