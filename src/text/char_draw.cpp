/*
 * Draws and measures text by rendering glyphs into a mask and putting that mask on the surface
 * once per shadow and text layer. The style variable picks one of eight layouts, which give each
 * layer's offset and the growth of the cell. The drawing calls render first and then hand
 * DrawStyled only sizes and positions, so the order cannot be swapped. Colours, style and spacing
 * are read from the script variables on each call, so a change applies from the next character or
 * string.
 */
#include "text/char_draw.h"

#include "core/engine.h"
#include "core/script_vars.h"
#include "graphics/fill.h"
#include "graphics/window_blit.h"
#include "platform/sjis.h"
#include "text/glyphs.h"
#include "text/text_records.h"

#include <algorithm>

namespace korva {

namespace {

constexpr int kPaletteIndex = 0;
// The style is a bit set: bits 0 and 1 choose bold and shadow, bit 2 the box, bit 3 the in-cell
// layouts. Style 13 (8 + 4 + 1) is bold with a box, kept inside the cell.
constexpr int kStyleBox = 4;
constexpr int kStyleInCell = 8;

// One mask of a style: the w x h glyph mask narrowed by (dw, dh) and placed
// (dx, dy) from the glyph's position.
struct Mask {
    // Layouts with fewer than two masks leave the rest unused, and the drawing loops skip them.
    bool used = false;
    int dx = 0, dy = 0, dw = 0, dh = 0;
};

// What a style draws: the cell's growth, two shadow and two text masks, and
// how far vertical writing moves everything so the cell ends at the column.
struct StyleLayout {
    int growW = 0, growH = 0;
    Mask shadow[2];
    Mask text[2];
    int verticalDx = 0, verticalDy = 0;
};

// The sum is formed in 64 bits, so extreme coordinates or spacings from a script cannot overflow
// an int before WrapToInt brings it back.
int Add(int a, std::int64_t b) {
    return WrapToInt(a + b);
}

constexpr Mask M(int dx, int dy, int dw = 0, int dh = 0) {
    return Mask{true, dx, dy, dw, dh};
}

// By style bits 0-1, growing the cell (bit 3 clear) and inside it (set).
constexpr StyleLayout kGrowing[4] = {
    {0, 0, {}, {M(0, 0), {}}, 0, 0},
    {1, 0, {}, {M(0, 0), M(1, 0)}, -1, 0},
    {1, 1, {M(1, 1), {}}, {M(0, 0), {}}, -1, 0},
    {2, 1, {M(1, 1), M(2, 1)}, {M(0, 0), M(1, 0)}, -2, 0},
};
// A shifted mask is narrowed by its shift so that it ends at the glyph's own edge. For a 16 x 16
// glyph, M(2, 1, -2, -1) puts a 14 x 15 mask at (2, 1), ending at (16, 16); the growing table
// would end at (18, 17).
constexpr StyleLayout kInCell[4] = {
    {0, 0, {}, {M(0, 0), {}}, 0, 0},
    {0, 0, {}, {M(0, 0), M(1, 0, -1, 0)}, -1, 0},
    {0, 0, {M(1, 1, -1, -1), {}}, {M(0, 0), {}}, -1, -1},
    {0, 0, {M(1, 1, -1, -1), M(2, 1, -2, -1)}, {M(0, 0), M(1, 0, -1, 0)}, -2, -1},
};

const StyleLayout& LayoutOf(std::int32_t style) {
    return (style & kStyleInCell) ? kInCell[style & 3] : kGrowing[style & 3];
}

// The growth a string takes per character in its spacing.
int StringGrowth(std::int32_t style) {
    // Gives the same number as growW of the layout LayoutOf picks: 0, 1, 1, 2 when growing, 0
    // inside the cell.
    if (style & kStyleInCell)
        return 0;
    return (style & 3) == 3 ? 2 : (style & 3) != 0 ? 1 : 0;
}

// With anti-aliasing on, the measured size is halved: 32 x 32 counts as 16 x 16.
TextExtent FontExtent(Engine& e, std::string_view text) {
    TextExtent t = e.host.Fonts().MeasureText(TextFont(e), text, 0);
    if (e.text.antiAlias)
        t = TextExtent{t.width >> 1, t.height >> 1};
    return t;
}

// Box, shadow masks, text masks, then the shown rectangle, for a glyph of
// w x h whose masks sit at (x, y), everything moved by (mx, my).
void DrawStyled(Engine& e, int slot, int x, int y, int w, int h, int mx, int my, bool show) {
    Surface* s = SurfaceAt(e, slot);
    if (!s)
        return;
    const std::int32_t style = GetVar(e, kVarTextStyle);
    const StyleLayout& l = LayoutOf(style);
    // The box and the refresh cover the grown cell, while the masks below start from the ungrown w
    // and h.
    const int bw = WrapToInt(std::int64_t{w} + l.growW), bh = WrapToInt(std::int64_t{h} + l.growH);
    const int bx = WrapToInt(std::int64_t{x} + mx), by = WrapToInt(std::int64_t{y} + my);
    if (style & kStyleBox)
        ClsRect(e, 0, GetVar(e, kVarBoxColor), kPaletteIndex, slot, bx, by, bw, bh, 1);
    const int shadow = GetVar(e, kVarShadowColor);
    // Shadows go down before the text so that the text covers them where they overlap.
    for (const Mask& m : l.shadow)
        if (m.used)
            PutGlyphMask(e, *s, 0, 0, shadow, Add(bx, m.dx), Add(by, m.dy), Add(w, m.dw),
                         Add(h, m.dh));
    const int color = GetVar(e, kVarTextColor);
    for (const Mask& m : l.text)
        if (m.used)
            PutGlyphMask(e, *s, 0, 0, color, Add(bx, m.dx), Add(by, m.dy), Add(w, m.dw),
                         Add(h, m.dh));
    if (show)
        RefreshIfShown(e, slot, bx, by, bw, bh, 1);
}

} // namespace

int CharLength(std::string_view text) {
    if (text.empty() || text[0] == '\0')
        return 0;
    // A lead byte that ends the text counts as one byte, so a caller stepping by this length never
    // runs past the end.
    return IsSjisLead(static_cast<std::uint8_t>(text[0])) && text.size() > 1 ? 2 : 1;
}

TextExtent MeasureChar(Engine& e, std::string_view text, int& length) {
    const int n = CharLength(text);
    if (n == 0)
        return TextExtent{};
    length = n;
    TextExtent t = FontExtent(e, text.substr(0, static_cast<std::size_t>(n)));
    const std::int32_t style = GetVar(e, kVarTextStyle);
    const StyleLayout& l = LayoutOf(style);
    // A 16 x 16 glyph with character spacing 2, line spacing 4 and style 3 gives a cell 16 + 2 + 2
    // = 20 wide and 16 + 4 + 1 = 21 high.
    t.width = Add(t.width, std::int64_t{GetVar(e, kVarCharSpacing)} + l.growW);
    t.height = Add(t.height, std::int64_t{GetVar(e, kVarLineSpacing)} + l.growH);
    return t;
}

TextExtent MeasureTextString(Engine& e, std::string_view text) {
    // Cutting at the first NUL matters for the loops below: CharLength returns 0 there, and they
    // would never advance.
    text = text.substr(0, std::min(text.size(), text.find('\0')));
    const std::int32_t style = GetVar(e, kVarTextStyle);
    const int bits = (style & kStyleInCell) ? 0 : (style & 3);
    int n = 0;
    TextExtent out;
    if (!e.text.vertical) {
        // Counts characters, not bytes, since spacing and growth apply once to each character.
        for (std::size_t i = 0; i < text.size();
             i += static_cast<std::size_t>(CharLength(text.substr(i))))
            ++n;
        out = FontExtent(e, text);
        out.width = Add(out.width, std::int64_t{n} * GetVar(e, kVarCharSpacing));
        out.height = Add(out.height, GetVar(e, kVarLineSpacing));
        // Growth in width is per character, growth in height once per line: ten characters in
        // style 3 become 20 wider and 1 higher.
        out.width += bits == 1 || bits == 2 ? n : bits == 3 ? 2 * n : 0;
        out.height += bits >= 2 ? 1 : 0;
        return out;
    }
    for (std::size_t i = 0; i < text.size();) {
        const auto len = static_cast<std::size_t>(CharLength(text.substr(i)));
        const TextExtent c = FontExtent(e, text.substr(i, len));
        // Characters are stacked, so the widest one sets the width and the heights add up. Line
        // spacing and growth then count per character on the height, and character spacing once on
        // the width.
        out.width = std::max(out.width, c.width);
        out.height += c.height;
        ++n;
        i += len;
    }
    out.width = Add(out.width, GetVar(e, kVarCharSpacing));
    out.height = Add(out.height, std::int64_t{n} * GetVar(e, kVarLineSpacing));
    out.height += bits != 0 ? n : 0;
    out.width += bits == 2 ? 1 : bits == 3 ? 2 : 0;
    return out;
}

int DrawTextCharH(Engine& e, int slot, std::string_view text, int x, int y, int blitNow) {
    const int n = CharLength(text);
    if (n == 0)
        return 0;
    const TextExtent g = RenderGlyphsH(e, 0, 0, text.substr(0, static_cast<std::size_t>(n)), 0);
    const std::int32_t cs = GetVar(e, kVarCharSpacing), ls = GetVar(e, kVarLineSpacing);
    // The masks are put at the glyph's size plus the spacing. Clearing that extra strip keeps
    // remains of an earlier, larger glyph from showing in it.
    ClearBeyondGlyph(e, g.width, g.height, Add(g.width, cs), Add(g.height, ls));
    // Half of the spacing goes before the glyph; the shift rounds down, so 3 gives 1 and -3 gives
    // -2.
    DrawStyled(e, slot, Add(x, cs >> 1), Add(y, ls >> 1), Add(g.width, cs), Add(g.height, ls), 0, 0,
               blitNow == 1);
    return n;
}

int DrawTextCharV(Engine& e, int slot, std::string_view text, int x, int y, int blitNow) {
    const int n = CharLength(text);
    if (n == 0)
        return 0;
    const TextExtent g = RenderGlyphsV(e, 0, 0, text.substr(0, static_cast<std::size_t>(n)), 0);
    const std::int32_t cs = GetVar(e, kVarCharSpacing), ls = GetVar(e, kVarLineSpacing);
    ClearBeyondGlyph(e, g.width, g.height, Add(g.width, cs), Add(g.height, ls));
    const StyleLayout& l = LayoutOf(GetVar(e, kVarTextStyle));
    // x is the column's right edge, so the glyph's width and half the spacing are taken off. With
    // x 100, width 16 and spacing 4 the glyph starts at 82 and ends at 98. Style 1 moves it to 81,
    // so that the bold copy one pixel to the right still ends at 98.
    DrawStyled(e, slot, Add(x, -std::int64_t{g.width} - (cs >> 1)), Add(y, ls >> 1),
               Add(g.width, cs), Add(g.height, ls), l.verticalDx, l.verticalDy, blitNow == 1);
    return n;
}

void DrawTextStringH(Engine& e, int slot, std::string_view text, int x, int y) {
    text = text.substr(0, std::min(text.size(), text.find('\0')));
    const std::int32_t cs = GetVar(e, kVarCharSpacing), ls = GetVar(e, kVarLineSpacing);
    // Spacing and growth go to the renderer, which sets the characters apart within the mask. The
    // size it returns is therefore used as it is, with no spacing added as for a single character.
    const TextExtent g =
        RenderGlyphsH(e, 0, 0, text, Add(cs, StringGrowth(GetVar(e, kVarTextStyle))));
    DrawStyled(e, slot, Add(x, cs >> 1), Add(y, ls >> 1), g.width, g.height, 0, 0, true);
}

void DrawTextStringV(Engine& e, int slot, std::string_view text, int x, int y) {
    text = text.substr(0, std::min(text.size(), text.find('\0')));
    const std::int32_t cs = GetVar(e, kVarCharSpacing), ls = GetVar(e, kVarLineSpacing);
    // Down a column the line spacing separates the characters, so it takes the place the character
    // spacing has in DrawTextStringH.
    const TextExtent g =
        RenderGlyphsV(e, 0, 0, text, Add(ls, StringGrowth(GetVar(e, kVarTextStyle))));
    // Unlike in DrawTextCharV, x is the left side here: no width is taken off and the layout's
    // vertical shift is not applied.
    DrawStyled(e, slot, Add(x, cs >> 1), Add(y, ls >> 1), g.width, g.height, 0, 0, true);
}

} // namespace korva
