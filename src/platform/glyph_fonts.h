// The glyph layer: Shift-JIS text at a face, height and character extra,
// rendered monochrome (white on black, unsmoothed) into a 1-bit bitmap and
// measured. Both backends share it, so a headless run draws the same text as
// the desktop.
//
// One metric model for every face: the cell height is the pixel size (the
// magnitude of the requested height; 0 asks for 16), a single-byte character
// advances (size + 1) / 2 pixels, a double-byte one `size` pixels; character
// extra is added after every character. Output is opaque: the text's cell
// rectangle is cleared, then the glyph bits are set inside it. Glyphs are
// cached per face, size and code, so a character is rasterised once.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace korva {

// What the engine asks for, as a font description: the height (negative:
// character height, positive: cell height; both give the pixel size here),
// the character set, pitch and family, and the face name (Shift-JIS).
struct FontRequest {
    int height = 0;
    int charSet = 0;
    int pitchAndFamily = 0;
    std::string face;
};

using FontHandle = std::uint32_t; // 0 = no font

struct TextExtent {
    int width = 0;
    int height = 0;
};

// A 1-bit top-down bitmap, most significant bit first, 1 = white.
struct MonoBitmap {
    std::uint8_t* bits = nullptr;
    int width = 0;
    int height = 0;
    int rowBytes = 0;
};

// One rasterised character: its set bits relative to the cell's top-left.
struct GlyphBits {
    int left = 0, top = 0;
    int width = 0, height = 0;
    int rowBytes = 0;
    std::vector<std::uint8_t> rows;
};

// The faces the classic names stand for.
enum class FaceKind { Gothic, Mincho, PGothic, PMincho };
constexpr int kFaceKinds = 4;

// Where glyphs come from: a face kind at a pixel size, one character code
// (a byte, or lead << 8 | trail) at a time.
class GlyphSource {
  public:
    virtual ~GlyphSource() = default;
    // False when no face at all can be opened.
    virtual bool HasFace() = 0;
    virtual GlyphBits Render(FaceKind face, int pixelSize, std::uint16_t code) = 0;
    // What went wrong finding faces (each once), for the debug log.
    virtual std::vector<std::string> TakeNotes() { return {}; }
};

struct FontOptions {
    // The test face: every character a frame around its cell, spaces blank.
    bool synthetic = false;
    // Font files to use in place of the face table's own (tests of missing
    // files); a kind not named keeps the table's files.
    std::map<FaceKind, std::vector<std::string>> faceFiles;
    // Search fontconfig for another Japanese face when no file of the table
    // can be opened.
    bool fontconfigFallback = true;
};

std::unique_ptr<GlyphSource> MakeFreeTypeSource(const FontOptions& options);
std::unique_ptr<GlyphSource> MakeSyntheticSource();

// Which face a classic face name (Shift-JIS) stands for; an empty or unknown
// name is the gothic face.
FaceKind FaceForName(std::string_view sjisFace);

// The glyph cache starts afresh once its bitmaps would pass this many bytes
// (a script that cycles through many large sizes).
constexpr std::size_t kGlyphCacheBytes = std::size_t{64} << 20;

// The pixel size of a requested height, bounded to what the layer renders.
int PixelSizeFor(int height);
constexpr int kMaxPixelSize = 1024;

class GlyphFonts {
  public:
    explicit GlyphFonts(const FontOptions& options);
    explicit GlyphFonts(std::unique_ptr<GlyphSource> source);
    ~GlyphFonts();
    GlyphFonts(const GlyphFonts&) = delete;
    GlyphFonts& operator=(const GlyphFonts&) = delete;

    bool HasFace() { return source_->HasFace(); }
    // 0 when no face can be opened.
    FontHandle CreateFont(const FontRequest& request);
    void DeleteFont(FontHandle font);
    // The extent of the text with `extra` pixels after every character; an
    // unknown font measures as the default one.
    TextExtent MeasureText(FontHandle font, std::string_view sjis, int extra);
    // Opaque output at (x, y) of the bitmap, clipped to it; the text's extent.
    TextExtent TextOut(FontHandle font, const MonoBitmap& target, int x, int y,
                       std::string_view sjis, int extra);
    // The cached glyph of one character (for measuring the raw render rate).
    const GlyphBits& Glyph(FontHandle font, std::uint16_t code);
    std::vector<std::string> TakeNotes() { return source_->TakeNotes(); }

    // Glyphs rasterised so far (cache misses).
    std::uint64_t Rasterised() const { return rasterised_; }

  private:
    struct Font {
        FaceKind face = FaceKind::Gothic;
        int pixelSize = 16;
    };
    const Font& FontOf(FontHandle font) const;
    const GlyphBits& CachedGlyph(const Font& f, std::uint16_t code);

    std::unique_ptr<GlyphSource> source_;
    std::unordered_map<FontHandle, Font> fonts_;
    FontHandle nextHandle_ = 1;
    std::unordered_map<std::uint64_t, GlyphBits> cache_;
    std::size_t cacheBytes_ = 0;
    std::uint64_t rasterised_ = 0;
};

// The advance of a character of `bytes` bytes (1 or 2) at a pixel size.
int CharAdvance(int pixelSize, int bytes);

} // namespace korva
