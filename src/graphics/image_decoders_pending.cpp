// The decoders of image_decoders.h that this build does not have yet. Each
// tells the player in a warning box which kind of image it cannot read, then
// answers as its loader's failure path expects; a later part of the graphics
// library replaces its entry here with the real decoder.
#include "core/engine.h"
#include "core/log_kinds.h"
#include "core/message_box.h"
#include "core/sjis_text.h"
#include "files/file_layer.h"
#include "graphics/image_decoders.h"
#include "graphics/image_load.h"

namespace korva {

namespace {

// `label` names the kind of image for the player (UTF-8).
void ReportMissingDecoder(Engine& e, const char* format, const char* label,
                          const std::string& name) {
    // Log lines are Shift-JIS like the name; the host converts them once.
    ReportOnce(e, kLogImageFormat, std::string(format) + " images are not in this build: " + name);
    std::string text = name.empty() ? std::string() : name + " : ";
    text += Sjis(std::string(label) + "はこの版では読み込めません");
    ScriptMessageBox(e, text, BoxButtons::Ok);
}

} // namespace

int JpegDecode(Engine& e, std::span<const std::uint8_t>, std::vector<std::uint8_t>& dib) {
    dib.clear();
    ReportMissingDecoder(e, "JPEG", "JPEG 画像", "");
    return 1;
}

int LoadPt1(Engine& e, const std::string& name, int, std::span<const std::uint8_t>, int, int) {
    ReportMissingDecoder(e, "pt1", "pt1 画像", name);
    return 0;
}

PackedPlacement DecodeGrph256(Engine& e, std::span<const std::uint8_t>, int,
                              const PaletteDestination&, int, IndexImage, int, int, int, int) {
    ReportMissingDecoder(e, "packed 256-colour", "256 色パック画像", "");
    return {};
}

int LoadGrph16(Engine& e, const std::string& name, int, int, const PaletteDestination&, int, int,
               int, int, int) {
    std::vector<std::uint8_t> file;
    std::size_t size = 0;
    if (!ReadWholeImageFile(e, name, 0, file, size))
        return 0;
    ReportMissingDecoder(e, "packed 16-colour", "16 色パック画像", name);
    return 1;
}

int LoadImageViaPlugin(Engine& e, const std::string& name, int, int, int, ImagePlacement&) {
    TextBuffer file;
    if (!LoadFile(e, name, file, 2))
        return 0;
    FreeAndNull(file);
    // No plug-in is held, so none takes the file.
    ScriptMessageBox2(e, name, Sjis(" をロードすることは出来ません(命令:loadgrph)"),
                      BoxButtons::Ok);
    return 0;
}

} // namespace korva
