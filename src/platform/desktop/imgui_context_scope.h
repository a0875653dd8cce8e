// Dear ImGui's current context for a scope: each desktop window that draws
// with ImGui has a context of its own, made current while it is used.
#pragma once

#include <imgui.h>

namespace korva {

// Makes a context current for a scope and puts the previous one back.
class ImGuiContextScope {
  public:
    explicit ImGuiContextScope(ImGuiContext* context) : previous_(ImGui::GetCurrentContext()) {
        ImGui::SetCurrentContext(context);
    }
    ~ImGuiContextScope() { ImGui::SetCurrentContext(previous_); }
    ImGuiContextScope(const ImGuiContextScope&) = delete;
    ImGuiContextScope& operator=(const ImGuiContextScope&) = delete;

  private:
    ImGuiContext* previous_;
};

// A colour of the classic scheme for an ImGui style.
inline ImVec4 ClassicRgb(int r, int g, int b) {
    return ImVec4(static_cast<float>(r) / 255.0f, static_cast<float>(g) / 255.0f,
                  static_cast<float>(b) / 255.0f, 1.0f);
}

} // namespace korva
