// Reading BMP files and their BITMAPINFOHEADER from bytes held in memory,
// and LoadBmp8, which reads an uncompressed 8-bit BMP into the index rows
// of an 8-bit surface. Every field and every pixel row is read only where
// the input holds it: a file that is shorter than its header says is a
// failed load with a box, never a partial picture.
#pragma once

#include "graphics/palette_destination.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace korva {

struct Engine;

constexpr std::size_t kBmpFileHeaderBytes = 14;
// The header size the colour table is assumed to follow.
constexpr std::size_t kDibHeaderBytes = 40;
// Bytes of the header up to and including biCompression.
constexpr std::size_t kDibHeaderFieldBytes = 20;

// Little-endian fields; nullopt when they run past the bytes.
std::optional<std::uint16_t> ReadLe16(std::span<const std::uint8_t> bytes, std::uint64_t offset);
std::optional<std::uint32_t> ReadLe32(std::span<const std::uint8_t> bytes, std::uint64_t offset);

// The file begins with "BM".
bool StartsWithBm(std::span<const std::uint8_t> file);

// The BITMAPINFOHEADER fields the loaders use.
struct DibHeader {
    std::uint32_t size = 0;
    std::int32_t width = 0;
    std::int32_t height = 0; // positive: bottom-up
    std::uint16_t planes = 0;
    std::uint16_t bitCount = 0;
    std::uint32_t compression = 0;
};
// False when the bytes end before biCompression.
bool ReadDibHeader(std::span<const std::uint8_t> header, DibHeader& out);

// Bytes per stored pixel row: the row's bits rounded up to a multiple of 4
// bytes (integer division), and the bytes that hold the row's pixels.
std::int64_t DibRowBytes(std::int64_t width, int bitCount);
std::int64_t DibRowUsedBytes(std::int64_t width, int bitCount);
// Whether `available` bytes of pixel data hold every row of the image; the
// last row stored may lack its padding.
bool DibBitsFit(std::int64_t width, std::int64_t height, int bitCount, std::uint64_t available);

// The box for a file whose contents do not hold what its header says:
// name + " が壊れています" (the file layer's text for a damaged file).
void ReportDamagedImage(Engine& e, const std::string& name);

// An 8-bit image to read into: row i starts at byte i * rowPitch; each row
// write is kept inside its row and inside the pixels.
struct IndexImage {
    std::span<std::uint8_t> pixels;
    std::int64_t rowPitch = 0;
};

// The rules of LoadBmp8 into any index image: the plane, depth and
// compression tests with their boxes, then min(n, 256) palette entries
// (n = (bfOffBits - 14 - biSize) / 4) copied as whole four-byte entries to
// the destination, then the rows, the last one of the image first, each
// biWidth index bytes followed by padding to 4 bytes. 1, or 0 after a box.
// `header` receives the BMP's header when given.
int ReadBmp8(Engine& e, const std::string& name, std::span<const std::uint8_t> file,
             IndexImage target, const PaletteDestination& palette, DibHeader* header = nullptr);

// An 8-bit BMP held in memory into surface `slot` at (0, 0), rows `stride`
// pixels apart; its palette to the destination (none when not given).
// Nothing is refreshed.
int LoadBmp8(Engine& e, const std::string& name, std::span<const std::uint8_t> file, int slot,
             const PaletteDestination& palette);

} // namespace korva
