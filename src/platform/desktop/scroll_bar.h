// A classic scroll bar's geometry along its length: an arrow button at each
// end, the track between them, and a thumb whose length shows the part in
// view against the whole. Plain arithmetic, without SDL, so that it can be
// checked without a display.
#pragma once

#include <algorithm>
#include <cstdint>

namespace korva {

// What a scroll bar sends: a scroll code with the thumb's position.
struct ScrollBarMessage {
    std::uint32_t code = 0;
    int position = 0;
};

struct ScrollBarGeometry {
    int length = 0; // the whole bar, in pixels
    int button = 0; // each arrow button
    int page = 1;   // positions in view
    int count = 0;  // positions in all

    static constexpr int kMinThumb = 8;

    // The highest position: the last page in view.
    int Range() const { return std::max(0, count - std::max(1, page)); }
    int TrackLength() const { return std::max(0, length - 2 * button); }
    int ThumbLength() const {
        const int track = TrackLength();
        if (count <= 0)
            return track;
        const auto share = static_cast<int>(std::int64_t{track} * std::max(1, page) / count);
        return std::clamp(share, std::min(kMinThumb, track), track);
    }
    // Where the thumb starts, from the bar's start, at a position.
    int ThumbStart(int position) const {
        const int free = TrackLength() - ThumbLength();
        const int range = Range();
        if (range == 0 || free <= 0)
            return button;
        const std::int64_t p = std::clamp(position, 0, range);
        return button + static_cast<int>(p * free / range);
    }
    // The position a thumb starting at `start` stands for, to the nearest.
    int PositionAt(int start) const {
        const int free = TrackLength() - ThumbLength();
        const int range = Range();
        if (range == 0 || free <= 0)
            return 0;
        const std::int64_t along = std::clamp(start - button, 0, free);
        return static_cast<int>((along * range + free / 2) / free);
    }

    enum class Part { None, LineUp, PageUp, Thumb, PageDown, LineDown };
    // The part at a point `at` pixels from the bar's start, the thumb being
    // at `thumbStart`.
    Part PartAt(int at, int thumbStart) const {
        if (at < 0 || at >= length)
            return Part::None;
        if (at < button)
            return Part::LineUp;
        if (at >= length - button)
            return Part::LineDown;
        if (Range() == 0)
            return Part::None;
        if (at < thumbStart)
            return Part::PageUp;
        if (at < thumbStart + ThumbLength())
            return Part::Thumb;
        return Part::PageDown;
    }
};

} // namespace korva
