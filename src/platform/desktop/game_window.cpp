#include "platform/desktop/game_window.h"

#include "platform/cp932.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <utility>

namespace korva {

namespace {

constexpr std::uint32_t kWsCaption = 0x00C00000;
constexpr std::uint32_t kWsThickFrame = 0x00040000;
constexpr std::uint32_t kWsMinimizeBox = 0x00020000;
constexpr std::uint32_t kWsPopup = 0x80000000;
constexpr std::uint32_t kWsMaximizeBox = 0x00010000;

// The classic frame around the client area, from the engine's own outer and
// client sizes: the side frames are equal and the bottom frame is as wide as
// a side frame, so the rest of the height is caption and menu.
// Worked out in 64 bits: the engine's sizes may lie anywhere in the int range.
void ClientOffset(const WindowDesc& d, int& dx, int& dy) {
    const std::int64_t x = std::max<std::int64_t>(0, (std::int64_t{d.width} - d.clientWidth) / 2);
    const std::int64_t y = std::max<std::int64_t>(0, std::int64_t{d.height} - d.clientHeight - x);
    dx = static_cast<int>(std::min<std::int64_t>(x, kMaxClientExtent));
    dy = static_cast<int>(std::min<std::int64_t>(y, kMaxClientExtent));
}

// A screen position of the client area, kept inside the int range.
int ClientPos(int outer, int offset) {
    return static_cast<int>(
        std::clamp<std::int64_t>(std::int64_t{outer} + offset, INT32_MIN / 2, INT32_MAX / 2));
}

int AtLeastOne(int v) {
    return v < 1 ? 1 : v;
}

} // namespace

std::unique_ptr<GameWindow> GameWindow::Create(const WindowDesc& desc) {
    int dx = 0, dy = 0;
    ClientOffset(desc, dx, dy);
    Uint32 flags = SDL_WINDOW_HIDDEN;
    // Windows without a caption (pop-ups, full-screen surfaces) get no frame
    // from the window manager either.
    if ((desc.style & kWsCaption) != kWsCaption)
        flags |= SDL_WINDOW_BORDERLESS;
    // Only a window with a sizing frame can be resized by the player.
    if (desc.style & kWsThickFrame)
        flags |= SDL_WINDOW_RESIZABLE;
    std::string title = Cp932ToUtf8(desc.caption);
    // A window with a menu shows its bar above the picture.
    const int bar = desc.hasMenu ? MenuBarView::kHeight : 0;
    SdlWindowPtr window(
        SDL_CreateWindow(title.c_str(), ClientPos(desc.x, dx), ClientPos(desc.y, dy - bar),
                         AtLeastOne(BoundClientExtent(desc.clientWidth)),
                         AtLeastOne(BoundClientExtent(desc.clientHeight) + bar), flags));
    if (!window)
        return nullptr;
    SdlRendererPtr renderer = CreateRendererFor(window.get());
    if (!renderer)
        return nullptr;
    auto w = std::make_unique<GameWindow>(std::move(window), std::move(renderer));
    w->hasMenu_ = desc.hasMenu;
    w->owner_ = desc.owner;
    w->resizable_ = (desc.style & kWsThickFrame) != 0;
    w->maximizeBox_ = (desc.style & kWsMaximizeBox) != 0;
    // Pop-ups are left to the window manager: it may iconify them together
    // with the main window.
    w->refusesMinimize_ = (desc.style & kWsPopup) == 0 && (desc.style & kWsCaption) == kWsCaption &&
                          (desc.style & kWsMinimizeBox) == 0;
    w->SetGeometry(desc);
    w->ResizePixels(desc.clientWidth, desc.clientHeight);
    return w;
}

GameWindow::GameWindow(SdlWindowPtr window, SdlRendererPtr renderer)
    : window_(std::move(window)), renderer_(std::move(renderer)) {}

void GameWindow::SetGeometry(const WindowDesc& desc) {
    int dx = 0, dy = 0;
    ClientOffset(desc, dx, dy);
    frameWidth_ = static_cast<int>(
        std::clamp<std::int64_t>(std::int64_t{desc.width} - desc.clientWidth, 0, kMaxClientExtent));
    frameHeight_ = static_cast<int>(std::clamp<std::int64_t>(
        std::int64_t{desc.height} - desc.clientHeight, 0, kMaxClientExtent));
    clientX_ = ClientPos(desc.x, dx);
    clientY_ = ClientPos(desc.y, dy);
}

void GameWindow::ResizePixels(int width, int height) {
    ResizeFramebuffer(pixels_, width, height);
}

bool GameWindow::Move(int x, int y, int width, int height, int clientWidth, int clientHeight) {
    WindowDesc d;
    d.x = x;
    d.y = y;
    d.width = width;
    d.height = height;
    d.clientWidth = clientWidth;
    d.clientHeight = clientHeight;
    SetGeometry(d);
    const bool resized = BoundClientExtent(clientWidth) != pixels_.width ||
                         BoundClientExtent(clientHeight) != pixels_.height;
    if (resized)
        ResizePixels(clientWidth, clientHeight);
    // In full screen the window keeps covering the display; only the
    // picture's size follows the engine.
    if (!fullScreen_)
        ApplyWindowedGeometry();
    return resized;
}

std::optional<std::pair<std::uint32_t, std::uint32_t>> GameWindow::UserResize(int width,
                                                                              int height) const {
    if (!resizable_ || fullScreen_)
        return std::nullopt;
    const int clientW = width, clientH = height - BarHeight();
    if (clientW == pixels_.width && clientH == pixels_.height)
        return std::nullopt;
    return std::make_pair(static_cast<std::uint32_t>(std::max(0, clientW + frameWidth_)),
                          static_cast<std::uint32_t>(std::max(0, clientH + frameHeight_)));
}

int GameWindow::BarHeight() const {
    return hasMenu_ ? MenuBarView::kHeight : 0;
}

bool GameWindow::MenuBarShown() const {
    // In full screen the bar shows while the engine keeps the client area
    // below it (the menu kept on screen, or brought down at the top edge).
    return hasMenu_ && (!fullScreen_ || clientY_ > 0);
}

void GameWindow::ApplyWindowedGeometry() {
    if (transform_) {
        const RealRect r =
            PlaceOnScreen(*transform_, clientX_, clientY_, pixels_.width, pixels_.height);
        SDL_SetWindowPosition(window_.get(), r.x, r.y);
        SDL_SetWindowSize(window_.get(), r.w, r.h);
        return;
    }
    SDL_SetWindowPosition(window_.get(), clientX_, clientY_ - BarHeight());
    SDL_SetWindowSize(window_.get(), AtLeastOne(pixels_.width),
                      AtLeastOne(pixels_.height + BarHeight()));
}

void GameWindow::SetScreenTransform(std::optional<ScreenTransform> t) {
    transform_ = t;
    if (!fullScreen_)
        ApplyWindowedGeometry();
    Redraw();
}

ScreenTransform GameWindow::PictureTransform() const {
    SDL_Rect r = PictureRect();
    int wx = 0, wy = 0;
    SDL_GetWindowPosition(window_.get(), &wx, &wy);
    return korva::PictureTransform(wx, wy, RealRect{r.x, r.y, r.w, r.h}, clientX_, clientY_,
                                   pixels_.width);
}

void GameWindow::SetFullScreen(bool on) {
    if (on == fullScreen_)
        return;
    fullScreen_ = on;
    if (on) {
        int display = SDL_GetWindowDisplayIndex(window_.get());
        SDL_Rect bounds{0, 0, 0, 0};
        if (SDL_GetDisplayBounds(display < 0 ? 0 : display, &bounds) != 0)
            SDL_GetWindowSize(window_.get(), &bounds.w, &bounds.h);
        screenBounds_ = bounds;
        coverTries_ = 0;
        SDL_SetWindowBordered(window_.get(), SDL_FALSE);
        SDL_SetWindowPosition(window_.get(), bounds.x, bounds.y);
        SDL_SetWindowSize(window_.get(), AtLeastOne(bounds.w), AtLeastOne(bounds.h));
        SDL_RaiseWindow(window_.get());
    } else {
        SDL_SetWindowBordered(window_.get(), SDL_TRUE);
        ApplyWindowedGeometry();
    }
    Redraw();
}

void GameWindow::KeepCoveringScreen() {
    if (!fullScreen_ || coverTries_ >= kCoverTries)
        return;
    int x = 0, y = 0, w = 0, h = 0;
    SDL_GetWindowPosition(window_.get(), &x, &y);
    SDL_GetWindowSize(window_.get(), &w, &h);
    const SDL_Rect& b = screenBounds_;
    if (x == b.x && y == b.y && w == b.w && h == b.h)
        return;
    // A window manager that took the frame away after the window was placed
    // leaves it where the frame's corner was.
    ++coverTries_;
    SDL_SetWindowPosition(window_.get(), b.x, b.y);
    SDL_SetWindowSize(window_.get(), AtLeastOne(b.w), AtLeastOne(b.h));
}

SDL_Rect GameWindow::PictureRect() const {
    const int w = pixels_.width, h = pixels_.height;
    if (!fullScreen_ && transform_)
        return SDL_Rect{0, BarHeight(), static_cast<int>(w * transform_->scale),
                        static_cast<int>(h * transform_->scale)};
    if (!fullScreen_)
        return SDL_Rect{0, BarHeight(), w, h};
    int ww = 0, wh = 0;
    SDL_GetWindowSize(window_.get(), &ww, &wh);
    const RealRect r = FullScreenPicture(ww, wh, MenuBarShown() ? MenuBarView::kHeight : 0, w, h);
    return SDL_Rect{r.x, r.y, r.w, r.h};
}

bool GameWindow::ToClient(int windowX, int windowY, int& clientX, int& clientY) const {
    SDL_Rect r = PictureRect();
    if (MenuBarShown() && windowY < (fullScreen_ ? MenuBarView::kHeight : BarHeight()))
        return false;
    if (r.w <= 0 || r.h <= 0) {
        clientX = windowX;
        clientY = windowY - r.y;
        return true;
    }
    clientX =
        static_cast<int>(std::floor(static_cast<double>(windowX - r.x) * pixels_.width / r.w));
    clientY =
        static_cast<int>(std::floor(static_cast<double>(windowY - r.y) * pixels_.height / r.h));
    return true;
}

void GameWindow::FromClient(int clientX, int clientY, int& windowX, int& windowY) const {
    SDL_Rect r = PictureRect();
    if (pixels_.width <= 0 || pixels_.height <= 0) {
        windowX = clientX;
        windowY = clientY + r.y;
        return;
    }
    windowX = r.x + clientX * r.w / pixels_.width;
    windowY = r.y + clientY * r.h / pixels_.height;
}

void GameWindow::SetMenuBar(std::vector<MenuBarItem> items) {
    if (!hasMenu_)
        return;
    if (!menuBar_)
        menuBar_ = MenuBarView::Create(window_.get(), renderer_.get());
    if (menuBar_)
        menuBar_->SetItems(std::move(items));
    Redraw();
}

void GameWindow::ServiceMenuBar() {
    if (menuBar_ && MenuBarShown())
        Redraw();
}

void GameWindow::Show(bool show) {
    if (show) {
        SDL_ShowWindow(window_.get());
        // Some window managers place a window where they like when it is
        // mapped; the engine's geometry wins.
        if (!fullScreen_)
            ApplyWindowedGeometry();
    } else {
        SDL_HideWindow(window_.get());
    }
    shown_ = show;
}

void GameWindow::KeepOnTop(bool on) {
    if (on == onTop_)
        return;
    onTop_ = on;
    SDL_SetWindowAlwaysOnTop(window_.get(), on ? SDL_TRUE : SDL_FALSE);
}

void GameWindow::SetCaption(const std::string& sjisCaption) {
    SDL_SetWindowTitle(window_.get(), Cp932ToUtf8(sjisCaption).c_str());
}

bool GameWindow::ClientContains(int screenX, int screenY) const {
    return screenX >= clientX_ && screenY >= clientY_ && screenX < clientX_ + pixels_.width &&
           screenY < clientY_ + pixels_.height;
}

void GameWindow::Present() {
    const int w = pixels_.width, h = pixels_.height;
    // The engine may have replaced the framebuffer; only a consistent one is
    // shown.
    if (w <= 0 || h <= 0 ||
        pixels_.pixels.size() < static_cast<std::size_t>(w) * static_cast<std::size_t>(h)) {
        Redraw();
        return;
    }
    if (!texture_ || textureWidth_ != w || textureHeight_ != h) {
        texture_.reset(SDL_CreateTexture(renderer_.get(), SDL_PIXELFORMAT_RGB888,
                                         SDL_TEXTUREACCESS_STREAMING, w, h));
        textureWidth_ = texture_ ? w : 0;
        textureHeight_ = texture_ ? h : 0;
    }
    if (texture_)
        SDL_UpdateTexture(texture_.get(), nullptr, pixels_.pixels.data(), w * 4);
    Redraw();
}

void GameWindow::Redraw() {
    SDL_SetRenderDrawColor(renderer_.get(), 0, 0, 0, 255);
    SDL_RenderClear(renderer_.get());
    if (texture_) {
        // 1:1 below the menu bar, never stretched to a size the window
        // manager forced on the window; scaled only in full screen.
        SDL_Rect dst = PictureRect();
        if (!fullScreen_ && !transform_) {
            dst.w = textureWidth_;
            dst.h = textureHeight_;
        }
        SDL_RenderCopy(renderer_.get(), texture_.get(), nullptr, &dst);
    }
    if (menuBar_ && MenuBarShown()) {
        if (auto chosen = menuBar_->Draw(0))
            pendingChoice_ = chosen;
    }
    SDL_RenderPresent(renderer_.get());
}

} // namespace korva
