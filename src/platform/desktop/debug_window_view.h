// A debug window on the desktop: an ImGui window of its own showing its
// source's rows in character cells from the engine's scroll position, live;
// keys and presses go back to the engine as the window's messages.
#pragma once

#include "platform/desktop/imgui_window.h"
#include "platform/host.h"

#include <memory>
#include <string>

namespace korva {

class DebugWindowView {
  public:
    static constexpr int kColumns = 80, kRows = 25;
    static ImVec2 ContentSize() {
        return ImVec2(static_cast<float>(kColumns * kDebugCellWidth),
                      static_cast<float>(kRows * kDebugCellHeight));
    }

    DebugWindowView(const DebugWindowSource* source, std::unique_ptr<ImGuiWindow> window)
        : source_(source), window_(std::move(window)) {}

    ImGuiWindow& Window() { return *window_; }
    void Draw();
    bool dirty = true;

  private:
    const DebugWindowSource* source_;
    std::unique_ptr<ImGuiWindow> window_;
};

} // namespace korva
