// What the boxes and dialogs show and how they answer: the message box with
// its icon and buttons, the one-line text and folder inputs, and the about
// box. Each view measures itself with the window's font, then draws one frame
// at a time into an ImGuiWindow and says when the user has answered.
#pragma once

#include "platform/desktop/imgui_window.h"
#include "platform/host.h"

#include <optional>
#include <string>
#include <vector>

namespace korva {

class MessageBoxView {
  public:
    struct Button {
        const char* label; // UTF-8
        int answer;
        SDL_Keycode key; // the access key, 0 when none
        float width = 0;
    };

    explicit MessageBoxView(const MessageBoxRequest& request);

    const std::string& Title() const { return title_; }
    std::string GlyphText() const;
    ImVec2 Measure(ImFont* font);
    // The answer once a button was chosen.
    std::optional<int> Draw(const ImGuiWindow& window);

    // The close button exists when the box has Cancel or only OK, as the
    // system's boxes have it.
    bool HasCloseButton() const { return closeAnswer_.has_value(); }
    std::optional<int> CloseAnswer() const { return closeAnswer_; }
    // The answer when the session ends while the box is open: Cancel when
    // there is one, else No, else OK.
    int QuitAnswer() const;
    // In order; the first is the default.
    const std::vector<Button>& Buttons() const { return buttons_; }
    const std::string& Text() const { return text_; }

  private:
    std::string title_;
    std::string text_;
    BoxIcon icon_;
    std::vector<Button> buttons_;
    std::optional<int> closeAnswer_;
    ImVec2 textPos_{}, iconPos_{};
    float buttonsX_ = 0, buttonsY_ = 0;
};

class InputDialogView {
  public:
    // `sjisText` is the edit's initial content.
    InputDialogView(const DialogRequest& request, const std::string& sjisText);

    const std::string& Title() const { return title_; }
    std::string GlyphText() const;
    ImVec2 Measure(ImFont* font);
    std::optional<int> Draw(const ImGuiWindow& window);
    // The edit's content as Shift-JIS, at most the request's length.
    std::string ResultSjis() const;
    // Puts a text (Shift-JIS) into the edit, as the browse button does.
    void SetTextSjis(const std::string& sjis);
    // The folder input's browse button ("参照", button 3) was pressed.
    static constexpr int kBrowse = 3;

  private:
    static int FilterChar(ImGuiInputTextCallbackData* data);

    std::string title_;
    std::string prompt_;
    std::string okLabel_, cancelLabel_; // UTF-8
    std::size_t maxLength_;
    bool browse_ = false;      // the folder input has the browse button
    std::vector<char> buffer_; // UTF-8, NUL-terminated
    bool first_ = true;
    float promptWidth_ = 0;
    float editY_ = 0, buttonsY_ = 0, contentWidth_ = 0;
};

class AboutBoxView {
  public:
    AboutBoxView(const std::string& sjisCaption, const std::string& sjisText);

    const std::string& Title() const { return title_; }
    const std::string& GlyphText() const { return text_; }
    ImVec2 Measure(ImFont* font);
    // True once the box is to close.
    bool Draw(const ImGuiWindow& window);

  private:
    std::string title_;
    std::string text_;
    ImVec2 textPos_{};
    float buttonX_ = 0, buttonY_ = 0;
};

// Shift-JIS cut at `maxBytes` without splitting a double-byte character.
std::string CutSjis(const std::string& sjis, std::size_t maxBytes);

} // namespace korva
