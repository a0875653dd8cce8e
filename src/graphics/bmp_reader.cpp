/*
 * Decodes 8-bit BMP data in memory into index rows and a palette destination, using bounds-checked
 * little-endian reads throughout. ReadBmp8 first reads the header, then tests the format, then
 * works out where palette and rows lie and whether the file holds them; only after that does it
 * write anything. The palette goes out before the pixels, through PaletteDestination, which hides
 * whether entries land in a table, in script variables or nowhere. LoadBmp8 merely points the same
 * routine at a surface's pixels.
 */
#include "graphics/bmp_reader.h"

#include "core/engine.h"
#include "core/log_kinds.h"
#include "core/message_box.h"
#include "core/script_vars.h"
#include "core/sjis_text.h"
#include "graphics/surface.h"

#include <algorithm>
#include <cstring>

namespace korva {

namespace {

// File header offsets.
constexpr std::uint64_t kOffBitsAt = 10;
constexpr std::uint64_t kInfoHeaderAt = kBmpFileHeaderBytes;
constexpr int kMaxPaletteEntries = 256;

void ShowBmp8Refusal(Engine& e, const char* utf8Text) {
    ScriptMessageBox(e, Sjis(utf8Text), BoxButtons::Ok);
}

} // namespace

// An index outside the table, or a missing table, drops the entry and reports it, so a loop over
// many entries carries on with the rest.
void PaletteDestination::Store(Engine& e, std::int64_t i, std::uint32_t entry) const {
    switch (kind) {
    case Kind::None:
        return;
    case Kind::Table:
        if (table != nullptr && i >= 0 && i < static_cast<std::int64_t>(table->size()))
            (*table)[static_cast<std::size_t>(i)] = entry;
        else
            ReportOnce(e, kLogPaletteRange, "palette entry out of range: " + std::to_string(i));
        return;
    case Kind::Vars:
        SetVar(e, firstVar + i, static_cast<std::int32_t>(entry));
        return;
    }
}

void PaletteDestination::StoreLowBytes(Engine& e, std::int64_t i, std::uint8_t b0, std::uint8_t b1,
                                       std::uint8_t b2) const {
    // The top byte of the stored entry survives: bytes 1, 2, 3 over 0x12345678 leave 0x12030201.
    const std::uint32_t low =
        b0 | static_cast<std::uint32_t>(b1) << 8 | static_cast<std::uint32_t>(b2) << 16;
    switch (kind) {
    case Kind::None:
        return;
    case Kind::Table:
        if (table != nullptr && i >= 0 && i < static_cast<std::int64_t>(table->size())) {
            std::uint32_t& place = (*table)[static_cast<std::size_t>(i)];
            place = (place & 0xFF000000u) | low;
        } else {
            ReportOnce(e, kLogPaletteRange, "palette entry out of range: " + std::to_string(i));
        }
        return;
    case Kind::Vars: {
        const auto old = static_cast<std::uint32_t>(GetVar(e, firstVar + i));
        SetVar(e, firstVar + i, static_cast<std::int32_t>((old & 0xFF000000u) | low));
        return;
    }
    }
}

// Tests a whole run before it is stored, looking only at its two ends: firstVar 100 with count 256
// tests variables 100 and 355. Table destinations pass here because their indices are checked one
// by one when stored.
bool PaletteDestination::Fits(Engine& e, std::int64_t count) const {
    if (kind != Kind::Vars || count <= 0)
        return true;
    if (VarInRange(e, firstVar) && VarInRange(e, firstVar + count - 1))
        return true;
    ReportOnce(e, kLogVarRange,
               "palette destination outside the variables: " + std::to_string(firstVar));
    return false;
}

std::optional<std::uint16_t> ReadLe16(std::span<const std::uint8_t> bytes, std::uint64_t offset) {
    // The offset is compared first because the subtraction is unsigned: offset 12 in 10 bytes
    // would otherwise wrap to a huge remainder and pass.
    if (offset > bytes.size() || bytes.size() - offset < 2)
        return std::nullopt;
    return static_cast<std::uint16_t>(bytes[offset] | bytes[offset + 1] << 8);
}

std::optional<std::uint32_t> ReadLe32(std::span<const std::uint8_t> bytes, std::uint64_t offset) {
    if (offset > bytes.size() || bytes.size() - offset < 4)
        return std::nullopt;
    // Each byte is widened before its shift, since a plain byte promotes to int and a high fourth
    // byte would run into the sign bit.
    return static_cast<std::uint32_t>(bytes[offset]) |
           static_cast<std::uint32_t>(bytes[offset + 1]) << 8 |
           static_cast<std::uint32_t>(bytes[offset + 2]) << 16 |
           static_cast<std::uint32_t>(bytes[offset + 3]) << 24;
}

bool StartsWithBm(std::span<const std::uint8_t> file) {
    return file.size() >= 2 && file[0] == 'B' && file[1] == 'M';
}

bool ReadDibHeader(std::span<const std::uint8_t> header, DibHeader& out) {
    // This one test covers every dereference below: the last field read starts at 16 and ends at
    // byte 20.
    if (header.size() < kDibHeaderFieldBytes)
        return false;
    out.size = *ReadLe32(header, 0);
    out.width = static_cast<std::int32_t>(*ReadLe32(header, 4));
    out.height = static_cast<std::int32_t>(*ReadLe32(header, 8));
    out.planes = *ReadLe16(header, 12);
    out.bitCount = *ReadLe16(header, 14);
    out.compression = *ReadLe32(header, 16);
    return true;
}

// Depths below 8 round up to whole bytes: 10 pixels take 2 bytes at 1 bit, 5 pixels take 3 bytes
// at 4 bits. An empty or negative width counts as 0.
std::int64_t DibRowUsedBytes(std::int64_t width, int bitCount) {
    if (width <= 0)
        return 0;
    switch (bitCount) {
    case 1:
        return (width + 7) / 8;
    case 4:
        return (width + 1) / 2;
    case 8:
        return width;
    default:
        return width * (bitCount / 8);
    }
}

std::int64_t DibRowBytes(std::int64_t width, int bitCount) {
    // Five pixels at 24 bits use 15 bytes and are stored in 16.
    return (DibRowUsedBytes(width, bitCount) + 3) / 4 * 4;
}

bool DibBitsFit(std::int64_t width, std::int64_t height, int bitCount, std::uint64_t available) {
    if (width <= 0 || height <= 0)
        return true;
    const auto row = static_cast<std::uint64_t>(DibRowBytes(width, bitCount));
    const auto used = static_cast<std::uint64_t>(DibRowUsedBytes(width, bitCount));
    if (row == 0)
        return true;
    // (height - 1) rows of `row` bytes and the last one's pixels, tested
    // without forming a product that an absurd size would overflow.
    if (used > available)
        return false;
    // Three 8-bit rows of width 5 have row 8 and used 5, so they need 21 bytes: with 21 available,
    // 16 / 8 = 2 covers the two earlier rows; with 20, 15 / 8 = 1 does not.
    return static_cast<std::uint64_t>(height - 1) <= (available - used) / row;
}

void ReportDamagedImage(Engine& e, const std::string& name) {
    ScriptMessageBox2(e, name, Sjis(" が壊れています"), BoxButtons::Ok);
}

int ReadBmp8(Engine& e, const std::string& name, std::span<const std::uint8_t> file,
             IndexImage target, const PaletteDestination& palette, DibHeader* headerOut) {
    DibHeader h;
    const std::optional<std::uint32_t> offBits = ReadLe32(file, kOffBitsAt);
    // The length test must stand before subspan, which requires an offset within the file.
    if (!offBits || file.size() < kInfoHeaderAt || !ReadDibHeader(file.subspan(kInfoHeaderAt), h)) {
        ReportDamagedImage(e, name);
        return 0;
    }
    if (h.planes != 1) {
        ShowBmp8Refusal(e, ".bmp file が 1plane 以外です");
        return 0;
    }
    if (h.bitCount != 8) {
        ShowBmp8Refusal(e, ".bmp file が 8bit color 以外です");
        return 0;
    }
    if (h.compression != 0) {
        ShowBmp8Refusal(e, ".bmp file が 圧縮されています");
        return 0;
    }

    // The palette size comes from the gap between the header and the bits,
    // in the system's 32-bit arithmetic; the rows follow the entries copied,
    // not bfOffBits.
    const auto gap =
        static_cast<std::int32_t>(*offBits - static_cast<std::uint32_t>(kInfoHeaderAt) - h.size);
    // An offset of 1078 with a 40-byte header leaves 1024 bytes, hence 256 entries. A negative gap
    // becomes 0 entries, and a larger one is cut to 256.
    const int entries = std::clamp(gap >> 2, 0, kMaxPaletteEntries);
    const std::uint64_t paletteAt = kInfoHeaderAt + std::uint64_t{h.size};
    const std::uint64_t rowsAt = paletteAt + 4u * static_cast<std::uint64_t>(entries);
    // The first test keeps the subtraction from wrapping, and passing it also proves that every
    // palette entry read below lies inside the file.
    if (rowsAt > file.size() ||
        !DibBitsFit(h.width, h.height, 8, file.size() - static_cast<std::size_t>(rowsAt))) {
        ReportDamagedImage(e, name);
        return 0;
    }
    // Filled only once all checks have passed, so a call that returns 0 leaves the caller's header
    // untouched.
    if (headerOut)
        *headerOut = h;

    if (palette.Given())
        for (int i = 0; i < entries; ++i)
            palette.Store(e, i, *ReadLe32(file, paletteAt + 4u * static_cast<std::uint64_t>(i)));

    // An image without positive width and height still succeeds, with its header and palette
    // delivered but no pixels.
    if (h.width <= 0 || h.height <= 0)
        return 1;
    const std::int64_t rowBytes = DibRowBytes(h.width, 8);
    const std::int64_t size = static_cast<std::int64_t>(target.pixels.size());
    bool clipped = false;
    const std::uint8_t* src = file.data() + rowsAt;
    // The source runs forward while the target row runs backward, because the file stores the
    // bottom row first.
    for (std::int64_t i = h.height - 1; i >= 0; --i, src += rowBytes) {
        // A row stays in its own row of the target and inside the pixels.
        const std::int64_t at = i * target.rowPitch;
        // The copy length is the least of image width, pitch and bytes left: a 100-pixel row into
        // a pitch of 64 copies 64. The source still advances by the full stored row, so later rows
        // stay aligned.
        std::int64_t n = std::min<std::int64_t>(h.width, target.rowPitch);
        if (target.rowPitch <= 0 || at >= size)
            n = 0;
        else
            n = std::min(n, size - at);
        if (n < h.width)
            clipped = true;
        if (n > 0)
            std::memcpy(target.pixels.data() + at, src, static_cast<std::size_t>(n));
    }
    // One report stands for the whole image, and clipping does not make the load fail.
    if (clipped)
        ReportOnce(e, kLogPixelRange, "BMP rows outside the surface were dropped: " + name);
    return 1;
}

int LoadBmp8(Engine& e, const std::string& name, std::span<const std::uint8_t> file, int slot,
             const PaletteDestination& palette) {
    // Without a surface the target stays empty with pitch 0: the file is still checked and its
    // palette stored, while the pixel rows are dropped.
    Surface* s = SurfaceAt(e, slot);
    IndexImage target;
    if (s) {
        target.pixels = s->dib.pixels;
        target.rowPitch = s->stride;
    }
    return ReadBmp8(e, name, file, target, palette);
}

} // namespace korva
