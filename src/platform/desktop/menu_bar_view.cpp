/*
 * Draws a tree of menu items as a bar with popups in a Dear ImGui context of its own and reports
 * the command id chosen in a frame. Feed decides from the state the last Draw left whether the bar
 * takes an event, and notes keyboard requests to open a popup. Draw walks the items recursively,
 * serves those requests and records for the next Feed whether a popup is open. Bitmap items get
 * textures cached by the item's address, so the cache is emptied when the items are replaced.
 */
#include "platform/desktop/menu_bar_view.h"

#include "platform/cp932.h"
#include "platform/desktop/imgui_context_scope.h"
#include "platform/desktop/imgui_fonts.h"

#include <imgui_impl_sdl.h>
#include <imgui_impl_sdlrenderer.h>

#include <cctype>
#include <string>

namespace korva {

namespace {

std::string AllLabels(const std::vector<MenuBarItem>& items) {
    std::string all;
    for (const MenuBarItem& i : items)
        all += MenuLabel(i.text) + AllLabels(i.children);
    return all;
}

bool IsPopup(const MenuBarItem& i) {
    return (i.flags & kMfPopup) != 0;
}
bool IsEnabled(const MenuBarItem& i) {
    return (i.flags & (kMfGrayed | kMfDisabled)) == 0;
}

} // namespace

std::string MenuLabel(const std::string& sjis) {
    std::string out;
    // Going byte by byte is enough here: "&" is 0x26 and the second byte of a Shift-JIS character
    // is at least 0x40, so a mark cannot be taken from inside a character.
    for (std::size_t i = 0; i < sjis.size(); ++i) {
        // A mark at the very end has nothing to mark and stays in the label. "&File" gives "File",
        // "A&&B" gives "A&B".
        if (sjis[i] == '&' && i + 1 < sjis.size()) {
            ++i; // "&&" is one "&"; "&X" is X with its mark
        }
        out += sjis[i];
    }
    return Cp932ToUtf8(out);
}

char MenuAccessKey(const std::string& sjis) {
    for (std::size_t i = 0; i + 1 < sjis.size(); ++i) {
        if (sjis[i] == '&' && sjis[i + 1] != '&')
            return static_cast<char>(std::toupper(static_cast<unsigned char>(sjis[i + 1])));
        // Reached for "&&": the second "&" is stepped over, so that in "A&&B&C" it does not pair
        // with the "B". The result is 'C'.
        if (sjis[i] == '&')
            ++i;
    }
    return 0;
}

std::unique_ptr<MenuBarView> MenuBarView::Create(SDL_Window* window, SDL_Renderer* renderer) {
    ImGuiContext* previous = ImGui::GetCurrentContext();
    ImGuiContext* context = ImGui::CreateContext();
    // ImGui calls work on the current context, so the new one is made current for the setup and
    // the previous one put back on success and failure alike.
    ImGui::SetCurrentContext(context);
    ImGuiIO& io = ImGui::GetIO();
    io.IniFilename = nullptr;
    io.LogFilename = nullptr;
    io.ConfigFlags |= ImGuiConfigFlags_NoMouseCursorChange | ImGuiConfigFlags_NavEnableKeyboard;
    // ImGui's font configuration points to the glyph ranges instead of copying them. On the heap
    // they keep their address when they move into the view, which holds them until after the
    // context is destroyed.
    auto ranges = std::make_unique<ImVector<ImWchar>>();
    // The window menu's own texts; script menus' characters are mostly in
    // the Japanese ranges the face adds.
    ImFont* font = AddJapaneseFont(*io.Fonts, "ﾍﾙﾌﾟﾊﾞｰｼﾞｮﾝ情報", *ranges);
    if (!font)
        io.Fonts->AddFontDefault();
    ImGuiStyle& style = ImGui::GetStyle();
    ImGui::StyleColorsLight(&style);
    style.WindowRounding = 0;
    style.PopupRounding = 0;
    style.FrameRounding = 0;
    style.WindowBorderSize = 1;
    style.PopupBorderSize = 1;
    style.FramePadding = ImVec2(6, (kHeight - kBoxFontPixels) / 2);
    style.Colors[ImGuiCol_MenuBarBg] = ClassicRgb(192, 192, 192);
    style.Colors[ImGuiCol_PopupBg] = ClassicRgb(192, 192, 192);
    style.Colors[ImGuiCol_Text] = ClassicRgb(0, 0, 0);
    style.Colors[ImGuiCol_TextDisabled] = ClassicRgb(128, 128, 128);
    // A light highlight: the text stays black and readable on it.
    style.Colors[ImGuiCol_Header] = ClassicRgb(160, 184, 224);
    style.Colors[ImGuiCol_HeaderHovered] = ClassicRgb(160, 184, 224);
    style.Colors[ImGuiCol_HeaderActive] = ClassicRgb(128, 160, 208);
    style.Colors[ImGuiCol_Border] = ClassicRgb(64, 64, 64);
    bool ok = io.Fonts->Build() && ImGui_ImplSDL2_InitForSDLRenderer(window) &&
              ImGui_ImplSDLRenderer_Init(renderer);
    ImGui::SetCurrentContext(previous);
    if (!ok) {
        ImGui::DestroyContext(context);
        return nullptr;
    }
    return std::make_unique<MenuBarView>(window, renderer, context, std::move(ranges));
}

MenuBarView::MenuBarView(SDL_Window* window, SDL_Renderer* renderer, ImGuiContext* context,
                         std::unique_ptr<ImVector<ImWchar>> ranges)
    : window_(window), renderer_(renderer), context_(context), ranges_(std::move(ranges)) {}

MenuBarView::~MenuBarView() {
    textures_.clear();
    {
        // The shutdown calls find their backend data in the current context, so they need the
        // scope, and the context must outlive them.
        ImGuiContextScope scope(context_);
        ImGui_ImplSDLRenderer_Shutdown();
        ImGui_ImplSDL2_Shutdown();
    }
    ImGui::DestroyContext(context_);
}

void MenuBarView::SetItems(std::vector<MenuBarItem> items) {
    // The cache is keyed by the addresses of the old items; a new item could land at the same
    // address and would then show the old picture.
    textures_.clear();
    items_ = std::move(items);
    (void)AllLabels;
}

bool MenuBarView::Feed(const SDL_Event& event) {
    bool take = active_;
    switch (event.type) {
    case SDL_MOUSEMOTION:
        take = take || event.motion.y < kHeight;
        break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
        take = take || event.button.y < kHeight;
        break;
    case SDL_KEYDOWN: {
        SDL_Keycode k = event.key.keysym.sym;
        const bool alt = (event.key.keysym.mod & KMOD_ALT) != 0;
        if (k == SDLK_F10 && !active_) {
            keyboardEntry_ = true;
            take = true;
        } else if (alt && k >= SDLK_a && k <= SDLK_z && !active_) {
            // SDL key codes of letters are consecutive from SDLK_a, so Alt+C gives 'A' + 2 = 'C',
            // the upper case MenuAccessKey returns.
            accessKey_ = static_cast<char>('A' + (k - SDLK_a));
            take = true;
        }
        break;
    }
    case SDL_KEYUP:
        // Alt counts on release, when it is known whether a letter came with it: a pending access
        // key keeps the first popup from opening instead.
        if ((event.key.keysym.sym == SDLK_LALT || event.key.keysym.sym == SDLK_RALT) && !active_ &&
            !accessKey_) {
            keyboardEntry_ = true;
            take = true;
        }
        break;
    default:
        break;
    }
    if (take) {
        ImGuiContextScope scope(context_);
        // Enter chooses the highlighted item, as in the system's menus (the
        // navigation of Dear ImGui chooses with Space).
        SDL_Event e = event;
        if ((e.type == SDL_KEYDOWN || e.type == SDL_KEYUP) &&
            (e.key.keysym.sym == SDLK_RETURN || e.key.keysym.sym == SDLK_KP_ENTER)) {
            // Press and release are both rewritten, otherwise ImGui would see Space go down and
            // never come up. The event is changed in a copy.
            e.key.keysym.sym = SDLK_SPACE;
            e.key.keysym.scancode = SDL_SCANCODE_SPACE;
        }
        ImGui_ImplSDL2_ProcessEvent(&e);
    }
    return take;
}

SDL_Texture* MenuBarView::BitmapTexture(const MenuBarItem& item) {
    for (auto& [owner, texture] : textures_)
        if (owner == &item)
            return texture.get();
    const Framebuffer& fb = item.bitmap;
    if (fb.width <= 0 || fb.height <= 0)
        return nullptr;
    SdlTexturePtr t(SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STATIC,
                                      fb.width, fb.height));
    if (!t)
        return nullptr;
    SDL_UpdateTexture(t.get(), nullptr, fb.pixels.data(), fb.width * 4);
    SDL_Texture* raw = t.get();
    textures_.emplace_back(&item, std::move(t));
    return raw;
}

void MenuBarView::DrawItems(const std::vector<MenuBarItem>& items, std::size_t depth,
                            std::optional<std::uint32_t>& chosen) {
    for (std::size_t n = 0; n < items.size(); ++n) {
        const MenuBarItem& item = items[n];
        // The index in the id keeps items with equal texts apart, and it must be pushed before
        // OpenPopup so that BeginMenu below computes the same popup id.
        ImGui::PushID(static_cast<int>(n));
        if (item.flags & kMfSeparator) {
            ImGui::Separator();
        } else if (IsPopup(item)) {
            std::string label = MenuLabel(item.text);
            if (depth == 0 &&
                (keyboardEntry_ || (accessKey_ && MenuAccessKey(item.text) == *accessKey_))) {
                ImGui::OpenPopup(label.c_str());
                // Both requests are used up by the first match, so a single popup opens even when
                // two share an access key.
                keyboardEntry_ = false;
                accessKey_.reset();
            }
            if (ImGui::BeginMenu(label.c_str(), IsEnabled(item))) {
                DrawItems(item.children, depth + 1, chosen);
                // An open popup takes its items' access keys.
                for (const MenuBarItem& c : item.children) {
                    char key = MenuAccessKey(c.text);
                    if (key && !IsPopup(c) && IsEnabled(c) &&
                        ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_A) + (key - 'A'), false) &&
                        key >= 'A' && key <= 'Z') {
                        chosen = c.id;
                        ImGui::CloseCurrentPopup();
                    }
                }
                ImGui::EndMenu();
            }
        } else if (item.flags & kMfBitmap) {
            if (SDL_Texture* t = BitmapTexture(item)) {
                ImVec2 size(static_cast<float>(item.bitmap.width),
                            static_cast<float>(item.bitmap.height));
                // Selectable moves the cursor on, so the position is read first; the picture is
                // then drawn over the item at that place.
                ImVec2 at = ImGui::GetCursorScreenPos();
                if (ImGui::Selectable("##bitmap", false,
                                      IsEnabled(item) ? 0 : ImGuiSelectableFlags_Disabled, size))
                    chosen = item.id;
                ImGui::GetWindowDrawList()->AddImage(t, at, ImVec2(at.x + size.x, at.y + size.y));
            }
        } else {
            std::string label = MenuLabel(item.text);
            if (ImGui::MenuItem(label.c_str(), nullptr, (item.flags & kMfChecked) != 0,
                                IsEnabled(item)))
                chosen = item.id;
        }
        ImGui::PopID();
    }
}

std::optional<std::uint32_t> MenuBarView::Draw(int top) {
    ImGuiContextScope scope(context_);
    ImGui_ImplSDLRenderer_NewFrame();
    ImGui_ImplSDL2_NewFrame();
    ImGui::NewFrame();
    std::optional<std::uint32_t> chosen;
    int width = 0, height = 0;
    SDL_GetWindowSize(window_, &width, &height);
    ImGui::SetNextWindowPos(ImVec2(0, static_cast<float>(top)));
    ImGui::SetNextWindowSize(ImVec2(static_cast<float>(width), static_cast<float>(kHeight)));
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0, 0));
    // ImGui's default minimum window size is larger than the bar, so it is lowered. Begin reads
    // both values, after which they can be popped.
    ImGui::PushStyleVar(ImGuiStyleVar_WindowMinSize, ImVec2(1, 1));
    ImGui::Begin("##menubar", nullptr,
                 ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove |
                     ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_MenuBar |
                     ImGuiWindowFlags_NoBackground);
    ImGui::PopStyleVar(2);
    if (ImGui::BeginMenuBar()) {
        DrawItems(items_, 0, chosen);
        ImGui::EndMenuBar();
    }
    ImGui::End();
    const bool wasActive = active_;
    // Asked after End, when no popup is being built, so the query covers the whole popup stack.
    // Feed goes by this value until the next Draw.
    active_ = ImGui::IsPopupOpen(nullptr, ImGuiPopupFlags_AnyPopupId);
    // The frame after a popup closed draws the bar without it.
    settling_ = (wasActive && !active_) || chosen.has_value();
    // A request that matched no popup ends with this frame instead of opening one later.
    keyboardEntry_ = false;
    accessKey_.reset();
    ImGui::Render();
    ImGui_ImplSDLRenderer_RenderDrawData(ImGui::GetDrawData());
    return chosen;
}

} // namespace korva
