/*
 * Renders text as one-bit glyphs into a work bitmap and stamps those bits in colour onto surfaces.
 * CreateKanjiWindow must succeed first; the RenderGlyphs functions then fill the bitmap, mixing in
 * user-defined glyphs taken from a second bitmap once SetGaiji has run, and PutGlyphMask lays the
 * result down. In anti-alias mode the glyphs are rendered at double size, and each surface pixel
 * is blended by how many of its four bits are set. The fonts, bitmaps and blend weights are shared
 * through e.
 */
#include "text/glyphs.h"

#include "core/engine.h"
#include "graphics/rect_paint.h"
#include "platform/sjis.h"

#include <algorithm>
#include <bit>

namespace korva {

namespace {

// The largest work bitmap the engine makes; a bigger request fails like a
// section the system cannot give.
constexpr std::int64_t kMaxKanjiBytes = std::int64_t{1} << 28;

const char kFullWidthSpace[] = "\x81\x40";

// The leftmost pixel is the high bit: x = 10 is mask 0x20 of byte 1. Nothing is checked here, so
// callers clip first.
bool Bit(const std::uint8_t* row, int x) {
    return (row[x >> 3] & (0x80 >> (x & 7))) != 0;
}

void SetBit(std::uint8_t* row, int x, bool on) {
    const auto mask = static_cast<std::uint8_t>(0x80 >> (x & 7));
    if (on)
        row[x >> 3] |= mask;
    else
        row[x >> 3] &= static_cast<std::uint8_t>(~mask);
}

// Notes of the glyph layer (a face not found and its fallback) go to the
// debug log as they come.
void LogFontNotes(Engine& e) {
    for (const std::string& line : e.host.Fonts().TakeNotes()) {
        e.debugLog.lines.push_back(line);
        e.host.DebugOutput(line);
    }
}

// Copies user-glyph cell `cell` (16 x 16) to (x, y) of the work bitmap,
// clipped to it.
void PutGaijiCell(Engine& e, int cell, int x, int y) {
    KanjiWindow& kw = e.glyphs.kanji;
    const GaijiDib& g = e.glyphs.gaiji;
    // Without a work bitmap or user glyphs there is nothing to copy, and the pointers below would
    // have no storage behind them.
    if (!kw.exists || g.bits.empty())
        return;
    for (int r = 0; r < kGaijiHeight; ++r) {
        const std::int64_t ty = std::int64_t{y} + r;
        if (ty < 0 || ty >= kw.height)
            continue;
        const std::uint8_t* src = g.bits.data() + static_cast<std::size_t>(r) * kGaijiRowBytes;
        std::uint8_t* dst =
            kw.bits.data() + static_cast<std::size_t>(ty) * static_cast<std::size_t>(kw.rowBytes);
        for (int c = 0; c < 16; ++c) {
            const std::int64_t tx = std::int64_t{x} + c;
            // The cells stand side by side, so cell k starts at column 16 * k. Off bits are
            // written too: the cell replaces what is under it.
            if (tx >= 0 && tx < kw.width)
                SetBit(dst, static_cast<int>(tx), Bit(src, cell * 16 + c));
        }
    }
}

// A user-glyph code drawn as a full-width space with its cell centred in
// it (when the space is at least 16 x 16); the space's extent.
TextExtent RenderGaiji(Engine& e, std::uint16_t code, int x, int y, int extra) {
    GlyphFonts& fonts = e.host.Fonts();
    // The space gives the advance, so a user glyph takes the room of a full-width character. In a
    // 24 x 24 space the cell is set in by 4 on each side; a code without a cell, or a space that
    // is too small, leaves just the space.
    const TextExtent cell =
        fonts.TextOut(TextFont(e), e.glyphs.kanji.View(), x, y, kFullWidthSpace, extra);
    const int k = GaijiCell(code);
    if (k >= 0 && cell.width >= 16 && cell.height >= 16)
        PutGaijiCell(e, k, WrapToInt(std::int64_t{x} + (cell.width - 16) / 2),
                     WrapToInt(std::int64_t{y} + (cell.height - 16) / 2));
    return cell;
}

bool IsGaijiLead(std::uint8_t c) {
    return c == 0xEB || c == 0xEC;
}

// The scan of the user-glyph pass: these bytes start two-byte characters.
bool IsScanLead(std::uint8_t c) {
    return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xF1);
}

// In anti-alias mode glyphs render at twice the size: positions and
// spacing double. True in that mode.
bool DoubledForAntiAlias(const Engine& e, int& x, int& y, int& extra) {
    // Changes the caller's own variables, which is why callers must halve the extent they return.
    if (!e.text.antiAlias)
        return false;
    x = WrapToInt(std::int64_t{x} * 2);
    y = WrapToInt(std::int64_t{y} * 2);
    extra = WrapToInt(std::int64_t{extra} * 2);
    return true;
}

TextExtent Halved(TextExtent t) {
    return TextExtent{t.width >> 1, t.height >> 1};
}

// The colour of a palette index as the bytes B, G, R of a 24-bit pixel.
struct Bgr {
    std::uint8_t b, g, r;
};
Bgr ColorBytes(const Engine& e, int color) {
    // The index is reduced to its low byte. An entry of 0x00112233 gives b = 0x33, g = 0x22 and r
    // = 0x11.
    const std::uint32_t c = e.palette.baseColorTable[static_cast<std::size_t>(color & 0xFF)];
    return Bgr{static_cast<std::uint8_t>(c), static_cast<std::uint8_t>(c >> 8),
               static_cast<std::uint8_t>(c >> 16)};
}

// c moved toward old by a/256 (all the way at 255), as the blend tables
// compute it: the product truncates toward zero.
std::uint8_t TowardOld(std::uint8_t c, std::uint8_t old, int a) {
    const int d = old - c;
    // From c = 200 toward old = 100 with a = 128 the result is 150. The case of 255 is separate
    // because 255 * 100 >> 8 is 99, one short of the old colour.
    const int p = a >= 255 ? d : (d >= 0 ? (a * d) >> 8 : -((a * -d) >> 8));
    return static_cast<std::uint8_t>(c + p);
}

// The part of a w x h mask at (x, y) of the surface that lies inside it and,
// scaled by `scale`, inside the work bitmap from (sx, sy) scaled.
struct MaskClip {
    int c0 = 0, c1 = 0, r0 = 0, r1 = 0; // mask columns [c0, c1), rows [r0, r1)
};
MaskClip ClipMask(const KanjiWindow& kw, const PixelGrid& grid, int sx, int sy, int x, int y, int w,
                  int h, int scale) {
    // Starts out empty, so a mask that misses the surface or the bitmap makes the callers' loops
    // run zero times.
    MaskClip m;
    std::int64_t c0 = 0, r0 = 0, c1 = w, r1 = h;
    // A negative x or sx drops columns from the left: x = -3 starts at column 3. Since this keeps
    // sx + c and x + c from going below zero, callers can index without further tests.
    c0 = std::max<std::int64_t>({c0, -std::int64_t{x}, -std::int64_t{sx}});
    r0 = std::max<std::int64_t>({r0, -std::int64_t{y}, -std::int64_t{sy}});
    // Dividing by the scale counts the bitmap in surface pixels, so in doubled mode both bits of a
    // pair lie inside.
    c1 = std::min<std::int64_t>({c1, grid.Columns() - x, kw.width / scale - std::int64_t{sx}});
    r1 = std::min<std::int64_t>({r1, grid.Rows() - y, kw.height / scale - std::int64_t{sy}});
    if (c0 >= c1 || r0 >= r1)
        return m;
    m.c0 = static_cast<int>(c0);
    m.c1 = static_cast<int>(c1);
    m.r0 = static_cast<int>(r0);
    m.r1 = static_cast<int>(r1);
    return m;
}

} // namespace

int CreateKanjiWindow(Engine& e, int width, int height) {
    // The old bitmap goes even if a later step fails; the stamping functions then find none and do
    // nothing.
    DeleteKanjiWindow(e);
    LogFontNotes(e);
    if (!e.host.Fonts().HasFace()) {
        LogFontNotes(e);
        return 0;
    }
    if (width < 0 || height < 0)
        return 0;
    // Rows are padded to a multiple of 32 pixels, that is four bytes: a width of 100 becomes 128,
    // or 16 bytes a row. Negative sizes have to be refused before this unsigned arithmetic.
    const auto rounded =
        static_cast<std::int64_t>((static_cast<std::uint32_t>(width) + 31u) & ~31u);
    const std::int64_t bytes = rounded / 8 * height;
    if (bytes > kMaxKanjiBytes)
        return 0;
    KanjiWindow& kw = e.glyphs.kanji;
    try {
        kw.bits.assign(static_cast<std::size_t>(bytes), 0);
    } catch (const std::bad_alloc&) {
        return 0;
    }
    // Set after the storage is there, so a failed allocation leaves the window marked as absent.
    kw.exists = true;
    kw.width = static_cast<int>(rounded);
    kw.height = height;
    kw.rowBytes = kw.width / 8;
    kw.pairStep = 2 - kw.rowBytes;
    // The default font is made once and outlives later windows; FreeGlyphLayer deletes it.
    if (!e.text.defaultFont) {
        const FontDesc& d = e.defaultFont;
        e.text.defaultFont =
            e.host.Fonts().CreateFont(FontRequest{d.height, d.charSet, d.pitchAndFamily, d.face});
    }
    LogFontNotes(e);
    return 1;
}

void DeleteKanjiWindow(Engine& e) {
    e.glyphs.kanji = KanjiWindow{};
}

// Blanks the bits and keeps the size.
void ClearKanjiWindow(Engine& e) {
    std::fill(e.glyphs.kanji.bits.begin(), e.glyphs.kanji.bits.end(), 0);
}

int GaijiDibCreate(Engine& e) {
    GaijiDibFree(e);
    // The cells start blank. The defined flag is not touched, so rendering looks for user glyphs
    // only after SetGaiji.
    e.glyphs.gaiji.bits.assign(static_cast<std::size_t>(kGaijiRowBytes) * kGaijiHeight, 0);
    return 1;
}

// The defined flag stays set; user codes then render as plain spaces, because PutGaijiCell stops
// at the empty bits.
void GaijiDibFree(Engine& e) {
    e.glyphs.gaiji.bits.clear();
    e.glyphs.gaiji.bits.shrink_to_fit();
}

// Three runs of codes map to 94, 63 and 31 consecutive cells, 188 in all; 0xEC41 is cell 95. The
// gap at 0xEC7F is there because 0x7F is not a second byte in Shift-JIS.
int GaijiCell(std::uint16_t code) {
    if (code >= 0xEB9F && code <= 0xEBFC)
        return code - 0xEB9F;
    if (code >= 0xEC40 && code <= 0xEC7E)
        return 94 + (code - 0xEC40);
    if (code >= 0xEC80 && code <= 0xEC9E)
        return 157 + (code - 0xEC80);
    return -1;
}

void SetGaiji(Engine& e, int slot) {
    Surface* s = SurfaceAt(e, slot);
    GaijiDib& g = e.glyphs.gaiji;
    if (g.bits.empty())
        return; // the bitmap could not be made: the glyphs stay undefined
    // Set before the surface is tested, so a slot without a picture still turns user glyphs on,
    // with the bits as they were.
    g.defined = 1;
    if (!s || !s->HasDib())
        return;
    const PixelGrid grid = GridOf(*s);
    // Width is rounded up to a multiple of 8 before it is cut into cells: 100 counts as 104, so a
    // row holds seven cells and the seventh starts at 96.
    const int rowWidth = static_cast<int>((static_cast<std::uint32_t>(s->width) + 7u) & ~7u);
    int sx = 0, sy = 0;
    for (int k = 0; k < kGaijiCells; ++k) {
        for (int r = 0; r < 16; ++r) {
            std::uint8_t* dst = g.bits.data() + static_cast<std::size_t>(r) * kGaijiRowBytes;
            for (int c = 0; c < 16; ++c) {
                const std::int64_t px = std::int64_t{sx} + c, py = std::int64_t{sy} + r;
                bool on = false;
                // Pixels beyond the surface count as off, so a small picture leaves the remaining
                // cells blank.
                if (px < grid.Columns() && py < grid.Rows()) {
                    const std::uint8_t* p = grid.pixels + py * grid.pitch + px * grid.bytes;
                    // Any colour other than zero sets the bit, be it an index or one of three
                    // channels.
                    on = grid.bytes == 3 ? (p[0] | p[1] | p[2]) != 0 : p[0] != 0;
                }
                SetBit(dst, k * 16 + c, on);
            }
        }
        sx += 16;
        if (sx >= rowWidth) {
            sx = 0;
            sy += 16;
        }
    }
}

// The font in use, or the default one while none is chosen.
FontHandle TextFont(const Engine& e) {
    return e.text.font ? e.text.font : e.text.defaultFont;
}

TextExtent RenderGlyphsH(Engine& e, int x, int y, std::string_view text, int extra) {
    const bool aa = DoubledForAntiAlias(e, x, y, extra);
    GlyphFonts& fonts = e.host.Fonts();
    const FontHandle font = TextFont(e);
    // The whole text is measured before x starts to move, with the user codes measured by the font
    // like other characters.
    const TextExtent extent = fonts.MeasureText(font, text, extra);
    const MonoBitmap target = e.glyphs.kanji.View();
    if (!e.glyphs.gaiji.defined) {
        fonts.TextOut(font, target, x, y, text, extra);
    } else {
        std::size_t runStart = 0;
        // Walks by whole characters, so that a second byte of 0xEB or 0xEC is not mistaken for the
        // start of a user glyph.
        for (std::size_t i = 0; i < text.size();) {
            const auto c = static_cast<std::uint8_t>(text[i]);
            // A lead byte at the very end of the text has no partner and counts as a single byte.
            const std::size_t n = IsScanLead(c) && i + 1 < text.size() ? 2 : 1;
            if (n == 2 && IsGaijiLead(c)) {
                // Text before the code is drawn as one run, then the glyph, and x advances by both
                // widths. For two letters, a user glyph and a third letter, that makes a run, a
                // cell and a final run.
                const std::string_view run = text.substr(runStart, i - runStart);
                x = WrapToInt(std::int64_t{x} +
                              fonts.TextOut(font, target, x, y, run, extra).width);
                const auto code =
                    static_cast<std::uint16_t>(c << 8 | static_cast<std::uint8_t>(text[i + 1]));
                x = WrapToInt(std::int64_t{x} + RenderGaiji(e, code, x, y, extra).width);
                runStart = i + 2;
            }
            i += n;
        }
        fonts.TextOut(font, target, x, y, text.substr(runStart), extra);
    }
    return aa ? Halved(extent) : extent;
}

TextExtent RenderGlyphsV(Engine& e, int x, int y, std::string_view text, int extra) {
    const bool aa = DoubledForAntiAlias(e, x, y, extra);
    GlyphFonts& fonts = e.host.Fonts();
    const FontHandle font = TextFont(e);
    const MonoBitmap target = e.glyphs.kanji.View();
    int widest = 0;
    std::int64_t total = 0;
    for (std::size_t i = 0; i < text.size();) {
        const auto c = static_cast<std::uint8_t>(text[i]);
        const std::size_t n = IsSjisLead(c) && i + 1 < text.size() ? 2 : 1;
        TextExtent cell;
        if (n == 2 && IsGaijiLead(c) && e.glyphs.gaiji.defined) {
            const auto code =
                static_cast<std::uint16_t>(c << 8 | static_cast<std::uint8_t>(text[i + 1]));
            cell = RenderGaiji(e, code, x, y, 0);
        } else {
            cell = fonts.TextOut(font, target, x, y, text.substr(i, n), 0);
        }
        widest = std::max(widest, cell.width);
        // The spacing goes between characters downward, so the drawing calls get 0 for it. It is
        // added after the last character too: three cells 24 high with spacing 2 total 78.
        total += std::int64_t{cell.height} + extra;
        // Held at the limits of int instead of wrapping, so very long text runs off the bottom and
        // does not come back at the top.
        y = static_cast<int>(
            std::clamp<std::int64_t>(std::int64_t{y} + cell.height + extra, INT32_MIN, INT32_MAX));
        i += n;
    }
    TextExtent extent{widest,
                      static_cast<int>(std::clamp<std::int64_t>(total, INT32_MIN, INT32_MAX))};
    return aa ? Halved(extent) : extent;
}

// Erases the part of the w x h area that lies outside the gw x gh glyph. For a 20 x 24 glyph in 24
// x 32, rows 0 to 23 lose columns 20 to 23 and rows 24 to 31 are cleared whole. Sizes are in
// surface pixels, doubled here in anti-alias mode.
void ClearBeyondGlyph(Engine& e, int gw, int gh, int w, int h) {
    KanjiWindow& kw = e.glyphs.kanji;
    if (!kw.exists)
        return;
    const std::int64_t scale = e.text.antiAlias ? 2 : 1;
    const std::int64_t right = std::min<std::int64_t>(scale * w, kw.width);
    const std::int64_t bottom = std::min<std::int64_t>(scale * h, kw.height);
    const std::int64_t glyphRight = std::max<std::int64_t>(scale * gw, 0);
    const std::int64_t glyphBottom = std::max<std::int64_t>(scale * gh, 0);
    for (std::int64_t y = 0; y < bottom; ++y) {
        std::uint8_t* row = kw.bits.data() + y * kw.rowBytes;
        for (std::int64_t x = y < glyphBottom ? glyphRight : 0; x < right; ++x)
            SetBit(row, static_cast<int>(x), false);
    }
}

void SetGlyphBlendWeight(Engine& e, int bits, std::int32_t weight) {
    if (bits < 1 || bits > 4)
        return;
    for (int p = 1; p < 16; ++p)
        if (std::popcount(static_cast<unsigned>(p)) == bits)
            e.glyphs.weights[static_cast<std::size_t>(p)] =
                static_cast<std::int32_t>(static_cast<std::uint32_t>(weight) << 9);
}

bool GetGlyphBlendWeight(const Engine& e, int bits, std::int32_t& weight) {
    static constexpr int kPatternOf[] = {0, 1, 3, 7, 15};
    if (bits < 1 || bits > 4)
        return false;
    // One pattern stands for each count, since the setter gives the same weight to all of them.
    weight = e.glyphs.weights[static_cast<std::size_t>(kPatternOf[bits])] / 512;
    return true;
}

void PutGlyphMask(Engine& e, Surface& s, int sx, int sy, int color, int x, int y, int w, int h) {
    if (e.text.antiAlias) {
        PutGlyphMaskAA(e, s, sx, sy, color, x, y, w, h);
        return;
    }
    const KanjiWindow& kw = e.glyphs.kanji;
    if (!kw.exists || !s.HasDib())
        return;
    const PixelGrid grid = GridOf(s);
    const MaskClip m = ClipMask(kw, grid, sx, sy, x, y, w, h, 1);
    const Bgr bgr = ColorBytes(e, color);
    const auto index = static_cast<std::uint8_t>(color);
    for (int r = m.r0; r < m.r1; ++r) {
        const std::uint8_t* src = kw.bits.data() + static_cast<std::size_t>(sy + r) *
                                                       static_cast<std::size_t>(kw.rowBytes);
        std::uint8_t* dst = grid.pixels + std::int64_t{y + r} * grid.pitch;
        for (int c = m.c0; c < m.c1; ++c) {
            // Clear bits leave the surface untouched, so the background shows through between the
            // strokes.
            if (!Bit(src, sx + c))
                continue;
            std::uint8_t* p = dst + std::int64_t{x + c} * grid.bytes;
            if (grid.bytes == 3) {
                p[0] = bgr.b;
                p[1] = bgr.g;
                p[2] = bgr.r;
            } else {
                p[0] = index;
            }
        }
    }
}

void PutGlyphMaskAA(Engine& e, Surface& s, int sx, int sy, int color, int x, int y, int w, int h) {
    const KanjiWindow& kw = e.glyphs.kanji;
    if (!kw.exists || !s.HasDib())
        return;
    const PixelGrid grid = GridOf(s);
    const MaskClip m = ClipMask(kw, grid, sx, sy, x, y, w, h, 2);
    const Bgr bgr = ColorBytes(e, color);
    const auto index = static_cast<std::uint8_t>(color);
    const auto rowBytes = static_cast<std::size_t>(kw.rowBytes);
    for (int r = m.r0; r < m.r1; ++r) {
        // Each surface pixel reads a square of two by two bits, from this row and the next.
        const std::uint8_t* upper =
            kw.bits.data() + static_cast<std::size_t>(2 * (sy + r)) * rowBytes;
        const std::uint8_t* lower = upper + rowBytes;
        std::uint8_t* dst = grid.pixels + std::int64_t{y + r} * grid.pitch;
        for (int c = m.c0; c < m.c1; ++c) {
            const int bx = 2 * (sx + c);
            // Lower left counts 8, lower right 4, upper left 2 and upper right 1. Both halves of
            // the lower row set, for instance, give 12.
            const int pattern = (Bit(lower, bx) << 3) | (Bit(lower, bx + 1) << 2) |
                                (Bit(upper, bx) << 1) | static_cast<int>(Bit(upper, bx + 1));
            std::uint8_t* p = dst + std::int64_t{x + c} * grid.bytes;
            if (grid.bytes != 3) {
                // Palette indices cannot be blended, so the upper right bit alone decides.
                if (pattern & 1)
                    p[0] = index;
                continue;
            }
            if (pattern == 0)
                continue;
            // A weight of 0 puts down the full text colour and 255 keeps the old pixel; values
            // outside that range are clamped.
            const int a =
                std::clamp(e.glyphs.weights[static_cast<std::size_t>(pattern)] >> 9, 0, 255);
            if (a == 0) {
                p[0] = bgr.b;
                p[1] = bgr.g;
                p[2] = bgr.r;
            } else {
                p[0] = TowardOld(bgr.b, p[0], a);
                p[1] = TowardOld(bgr.g, p[1], a);
                p[2] = TowardOld(bgr.r, p[2], a);
            }
        }
    }
}

void FreeGlyphLayer(Engine& e) {
    DeleteKanjiWindow(e);
    GaijiDibFree(e);
    GlyphFonts& fonts = e.host.Fonts();
    // The chosen font may be the default one itself, which must not be deleted twice.
    if (e.text.font && e.text.font != e.text.defaultFont)
        fonts.DeleteFont(e.text.font);
    if (e.text.defaultFont)
        fonts.DeleteFont(e.text.defaultFont);
    // Zero marks both as absent, so the next CreateKanjiWindow makes the default font again.
    e.text.font = e.text.defaultFont = 0;
}

} // namespace korva
