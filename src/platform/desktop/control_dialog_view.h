// The dialog of controls drawn with Dear ImGui: rows of labels, sliders,
// drop-down lists and check boxes, OK and an optional Cancel. Each change is
// collected during a frame and handed to the engine between frames, since a
// change may open a box of its own.
#pragma once

#include "platform/desktop/imgui_window.h"
#include "platform/host.h"

#include <optional>
#include <string>
#include <vector>

namespace korva {

class ControlDialogView {
  public:
    struct Change {
        int id, value, code;
    };

    ControlDialogView(const ControlDialogRequest& request, ControlDialogHandler& handler);

    const std::string& Title() const { return title_; }
    std::string GlyphText() const;
    ImVec2 Measure(ImFont* font);
    // An answer, or kChanged when changes wait in TakeChanges().
    std::optional<int> Draw(const ImGuiWindow& window);
    std::vector<Change> TakeChanges();
    static constexpr int kChanged = 100;

  private:
    const ControlDialogRequest& request_;
    ControlDialogHandler& handler_;
    std::string title_;
    std::vector<std::string> texts_;              // per control, UTF-8
    std::vector<std::vector<std::string>> items_; // per control, UTF-8
    std::vector<Change> changes_;
    float width_ = 0, buttonsY_ = 0;
};

} // namespace korva
