/*
 * Lays out and draws the contents of the message, input and about boxes, and turns clicks and keys
 * into answers. Constructors convert the request's Shift-JIS texts to UTF-8, and Measure then
 * stores the positions that Draw reads, so Measure has to run before the first Draw. Draw runs
 * once per frame and reports nothing until a button or key decides. Stored y positions count from
 * below the caption bar, and only the input view keeps text the user can change, converted back to
 * Shift-JIS when its result is read.
 */
#include "platform/desktop/box_views.h"

#include "platform/cp932.h"
#include "platform/sjis.h"

#include <algorithm>
#include <cfloat>

namespace korva {

namespace {

constexpr float kPad = 12;
constexpr float kIconSize = 32;
constexpr float kIconGap = 12;
constexpr float kMaxTextWidth = 480;
// This is a lower bound for the whole width, padding included: Measure subtracts both pads before
// comparing and adds them back afterwards.
constexpr float kMinContentWidth = 160;
constexpr float kButtonMinWidth = 75;
constexpr float kButtonHeight = 23;
constexpr float kButtonSpacing = 6;
constexpr float kTextToButtons = 14;

// Button labels of the Japanese system's boxes.
constexpr const char* kOk = kBoxOkLabel;
constexpr const char* kCancel = kBoxCancelLabel;
constexpr const char* kRetry = kBoxRetryLabel;
constexpr const char* kYes = kBoxYesLabel;
constexpr const char* kNo = kBoxNoLabel;

// Box texts come with CR LF line ends; ImGui wants LF only.
std::string DisplayText(const std::string& sjis) {
    std::string utf8 = Cp932ToUtf8(sjis);
    std::erase(utf8, '\r');
    return utf8;
}

// A label gets 16 pixels of room in total but no less than the standard width: text 50 wide gives
// max(75, 66) = 75, text 70 wide gives 86.
float ButtonWidth(ImFont* font, const char* label) {
    float text = font->CalcTextSizeA(font->FontSize, FLT_MAX, 0, label).x;
    return std::max(kButtonMinWidth, text + 16);
}

bool EnterPressed(const ImGuiWindow& w) {
    return w.KeyPressed(SDLK_RETURN) || w.KeyPressed(SDLK_KP_ENTER);
}

// Takes screen coordinates, because the draw list works in them while the ImGui cursor is relative
// to the window. The shapes stay within the kIconSize square that Measure reserves.
void DrawIcon(BoxIcon icon, ImVec2 at) {
    ImDrawList* draw = ImGui::GetWindowDrawList();
    const ImU32 black = IM_COL32(0, 0, 0, 255);
    const ImU32 white = IM_COL32(255, 255, 255, 255);
    ImVec2 c(at.x + kIconSize / 2, at.y + kIconSize / 2);
    // Centres a character on the icon by moving back half its measured extent, so it stays centred
    // whatever the font's proportions.
    auto glyph = [&](const char* text, ImU32 colour) {
        ImFont* font = ImGui::GetFont();
        float size = 24;
        ImVec2 extent = font->CalcTextSizeA(size, FLT_MAX, 0, text);
        draw->AddText(font, size, ImVec2(c.x - extent.x / 2, c.y - extent.y / 2), colour, text);
    };
    switch (icon) {
    case BoxIcon::None:
        return;
    case BoxIcon::Warning: {
        ImVec2 top(c.x, at.y + 1), left(at.x + 1, at.y + kIconSize - 2),
            right(at.x + kIconSize - 1, at.y + kIconSize - 2);
        draw->AddTriangleFilled(top, left, right, IM_COL32(255, 255, 0, 255));
        draw->AddTriangle(top, left, right, black, 1.5f);
        draw->AddRectFilled(ImVec2(c.x - 1.5f, at.y + 10), ImVec2(c.x + 1.5f, at.y + 22), black);
        draw->AddRectFilled(ImVec2(c.x - 1.5f, at.y + 24), ImVec2(c.x + 1.5f, at.y + 27), black);
        return;
    }
    case BoxIcon::Error:
        // The radius is 16 - 1 = 15, which leaves a pixel free on each side of the 32 pixel
        // square.
        draw->AddCircleFilled(c, kIconSize / 2 - 1, IM_COL32(255, 0, 0, 255));
        draw->AddLine(ImVec2(c.x - 7, c.y - 7), ImVec2(c.x + 7, c.y + 7), white, 3);
        draw->AddLine(ImVec2(c.x - 7, c.y + 7), ImVec2(c.x + 7, c.y - 7), white, 3);
        return;
    case BoxIcon::Information:
        draw->AddCircleFilled(c, kIconSize / 2 - 1, IM_COL32(0, 0, 255, 255));
        glyph("i", white);
        return;
    case BoxIcon::Question:
        draw->AddCircleFilled(c, kIconSize / 2 - 1, IM_COL32(0, 0, 255, 255));
        glyph("?", white);
        return;
    }
}

// One character (of the basic plane, as ImGui hands them) as UTF-8.
std::string Utf8Of(unsigned c) {
    std::string s;
    if (c < 0x80) {
        s += static_cast<char>(c);
    } else if (c < 0x800) {
        s += static_cast<char>(0xC0 | (c >> 6));
        s += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        s += static_cast<char>(0xE0 | (c >> 12));
        s += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        s += static_cast<char>(0x80 | (c & 0x3F));
    }
    return s;
}

// Places the cursor at a point of the content area (below the caption bar).
void At(float x, float y) {
    ImGui::SetCursorPos(ImVec2(x, ImGuiWindow::kCaptionHeight + y));
}

} // namespace

// Steps through whole characters from the start, since a trail byte cannot be told from a single
// byte by looking at it alone. For "A" followed by a double-byte character, a limit of 2 returns
// just "A", and a limit of 3 returns both. A lead byte that ends the string has no partner and
// counts as one byte.
std::string CutSjis(const std::string& sjis, std::size_t maxBytes) {
    std::size_t end = 0;
    while (end < sjis.size()) {
        std::size_t len =
            IsSjisLead(static_cast<std::uint8_t>(sjis[end])) && end + 1 < sjis.size() ? 2 : 1;
        if (end + len > maxBytes)
            break;
        end += len;
    }
    return sjis.substr(0, end);
}

// --- Message box ------------------------------------------------------------

MessageBoxView::MessageBoxView(const MessageBoxRequest& request)
    // Without a caption the system titles the box "Error".
    : title_(request.caption ? DisplayText(*request.caption) : std::string("エラー")),
      text_(DisplayText(request.text)), icon_(request.icon) {
    // Button order matters: the first entry is the default for Enter and is drawn as such. The
    // third field is a key that answers without a click.
    switch (request.buttons) {
    case BoxButtons::Ok:
        buttons_ = {{kOk, IdOk, 0}};
        closeAnswer_ = IdOk;
        break;
    case BoxButtons::RetryCancel:
        buttons_ = {{kRetry, IdRetry, SDLK_r}, {kCancel, IdCancel, 0}};
        closeAnswer_ = IdCancel;
        break;
    case BoxButtons::OkCancel:
        buttons_ = {{kOk, IdOk, 0}, {kCancel, IdCancel, 0}};
        closeAnswer_ = IdCancel;
        break;
    // closeAnswer_ stays empty here, so the box has no close button and Esc does nothing: the user
    // has to pick Yes or No.
    case BoxButtons::YesNo:
        buttons_ = {{kYes, IdYes, SDLK_y}, {kNo, IdNo, SDLK_n}};
        break;
    case BoxButtons::YesNoCancel:
        buttons_ = {{kYes, IdYes, SDLK_y}, {kNo, IdNo, SDLK_n}, {kCancel, IdCancel, 0}};
        closeAnswer_ = IdCancel;
        break;
    }
}

// Gathers the text drawn in the content area; the title is not part of it.
std::string MessageBoxView::GlyphText() const {
    std::string all = text_;
    for (const Button& b : buttons_)
        all += b.label;
    return all;
}

// Cancel returns at once, while No is only remembered because a Cancel may still follow it.
// Yes/No/Cancel therefore gives IdCancel and Yes/No gives IdNo, although closeAnswer_ is empty for
// the latter. The constructor has to have filled buttons_, since front() needs an element.
int MessageBoxView::QuitAnswer() const {
    int answer = buttons_.front().answer;
    for (const Button& b : buttons_) {
        if (b.answer == IdCancel)
            return IdCancel;
        if (b.answer == IdNo)
            answer = IdNo;
    }
    return answer;
}

// Also stores the button widths. With an icon, text 200 by 16 and two buttons 75 wide, the content
// is 44 + 200 = 244 and the box 268 wide. The buttons take 156 and start at x = 56. The text is
// centred against the 32 pixel icon at y = 20, the buttons sit at y = 58 and the height is 93.
ImVec2 MessageBoxView::Measure(ImFont* font) {
    ImVec2 text = font->CalcTextSizeA(font->FontSize, FLT_MAX, kMaxTextWidth, text_.c_str());
    float iconWidth = icon_ == BoxIcon::None ? 0 : kIconSize + kIconGap;
    float iconHeight = icon_ == BoxIcon::None ? 0 : kIconSize;
    float buttonsWidth = 0;
    for (Button& b : buttons_) {
        b.width = ButtonWidth(font, b.label);
        buttonsWidth += b.width;
    }
    // Gaps lie only between buttons, hence one fewer than there are buttons. An empty list would
    // wrap the unsigned subtraction.
    buttonsWidth += kButtonSpacing * static_cast<float>(buttons_.size() - 1);
    float width =
        std::max({iconWidth + text.x, buttonsWidth, kMinContentWidth - 2 * kPad}) + 2 * kPad;
    float blockHeight = std::max(text.y, iconHeight);
    iconPos_ = ImVec2(kPad, kPad);
    textPos_ = ImVec2(kPad + iconWidth, kPad + (blockHeight - text.y) / 2);
    buttonsX_ = (width - buttonsWidth) / 2;
    buttonsY_ = kPad + blockHeight + kTextToButtons;
    return ImVec2(width, buttonsY_ + kButtonHeight + kPad);
}

std::optional<int> MessageBoxView::Draw(const ImGuiWindow& window) {
    // The icon goes through the draw list and needs the window's screen position added. Text and
    // buttons go through At, which is window-relative.
    ImVec2 origin = ImGui::GetWindowPos();
    DrawIcon(icon_,
             ImVec2(origin.x + iconPos_.x, origin.y + ImGuiWindow::kCaptionHeight + iconPos_.y));
    At(textPos_.x, textPos_.y);
    // The wrap position is a window x, not a width, so the text's start is added. It has to give
    // the same 480 pixels Measure wrapped at, or the lines would break differently and run into
    // the buttons.
    ImGui::PushTextWrapPos(textPos_.x + kMaxTextWidth);
    ImGui::TextUnformatted(text_.c_str());
    ImGui::PopTextWrapPos();

    std::optional<int> answer;
    float x = buttonsX_;
    for (std::size_t i = 0; i < buttons_.size(); ++i) {
        const Button& b = buttons_[i];
        At(x, buttonsY_);
        // The index scopes ImGui's IDs to this button, independent of its label.
        ImGui::PushID(static_cast<int>(i));
        if (ClassicButton(b.label, ImVec2(b.width, kButtonHeight), i == 0))
            answer = b.answer;
        ImGui::PopID();
        // An access key answers like a click. The loop goes on after an answer so that the
        // remaining buttons are still drawn in this frame.
        if (b.key && window.KeyPressed(b.key))
            answer = b.answer;
        x += b.width + kButtonSpacing;
    }
    // Enter takes the default (first) button; Esc is Cancel where there is
    // one, and OK in a box with only OK.
    if (!answer && EnterPressed(window))
        answer = buttons_.front().answer;
    if (!answer && window.KeyPressed(SDLK_ESCAPE) && closeAnswer_)
        answer = closeAnswer_;
    return answer;
}

// --- Text and folder input -----------------------------------------------------

InputDialogView::InputDialogView(const DialogRequest& request, const std::string& sjisText)
    : title_(DisplayText(request.caption)), prompt_(DisplayText(request.prompt)),
      // The system's edit controls hold at most 32 KB; anything beyond is a
      // caller's mistake, not a reason to allocate without bound.
      okLabel_(request.okLabel ? DisplayText(*request.okLabel) : kDialogOkLabel),
      cancelLabel_(request.cancelLabel ? DisplayText(*request.cancelLabel) : kDialogCancelLabel),
      maxLength_(std::min<std::size_t>(request.maxLength, 32767)),
      browse_(request.kind == DialogKind::FolderInput) {
    // Every Shift-JIS byte becomes at most three UTF-8 bytes.
    buffer_.assign(maxLength_ * 3 + 1, '\0');
    SetTextSjis(sjisText);
}

// Cutting happens in Shift-JIS, before conversion, because the limit counts Shift-JIS bytes. The
// whole buffer is cleared first so that no tail of a longer earlier text remains and the copy ends
// in a NUL.
void InputDialogView::SetTextSjis(const std::string& sjis) {
    std::string text = Cp932ToUtf8(CutSjis(sjis, maxLength_));
    std::fill(buffer_.begin(), buffer_.end(), '\0');
    std::copy_n(text.begin(), std::min(text.size(), buffer_.size() - 1), buffer_.begin());
    first_ = true; // the edit takes the new text when it is focused again
}

std::string InputDialogView::GlyphText() const {
    return prompt_ + buffer_.data() + okLabel_ + cancelLabel_ + "参照";
}

// The width is fixed and only the prompt's wrapped height varies. With a font size of 16, frame
// padding of 3 and a one-line prompt 16 high, the edit starts at 36, the buttons at 72, and the
// height is 107.
ImVec2 InputDialogView::Measure(ImFont* font) {
    contentWidth_ = 380;
    promptWidth_ = contentWidth_ - 2 * kPad;
    ImVec2 prompt = font->CalcTextSizeA(font->FontSize, FLT_MAX, promptWidth_, prompt_.c_str());
    editY_ = kPad + prompt.y + 8;
    // Font size plus the frame padding above and below is the height ImGui gives a one-line input.
    float editHeight = font->FontSize + 2 * ImGui::GetStyle().FramePadding.y;
    buttonsY_ = editY_ + editHeight + kTextToButtons;
    return ImVec2(contentWidth_, buttonsY_ + kButtonHeight + kPad);
}

// ImGui calls this for a typed character; returning 1 drops it and 0 keeps it. With a limit of 4
// and 3 bytes present, a single-byte character fits, but a double-byte one makes 5 and is refused.
int InputDialogView::FilterChar(ImGuiInputTextCallbackData* data) {
    // The edit takes no more than the request's length in Shift-JIS bytes, as
    // the system's edit control limits its text.
    auto* self = static_cast<InputDialogView*>(data->UserData);
    std::size_t now = Utf8ToCp932(self->buffer_.data()).size();
    std::size_t more = Utf8ToCp932(Utf8Of(data->EventChar)).size();
    return now + more > self->maxLength_ ? 1 : 0;
}

std::optional<int> InputDialogView::Draw(const ImGuiWindow& window) {
    At(kPad, kPad);
    ImGui::PushTextWrapPos(kPad + promptWidth_);
    ImGui::TextUnformatted(prompt_.c_str());
    ImGui::PopTextWrapPos();

    At(kPad, editY_);
    ImGui::SetNextItemWidth(contentWidth_ - 2 * kPad);
    // The focus request applies to the next item, so it has to come right before InputText.
    // Clearing first_ keeps later frames from taking the focus back from the buttons.
    if (first_) {
        ImGui::SetKeyboardFocusHere();
        first_ = false;
    }
    ImGui::InputText("##edit", buffer_.data(), buffer_.size(),
                     ImGuiInputTextFlags_CallbackCharFilter, &InputDialogView::FilterChar, this);

    std::optional<int> answer;
    const int buttons = browse_ ? 3 : 2;
    // Buttons are right-aligned. Two of them start at 380 - 12 - 150 - 6 = 212, three at 131, with
    // the browse button last at 293, ending at the right pad.
    float okX = contentWidth_ - kPad - static_cast<float>(buttons) * kButtonMinWidth -
                static_cast<float>(buttons - 1) * kButtonSpacing;
    if (browse_) {
        At(okX + 2 * (kButtonMinWidth + kButtonSpacing), buttonsY_);
        if (ClassicButton("参照", ImVec2(kButtonMinWidth, kButtonHeight)))
            answer = kBrowse;
    }
    At(okX, buttonsY_);
    if (ClassicButton(okLabel_.c_str(), ImVec2(kButtonMinWidth, kButtonHeight), true))
        answer = IdOk;
    At(okX + kButtonMinWidth + kButtonSpacing, buttonsY_);
    if (ClassicButton(cancelLabel_.c_str(), ImVec2(kButtonMinWidth, kButtonHeight)))
        answer = IdCancel;
    // Keys count only when no button was clicked in this frame, so a click on browse is not
    // replaced by Enter's OK.
    if (!answer && EnterPressed(window))
        answer = IdOk;
    if (!answer && window.KeyPressed(SDLK_ESCAPE))
        answer = IdCancel;
    return answer;
}

// Cuts again after conversion, so the result keeps within maxLength_ and ends on a whole character
// whatever the buffer holds.
std::string InputDialogView::ResultSjis() const {
    return CutSjis(Utf8ToCp932(buffer_.data()), maxLength_);
}

// --- About box ------------------------------------------------------------------

AboutBoxView::AboutBoxView(const std::string& sjisCaption, const std::string& sjisText)
    : title_(DisplayText(sjisCaption)), text_(DisplayText(sjisText)) {}

// The content is at least 200 wide, so a short text gives a box of 232 with the button at x =
// 78.5. Height follows the wrapped text.
ImVec2 AboutBoxView::Measure(ImFont* font) {
    constexpr float kAboutPad = 16;
    ImVec2 text = font->CalcTextSizeA(font->FontSize, FLT_MAX, kMaxTextWidth, text_.c_str());
    float width = std::max({text.x, kButtonMinWidth, 200.0f}) + 2 * kAboutPad;
    textPos_ = ImVec2(kAboutPad, kAboutPad);
    buttonX_ = (width - kButtonMinWidth) / 2;
    buttonY_ = kAboutPad + text.y + kTextToButtons;
    return ImVec2(width, buttonY_ + kButtonHeight + kAboutPad);
}

// The single button, Enter and Esc all just close the box, so a bool is enough of an answer.
bool AboutBoxView::Draw(const ImGuiWindow& window) {
    At(textPos_.x, textPos_.y);
    ImGui::PushTextWrapPos(textPos_.x + kMaxTextWidth);
    ImGui::TextUnformatted(text_.c_str());
    ImGui::PopTextWrapPos();
    At(buttonX_, buttonY_);
    bool close = ClassicButton(kOk, ImVec2(kButtonMinWidth, kButtonHeight), true);
    return close || EnterPressed(window) || window.KeyPressed(SDLK_ESCAPE);
}

} // namespace korva
