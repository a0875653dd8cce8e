// JpegDecode: a baseline JPEG held in memory into a bottom-up 24-bit DIB.
// Self-contained: it needs nothing of the engine, so the loader, the tests,
// the benchmarks and the fuzz targets call it alike.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace korva {

// Return codes.
constexpr int kJpegDecoded = 0;
constexpr int kJpegNoMemory = 101;     // the output block or a table could not be had
constexpr int kJpegMalformed = 105;    // truncated or corrupt data, an unsupported layout
constexpr int kJpegOtherProcess = 106; // progressive, lossless, arithmetic or hierarchical

// The largest picture decoded: a bigger frame is refused like a failed
// allocation.
constexpr int kJpegMaxSide = 16384;
constexpr std::uint64_t kJpegMaxOutputBytes = std::uint64_t{512} << 20;

// On kJpegDecoded `dib` holds a 40-byte BITMAPINFOHEADER and then the rows,
// the bottom row first, 3 x width bytes (B, G, R) rounded up to a multiple
// of 4 each; rows the scan did not reach are zero. Otherwise it is empty.
int JpegDecode(std::span<const std::uint8_t> data, std::vector<std::uint8_t>& dib);

} // namespace korva
