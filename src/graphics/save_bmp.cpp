#include "graphics/save_bmp.h"

#include "core/engine.h"
#include "core/log_kinds.h"
#include "core/program_profile.h"
#include "files/file_layer.h"
#include "graphics/surface.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace korva {

namespace {

constexpr std::int64_t kHeader8 = 1078; // file and info headers, 256 palette entries
constexpr std::int64_t kHeader24 = 54;
constexpr std::int64_t kTrailer = 2; // two zero bytes, counted in bfSize
constexpr std::int64_t kMaxFileBytes = std::int64_t{1} << 28;

void Put16(std::vector<std::uint8_t>& out, std::size_t at, std::uint32_t v) {
    out[at] = static_cast<std::uint8_t>(v);
    out[at + 1] = static_cast<std::uint8_t>(v >> 8);
}

void Put32(std::vector<std::uint8_t>& out, std::size_t at, std::uint32_t v) {
    Put16(out, at, v);
    Put16(out, at + 2, v >> 16);
}

void PutHeaders(std::vector<std::uint8_t>& out, std::int64_t offBits, int w, int h, int bits) {
    out[0] = 'B';
    out[1] = 'M';
    Put32(out, 2, static_cast<std::uint32_t>(out.size())); // bfSize
    Put32(out, 10, static_cast<std::uint32_t>(offBits));
    Put32(out, 14, 40); // biSize
    Put32(out, 18, static_cast<std::uint32_t>(w));
    Put32(out, 22, static_cast<std::uint32_t>(h)); // positive: bottom-up
    Put16(out, 26, 1);                             // planes
    Put16(out, 28, static_cast<std::uint32_t>(bits));
    // Compression, image size, resolutions and colour counts stay 0.
}

} // namespace

int SaveBmp(Engine& e, int slot, int x, int y, int w, int h, const std::string& path, int prompt) {
    Surface* s = SurfaceAt(e, slot);
    if (e.profile.kind == ProgramKind::Peltan && (!s || !s->HasDib()))
        return 1;
    if (!s)
        return 0;
    const bool eight = s->bitsPerPixel == 8;
    const std::int64_t rowBytes = std::int64_t{w} * (eight ? 1 : 3);
    const std::int64_t padded = (rowBytes + 3) / 4 * 4;
    const std::int64_t offBits = eight ? kHeader8 : kHeader24;
    const std::int64_t total = offBits + std::int64_t{h} * padded + kTrailer;
    if (w < 0 || h < 0 || total > kMaxFileBytes) {
        ReportOnce(e, kLogPixelRange, "BMP save of an impossible rectangle refused");
        return 0;
    }

    std::vector<std::uint8_t> out(static_cast<std::size_t>(total), 0);
    PutHeaders(out, offBits, w, h, eight ? 8 : 24);
    if (eight) {
        // Bytes 0, 1, 2 of each base colour, then 0.
        for (std::size_t i = 0; i < 256; ++i) {
            const std::uint32_t c = e.palette.baseColorTable[i];
            Put32(out, 54 + 4 * i, c & 0x00FFFFFF);
        }
    }

    // Rows from the rectangle's bottom up; each row the bytes as they are in
    // memory, as far as they lie inside the pixels.
    const std::vector<std::uint8_t>& pixels = s->dib.pixels;
    const auto size = static_cast<std::int64_t>(pixels.size());
    const std::int64_t xOffset = std::int64_t{x} * (eight ? 1 : 3);
    bool outside =
        x < 0 || y < 0 || std::int64_t{x} + w > s->width || std::int64_t{y} + h > s->height;
    std::size_t at = static_cast<std::size_t>(offBits);
    // A rectangle without width has no bytes to copy, however many rows it has.
    const std::int64_t lastRow = rowBytes > 0 ? std::int64_t{y} + h - 1 : std::int64_t{y} - 1;
    for (std::int64_t row = lastRow; row >= y; --row, at += padded) {
        const std::int64_t start = row * s->pitch + xOffset;
        const std::int64_t first = std::max<std::int64_t>(start, 0);
        const std::int64_t end = std::min(start + rowBytes, size);
        if (first - start > 0 || end - start < rowBytes)
            outside = true;
        if (end > first)
            std::memcpy(out.data() + at + (first - start), pixels.data() + first,
                        static_cast<std::size_t>(end - first));
    }
    if (outside)
        ReportOnce(e, kLogPixelRange, "BMP save of a rectangle outside its surface");
    return WriteBufferToFile(e, path, out.data(), static_cast<std::uint32_t>(out.size()), prompt);
}

} // namespace korva
