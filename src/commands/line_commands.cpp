/*
 * Draws the script's line commands into a surface and, in the showing forms, refreshes the window
 * over what was drawn. One template is built for each mix of shape, bytes per pixel and showing,
 * so those choices are made at compile time and the opcode alone selects them. A command collects
 * its coordinates in the engine's shared point list, checks operands and surface, draws, and only
 * then refreshes segment by segment.
 */
#include "commands/line_commands.h"

#include "core/engine.h"
#include "core/log_kinds.h"
#include "core/operands.h"
#include "graphics/lines.h"
#include "graphics/window_blit.h"

#include <algorithm>

namespace korva {

namespace {

// Polyline joins each point to the next; Segments takes four values for each separate line.
enum class Shape { Line, Polyline, Segments };

// The window refresh of one segment as listed: the rectangle between its
// end points, each clamped into the surface.
void RefreshSegment(Engine& e, int slot, const Surface& s, std::int64_t x1, std::int64_t y1,
                    std::int64_t x2, std::int64_t y2) {
    // The floor of 0 keeps the upper bound from falling below the lower one on an empty surface,
    // which std::clamp does not allow.
    const std::int64_t maxX = std::max(s.width - 1, 0), maxY = std::max(s.height - 1, 0);
    const std::int64_t left = std::clamp<std::int64_t>(std::min(x1, x2), 0, maxX);
    const std::int64_t right = std::clamp<std::int64_t>(std::max(x1, x2), 0, maxX);
    const std::int64_t top = std::clamp<std::int64_t>(std::min(y1, y2), 0, maxY);
    const std::int64_t bottom = std::clamp<std::int64_t>(std::max(y1, y2), 0, maxY);
    // Both ends count, hence the + 1. In a surface 640 wide, x from 600 to 700 gives left 600,
    // right 639 and width 40.
    RefreshWindowRect(e, slot, static_cast<int>(left), static_cast<int>(top),
                      static_cast<int>(right - left + 1), static_cast<int>(bottom - top + 1));
}

// V n, V colour, V x1, V y1, V x2, V y2 and, for the lists, values to the
// end of the instruction. Values beyond the list's 128 are read and dropped.
template <Shape S, int Bytes, bool Show> int CmdLine(Engine& e) {
    const std::uint32_t end = InstrEnd(e);
    e.scriptIP += 4;
    const int n = EvalInt(e);
    const auto color = static_cast<std::uint32_t>(EvalInt(e));
    LinePointList& p = e.linePoints;
    int values = 0;
    for (; values < 4; ++values)
        p[static_cast<std::size_t>(values)] = EvalInt(e);
    if constexpr (S != Shape::Line) {
        // Without the fault test, a failed read that left ScriptIP in place would keep this loop
        // running forever.
        while (e.scriptIP < end && !e.operandFault) {
            const std::int32_t v = EvalInt(e);
            if (values < kLinePointValues)
                p[static_cast<std::size_t>(values++)] = v;
            else
                ReportOnce(e, kLogPixelRange, "line list longer than 128 values");
        }
    }
    // The shared point list may already be partly overwritten here, but nothing has been drawn.
    if (e.operandFault)
        return 0;
    Surface* s = SurfaceAt(e, n);
    if (!s)
        return 0;
    LineTarget t;
    t.grid = GridOf(*s, s->pitch, Bytes);
    t.width = s->width;
    t.height = s->height;
    t.color = color;
    // Values that make no whole segment are ignored: 7 values give a polyline 7 / 2 - 1 = 2
    // segments and a segment list 7 / 4 = 1.
    const int segments = S == Shape::Line ? 1 : S == Shape::Polyline ? values / 2 - 1 : values / 4;
    if constexpr (S == Shape::Line) {
        if constexpr (Bytes == 1)
            DrawLine8(t, p[0], p[1], p[2], p[3]);
        else
            DrawLine24(t, p[0], p[1], p[2], p[3]);
    } else if constexpr (S == Shape::Polyline) {
        if constexpr (Bytes == 1)
            DrawPolyline8(t, p, segments);
        else
            DrawPolyline24(t, p, segments);
    } else {
        if constexpr (Bytes == 1)
            DrawSegments8(t, p, segments);
        else
            DrawSegments24(t, p, segments);
    }
    if (!Show || !s->Shown())
        return 0;
    for (int i = 0; i < segments; ++i) {
        // Neighbouring polyline segments share a point, so segment 1 starts at p[2]; in a segment
        // list it starts at p[4].
        const std::size_t k = S == Shape::Polyline ? 2 * static_cast<std::size_t>(i)
                                                   : 4 * static_cast<std::size_t>(i);
        RefreshSegment(e, n, *s, p[k], p[k + 1], p[k + 2], p[k + 3]);
    }
    return 0;
}

} // namespace

void FillLineCommands(Engine& e) {
    auto& t = e.opcodeTable;
    t[0x500] = &CmdLine<Shape::Line, 1, true>;
    t[0x501] = &CmdLine<Shape::Line, 1, false>;
    t[0x502] = &CmdLine<Shape::Line, 3, true>;
    t[0x503] = &CmdLine<Shape::Line, 3, false>;
    t[0x504] = &CmdLine<Shape::Polyline, 1, true>;
    t[0x505] = &CmdLine<Shape::Polyline, 1, false>;
    t[0x506] = &CmdLine<Shape::Polyline, 3, true>;
    t[0x507] = &CmdLine<Shape::Polyline, 3, false>;
    t[0x508] = &CmdLine<Shape::Segments, 1, true>;
    t[0x509] = &CmdLine<Shape::Segments, 1, false>;
    t[0x50A] = &CmdLine<Shape::Segments, 3, true>;
    t[0x50B] = &CmdLine<Shape::Segments, 3, false>;
}

} // namespace korva
