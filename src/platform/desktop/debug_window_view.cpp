#include "platform/desktop/debug_window_view.h"

#include "platform/cp932.h"

namespace korva {

void DebugWindowView::Draw() {
    window_->Frame([&] {
        ImDrawList* draw = ImGui::GetWindowDrawList();
        const ImVec2 origin(ImGui::GetWindowPos().x,
                            ImGui::GetWindowPos().y + ImGuiWindow::kCaptionHeight);
        draw->AddRectFilled(origin, ImVec2(origin.x + ContentSize().x, origin.y + ContentSize().y),
                            IM_COL32(255, 255, 255, 255));
        const int first = source_->ScrollRow();
        const float left = -static_cast<float>(source_->ScrollColumn() * kDebugCellWidth);
        const int count = source_->RowCount();
        for (int r = 0; r < kRows && first + r < count; ++r) {
            std::string text = Cp932ToUtf8(source_->Row(first + r));
            if (text.empty())
                continue;
            draw->AddText(
                ImVec2(origin.x + left, origin.y + static_cast<float>(r * kDebugCellHeight)),
                IM_COL32(0, 0, 0, 255), text.c_str());
        }
    });
    dirty = false;
}

} // namespace korva
