#include "platform/desktop/debug_window_view.h"

#include "platform/cp932.h"

#include <algorithm>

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
        // Where the rows shown lie among all rows: a thumb on the right edge
        // (the keys and the wheel scroll).
        if (count > kRows) {
            constexpr float kBar = 10;
            const float height = ContentSize().y;
            const float x0 = origin.x + ContentSize().x - kBar;
            draw->AddRectFilled(ImVec2(x0, origin.y), ImVec2(x0 + kBar, origin.y + height),
                                IM_COL32(224, 224, 224, 255));
            const float thumb = std::max(8.0f, height * kRows / static_cast<float>(count));
            const float top = (height - thumb) * static_cast<float>(first) /
                              static_cast<float>(std::max(1, count - kRows));
            draw->AddRectFilled(ImVec2(x0 + 1, origin.y + top),
                                ImVec2(x0 + kBar - 1, origin.y + top + thumb),
                                IM_COL32(160, 160, 160, 255));
        }
    });
    dirty = false;
}

} // namespace korva
