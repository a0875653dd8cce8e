/*
 * Makes a small captioned box as its own SDL window and draws it with Dear ImGui. Create builds
 * the context, font atlas and style first, measures the content with that font, then makes the SDL
 * window and renderer at that size and binds the ImGui backends to them. After that Feed gathers
 * events, NeedsFrame tells when drawing is due, and Frame draws caption and content and then
 * forgets the gathered keys. ImGui's current context is global, so Create, Feed, Frame and the
 * destructor enter this window's context through a scope, and the drawing helpers rely on their
 * caller having done so.
 */
#include "platform/desktop/imgui_window.h"

#include "platform/desktop/imgui_context_scope.h"
#include "platform/desktop/imgui_fonts.h"

#include <imgui_impl_sdl.h>
#include <imgui_impl_sdlrenderer.h>

#include <algorithm>
#include <cmath>
#include <utility>

namespace korva {

namespace {

// Owns a context until a window takes it over.
struct ContextOwner {
    ImGuiContext* context = nullptr;
    // Covers the early returns of Create. The owner is declared there before the context scope, so
    // the scope ends first and the context is destroyed after it.
    ~ContextOwner() {
        if (context)
            ImGui::DestroyContext(context);
    }
    ImGuiContext* Release() { return std::exchange(context, nullptr); }
};

// The grey, square look of the era's dialogs.
void ApplyClassicStyle() {
    ImGuiStyle& style = ImGui::GetStyle();
    ImGui::StyleColorsLight(&style);
    style.WindowPadding = ImVec2(0, 0);
    style.WindowRounding = 0;
    style.WindowBorderSize = 1;
    style.FrameRounding = 0;
    style.FrameBorderSize = 1;
    style.FramePadding = ImVec2(4, 3);
    style.ItemSpacing = ImVec2(8, 6);
    style.Colors[ImGuiCol_WindowBg] = ClassicRgb(192, 192, 192);
    style.Colors[ImGuiCol_Text] = ClassicRgb(0, 0, 0);
    style.Colors[ImGuiCol_Border] = ClassicRgb(64, 64, 64);
    style.Colors[ImGuiCol_BorderShadow] = ImVec4(0, 0, 0, 0);
    style.Colors[ImGuiCol_Button] = ClassicRgb(192, 192, 192);
    style.Colors[ImGuiCol_ButtonHovered] = ClassicRgb(208, 208, 208);
    style.Colors[ImGuiCol_ButtonActive] = ClassicRgb(160, 160, 160);
    // The three field states share one white, so that a field does not change colour under the
    // mouse.
    style.Colors[ImGuiCol_FrameBg] = ClassicRgb(255, 255, 255);
    style.Colors[ImGuiCol_FrameBgHovered] = ClassicRgb(255, 255, 255);
    style.Colors[ImGuiCol_FrameBgActive] = ClassicRgb(255, 255, 255);
    style.Colors[ImGuiCol_TextSelectedBg] = ClassicRgb(0, 0, 128);
    style.Colors[ImGuiCol_NavHighlight] = ImVec4(0, 0, 0, 0);
}

} // namespace

std::unique_ptr<ImGuiWindow> ImGuiWindow::Create(const ImGuiWindowSpec& spec) {
    ContextOwner owned;
    owned.context = ImGui::CreateContext();
    ImGuiContextScope scope(owned.context);

    ImGuiIO& io = ImGui::GetIO();
    // Nothing is written outside the mapped drives: no settings or log files.
    io.IniFilename = nullptr;
    io.LogFilename = nullptr;
    // The mouse cursor belongs to the game (scripts may hide it).
    io.ConfigFlags |= ImGuiConfigFlags_NoMouseCursorChange;
    // The atlas keeps a pointer to the range data, so the vector lives on the heap and can pass to
    // the window without moving.
    auto ranges = std::make_unique<ImVector<ImWchar>>();
    ImFont* font = AddJapaneseFont(*io.Fonts, spec.title + spec.glyphText, *ranges);
    if (!font)
        font = io.Fonts->AddFontDefault();
    // Built before any SDL window exists, because measure needs real glyph widths to size it.
    if (!io.Fonts->Build())
        return nullptr;
    ApplyClassicStyle();

    ImVec2 content = spec.measure ? spec.measure(font) : ImVec2(200, 80);
    // Rounded up so that a fraction never cuts off the last pixel: the default 200 x 80 content
    // gives a 200 x 100 window with the 20-pixel caption.
    int width = static_cast<int>(std::ceil(content.x));
    int height = static_cast<int>(std::ceil(content.y + kCaptionHeight));
    int x = static_cast<int>(SDL_WINDOWPOS_CENTERED);
    int y = static_cast<int>(SDL_WINDOWPOS_CENTERED);
    if (spec.owner && spec.centreOnScreen) {
        // SDL reports a failed lookup as a negative index; the box then goes to display 0.
        const int display = std::max(SDL_GetWindowDisplayIndex(spec.owner), 0);
        x = static_cast<int>(SDL_WINDOWPOS_CENTERED_DISPLAY(display));
        y = x;
    } else if (spec.owner) {
        // Centred by half the size difference: an owner at x 100, 640 wide, puts a 200-wide box at
        // 100 + 220 = 320. A box larger than its owner sticks out evenly on both sides.
        int ox = 0, oy = 0, ow = 0, oh = 0;
        SDL_GetWindowPosition(spec.owner, &ox, &oy);
        SDL_GetWindowSize(spec.owner, &ow, &oh);
        x = ox + (ow - width) / 2;
        y = oy + (oh - height) / 2;
    }
    // Hidden until the hit test and the owner are set, so that it first appears complete.
    Uint32 flags = SDL_WINDOW_HIDDEN | SDL_WINDOW_BORDERLESS;
    // A box over a window kept on top would be hidden behind it.
    if (spec.owner && (SDL_GetWindowFlags(spec.owner) & SDL_WINDOW_ALWAYS_ON_TOP))
        flags |= SDL_WINDOW_ALWAYS_ON_TOP;
    SdlWindowPtr window(SDL_CreateWindow(spec.title.c_str(), x, y, width, height, flags));
    if (!window)
        return nullptr;
    SdlRendererPtr renderer = CreateRendererFor(window.get());
    if (!renderer)
        return nullptr;
    // Create has no failure return after this point, so shutting the backends down can be left to
    // the destructor.
    ImGui_ImplSDL2_InitForSDLRenderer(window.get());
    ImGui_ImplSDLRenderer_Init(renderer.get());

    SDL_Window* raw = window.get();
    auto w = std::make_unique<ImGuiWindow>(std::move(window), std::move(renderer), owned.Release(),
                                           std::move(ranges), spec);
    // SDL keeps this raw pointer for its callbacks, so the object must stay at one address;
    // handing on the unique_ptr does not move it.
    SDL_SetWindowHitTest(raw, &ImGuiWindow::HitTest, w.get());
    if (spec.owner)
        SDL_SetWindowModalFor(raw, spec.owner);
    SDL_ShowWindow(raw);
    SDL_RaiseWindow(raw);
    return w;
}

ImGuiWindow::ImGuiWindow(SdlWindowPtr window, SdlRendererPtr renderer, ImGuiContext* context,
                         std::unique_ptr<ImVector<ImWchar>> ranges, const ImGuiWindowSpec& spec)
    : window_(std::move(window)), renderer_(std::move(renderer)), context_(context),
      ranges_(std::move(ranges)), closeButton_(spec.closeButton), title_(spec.title) {}

// The backends keep their state in the context and use the renderer, so they are shut down while
// the context is current and before the members release renderer and window.
ImGuiWindow::~ImGuiWindow() {
    {
        ImGuiContextScope scope(context_);
        ImGui_ImplSDLRenderer_Shutdown();
        ImGui_ImplSDL2_Shutdown();
    }
    ImGui::DestroyContext(context_);
}

// A close request stays set until IgnoreCloseRequest. Repeats are kept out of the key list only;
// ImGui still gets them, so a held key goes on working in a text field.
void ImGuiWindow::Feed(const SDL_Event& event) {
    if (event.type == SDL_WINDOWEVENT && event.window.event == SDL_WINDOWEVENT_CLOSE)
        closeRequested_ = true;
    if (event.type == SDL_KEYDOWN && !event.key.repeat)
        keysPressed_.push_back(event.key.keysym.sym);
    ImGuiContextScope scope(context_);
    ImGui_ImplSDL2_ProcessEvent(&event);
    fed_ = true;
}

bool ImGuiWindow::NeedsFrame() const {
    // Hover and caret changes need a frame now and then even without events.
    constexpr Uint32 kIdleFrameMs = 250;
    // The unsigned subtraction survives the wrap of the tick counter: a last frame 10 ms before
    // the wrap and a tick of 240 after it give 250, and a frame is due.
    return fed_ || SDL_GetTicks() - lastFrame_ >= kIdleFrameMs;
}

bool ImGuiWindow::KeyPressed(SDL_Keycode key) const {
    for (SDL_Keycode k : keysPressed_)
        if (k == key)
            return true;
    return false;
}

void ImGuiWindow::Frame(const std::function<void()>& content) {
    ImGuiContextScope scope(context_);
    // The backends go first: they hand ImGui the display size, time and mouse state that NewFrame
    // works from.
    ImGui_ImplSDLRenderer_NewFrame();
    ImGui_ImplSDL2_NewFrame();
    ImGui::NewFrame();

    const ImGuiViewport* viewport = ImGui::GetMainViewport();
    ImGui::SetNextWindowPos(viewport->Pos);
    ImGui::SetNextWindowSize(viewport->Size);
    ImGui::Begin("##box", nullptr,
                 ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove |
                     ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoBringToFrontOnFocus);
    DrawCaption();
    // DrawCaption may have left the cursor at the close button, so the content's start is set
    // explicitly.
    ImGui::SetCursorPos(ImVec2(0, kCaptionHeight));
    content();
    ImGui::End();
    ImGui::Render();

    SDL_SetRenderDrawColor(renderer_.get(), 192, 192, 192, 255);
    SDL_RenderClear(renderer_.get());
    ImGui_ImplSDLRenderer_RenderDrawData(ImGui::GetDrawData());
    SDL_RenderPresent(renderer_.get());

    // Cleared only after the content has run, so that it can ask KeyPressed; a key is thus seen by
    // one frame.
    keysPressed_.clear();
    fed_ = false;
    lastFrame_ = SDL_GetTicks();
}

void ImGuiWindow::DrawCaption() {
    ImDrawList* draw = ImGui::GetWindowDrawList();
    ImVec2 pos = ImGui::GetWindowPos();
    float width = ImGui::GetWindowWidth();
    ImVec2 end(pos.x + width, pos.y + kCaptionHeight);
    const ImU32 navy = IM_COL32(0, 0, 128, 255);
    const ImU32 blue = IM_COL32(16, 132, 208, 255);
    // The colours go clockwise from the top left, so this order fades from navy on the left to
    // blue on the right.
    draw->AddRectFilledMultiColor(pos, end, navy, blue, blue, navy);
    draw->AddText(ImVec2(pos.x + 4, pos.y + 2), IM_COL32(255, 255, 255, 255), title_.c_str());
    if (!closeButton_)
        return;
    // In a 200-wide window the button starts at x 180 and ends at 198, two pixels from the edge.
    ImGui::SetCursorPos(ImVec2(width - kCloseButtonWidth - 2, 2));
    if (ClassicButton("##close", ImVec2(kCloseButtonWidth, kCaptionHeight - 4)))
        closeRequested_ = true;
    // ClassicButton adds only lines after its ImGui button, so the last item is still that button
    // and the cross can be placed from its rectangle.
    ImVec2 a = ImGui::GetItemRectMin();
    ImVec2 b = ImGui::GetItemRectMax();
    const ImU32 black = IM_COL32(0, 0, 0, 255);
    draw->AddLine(ImVec2(a.x + 5, a.y + 4), ImVec2(b.x - 5, b.y - 4), black, 2.0f);
    draw->AddLine(ImVec2(a.x + 5, b.y - 4), ImVec2(b.x - 5, a.y + 4), black, 2.0f);
}

bool ClassicButton(const char* label, ImVec2 size, bool isDefault) {
    // ImGui's own border is switched off for this button, since the bevel below takes its place.
    ImGui::PushStyleVar(ImGuiStyleVar_FrameBorderSize, 0.0f);
    bool pressed = ImGui::Button(label, size);
    ImGui::PopStyleVar();
    ImDrawList* draw = ImGui::GetWindowDrawList();
    ImVec2 a = ImGui::GetItemRectMin();
    ImVec2 b = ImGui::GetItemRectMax();
    // Dragging the mouse off a held button raises it again, as letting go there does not press it.
    const bool held = ImGui::IsItemActive() && ImGui::IsItemHovered();
    const ImU32 white = IM_COL32(255, 255, 255, 255);
    const ImU32 grey = IM_COL32(128, 128, 128, 255);
    const ImU32 black = IM_COL32(0, 0, 0, 255);
    // One-pixel lines as filled rectangles, so that they stay crisp.
    auto hline = [&](float x0, float x1, float y, ImU32 c) {
        draw->AddRectFilled(ImVec2(x0, y), ImVec2(x1, y + 1), c);
    };
    auto vline = [&](float x, float y0, float y1, ImU32 c) {
        draw->AddRectFilled(ImVec2(x, y0), ImVec2(x + 1, y1), c);
    };
    if (isDefault) {
        // This frame lies one pixel outside the button's size, so the layout has to leave room for
        // it.
        draw->AddRect(ImVec2(a.x - 1, a.y - 1), ImVec2(b.x + 1, b.y + 1), black);
    }
    if (held) {
        hline(a.x, b.x, a.y, black);
        vline(a.x, a.y, b.y, black);
        hline(a.x + 1, b.x - 1, a.y + 1, grey);
        vline(a.x + 1, a.y + 1, b.y - 1, grey);
        hline(a.x, b.x, b.y - 1, white);
        vline(b.x - 1, a.y, b.y, white);
    } else {
        // The white lines stop one pixel short, leaving the top-right and bottom-left corners to
        // the black edge.
        hline(a.x, b.x - 1, a.y, white);
        vline(a.x, a.y, b.y - 1, white);
        hline(a.x, b.x, b.y - 1, black);
        vline(b.x - 1, a.y, b.y, black);
        hline(a.x + 1, b.x - 1, b.y - 2, grey);
        vline(b.x - 2, a.y + 1, b.y - 1, grey);
    }
    return pressed;
}

SDL_HitTestResult ImGuiWindow::HitTest(SDL_Window* window, const SDL_Point* point, void* self) {
    auto* w = static_cast<ImGuiWindow*>(self);
    int width = 0, height = 0;
    SDL_GetWindowSize(window, &width, &height);
    // Dragging takes the mouse away from ImGui, so the close button must stay outside the
    // draggable part. At width 200 the limit is 178, two pixels left of the button DrawCaption
    // places at 180.
    float closeLeft = w->closeButton_ ? static_cast<float>(width) - kCloseButtonWidth - 4
                                      : static_cast<float>(width);
    if (static_cast<float>(point->y) < kCaptionHeight && static_cast<float>(point->x) < closeLeft)
        return SDL_HITTEST_DRAGGABLE;
    return SDL_HITTEST_NORMAL;
}

} // namespace korva
