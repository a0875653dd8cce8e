#include "platform/desktop/game_window.h"

#include "platform/cp932.h"

#include <algorithm>
#include <cstdint>

namespace korva {

namespace {

constexpr std::uint32_t kWsCaption = 0x00C00000;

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
    std::string title = Cp932ToUtf8(desc.caption);
    SdlWindowPtr window(SDL_CreateWindow(title.c_str(), ClientPos(desc.x, dx),
                                         ClientPos(desc.y, dy),
                                         AtLeastOne(BoundClientExtent(desc.clientWidth)),
                                         AtLeastOne(BoundClientExtent(desc.clientHeight)), flags));
    if (!window)
        return nullptr;
    SdlRendererPtr renderer = CreateRendererFor(window.get());
    if (!renderer)
        return nullptr;
    auto w = std::make_unique<GameWindow>(std::move(window), std::move(renderer));
    w->SetGeometry(desc);
    w->ResizePixels(desc.clientWidth, desc.clientHeight);
    return w;
}

GameWindow::GameWindow(SdlWindowPtr window, SdlRendererPtr renderer)
    : window_(std::move(window)), renderer_(std::move(renderer)) {}

void GameWindow::SetGeometry(const WindowDesc& desc) {
    int dx = 0, dy = 0;
    ClientOffset(desc, dx, dy);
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
    SDL_SetWindowPosition(window_.get(), clientX_, clientY_);
    if (BoundClientExtent(clientWidth) == pixels_.width &&
        BoundClientExtent(clientHeight) == pixels_.height)
        return false;
    SDL_SetWindowSize(window_.get(), AtLeastOne(BoundClientExtent(clientWidth)),
                      AtLeastOne(BoundClientExtent(clientHeight)));
    ResizePixels(clientWidth, clientHeight);
    return true;
}

void GameWindow::Show(bool show) {
    if (show) {
        SDL_ShowWindow(window_.get());
        // Some window managers place a window where they like when it is
        // mapped; the engine's geometry wins.
        SDL_SetWindowPosition(window_.get(), clientX_, clientY_);
    } else {
        SDL_HideWindow(window_.get());
    }
    shown_ = show;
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
        // 1:1 at the top-left corner, never stretched to a size the window
        // manager forced on the window.
        SDL_Rect dst{0, 0, textureWidth_, textureHeight_};
        SDL_RenderCopy(renderer_.get(), texture_.get(), nullptr, &dst);
    }
    SDL_RenderPresent(renderer_.get());
}

} // namespace korva
