#include "platform/desktop/imgui_fonts.h"

#include <fontconfig/fontconfig.h>

#include <fstream>
#include <iterator>
#include <optional>
#include <vector>

namespace korva {

namespace {

constexpr const char* kFamily = "IPAGothic";
constexpr const char* kKnownFile = "/usr/share/fonts/opentype/ipafont-gothic/ipag.ttf";

// The file fontconfig gives for the family, when it really is that family
// (fontconfig always answers with some font).
std::optional<std::string> FontconfigFile() {
    FcConfig* config = FcInitLoadConfigAndFonts();
    if (!config)
        return std::nullopt;
    std::optional<std::string> result;
    FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>(kFamily));
    if (pattern) {
        FcConfigSubstitute(config, pattern, FcMatchPattern);
        FcDefaultSubstitute(pattern);
        FcResult res = FcResultNoMatch;
        FcPattern* match = FcFontMatch(config, pattern, &res);
        if (match) {
            FcChar8* family = nullptr;
            FcChar8* file = nullptr;
            bool sameFamily = false;
            for (int i = 0; FcPatternGetString(match, FC_FAMILY, i, &family) == FcResultMatch; ++i)
                if (std::string(reinterpret_cast<const char*>(family)) == kFamily)
                    sameFamily = true;
            if (sameFamily && FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch)
                result = reinterpret_cast<const char*>(file);
            FcPatternDestroy(match);
        }
        FcPatternDestroy(pattern);
    }
    FcConfigDestroy(config);
    return result;
}

std::vector<unsigned char> ReadWhole(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return {};
    return std::vector<unsigned char>(std::istreambuf_iterator<char>(in), {});
}

// Read once per process: every box builds its own atlas from these bytes.
const std::vector<unsigned char>& FaceData() {
    static const std::vector<unsigned char> data = [] {
        std::vector<unsigned char> bytes;
        if (auto file = FontconfigFile())
            bytes = ReadWhole(*file);
        if (bytes.empty())
            bytes = ReadWhole(kKnownFile);
        return bytes;
    }();
    return data;
}

} // namespace

ImFont* AddJapaneseFont(ImFontAtlas& atlas, const std::string& utf8Text,
                        ImVector<ImWchar>& ranges) {
    const std::vector<unsigned char>& data = FaceData();
    if (data.empty()) {
        ImFontConfig cfg;
        cfg.SizePixels = kBoxFontPixels;
        return atlas.AddFontDefault(&cfg);
    }
    ImFontGlyphRangesBuilder builder;
    builder.AddRanges(atlas.GetGlyphRangesJapanese());
    builder.AddText(utf8Text.c_str(), utf8Text.c_str() + utf8Text.size());
    ranges.clear();
    builder.BuildRanges(&ranges);

    ImFontConfig cfg;
    // The atlas only borrows the bytes: they are shared by every box.
    cfg.FontDataOwnedByAtlas = false;
    // Crisp pixel text like the system's bitmap rendering, and a quick build.
    cfg.OversampleH = 1;
    cfg.OversampleV = 1;
    cfg.PixelSnapH = true;
    return atlas.AddFontFromMemoryTTF(const_cast<unsigned char*>(data.data()),
                                      static_cast<int>(data.size()), kBoxFontPixels, &cfg,
                                      ranges.Data);
}

} // namespace korva
