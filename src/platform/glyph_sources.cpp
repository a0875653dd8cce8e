// Glyphs from the IPA fonts through FreeType, rendered monochrome with the
// fonts' own hinting. The classic faces map to the IPA fonts through the
// face table below (fontconfig does not alias them); a face whose files are
// missing falls back to another face of the table, then to any Japanese face
// fontconfig knows, and says so once.
#include "platform/cp932.h"
#include "platform/glyph_fonts.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>
#include <utility>

namespace korva {

namespace {

// The files are tried in order and the first that opens is used. The family name serves the notes
// only, never the search for a file.
struct FaceRow {
    FaceKind kind;
    const char* family;
    std::vector<std::string> files;
};

// Callers index the rows by the numeric value of FaceKind instead of searching for the kind, so
// the order of the rows must follow the enum.
const std::array<FaceRow, kFaceKinds>& FaceTable() {
    static const std::array<FaceRow, kFaceKinds> kTable = {{
        {FaceKind::Gothic,
         "IPAGothic",
         {"/usr/share/fonts/opentype/ipafont-gothic/ipag.ttf",
          "/usr/share/fonts/truetype/fonts-japanese-gothic.ttf"}},
        {FaceKind::Mincho,
         "IPAMincho",
         {"/usr/share/fonts/opentype/ipafont-mincho/ipam.ttf",
          "/usr/share/fonts/truetype/fonts-japanese-mincho.ttf"}},
        {FaceKind::PGothic, "IPAPGothic", {"/usr/share/fonts/opentype/ipafont-gothic/ipagp.ttf"}},
        {FaceKind::PMincho, "IPAPMincho", {"/usr/share/fonts/opentype/ipafont-mincho/ipamp.ttf"}},
    }};
    return kTable;
}

// Any Japanese face fontconfig can find.
std::optional<std::string> FontconfigJapaneseFile() {
    // This loads a configuration of its own rather than using fontconfig's current one, so it has
    // to be destroyed on the way out.
    FcConfig* config = FcInitLoadConfigAndFonts();
    if (!config)
        return std::nullopt;
    std::optional<std::string> result;
    if (FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>(":lang=ja"))) {
        // Both substitutions have to come before FcFontMatch, which expects a pattern completed by
        // the configuration's rules and the defaults.
        FcConfigSubstitute(config, pattern, FcMatchPattern);
        FcDefaultSubstitute(pattern);
        FcResult res = FcResultNoMatch;
        if (FcPattern* match = FcFontMatch(config, pattern, &res)) {
            // The language set and the file name belong to the matched pattern. The name is
            // therefore copied into a string before the pattern is destroyed.
            FcLangSet* langs = nullptr;
            FcChar8* file = nullptr;
            // FcFontMatch returns the closest font even when none covers Japanese, so the match
            // has to list the language itself before its file is accepted.
            const bool japanese =
                FcPatternGetLangSet(match, FC_LANG, 0, &langs) == FcResultMatch &&
                FcLangSetHasLang(langs, reinterpret_cast<const FcChar8*>("ja")) == FcLangEqual;
            if (japanese && FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch)
                result = reinterpret_cast<const char*>(file);
            FcPatternDestroy(match);
        }
        FcPatternDestroy(pattern);
    }
    FcConfigDestroy(config);
    return result;
}

// The Unicode scalar of one Shift-JIS character, 0 when it has none.
char32_t UnicodeOf(std::uint16_t code) {
    std::string sjis;
    // Above 0xFF the code is a lead byte and a trail byte, high byte first: 0x82A0 becomes 82 A0.
    if (code > 0xFF)
        sjis = {static_cast<char>(code >> 8), static_cast<char>(code & 0xFF)};
    else
        sjis = {static_cast<char>(code)};
    const std::string u = Cp932ToUtf8(sjis);
    auto b = [&](std::size_t i) { return static_cast<std::uint8_t>(u[i]); };
    // This stays 0 unless the text is exactly one sequence whose length agrees with its lead byte,
    // so empty or longer results count as no character.
    char32_t c = 0;
    if (u.size() == 1 && b(0) < 0x80)
        c = b(0);
    else if (u.size() == 2 && (b(0) & 0xE0) == 0xC0)
        c = (b(0) & 0x1Fu) << 6 | (b(1) & 0x3Fu);
    else if (u.size() == 3 && (b(0) & 0xF0) == 0xE0)
        c = (b(0) & 0x0Fu) << 12 | (b(1) & 0x3Fu) << 6 | (b(2) & 0x3Fu);
    else if (u.size() == 4 && (b(0) & 0xF8) == 0xF0)
        c = (b(0) & 0x07u) << 18 | (b(1) & 0x3Fu) << 12 | (b(2) & 0x3Fu) << 6 | (b(3) & 0x3Fu);
    // The replacement character and the control codes also count as having no character.
    return c == 0xFFFD || c < 0x20 ? 0 : c;
}

class FreeTypeSource final : public GlyphSource {
  public:
    explicit FreeTypeSource(FontOptions options) : options_(std::move(options)) {}
    ~FreeTypeSource() override {
        // Faces are released through opened_ because several slots of faces_ may hold the same
        // handle, which must not be released twice. They go before the library that owns their
        // memory.
        for (FT_Face f : opened_)
            FT_Done_Face(f);
        if (library_)
            FT_Done_FreeType(library_);
    }
    // A copy would release the same FreeType handles a second time.
    FreeTypeSource(const FreeTypeSource&) = delete;
    FreeTypeSource& operator=(const FreeTypeSource&) = delete;

    // Asking opens fonts and can queue notes. The loop ends at the first kind that gets a face,
    // its own or a borrowed one.
    bool HasFace() override {
        for (int k = 0; k < kFaceKinds; ++k)
            if (FaceOf(static_cast<FaceKind>(k)))
                return true;
        return false;
    }

    // An empty GlyphBits is returned for whatever cannot or need not be drawn, so callers see
    // failures and spaces alike as blank.
    GlyphBits Render(FaceKind kind, int pixelSize, std::uint16_t code) override {
        GlyphBits out;
        FT_Face face = FaceOf(kind);
        const char32_t c = UnicodeOf(code);
        if (!face || c == 0 || c == U' ' || c == 0x3000)
            return out;
        // The size belongs to the face, which kinds can share, so it is set on every call. A width
        // of 0 means the same as the height.
        if (FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(pixelSize)) != 0)
            return out;
        const FT_UInt index = FT_Get_Char_Index(face, c);
        // Index 0 is the font's missing-glyph shape, which is left blank instead of drawn.
        if (index == 0 || FT_Load_Glyph(face, index, FT_LOAD_RENDER | FT_LOAD_TARGET_MONO) != 0)
            return out;
        const FT_Bitmap& bm = face->glyph->bitmap;
        if (bm.pixel_mode != FT_PIXEL_MODE_MONO || bm.width == 0 || bm.rows == 0)
            return out;
        // The em box is the cell: the baseline lies where the face's ascent
        // puts it within the pixel size.
        const int ascent =
            face->ascender - face->descender > 0
                ? static_cast<int>(std::lround(static_cast<double>(pixelSize) * face->ascender /
                                               (face->ascender - face->descender)))
                : pixelSize;
        // FreeType counts bitmap_top upwards from the baseline, while top counts rows down from
        // the cell's upper edge. With size 16, ascender 880 and descender -120 the ascent is 14,
        // so a bitmap_top of 12 gives top 2.
        out.left = face->glyph->bitmap_left;
        out.top = ascent - face->glyph->bitmap_top;
        out.width = static_cast<int>(bm.width);
        out.height = static_cast<int>(bm.rows);
        out.rowBytes = (out.width + 7) / 8;
        out.rows.assign(
            static_cast<std::size_t>(out.rowBytes) * static_cast<std::size_t>(out.height), 0);
        for (int y = 0; y < out.height; ++y) {
            // Source rows lie pitch bytes apart, which can be more than rowBytes, so each row is
            // copied separately. The copy is needed because the next glyph load reuses the slot.
            const unsigned char* src = bm.buffer + static_cast<std::ptrdiff_t>(y) * bm.pitch;
            std::copy(src, src + out.rowBytes,
                      out.rows.begin() + static_cast<std::ptrdiff_t>(y) * out.rowBytes);
        }
        return out;
    }

    // The exchange leaves the list empty, so a note is handed out once.
    std::vector<std::string> TakeNotes() override { return std::exchange(notes_, {}); }

  private:
    // The library starts with the first file opened. If that fails, the pointer is cleared and the
    // next call tries again.
    FT_Face Open(const std::string& file) {
        if (!library_ && FT_Init_FreeType(&library_) != 0) {
            library_ = nullptr;
            return nullptr;
        }
        FT_Face face = nullptr;
        if (FT_New_Face(library_, file.c_str(), 0, &face) != 0)
            return nullptr;
        // Render asks for arbitrary pixel sizes, which a face holding only fixed bitmaps cannot
        // serve.
        if (!FT_IS_SCALABLE(face)) {
            FT_Done_Face(face);
            return nullptr;
        }
        opened_.push_back(face);
        return face;
    }

    FT_Face OpenKind(FaceKind kind) {
        const auto& row = FaceTable()[static_cast<std::size_t>(kind)];
        auto given = options_.faceFiles.find(kind);
        // A list given in the options replaces the table's files for that kind and is not added to
        // them.
        const auto& files = given != options_.faceFiles.end() ? given->second : row.files;
        for (const std::string& file : files)
            if (FT_Face f = Open(file))
                return f;
        return nullptr;
    }

    // The first request for a kind decides its face for the life of the source. Later requests
    // return the stored result, even a null one, without touching the disk again.
    FT_Face FaceOf(FaceKind kind) {
        auto k = static_cast<std::size_t>(kind);
        if (searched_[k])
            return faces_[k];
        searched_[k] = true;
        faces_[k] = OpenKind(kind);
        if (faces_[k])
            return faces_[k];
        const std::string family = FaceTable()[k].family;
        // Other kinds are tried in table order until the slot is filled: for a missing Mincho,
        // Gothic comes first.
        for (int other = 0; other < kFaceKinds && !faces_[k]; ++other) {
            if (other == static_cast<int>(k))
                continue;
            auto o = static_cast<std::size_t>(other);
            if (!searched_[o]) {
                searched_[o] = true;
                faces_[o] = OpenKind(static_cast<FaceKind>(other));
            }
            if (faces_[o]) {
                faces_[k] = faces_[o];
                notes_.push_back("glyphs: " + family + " not found; using " +
                                 FaceTable()[o].family);
            }
        }
        if (!faces_[k] && options_.fontconfigFallback) {
            if (auto file = FontconfigJapaneseFile()) {
                // The file fontconfig names passes the same checks as the others and can still be
                // refused, which leads to the last note below.
                faces_[k] = Open(*file);
                if (faces_[k])
                    notes_.push_back("glyphs: " + family + " not found; using " + *file);
            }
        }
        if (!faces_[k])
            notes_.push_back("glyphs: " + family + " not found and no Japanese face to use");
        return faces_[k];
    }

    FontOptions options_;
    FT_Library library_ = nullptr;
    // The owning list, with each open face in it once.
    std::vector<FT_Face> opened_;
    // Indexed by FaceKind and not owning: a borrowed face stands in more than one slot.
    std::array<FT_Face, kFaceKinds> faces_{};
    // Tells a kind not yet looked for from one whose search gave null.
    std::array<bool, kFaceKinds> searched_{};
    std::vector<std::string> notes_;
};

// The test face: fixed metrics, every character drawn as a one-pixel frame
// around its cell so that placement shows on every edge; spaces are blank.
class SyntheticSource final : public GlyphSource {
  public:
    bool HasFace() override { return true; }
    GlyphBits Render(FaceKind, int pixelSize, std::uint16_t code) override {
        GlyphBits out;
        // 0x8140 is the full-width space in Shift-JIS.
        if (code == 0x20 || code == 0x8140 || code < 0x20)
            return out;
        out.width = CharAdvance(pixelSize, code > 0xFF ? 2 : 1);
        out.height = pixelSize;
        out.rowBytes = (out.width + 7) / 8;
        out.rows.assign(
            static_cast<std::size_t>(out.rowBytes) * static_cast<std::size_t>(out.height), 0);
        // Pixels are packed with the leftmost in the highest bit, as in FreeType's monochrome
        // bitmaps: x = 10 sets 0x80 >> 2 = 0x20 in the row's second byte.
        for (int y = 0; y < out.height; ++y)
            for (int x = 0; x < out.width; ++x)
                if (y == 0 || y == out.height - 1 || x == 0 || x == out.width - 1)
                    out.rows[static_cast<std::size_t>(y * out.rowBytes + x / 8)] |=
                        static_cast<std::uint8_t>(0x80 >> (x & 7));
        return out;
    }
};

} // namespace

std::unique_ptr<GlyphSource> MakeFreeTypeSource(const FontOptions& options) {
    return std::make_unique<FreeTypeSource>(options);
}

std::unique_ptr<GlyphSource> MakeSyntheticSource() {
    return std::make_unique<SyntheticSource>();
}

} // namespace korva
