// The dialog of controls: layout, drawing and the changes it collects.
#include "platform/desktop/control_dialog_view.h"

#include "platform/cp932.h"

#include <SDL.h>

#include <algorithm>
#include <utility>

namespace korva {

namespace {

// Pixel sizes shared by Measure and Draw; the two have to use the same values or controls would
// fall outside the measured window.
constexpr float kPad = 12, kLabelWidth = 130, kSliderWidth = 180, kListWidth = 330;
constexpr float kButtonWidth = 75, kButtonHeight = 23, kButtonSpacing = 6;

std::string Utf8(const std::string& sjis) {
    std::string utf8 = Cp932ToUtf8(sjis);
    std::erase(utf8, '\r');
    return utf8;
}

} // namespace

// The request and the handler are kept by reference and read in each Draw, so both have to outlive
// the view. The texts are converted once, here.
ControlDialogView::ControlDialogView(const ControlDialogRequest& request,
                                     ControlDialogHandler& handler)
    : request_(request), handler_(handler), title_(Utf8(request.caption)) {
    // texts_ and items_ run parallel to request.controls and are indexed by the same i later. A
    // control without items therefore still adds an empty list, and the controls must not be
    // added, removed or reordered while the view exists.
    for (const DialogControl& c : request.controls) {
        texts_.push_back(Utf8(c.text));
        std::vector<std::string> items;
        for (const std::string& item : c.items)
            items.push_back(Utf8(item));
        items_.push_back(std::move(items));
    }
}

std::string ControlDialogView::GlyphText() const {
    std::string all = title_ + "OKキャンセル0123456789";
    if (request_.cancelLabel)
        all += Utf8(*request_.cancelLabel);
    for (const auto& t : texts_)
        all += t;
    for (const auto& list : items_)
        for (const auto& item : list)
            all += item;
    return all;
}

// Each row: its label, then its controls side by side; a check box takes a
// line of its own below.
ImVec2 ControlDialogView::Measure(ImFont* font) {
    // Height of one framed control plus 6 pixels of gap: a font size of 16 with padding 3 gives
    // 28.
    const float line = font->FontSize + 2 * ImGui::GetStyle().FramePadding.y + 6;
    float y = kPad;
    bool rowOpen = false;
    for (std::size_t i = 0; i < request_.controls.size(); ++i) {
        const DialogControl& c = request_.controls[i];
        // Only the control that opens a row can make it taller, by its label's line count. A
        // two-line label measuring 32 at font size 16 counts as 2 lines, or 56 pixels. Sliders and
        // lists joining the row add nothing.
        if (c.newRow || !rowOpen) {
            float lines = 1;
            if (c.kind == DialogControlKind::Label)
                lines = std::max(
                    1.0f, font->CalcTextSizeA(font->FontSize, FLT_MAX, 0, texts_[i].c_str()).y /
                              font->FontSize);
            y += line * lines;
            rowOpen = true;
        } else if (c.kind == DialogControlKind::CheckBox) {
            y += line;
        }
    }
    // The sum is 24 + 130 + 180 + 330 + 16 = 680, whatever the controls are. Draw needs width_ and
    // buttonsY_ to place the buttons.
    width_ = kPad * 2 + kLabelWidth + kSliderWidth + kListWidth + 16;
    buttonsY_ = y + 8;
    return ImVec2(width_, buttonsY_ + kButtonHeight + kPad);
}

std::optional<int> ControlDialogView::Draw(const ImGuiWindow& window) {
    ImGui::SetCursorPos(ImVec2(kPad, ImGuiWindow::kCaptionHeight + kPad));
    DialogControlKind previous = DialogControlKind::Label;
    for (std::size_t i = 0; i < request_.controls.size(); ++i) {
        const DialogControl& c = request_.controls[i];
        // Sliders share the ID "##slider" and lists "##list", so the index has to keep them apart
        // for ImGui.
        ImGui::PushID(static_cast<int>(i));
        // After a label, SameLine gets a fixed x of 12 + 130 = 142, which lines the controls up in
        // a column. An offset of 0 instead places the control right behind the previous one. A
        // check box skips SameLine and so drops to a line of its own.
        if (i > 0 && !c.newRow && c.kind != DialogControlKind::CheckBox)
            ImGui::SameLine(previous == DialogControlKind::Label ? kPad + kLabelWidth : 0.0f);
        else
            ImGui::SetCursorPosX(c.kind == DialogControlKind::CheckBox ? kPad + kLabelWidth : kPad);
        previous = c.kind;
        // The handler owns the values; this copy lasts one frame. A widget shows its new value in
        // later frames only once the handler reports it.
        int value = handler_.Value(c.id);
        switch (c.kind) {
        case DialogControlKind::Label:
            ImGui::TextUnformatted(texts_[i].c_str());
            break;
        case DialogControlKind::Slider:
            ImGui::SetNextItemWidth(kSliderWidth);
            // Movement and release are reported separately, with different codes. The empty format
            // keeps ImGui from printing the number on the slider.
            if (ImGui::SliderInt("##slider", &value, c.minimum, c.maximum, ""))
                changes_.push_back({c.id, value, kTrackbarThumbTrack});
            if (ImGui::IsItemDeactivatedAfterEdit())
                changes_.push_back({c.id, value, kTrackbarEndTrack});
            break;
        case DialogControlKind::DropList: {
            ImGui::SetNextItemWidth(kListWidth);
            const auto& items = items_[i];
            // An index outside the list, such as -1 for no selection, shows an empty field instead
            // of reading past the items.
            const char* shown = value >= 0 && value < static_cast<int>(items.size())
                                    ? items[static_cast<std::size_t>(value)].c_str()
                                    : "";
            if (ImGui::BeginCombo("##list", shown)) {
                for (std::size_t k = 0; k < items.size(); ++k)
                    if (ImGui::Selectable(items[k].c_str(), static_cast<int>(k) == value))
                        changes_.push_back({c.id, static_cast<int>(k), 0});
                ImGui::EndCombo();
            }
            break;
        }
        case DialogControlKind::CheckBox: {
            bool on = value != 0;
            if (ImGui::Checkbox(texts_[i].c_str(), &on))
                changes_.push_back({c.id, on ? 1 : 0, 0});
            break;
        }
        }
        ImGui::PopID();
    }
    std::optional<int> answer;
    const int buttons = request_.cancelLabel ? 2 : 1;
    // With one button OK starts at 680 - 12 - 75 = 593; with two it moves to 512 and Cancel takes
    // 593.
    float x = width_ - kPad - static_cast<float>(buttons) * kButtonWidth -
              static_cast<float>(buttons - 1) * kButtonSpacing;
    ImGui::SetCursorPos(ImVec2(x, ImGuiWindow::kCaptionHeight + buttonsY_));
    if (ClassicButton("OK", ImVec2(kButtonWidth, kButtonHeight), true))
        answer = IdOk;
    if (request_.cancelLabel) {
        ImGui::SetCursorPos(
            ImVec2(x + kButtonWidth + kButtonSpacing, ImGuiWindow::kCaptionHeight + buttonsY_));
        const std::string cancel = Utf8(*request_.cancelLabel);
        if (ClassicButton(cancel.c_str(), ImVec2(kButtonWidth, kButtonHeight)))
            answer = IdCancel;
        // Esc is handled only inside this branch: without a Cancel button it gives no answer.
        if (!answer && window.KeyPressed(SDLK_ESCAPE))
            answer = IdCancel;
    }
    if (!answer && (window.KeyPressed(SDLK_RETURN) || window.KeyPressed(SDLK_KP_ENTER)))
        answer = IdOk;
    // A real answer takes precedence over kChanged. Changes made in the same frame then stay in
    // changes_ until TakeChanges is called.
    if (!answer && !changes_.empty())
        answer = kChanged;
    return answer;
}

// Leaves an empty list behind; otherwise the next Draw would report the same changes again.
std::vector<ControlDialogView::Change> ControlDialogView::TakeChanges() {
    return std::exchange(changes_, {});
}

} // namespace korva
