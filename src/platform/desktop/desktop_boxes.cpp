// The desktop's boxes and dialogs: each is an ImGui window of its own; the
// modal ones run their own loop, the about box is serviced by GetMessage.
#include "platform/cp932.h"
#include "platform/desktop/box_views.h"
#include "platform/desktop/control_dialog_view.h"
#include "platform/desktop/desktop_host.h"
#include "platform/desktop/folder_browser_view.h"
#include "platform/desktop/game_window.h"
#include "platform/desktop/imgui_window.h"

#include <SDL.h>

#include <cstdio>
#include <vector>

namespace korva {

namespace {

// The folder browser's title when the dialog names none.
constexpr const char* kBrowseTitle = "ディレクトリーを指定して下さい。";

// How long a modal box sleeps without events: the edit's caret still blinks.
constexpr int kModalWaitMs = 250;

Uint32 SdlBoxFlags(BoxIcon icon) {
    switch (icon) {
    case BoxIcon::Warning:
        return SDL_MESSAGEBOX_WARNING;
    case BoxIcon::Error:
        return SDL_MESSAGEBOX_ERROR;
    default:
        return SDL_MESSAGEBOX_INFORMATION;
    }
}

// The window of a dialog's view; none (with a line on stderr) when it
// cannot be made.
template <typename View>
std::unique_ptr<ImGuiWindow> OpenDialogWindow(View& view, SDL_Window* owner,
                                              bool centreOnScreen = false) {
    ImGuiWindowSpec spec;
    spec.centreOnScreen = centreOnScreen;
    spec.title = view.Title();
    spec.glyphText = view.GlyphText();
    spec.measure = [&view](ImFont* font) { return view.Measure(font); };
    spec.owner = owner;
    auto box = ImGuiWindow::Create(spec);
    if (!box)
        std::fprintf(stderr, "cannot open a dialog window: %s\n", SDL_GetError());
    return box;
}

// SDL's own box, when an ImGui window cannot be made. It cannot show
// Japanese text on every system, but the question still gets its answer.
int FallbackMessageBox(const MessageBoxView& view, BoxIcon icon, SDL_Window* owner) {
    std::vector<SDL_MessageBoxButtonData> buttons;
    for (std::size_t i = 0; i < view.Buttons().size(); ++i) {
        const auto& b = view.Buttons()[i];
        SDL_MessageBoxButtonData data{};
        data.buttonid = b.answer;
        data.text = b.label;
        if (i == 0)
            data.flags |= SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT;
        if (view.CloseAnswer() && *view.CloseAnswer() == b.answer)
            data.flags |= SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT;
        buttons.push_back(data);
    }
    SDL_MessageBoxData box{};
    box.flags = SdlBoxFlags(icon) | SDL_MESSAGEBOX_BUTTONS_LEFT_TO_RIGHT;
    box.window = owner;
    box.title = view.Title().c_str();
    box.message = view.Text().c_str();
    box.numbuttons = static_cast<int>(buttons.size());
    box.buttons = buttons.data();
    int pressed = -1;
    if (SDL_ShowMessageBox(&box, &pressed) != 0 || pressed < 0)
        return view.QuitAnswer();
    return pressed;
}

} // namespace

int DesktopHost::RunModal(ImGuiWindow& box, const std::function<std::optional<int>()>& draw,
                          std::optional<int> closeAnswer, int quitAnswer) {
    // A box opened from a box (the folder browser of the folder dialog)
    // gives the keyboard back to the one below when it closes.
    ImGuiWindow* below = modal_;
    modal_ = &box;
    std::optional<int> answer;
    while (!answer) {
        if (sessionEnding_) {
            // The close request stays queued for the main window.
            answer = quitAnswer;
            break;
        }
        box.Frame([&] { answer = draw(); });
        if (answer)
            break;
        if (box.CloseRequested()) {
            if (closeAnswer) {
                answer = closeAnswer;
                break;
            }
            box.IgnoreCloseRequest();
        }
        SDL_Event e;
        if (SDL_WaitEventTimeout(&e, kModalWaitMs)) {
            HandleEvent(e);
            while (SDL_PollEvent(&e))
                HandleEvent(e);
        }
        UpdateActivation();
        ServiceAboutBox();
    }
    modal_ = below;
    return *answer;
}

int DesktopHost::MessageBox(const MessageBoxRequest& request) {
    MessageBoxView view(request);
    ImGuiWindowSpec spec;
    spec.title = view.Title();
    spec.glyphText = view.GlyphText();
    spec.measure = [&view](ImFont* font) { return view.Measure(font); };
    spec.owner = OwnerSdl(request.owner);
    spec.closeButton = view.HasCloseButton();
    auto box = ImGuiWindow::Create(spec);
    if (!box) {
        std::fprintf(stderr, "cannot open a box window: %s\n", SDL_GetError());
        return FallbackMessageBox(view, request.icon, spec.owner);
    }
    return RunModal(
        *box, [&] { return view.Draw(*box); }, view.CloseAnswer(), view.QuitAnswer());
}

int DesktopHost::RunDialog(const DialogRequest& request, std::string& text) {
    InputDialogView view(request, text);
    auto box = OpenDialogWindow(view, OwnerSdl(request.owner));
    if (!box) {
        return IdCancel;
    }
    int answer = IdCancel;
    while (true) {
        answer = RunModal(
            *box, [&] { return view.Draw(*box); }, IdCancel, IdCancel);
        if (answer != InputDialogView::kBrowse)
            break;
        // The browser opens at the folder typed so far; its choice goes into
        // the edit, and the dialog goes on.
        const std::string title =
            request.browseTitle ? Cp932ToUtf8(*request.browseTitle) : std::string(kBrowseTitle);
        if (auto folder = BrowseForFolder(view.ResultSjis(), request.owner, title))
            view.SetTextSjis(*folder);
    }
    // The edit's last text, also after Cancel, as the system's dialog leaves
    // it in the caller's buffer.
    text = view.ResultSjis();
    return answer;
}

// Changes go to the engine between frames (one may open a box of its own),
// and the dialog goes on until it is answered.
int DesktopHost::RunControlDialog(const ControlDialogRequest& request,
                                  ControlDialogHandler& handler) {
    ControlDialogView view(request, handler);
    auto box = OpenDialogWindow(view, OwnerSdl(request.owner), request.centreOnScreen);
    if (!box) {
        return IdOk;
    }
    const int closeAnswer = request.cancelLabel ? IdCancel : IdOk;
    while (true) {
        int answer = RunModal(
            *box, [&] { return view.Draw(*box); }, closeAnswer, closeAnswer);
        for (const ControlDialogView::Change& c : view.TakeChanges())
            handler.Changed(c.id, c.value, c.code);
        if (answer != ControlDialogView::kChanged)
            return answer;
    }
}

std::optional<std::string> DesktopHost::BrowseForFolder(const std::string& startSjis,
                                                        WindowId owner,
                                                        const std::string& utf8Title) {
    FolderBrowserView view(*files_, startSjis, utf8Title);
    ImGuiWindowSpec spec;
    spec.title = view.Title();
    spec.glyphText = view.GlyphText();
    spec.measure = [&view](ImFont* font) { return view.Measure(font); };
    spec.owner = OwnerSdl(owner);
    auto box = ImGuiWindow::Create(spec);
    if (!box)
        return std::nullopt;
    int answer = RunModal(
        *box, [&] { return view.Draw(*box); }, IdCancel, IdCancel);
    if (answer != IdOk)
        return std::nullopt;
    return view.FolderSjis();
}

void DesktopHost::RunAboutBox(WindowId owner, const std::string& caption, const std::string& text) {
    AboutBoxView view(caption, text);
    ImGuiWindowSpec spec;
    spec.title = view.Title();
    spec.glyphText = view.GlyphText();
    spec.measure = [&view](ImFont* font) { return view.Measure(font); };
    spec.owner = OwnerSdl(owner);
    spec.closeButton = true;
    auto box = ImGuiWindow::Create(spec);
    if (!box) {
        SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_INFORMATION, view.Title().c_str(),
                                 view.GlyphText().c_str(), spec.owner);
        return;
    }
    RunModal(
        *box,
        [&]() -> std::optional<int> {
            return view.Draw(*box) ? std::optional<int>(IdOk) : std::nullopt;
        },
        IdOk, IdOk);
}

void DesktopHost::OpenAboutBox(WindowId owner, const std::string& caption,
                               const std::string& text) {
    if (aboutWindow_) {
        SDL_RaiseWindow(aboutWindow_->Sdl());
        return;
    }
    auto view = std::make_unique<AboutBoxView>(caption, text);
    ImGuiWindowSpec spec;
    spec.title = view->Title();
    spec.glyphText = view->GlyphText();
    spec.measure = [v = view.get()](ImFont* font) { return v->Measure(font); };
    spec.owner = OwnerSdl(owner);
    auto box = ImGuiWindow::Create(spec);
    if (!box) {
        // SDL's box is modal: the about box is then closed when this returns.
        SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_INFORMATION, view->Title().c_str(),
                                 view->GlyphText().c_str(), spec.owner);
        return;
    }
    aboutView_ = std::move(view);
    aboutWindow_ = std::move(box);
}

} // namespace korva
