/*
 * Shows a fixed grid of text rows and a scroll bar drawn by hand, and turns mouse input on that
 * bar into scroll messages. The scroll position is not changed here: it is read from the source
 * whenever needed, so the rows move only after the receiver of the messages has updated it. A left
 * press starts either a thumb drag or a hold on an arrow or the track. OnMouse follows it to the
 * release, and Repeat has to be called regularly meanwhile for a hold to keep stepping.
 */
#include "platform/desktop/debug_window_view.h"

#include "platform/cp932.h"

#include <SDL.h>

#include <algorithm>

namespace korva {

namespace {

using Part = ScrollBarGeometry::Part;

// A held arrow or track steps again after the first delay, then at the rate.
constexpr std::uint32_t kRepeatDelayMs = 400, kRepeatRateMs = 100;

// Callers pass only the four stepping parts; the thumb reports through its own messages in
// OnMouse.
std::uint32_t CodeOf(Part part) {
    switch (part) {
    case Part::LineUp:
        return scroll::LineUp;
    case Part::PageUp:
        return scroll::PageUp;
    case Part::PageDown:
        return scroll::PageDown;
    case Part::LineDown:
        return scroll::LineDown;
    default:
        return scroll::EndScroll;
    }
}

// A raised face of the era's controls.
void RaisedBox(ImDrawList* draw, ImVec2 a, ImVec2 b) {
    draw->AddRectFilled(a, b, IM_COL32(192, 192, 192, 255));
    draw->AddLine(ImVec2(a.x, a.y), ImVec2(b.x - 1, a.y), IM_COL32(255, 255, 255, 255));
    draw->AddLine(ImVec2(a.x, a.y), ImVec2(a.x, b.y - 1), IM_COL32(255, 255, 255, 255));
    draw->AddLine(ImVec2(a.x, b.y - 1), ImVec2(b.x, b.y - 1), IM_COL32(64, 64, 64, 255));
    draw->AddLine(ImVec2(b.x - 1, a.y), ImVec2(b.x - 1, b.y), IM_COL32(64, 64, 64, 255));
}

void ArrowButton(ImDrawList* draw, ImVec2 a, ImVec2 b, bool up) {
    RaisedBox(draw, a, b);
    const float cx = (a.x + b.x) / 2, cy = (a.y + b.y) / 2;
    // The sign flips the triangle: for up, the base lies at cy + 2 and the tip at cy - 2.
    const float d = up ? -1.0f : 1.0f;
    draw->AddTriangleFilled(ImVec2(cx - 4, cy - 2 * d), ImVec2(cx + 4, cy - 2 * d),
                            ImVec2(cx, cy + 2 * d), IM_COL32(0, 0, 0, 255));
}

} // namespace

// Built anew on each call, so a change in the source's row count takes effect at once.
ScrollBarGeometry DebugWindowView::Bar() const {
    ScrollBarGeometry bar;
    bar.length = static_cast<int>(RowsSize().y);
    bar.button = kBarWidth;
    bar.page = kRows;
    bar.count = source_->RowCount();
    return bar;
}

// During a drag the thumb follows the pointer by pixels instead of jumping to the place of the
// source's current row.
int DebugWindowView::ThumbStart() const {
    return dragging_ ? dragStart_ : Bar().ThumbStart(source_->ScrollRow());
}

bool DebugWindowView::InBar(int x, int y) {
    return x >= static_cast<int>(RowsSize().x) && x < static_cast<int>(ContentSize().x) && y >= 0 &&
           y < static_cast<int>(RowsSize().y);
}

bool DebugWindowView::OnMouse(const SDL_Event& e, int x, int y,
                              std::vector<ScrollBarMessage>& out) {
    const ScrollBarGeometry bar = Bar();
    switch (e.type) {
    case SDL_MOUSEBUTTONDOWN: {
        if (!InBar(x, y))
            return false;
        // Other buttons, and presses during a drag or hold, are swallowed: they belong to the bar
        // but start nothing.
        if (e.button.button != SDL_BUTTON_LEFT || Held())
            return true;
        const int thumb = ThumbStart();
        const Part part = bar.PartAt(y, thumb);
        if (part == Part::Thumb) {
            dragging_ = true;
            dragStart_ = thumb;
            // Keeping the offset stops the thumb from jumping to the pointer. With the thumb at 40
            // and a press at 46, grab_ is 6, and moving to 60 puts the thumb at 54.
            grab_ = y - thumb;
            dragPosition_ = std::clamp(source_->ScrollRow(), 0, bar.Range());
            // Capture keeps motion and release events coming when the pointer leaves the window
            // during the drag.
            SDL_CaptureMouse(SDL_TRUE);
        } else if (part != Part::None) {
            held_ = part;
            heldAt_ = y;
            // The first step is sent right away; Repeat sends the next one after the longer delay.
            nextRepeat_ = SDL_GetTicks() + kRepeatDelayMs;
            out.push_back({CodeOf(part), 0});
        }
        return true;
    }
    case SDL_MOUSEMOTION:
        if (dragging_) {
            const int free = bar.TrackLength() - bar.ThumbLength();
            // The thumb stays between the two arrows. max(0, free) keeps the upper bound from
            // falling below the lower one, which std::clamp requires.
            dragStart_ = std::clamp(y - grab_, bar.button, bar.button + std::max(0, free));
            const int position = bar.PositionAt(dragStart_);
            // Several pixels can stand for the same row, so a message goes out only when the row
            // changes.
            if (position != dragPosition_) {
                dragPosition_ = position;
                out.push_back({scroll::ThumbTrack, position});
            }
            return true;
        }
        if (held_ != Part::None) {
            // Only y is followed, so moving sideways off the bar does not pause the repeat.
            heldAt_ = y;
            return true;
        }
        return InBar(x, y);
    case SDL_MOUSEBUTTONUP:
        if (e.button.button == SDL_BUTTON_LEFT && dragging_) {
            dragging_ = false;
            SDL_CaptureMouse(SDL_FALSE);
            // The final position comes before EndScroll, which closes the whole action. A release
            // without movement reports the row the drag began with.
            out.push_back({scroll::ThumbPosition, dragPosition_});
            out.push_back({scroll::EndScroll, 0});
            return true;
        }
        if (e.button.button == SDL_BUTTON_LEFT && held_ != Part::None) {
            held_ = Part::None;
            out.push_back({scroll::EndScroll, 0});
            return true;
        }
        return InBar(x, y);
    default:
        return false;
    }
}

void DebugWindowView::Repeat(std::vector<ScrollBarMessage>& out) {
    if (held_ == Part::None)
        return;
    const std::uint32_t now = SDL_GetTicks();
    // The signed difference stays right when the tick counter wraps: now = 5 and nextRepeat_ =
    // 0xFFFFFFFB give 10, so the step is due.
    if (static_cast<std::int32_t>(now - nextRepeat_) < 0)
        return;
    // Counting from now means a late call sends one step, not a burst of missed ones.
    nextRepeat_ = now + kRepeatRateMs;
    // The track steps only while the thumb has not reached the point held.
    if (Bar().PartAt(heldAt_, ThumbStart()) == held_)
        out.push_back({CodeOf(held_), 0});
}

void DebugWindowView::DrawBar(ImDrawList* draw, ImVec2 origin) const {
    const ScrollBarGeometry bar = Bar();
    const float x0 = origin.x + RowsSize().x, x1 = x0 + kBarWidth;
    const float top = origin.y, bottom = origin.y + RowsSize().y;
    draw->AddRectFilled(ImVec2(x0, top), ImVec2(x1, bottom), IM_COL32(224, 224, 224, 255));
    ArrowButton(draw, ImVec2(x0, top), ImVec2(x1, top + kBarWidth), true);
    ArrowButton(draw, ImVec2(x0, bottom - kBarWidth), ImVec2(x1, bottom), false);
    // Without anything to scroll the track stays empty.
    if (bar.Range() == 0)
        return;
    // The thumb's place counts from the top of the bar, arrow included, so only the bar's top is
    // added.
    const auto thumb = static_cast<float>(ThumbStart());
    RaisedBox(draw, ImVec2(x0, top + thumb),
              ImVec2(x1, top + thumb + static_cast<float>(bar.ThumbLength())));
}

void DebugWindowView::Draw() {
    window_->Frame([&] {
        ImDrawList* draw = ImGui::GetWindowDrawList();
        const ImVec2 origin(ImGui::GetWindowPos().x,
                            ImGui::GetWindowPos().y + ImGuiWindow::kCaptionHeight);
        const ImVec2 rowsEnd(origin.x + RowsSize().x, origin.y + RowsSize().y);
        draw->AddRectFilled(origin, rowsEnd, IM_COL32(255, 255, 255, 255));
        // Long or sideways-scrolled rows reach beyond the text area, and the clip cuts them at its
        // edges. It has to be popped before DrawBar, since the bar lies outside it.
        draw->PushClipRect(origin, rowsEnd, true);
        const int first = source_->ScrollRow();
        // Scrolling right moves the text left: column 3 shifts it by three cell widths.
        const float left = -static_cast<float>(source_->ScrollColumn() * kDebugCellWidth);
        const int count = source_->RowCount();
        // Stops at the grid's height or the last row, whichever comes first, leaving the rest
        // white.
        for (int r = 0; r < kRows && first + r < count; ++r) {
            std::string text = Cp932ToUtf8(source_->Row(first + r));
            if (text.empty())
                continue;
            draw->AddText(
                ImVec2(origin.x + left, origin.y + static_cast<float>(r * kDebugCellHeight)),
                IM_COL32(0, 0, 0, 255), text.c_str());
        }
        draw->PopClipRect();
        DrawBar(draw, origin);
    });
    dirty = false;
}

} // namespace korva
