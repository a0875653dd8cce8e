// A debug window on the desktop: an ImGui window of its own showing its
// source's rows in character cells from the engine's scroll position, live,
// with a vertical scroll bar beside them; keys and presses go back to the
// engine as the window's messages, and the scroll bar sends what a scroll
// bar sends.
#pragma once

#include "platform/desktop/imgui_window.h"
#include "platform/desktop/scroll_bar.h"
#include "platform/host.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace korva {

class DebugWindowView {
  public:
    static constexpr int kColumns = 80, kRows = 25;
    static constexpr int kBarWidth = 16;
    // The rows' area: the window's client area, beside the scroll bar.
    static ImVec2 RowsSize() {
        return ImVec2(static_cast<float>(kColumns * kDebugCellWidth),
                      static_cast<float>(kRows * kDebugCellHeight));
    }
    static ImVec2 ContentSize() { return ImVec2(RowsSize().x + kBarWidth, RowsSize().y); }

    DebugWindowView(const DebugWindowSource* source, std::unique_ptr<ImGuiWindow> window)
        : source_(source), window_(std::move(window)) {}

    ImGuiWindow& Window() { return *window_; }
    void Draw();
    bool dirty = true;

    // A mouse event of the window at a point of its content (below the
    // caption bar): true when it is the scroll bar's, which then adds what
    // it sends to `out`; everything else is the rows'.
    bool OnMouse(const SDL_Event& e, int x, int y, std::vector<ScrollBarMessage>& out);
    // An arrow or the track held down repeats its step.
    void Repeat(std::vector<ScrollBarMessage>& out);
    bool Held() const { return held_ != ScrollBarGeometry::Part::None || dragging_; }

  private:
    ScrollBarGeometry Bar() const;
    int ThumbStart() const;
    static bool InBar(int x, int y);
    void DrawBar(ImDrawList* draw, ImVec2 origin) const;

    const DebugWindowSource* source_;
    std::unique_ptr<ImGuiWindow> window_;
    // The thumb being dragged: where it starts now, the press's offset into
    // it, and the position it stands for.
    bool dragging_ = false;
    int dragStart_ = 0, grab_ = 0, dragPosition_ = 0;
    // An arrow or the track held down: the point held and the next repeat.
    ScrollBarGeometry::Part held_ = ScrollBarGeometry::Part::None;
    int heldAt_ = 0;
    std::uint32_t nextRepeat_ = 0;
};

} // namespace korva
