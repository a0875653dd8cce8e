/*
 * Reads a picture file whole, picks a decoder by the file's name or first bytes, and puts the
 * result into a surface. ReadWholeImageFile fills a local buffer, and the decoders see it through
 * the view that Bytes makes. Pictures for 8-bit surfaces are decoded straight into the surface's
 * rows. Those for 24-bit surfaces go to DrawDibTo24 as a DIB or, when packed, through a temporary
 * index image and a palette that DrawIndexRect combines. Positions, sizes and that palette live in
 * e.images and outlast a call, so a load starts from what the command or an earlier load left
 * there.
 */
#include "graphics/image_load.h"

#include "core/engine.h"
#include "core/log_kinds.h"
#include "core/message_box.h"
#include "core/program_profile.h"
#include "core/sjis_text.h"
#include "files/file_layer.h"
#include "graphics/bmp_reader.h"
#include "graphics/dib_draw.h"
#include "graphics/image_decoders.h"
#include "graphics/image_plugins.h"
#include "graphics/rect_paint.h"
#include "graphics/window_blit.h"

#include <algorithm>
#include <new>
#include <span>
#include <string_view>

namespace korva {

namespace {

// The BMP file header keeps the offset of the pixel rows, counted from the start of the file, at
// this byte.
constexpr std::uint64_t kOffBitsAt = 10;
// LoadGrph24 gives BMP and pt1 files this many spare bytes past their end.
constexpr std::size_t kDibSpareBytes = 8;
constexpr int kNoKey = -2;    // LoadGrph256To24: no key
constexpr int kImageKey = -1; // LoadGrph256To24: the image's own key
constexpr int kNoImageKey = 0xFFFF;

// The limit applies to the sum the caller asks for, spare bytes included: a file of 268,435,450
// bytes plus 8 spare ones passes 2^28 and is refused. A refusal by size leaves the buffer as it
// was; a failed allocation leaves it empty.
bool Allocate(std::vector<std::uint8_t>& buffer, std::size_t n) {
    if (n > kMaxImageFileBytes)
        return false;
    try {
        buffer.assign(n, 0);
        return true;
    } catch (const std::bad_alloc&) {
        buffer = {};
        return false;
    }
}

// The text from the last dot of the name to its end, lower-cased (ASCII);
// empty when the name has no dot. The scan is over plain bytes, folders
// included.
std::string ExtensionOf(const std::string& name) {
    // Because folders are scanned too, "pics.old\title" gives ".old\title", which LoadGrph24 hands
    // to the plug-ins, not to the JPEG decoder.
    const std::size_t dot = name.rfind('.');
    if (dot == std::string::npos)
        return {};
    std::string ext = name.substr(dot);
    for (char& c : ext)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return ext;
}

// Leaves out the spare bytes, so bounds checks made on the view stop at the real end of the file.
// The view is valid only while the buffer lives and is not resized.
std::span<const std::uint8_t> Bytes(const std::vector<std::uint8_t>& buffer, std::size_t size) {
    return {buffer.data(), size};
}

int LoadJpeg(Engine& e, const std::string& name, int slot, int key, int posMode) {
    std::vector<std::uint8_t> file;
    std::size_t size = 0;
    if (!ReadWholeImageFile(e, name, 0, file, size))
        return 0;
    std::vector<std::uint8_t> dib;
    const int code = JpegDecode(Bytes(file, size), dib);
    if (code != kJpegDecoded) {
        // No box, as the system has it; the log says which file and why.
        ReportLine(e, "JPEG not decoded (code " + std::to_string(code) + "): " + name);
        return 0;
    }
    const std::span<const std::uint8_t> block(dib);
    // The first four bytes of the block give its header's size, and the rows follow directly
    // because a 24-bit DIB has no colour table. A 2 x 2 picture has a block of 40 + 2 * 8 = 56
    // bytes, so the rows are the last 16. The size test keeps subspan within its precondition.
    const std::uint32_t headerSize = ReadLe32(block, 0).value_or(0);
    const std::span<const std::uint8_t> bits =
        headerSize <= block.size() ? block.subspan(headerSize) : std::span<const std::uint8_t>();
    ImagePlacement& p = e.images.placement;
    // The decode is what counts; the drawer reports its own failures.
    DrawDibTo24(e, name, block, bits, slot, key, posMode, p.x, p.y, p.w, p.h);
    return 1;
}

// ".bmp" and ".pt1" names: the contents decide.
int LoadBmpOrPt1(Engine& e, const std::string& name, int slot, int key, int posMode) {
    std::vector<std::uint8_t> file;
    std::size_t size = 0;
    if (!ReadWholeImageFile(e, name, kDibSpareBytes, file, size))
        return 0;
    const std::span<const std::uint8_t> data = Bytes(file, size);
    if (!StartsWithBm(data)) {
        LoadPt1(e, name, slot, data, key, posMode);
        return 1;
    }
    const std::optional<std::uint32_t> offBits = ReadLe32(data, kOffBitsAt);
    // This must come before the subspan calls below, since cutting off a file header that is not
    // wholly there would be undefined.
    if (!offBits || data.size() < kBmpFileHeaderBytes) {
        ReportDamagedImage(e, name);
        return 0;
    }
    // The offset counts from the start of the file, so it is applied to the whole data and not to
    // the block after the file header. An offset past the end gives empty rows.
    const std::span<const std::uint8_t> bits =
        *offBits <= data.size() ? data.subspan(*offBits) : std::span<const std::uint8_t>();
    ImagePlacement& p = e.images.placement;
    return DrawDibTo24(e, name, data.subspan(kBmpFileHeaderBytes), bits, slot, key, posMode, p.x,
                       p.y, p.w, p.h);
}

// The index image LoadGrph256To24 decodes into: stride x dibrows bytes of
// the target surface, rows stride bytes apart.
std::vector<std::uint8_t> TemporaryImage(Engine& e, const Surface* s) {
    std::vector<std::uint8_t> image;
    if (!s || s->stride <= 0 || s->dibRows <= 0)
        return image;
    // Multiplied in 64 bits because 70000 x 70000 is 4,900,000,000 and would wrap in 32. The cap
    // at SIZE_MAX keeps the later narrowing from turning a huge product into a small one. On
    // failure the image stays empty, and DrawIndexRect then finds no source rows and draws
    // nothing.
    const std::uint64_t bytes = std::uint64_t{static_cast<std::uint32_t>(s->stride)} *
                                static_cast<std::uint32_t>(s->dibRows);
    if (!Allocate(image, static_cast<std::size_t>(std::min<std::uint64_t>(bytes, SIZE_MAX))))
        ReportOnce(e, kLogPixelRange, "surface too large for an index image");
    return image;
}

// Each index of the rectangle of the index image drawn as its palette entry
// (bytes 0, 1, 2 as B, G, R) into the same rectangle of the 24-bit surface;
// indices equal to keyIndex (-1: none) are left out. Only what lies inside
// both images is touched.
void DrawIndexRect(Engine& e, Surface& s, const IndexImage& from, const ColorTable& palette,
                   std::int64_t x, std::int64_t y, std::int64_t w, std::int64_t h, int keyIndex) {
    if (w <= 0 || h <= 0)
        return;
    const PixelGrid dest = GridOf(s, s.pitch, 3);
    const std::int64_t fromRows =
        from.rowPitch > 0 ? static_cast<std::int64_t>(from.pixels.size()) / from.rowPitch : 0;
    // Columns are clipped once for all rows, relative to the rectangle. With x = -5, w = 20 and
    // both images 100 wide, first is 5 and end is min(20, 105, 105) = 20, so surface columns 0 to
    // 14 are drawn. A rectangle wholly to one side gives end <= first and the inner loop does not
    // run.
    const std::int64_t first = std::max<std::int64_t>(0, -x);
    const std::int64_t end = std::min({w, dest.Columns() - x, from.rowPitch - x});
    bool clipped = first > 0 || end < w;
    for (std::int64_t r = 0; r < h; ++r) {
        const std::int64_t row = y + r;
        if (row < 0 || row >= dest.Rows() || row >= fromRows) {
            clipped = true;
            continue;
        }
        const std::uint8_t* src = from.pixels.data() + row * from.rowPitch;
        std::uint8_t* dst = dest.pixels + row * dest.pitch;
        for (std::int64_t c = first; c < end; ++c) {
            const std::uint8_t index = src[x + c];
            // The index is at most 255, so a keyIndex of -1 matches nothing and the whole
            // rectangle is drawn.
            if (index == keyIndex)
                continue;
            const std::uint32_t v = palette[index];
            std::uint8_t* p = dst + 3 * (x + c);
            p[0] = static_cast<std::uint8_t>(v);
            p[1] = static_cast<std::uint8_t>(v >> 8);
            p[2] = static_cast<std::uint8_t>(v >> 16);
        }
    }
    if (clipped)
        ReportOnce(e, kLogPixelRange, "packed picture outside its surface was clipped");
}

// A packed file shorter than its fixed header: the damaged-file box.
bool HeaderPresent(Engine& e, const std::string& name, std::size_t size, std::size_t header) {
    // For a packed 256-colour file the header is 13 + 1024 = 1037 bytes, so one of 1036 is refused
    // and one of 1037 goes on to the decoder.
    if (size >= header)
        return true;
    ReportDamagedImage(e, name);
    return false;
}

// The index rows of an 8-bit surface.
IndexImage IndexRowsOf(Engine& e, int slot) {
    IndexImage target;
    if (Surface* s = SurfaceAt(e, slot)) {
        target.pixels = s->dib.pixels;
        target.rowPitch = s->stride;
    }
    return target;
}

} // namespace

// Unsigned addition keeps the largest int defined: it wraps to the smallest one. A mode of -1
// gives 0.
int PackedPlace(int posMode) {
    return static_cast<int>(static_cast<std::uint32_t>(posMode) + 1u);
}

bool ReadWholeImageFile(Engine& e, const std::string& name, std::size_t spare,
                        std::vector<std::uint8_t>& buffer, std::size_t& size) {
    std::uint32_t fileSize = 0;
    if (OpenReadFile(e, name, fileSize) == -1)
        return false;
    size = fileSize;
    // The file stays open while the box asks. A file over the size limit fails again on every
    // retry, so only declining ends the loop for it.
    while (!Allocate(buffer, size + spare)) {
        if (!AskRetry(e, name + Sjis(" の memory が確保できません"))) {
            CloseOpenFile(e);
            return false;
        }
    }
    std::uint32_t read = 0;
    const int ok = ReadOpenFile(e, buffer.data(), fileSize, read);
    // Closed before either result is looked at, so both failure returns below leave no file open.
    // By then size and buffer are already filled in, so callers must go by the return value.
    CloseOpenFile(e);
    if (ok == 0)
        return false;
    if (read != fileSize) {
        ReportDamagedImage(e, name);
        return false;
    }
    return true;
}

int LoadGrph24(Engine& e, const std::string& name, int slot, int key, int posMode) {
    if (e.profile.kind == ProgramKind::Peltan)
        return LoadBmpOrPt1(e, name, slot, key, posMode);
    const std::string ext = ExtensionOf(name);
    // The match is exact after lower-casing: "photo.JPG" comes here, while "photo.jpeg" goes on to
    // the plug-ins.
    if (ext.empty() || ext == ".jpg")
        return LoadJpeg(e, name, slot, key, posMode);
    if (ext == ".pt1" || ext == ".bmp")
        return LoadBmpOrPt1(e, name, slot, key, posMode);
    return LoadImageViaPlugin(e, name, slot, key, posMode, e.images.placement);
}

int LoadGrph256(Engine& e, const std::string& name, int slot, int palMode,
                const PaletteDestination& palette, int transKey, int posMode, int x, int y,
                int palBase) {
    std::vector<std::uint8_t> file;
    std::size_t size = 0;
    if (!ReadWholeImageFile(e, name, 0, file, size))
        return 0;
    const std::span<const std::uint8_t> data = Bytes(file, size);
    // Tested before the packed header, whose length check would refuse a BMP under 1037 bytes. On
    // this path transKey, posMode, x, y and palBase have no effect.
    if (StartsWithBm(data))
        return LoadBmp8(e, name, data, slot,
                        palMode == kPackedPaletteDropped ? PaletteDestination::Nowhere() : palette);
    if (!HeaderPresent(e, name, size, kGrph256HeaderBytes))
        return 0;
    DecodeGrph256(e, data, palMode, palette, palBase, IndexRowsOf(e, slot), transKey,
                  PackedPlace(posMode), x, y);
    return 1;
}

int LoadGrph16(Engine& e, const std::string& name, int slot, int palMode,
               const PaletteDestination& palette, int transKey, int posMode, int x, int y,
               int palBase) {
    std::vector<std::uint8_t> file;
    std::size_t size = 0;
    if (!ReadWholeImageFile(e, name, 0, file, size))
        return 0;
    if (!HeaderPresent(e, name, size, kGrph16HeaderBytes))
        return 0;
    DecodeGrph16(e, Bytes(file, size), palMode, palette, palBase, IndexRowsOf(e, slot), transKey,
                 PackedPlace(posMode), x, y);
    return 1;
}

int LoadGrph256To24(Engine& e, const std::string& name, int slot, int key, int posMode) {
    std::vector<std::uint8_t> file;
    std::size_t size = 0;
    if (!ReadWholeImageFile(e, name, 0, file, size))
        return 0;
    const std::span<const std::uint8_t> data = Bytes(file, size);
    Surface* s = SurfaceAt(e, slot);
    std::vector<std::uint8_t> temporary = TemporaryImage(e, s);
    // Only a view of `temporary`, laid out with the surface's stride so that one x, y addresses
    // the same pixel in both. Without a surface it is empty, yet the file is still decoded and its
    // errors reported.
    const IndexImage image{temporary, s ? s->stride : 0};
    ColorTable& palette = e.images.packedTo24Palette;

    if (StartsWithBm(data)) {
        DibHeader header;
        if (!ReadBmp8(e, name, data, image, PaletteDestination::IntoTable(palette), &header))
            return 0;
        if (s)
            DrawIndexRect(e, *s, image, palette, 0, 0, header.width, header.height, -1);
        return 1;
    }

    if (!HeaderPresent(e, name, size, kGrph256HeaderBytes))
        return 0;
    ImagePlacement& p = e.images.packedTo24;
    // Decoded without a key so that the key's pixels reach the index image as they are. Left out
    // here, they would stay at the zero fill and be drawn as index 0; DrawIndexRect skips them
    // instead and the surface keeps its old pixels.
    const PackedPlacement placed =
        DecodeGrph256(e, data, kPackedPaletteToTable, PaletteDestination::IntoTable(palette), 0,
                      image, kNoKey, PackedPlace(posMode), p.x, p.y);
    if (!placed.placed || !s)
        return 1;
    p = {placed.x, placed.y, placed.w, placed.h};
    // -1 means draw everything, and key -2 leaves it so. Otherwise the low 8 bits count: a key of
    // 300 becomes index 44.
    int keyIndex = -1;
    if (key == kImageKey)
        keyIndex = placed.key == kNoImageKey ? -1 : (placed.key & 0xFF);
    else if (key != kNoKey)
        keyIndex = key & 0xFF;
    DrawIndexRect(e, *s, image, palette, p.x, p.y, p.w, p.h, keyIndex);
    RefreshIfShown(e, slot, p.x, p.y, p.w, p.h, 1);
    return 1;
}

} // namespace korva
