/*
 * Turns font requests into small handles and draws or measures Shift-JIS strings through them,
 * taking glyph bitmaps from a source object. A handle resolves to a face and pixel size, and
 * these, with the character code, select a cached bitmap that is rendered on first use. Drawing
 * measures first, clears the clipped rectangle, then ORs glyph bits into it, so the clearing has
 * to come before the glyphs. Measuring and drawing walk the text with the same splitter and
 * advance rule, which keeps the extent and the pen in step.
 */
#include "platform/glyph_fonts.h"

#include "platform/cp932.h"
#include "platform/sjis.h"

#include <algorithm>
#include <cstdlib>

namespace korva {

namespace {

// Cache keys: face, size and code in one word.
std::uint64_t CacheKey(FaceKind face, int size, std::uint16_t code) {
    // The code fills bits 0 to 15, the size starts at bit 16 and the face at bit 40, so the fields
    // cannot overlap for sizes up to kMaxPixelSize. Face 1, size 16, code 0x41 gives
    // 0x10000100041.
    return static_cast<std::uint64_t>(face) << 40 | static_cast<std::uint64_t>(size) << 16 | code;
}

// The characters of a Shift-JIS text: a lead byte with the byte after it is
// one character; a lead byte at the very end stands alone.
template <typename Visit> void ForEachChar(std::string_view text, Visit visit) {
    // The bytes 82 A0 41 are visited as 0x82A0 with length 2, then 0x41 with length 1. The byte
    // after a lead is taken unchecked.
    for (std::size_t i = 0; i < text.size();) {
        auto c = static_cast<std::uint8_t>(text[i]);
        if (IsSjisLead(c) && i + 1 < text.size()) {
            visit(static_cast<std::uint16_t>(c << 8 | static_cast<std::uint8_t>(text[i + 1])), 2);
            i += 2;
        } else {
            visit(static_cast<std::uint16_t>(c), 1);
            ++i;
        }
    }
}

// Sets the bits of `g` at (x, y) of the target, inside the clip rectangle.
void OrGlyph(const MonoBitmap& t, const GlyphBits& g, int x, int y, int clipLeft, int clipTop,
             int clipRight, int clipBottom) {
    // The glyph box is cut to the clip rectangle, which must itself lie inside the bitmap because
    // the writes below have no other bounds check. An empty overlap leaves the loops with nothing
    // to do.
    const int x0 = std::max(x + g.left, clipLeft);
    const int x1 = std::min(x + g.left + g.width, clipRight);
    const int y0 = std::max(y + g.top, clipTop);
    const int y1 = std::min(y + g.top + g.height, clipBottom);
    for (int ty = y0; ty < y1; ++ty) {
        const std::uint8_t* src = g.rows.data() + static_cast<std::size_t>(ty - y - g.top) *
                                                      static_cast<std::size_t>(g.rowBytes);
        std::uint8_t* dst =
            t.bits + static_cast<std::size_t>(ty) * static_cast<std::size_t>(t.rowBytes);
        for (int tx = x0; tx < x1; ++tx) {
            const int sx = tx - x - g.left;
            if (src[sx >> 3] & (0x80 >> (sx & 7)))
                dst[tx >> 3] |= static_cast<std::uint8_t>(0x80 >> (tx & 7));
        }
    }
}

// Clears [x0, x1) x [y0, y1) of the target.
void ClearRect(const MonoBitmap& t, int x0, int y0, int x1, int y1) {
    for (int y = y0; y < y1; ++y) {
        std::uint8_t* row =
            t.bits + static_cast<std::size_t>(y) * static_cast<std::size_t>(t.rowBytes);
        // Single bits up to a byte boundary, then whole bytes, then the remaining bits: for 3 to
        // 20, pixels 3-7, byte 1, and pixels 16-19. Neighbouring pixels in shared bytes survive.
        int x = x0;
        for (; x < x1 && (x & 7); ++x)
            row[x >> 3] &= static_cast<std::uint8_t>(~(0x80 >> (x & 7)));
        for (; x + 8 <= x1; x += 8)
            row[x >> 3] = 0;
        for (; x < x1; ++x)
            row[x >> 3] &= static_cast<std::uint8_t>(~(0x80 >> (x & 7)));
    }
}

} // namespace

int PixelSizeFor(int height) {
    if (height == 0)
        return 16;
    // Widened before taking the magnitude, since the lowest int has no positive counterpart in
    // int.
    const std::int64_t size = std::llabs(static_cast<std::int64_t>(height));
    return static_cast<int>(std::min<std::int64_t>(size, kMaxPixelSize));
}

// Odd sizes round up: at 15 a single-byte character advances 8, a double-byte one 15.
int CharAdvance(int pixelSize, int bytes) {
    return bytes == 2 ? pixelSize : (pixelSize + 1) / 2;
}

FaceKind FaceForName(std::string_view sjisFace) {
    struct Row {
        const char* utf8;
        FaceKind kind;
    };
    static const Row kRows[] = {
        {"ＭＳ ゴシック", FaceKind::Gothic},    {"ＭＳ 明朝", FaceKind::Mincho},
        {"ＭＳ Ｐゴシック", FaceKind::PGothic}, {"ＭＳ Ｐ明朝", FaceKind::PMincho},
        {"IPAGothic", FaceKind::Gothic},        {"IPAMincho", FaceKind::Mincho},
        {"IPAPGothic", FaceKind::PGothic},      {"IPAPMincho", FaceKind::PMincho},
    };
    for (const Row& r : kRows)
        if (Utf8ToCp932(r.utf8) == sjisFace)
            return r.kind;
    return FaceKind::Gothic;
}

GlyphFonts::GlyphFonts(const FontOptions& options)
    : GlyphFonts(options.synthetic ? MakeSyntheticSource() : MakeFreeTypeSource(options)) {}

GlyphFonts::GlyphFonts(std::unique_ptr<GlyphSource> source) : source_(std::move(source)) {}

GlyphFonts::~GlyphFonts() = default;

FontHandle GlyphFonts::CreateFont(const FontRequest& request) {
    if (!source_->HasFace())
        return 0;
    FontHandle h = nextHandle_++;
    // On wraparound the counter skips 0, which callers read as no font.
    if (nextHandle_ == 0)
        nextHandle_ = 1;
    fonts_[h] = Font{FaceForName(request.face), PixelSizeFor(request.height)};
    return h;
}

// Cached glyphs stay, as they are keyed by face and size and may serve other handles.
void GlyphFonts::DeleteFont(FontHandle font) {
    fonts_.erase(font);
}

const GlyphFonts::Font& GlyphFonts::FontOf(FontHandle font) const {
    static const Font kDefault{};
    auto it = fonts_.find(font);
    return it == fonts_.end() ? kDefault : it->second;
}

const GlyphBits& GlyphFonts::CachedGlyph(const Font& f, std::uint16_t code) {
    const std::uint64_t key = CacheKey(f.face, f.pixelSize, code);
    auto it = cache_.find(key);
    if (it != cache_.end())
        return it->second;
    ++rasterised_;
    GlyphBits glyph = source_->Render(f.face, f.pixelSize, code);
    // The cache is emptied before the insertion, so the new glyph is kept even then. References
    // returned earlier die at that point; use each one before asking for another glyph.
    if (cacheBytes_ + glyph.rows.size() > kGlyphCacheBytes) {
        cache_.clear();
        cacheBytes_ = 0;
    }
    cacheBytes_ += glyph.rows.size();
    return cache_.emplace(key, std::move(glyph)).first->second;
}

const GlyphBits& GlyphFonts::Glyph(FontHandle font, std::uint16_t code) {
    return CachedGlyph(FontOf(font), code);
}

TextExtent GlyphFonts::MeasureText(FontHandle font, std::string_view sjis, int extra) {
    const Font& f = FontOf(font);
    std::int64_t width = 0;
    ForEachChar(sjis, [&](std::uint16_t, int bytes) {
        width += CharAdvance(f.pixelSize, bytes) + std::int64_t{extra};
    });
    // Keeps the sum within int for the cast. A negative extra can still give a negative width.
    width = std::clamp<std::int64_t>(width, -(std::int64_t{1} << 30), std::int64_t{1} << 30);
    return TextExtent{static_cast<int>(width), f.pixelSize};
}

TextExtent GlyphFonts::TextOut(FontHandle font, const MonoBitmap& target, int x, int y,
                               std::string_view sjis, int extra) {
    const TextExtent extent = MeasureText(font, sjis, extra);
    if (!target.bits || target.width <= 0 || target.height <= 0)
        return extent;
    const Font& f = FontOf(font);
    // The opaque rectangle: the whole text's cell, inside the bitmap.
    const std::int64_t left = std::max<std::int64_t>(x, 0);
    const std::int64_t top = std::max<std::int64_t>(y, 0);
    // Summed in 64 bits so a large x cannot overflow; a negative width counts as empty.
    const std::int64_t right =
        std::min<std::int64_t>(std::int64_t{x} + std::max(extent.width, 0), target.width);
    const std::int64_t bottom =
        std::min<std::int64_t>(std::int64_t{y} + extent.height, target.height);
    if (left >= right || top >= bottom)
        return extent;
    const int l = static_cast<int>(left), t = static_cast<int>(top);
    const int r = static_cast<int>(right), b = static_cast<int>(bottom);
    ClearRect(target, l, t, r, b);
    std::int64_t pen = x;
    ForEachChar(sjis, [&](std::uint16_t code, int bytes) {
        // Characters wholly outside the clip are neither rasterised nor drawn, but the pen still
        // advances. The test also bounds the pen before it is narrowed to int.
        if (pen < r && pen + f.pixelSize > l)
            OrGlyph(target, CachedGlyph(f, code), static_cast<int>(pen), y, l, t, r, b);
        pen += CharAdvance(f.pixelSize, bytes) + std::int64_t{extra};
    });
    return extent;
}

} // namespace korva
