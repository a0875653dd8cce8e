// The row loops every fill, copy and window refresh spends its time in, each
// in two forms: the fast one the drawing code uses (whole words, SSE2 where
// the compiler has it, a scalar form elsewhere) and the plain pixel loop it
// must equal byte for byte, kept for the tests that pin the two together.
// A row of n pixels; 24-bit pixels are three bytes B, G, R.
#pragma once

#include <cstdint>

namespace korva {

// n pixels of the colour B, G, R from d on; FillRows24 does it for `rows`
// rows `pitch` bytes apart (the pattern is made once for all of them).
void FillRow24(std::uint8_t* d, std::int64_t n, std::uint8_t b, std::uint8_t g, std::uint8_t r);
void FillRows24(std::uint8_t* d, std::int64_t pitch, std::int64_t rows, std::int64_t n,
                std::uint8_t b, std::uint8_t g, std::uint8_t r);
void FillRow24Plain(std::uint8_t* d, std::int64_t n, std::uint8_t b, std::uint8_t g,
                    std::uint8_t r);

// 24 to 24 bits: source pixels equal to the key B, G, R keep the destination
// pixel, the others are copied. The rows may overlap (a copy within one
// surface); the result is then that of the pixel loop, which reads each
// source pixel after the pixels before it were written.
void KeyedRow24(std::uint8_t* d, const std::uint8_t* s, std::int64_t n, std::uint8_t b,
                std::uint8_t g, std::uint8_t r);
void KeyedRow24Plain(std::uint8_t* d, const std::uint8_t* s, std::int64_t n, std::uint8_t b,
                     std::uint8_t g, std::uint8_t r);

// 8 to 8 bits: source bytes equal to the key keep the destination byte.
// The fast form compares and merges 8 pixels at once (the MMX path); rows
// that overlap take the pixel loop, as in KeyedRow24.
void KeyedRow8EightAtATime(std::uint8_t* d, const std::uint8_t* s, std::int64_t n,
                           std::uint8_t key);
void KeyedRow8Plain(std::uint8_t* d, const std::uint8_t* s, std::int64_t n, std::uint8_t key);

// Window pixels (0x00RRGGBB) from a row of a DIB. An 8-bit DIB's colour
// table is prepared once for a whole blit: its entries with the reserved
// bytes cleared, and their blue, green and red bytes as three tables of 256.
struct WindowColors {
    std::uint32_t entries[256];
    alignas(64) std::uint8_t planes[3][256];
};
void MakeWindowColors(const std::uint32_t* rawTable, WindowColors& colors);
void Row8To32(const std::uint8_t* p, std::int64_t n, const WindowColors& colors,
              std::uint32_t* out);
void Row8To32Plain(const std::uint8_t* p, std::int64_t n, const std::uint32_t* rawTable,
                   std::uint32_t* out);
void Row24To32(const std::uint8_t* p, std::int64_t n, std::uint32_t* out);
void Row24To32Plain(const std::uint8_t* p, std::int64_t n, std::uint32_t* out);

} // namespace korva
