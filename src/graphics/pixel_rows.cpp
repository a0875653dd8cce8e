// The fast row loops, each of which must give its plain loop's bytes.
#include "graphics/pixel_rows.h"

#include <algorithm>
#include <bit>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#endif

// Where the compiler and the loader can pick a clone by the processor, a hot
// loop is compiled a second time for AVX2: the same source, its 32-byte
// vectors then one register each instead of two SSE2 halves.
#if defined(__x86_64__) && defined(__ELF__) && defined(__has_attribute)
#if __has_attribute(target_clones)
#define KORVA_WIDE_CLONES __attribute__((target_clones("avx2", "default")))
#endif
#endif
#ifndef KORVA_WIDE_CLONES
#define KORVA_WIDE_CLONES
#endif

namespace korva {

namespace {

constexpr bool kLittleEndian = std::endian::native == std::endian::little;

void Put24(std::uint8_t* p, std::uint8_t b, std::uint8_t g, std::uint8_t r) {
    p[0] = b;
    p[1] = g;
    p[2] = r;
}

std::uint32_t Load32(const std::uint8_t* p) {
    std::uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}

// True when the two runs of `bytes` bytes share some.
bool Overlapping(const std::uint8_t* d, const std::uint8_t* s, std::int64_t bytes) {
    const auto from = reinterpret_cast<std::uintptr_t>(s), to = reinterpret_cast<std::uintptr_t>(d);
    return (from > to ? from - to : to - from) < static_cast<std::uintptr_t>(bytes);
}

// 32 bytes as one value of the compiler's vector extension: comparisons give
// all ones or zero per byte. Loads and stores go through memcpy (unaligned).
// Every function that takes or gives one is always inlined (no lambdas): an
// AVX2 clone calling one compiled without AVX would disagree on how the value
// passes, which is what the compilers' note warns of.
#if defined(__GNUC__)
#pragma GCC diagnostic ignored "-Wpsabi"
#endif
using Vec32 = std::int8_t __attribute__((vector_size(32)));
constexpr std::int64_t kVecBytes = sizeof(Vec32);

[[gnu::always_inline]] inline Vec32 LoadVec(const std::uint8_t* p) {
    Vec32 v;
    std::memcpy(&v, p, sizeof v);
    return v;
}
[[gnu::always_inline]] inline void StoreVec(std::uint8_t* p, Vec32 v) {
    std::memcpy(p, &v, sizeof v);
}

// Which bytes of 32 whose first has phase p (its offset from a pixel start
// mod 3) are a pixel's first byte or its last, and the complements.
struct PhaseBytes {
    std::uint8_t first[kVecBytes], notFirst[kVecBytes], last[kVecBytes], notLast[kVecBytes];
};
constexpr PhaseBytes MakePhaseBytes(int p) {
    PhaseBytes m{};
    for (int j = 0; j < kVecBytes; ++j) {
        m.first[j] = (p + j) % 3 == 0 ? 0xFF : 0;
        m.notFirst[j] = static_cast<std::uint8_t>(~m.first[j]);
        m.last[j] = (p + j) % 3 == 2 ? 0xFF : 0;
        m.notLast[j] = static_cast<std::uint8_t>(~m.last[j]);
    }
    return m;
}
constexpr PhaseBytes kPhaseBytes[3] = {MakePhaseBytes(0), MakePhaseBytes(1), MakePhaseBytes(2)};

struct PhaseMasks {
    Vec32 first, notFirst, last, notLast;
};
[[gnu::always_inline]] inline PhaseMasks LoadPhaseMasks(int p) {
    const PhaseBytes& m = kPhaseBytes[p];
    return {LoadVec(m.first), LoadVec(m.notFirst), LoadVec(m.last), LoadVec(m.notLast)};
}

// The colour pattern B, G, R over 32 bytes: [p] begins at phase p (0 to 2),
// made in registers from the phase masks.
struct ColorPatterns {
    Vec32 at[3];
};
[[gnu::always_inline]] inline ColorPatterns MakeColorPatterns(std::uint8_t b, std::uint8_t g,
                                                              std::uint8_t r) {
    const Vec32 blue = Vec32{} + static_cast<std::int8_t>(b);
    const Vec32 green = Vec32{} + static_cast<std::int8_t>(g);
    const Vec32 red = Vec32{} + static_cast<std::int8_t>(r);
    ColorPatterns c;
    for (int p = 0; p < 3; ++p) {
        const PhaseMasks m = LoadPhaseMasks(p);
        c.at[p] = (m.first & blue) | (m.notFirst & m.notLast & green) | (m.last & red);
    }
    return c;
}

// All ones in the bytes of 32 (from s on, the first of phase p) whose pixel
// equals the key. Five reads at -2 to +2 compare, for every byte, itself and
// its neighbours with the key bytes of their phases; each byte takes the
// two neighbours inside its own pixel and the masks let the others pass.
// Whether each of the 32 bytes from s + offset equals the key byte of its
// phase (s has phase p).
[[gnu::always_inline]] inline Vec32 EqualsKey(const std::uint8_t* s, int offset,
                                              const ColorPatterns& key, int p) {
    return LoadVec(s + offset) == key.at[(p + offset + 3) % 3];
}

[[gnu::always_inline]] inline Vec32 KeyPixels(const std::uint8_t* s, const ColorPatterns& key,
                                              int p, const PhaseMasks& m) {
    const Vec32 withNext =
        (EqualsKey(s, 1, key, p) | m.last) & (EqualsKey(s, 2, key, p) | m.notFirst);
    const Vec32 withPrevious =
        (EqualsKey(s, -1, key, p) | m.first) & (EqualsKey(s, -2, key, p) | m.notLast);
    return EqualsKey(s, 0, key, p) & withNext & withPrevious;
}

[[gnu::always_inline]] inline void Blend(std::uint8_t* d, const std::uint8_t* s, Vec32 keep) {
    StoreVec(d, (LoadVec(d) & keep) | (LoadVec(s) & ~keep));
}

// 32 pixels (three vectors of 32 bytes) a step from pixel 1 on, so that the
// reads two bytes back stay inside the row; the vectors' first bytes have
// phases 0, 2 and 1. The last step is moved back to end where the row ends
// (less one pixel); painting a pixel twice gives the same bytes, as the rows
// do not overlap. Returns how many pixels were done from the row's start.
[[gnu::always_inline]] inline std::int64_t KeyedRow24Vectors(std::uint8_t* d, const std::uint8_t* s,
                                                             std::int64_t n, std::uint8_t b,
                                                             std::uint8_t g, std::uint8_t r) {
    const std::int64_t bytes = 3 * n;
    constexpr std::int64_t kStep = 3 * kVecBytes;
    // The last vector's reads at +1 and +2 end two bytes past a step.
    constexpr std::int64_t kStepReads = kStep + 2;
    if (bytes < 3 + kStepReads)
        return 0;
    KeyedRow24Plain(d, s, 1, b, g, r);
    const ColorPatterns key = MakeColorPatterns(b, g, r);
    const PhaseMasks m0 = LoadPhaseMasks(0), m1 = LoadPhaseMasks(1), m2 = LoadPhaseMasks(2);
    const std::int64_t last = (bytes - kStepReads) / 3 * 3;
    for (std::int64_t i = 3;; i = std::min(i + kStep, last)) {
        Blend(d + i, s + i, KeyPixels(s + i, key, 0, m0));
        Blend(d + i + kVecBytes, s + i + kVecBytes, KeyPixels(s + i + kVecBytes, key, 2, m2));
        Blend(d + i + 2 * kVecBytes, s + i + 2 * kVecBytes,
              KeyPixels(s + i + 2 * kVecBytes, key, 1, m1));
        if (i == last)
            break;
    }
    return (last + kStep) / 3;
}

void Store32(std::uint8_t* p, std::uint32_t v) {
    std::memcpy(p, &v, 4);
}

// All ones when the pixel differs from the key (it is copied), else 0.
std::uint32_t TakeMask(std::uint32_t pixel, std::uint32_t key) {
    return 0u - static_cast<std::uint32_t>(pixel != key);
}

// Four pixels (three 32-bit words) at a time without a data-dependent
// branch; returns how many pixels it did.
std::int64_t KeyedRow24Words(std::uint8_t* d, const std::uint8_t* s, std::int64_t n,
                             std::uint32_t key) {
    std::int64_t i = 0;
    for (; i + 4 <= n; i += 4) {
        const std::uint8_t* sp = s + 3 * i;
        std::uint8_t* dp = d + 3 * i;
        const std::uint32_t w0 = Load32(sp), w1 = Load32(sp + 4), w2 = Load32(sp + 8);
        const std::uint32_t m0 = TakeMask(w0 & 0xFFFFFF, key);
        const std::uint32_t m1 = TakeMask((w0 >> 24) | (w1 & 0xFFFF) << 8, key);
        const std::uint32_t m2 = TakeMask((w1 >> 16) | (w2 & 0xFF) << 16, key);
        const std::uint32_t m3 = TakeMask(w2 >> 8, key);
        const std::uint32_t k0 = (m0 & 0xFFFFFF) | m1 << 24;
        const std::uint32_t k1 = (m1 >> 8 & 0xFFFF) | m2 << 16;
        const std::uint32_t k2 = (m2 >> 16 & 0xFF) | m3 << 8;
        Store32(dp, (w0 & k0) | (Load32(dp) & ~k0));
        Store32(dp + 4, (w1 & k1) | (Load32(dp + 4) & ~k1));
        Store32(dp + 8, (w2 & k2) | (Load32(dp + 8) & ~k2));
    }
    return i;
}

// A run of `bytes` (at least 32) written in 32-byte stores of the colour
// pattern: one at the run's start, then aligned ones three at a time (96
// bytes, a whole number of pixels), then one that ends at the run's end.
// Where stores overlap they write the same bytes, the pattern being taken at
// each store's phase.
[[gnu::always_inline]] inline void FillRun24(std::uint8_t* d, std::int64_t bytes,
                                             const ColorPatterns& pattern) {
    const Vec32* at = pattern.at; // the pattern for a store at offset k is at[k % 3]
    StoreVec(d, at[0]);
    std::int64_t i = static_cast<std::int64_t>(
        (kVecBytes - reinterpret_cast<std::uintptr_t>(d) % kVecBytes) % kVecBytes);
    const Vec32 v0 = at[i % 3], v1 = at[(i + kVecBytes) % 3], v2 = at[(i + 2 * kVecBytes) % 3];
    for (; i + 3 * kVecBytes <= bytes; i += 3 * kVecBytes) {
        StoreVec(d + i, v0);
        StoreVec(d + i + kVecBytes, v1);
        StoreVec(d + i + 2 * kVecBytes, v2);
    }
    for (; i + kVecBytes <= bytes; i += kVecBytes)
        StoreVec(d + i, at[i % 3]);
    StoreVec(d + bytes - kVecBytes, at[(bytes - kVecBytes) % 3]);
}

} // namespace

void FillRow24Plain(std::uint8_t* d, std::int64_t n, std::uint8_t b, std::uint8_t g,
                    std::uint8_t r) {
    for (std::int64_t i = 0; i < n; ++i)
        Put24(d + 3 * i, b, g, r);
}

KORVA_WIDE_CLONES void FillRows24(std::uint8_t* d, std::int64_t pitch, std::int64_t rows,
                                  std::int64_t n, std::uint8_t b, std::uint8_t g, std::uint8_t r) {
    if (rows <= 0 || n <= 0)
        return;
    if (pitch == 3 * n) { // rows that follow each other without a gap are one run
        n *= rows;
        rows = 1;
    }
    if (3 * n < kVecBytes) {
        for (std::int64_t y = 0; y < rows; ++y)
            FillRow24Plain(d + y * pitch, n, b, g, r);
        return;
    }
    const ColorPatterns pattern = MakeColorPatterns(b, g, r);
    for (std::int64_t y = 0; y < rows; ++y)
        FillRun24(d + y * pitch, 3 * n, pattern);
}

void FillRow24(std::uint8_t* d, std::int64_t n, std::uint8_t b, std::uint8_t g, std::uint8_t r) {
    FillRows24(d, 3 * n, 1, n, b, g, r);
}

void KeyedRow24Plain(std::uint8_t* d, const std::uint8_t* s, std::int64_t n, std::uint8_t b,
                     std::uint8_t g, std::uint8_t r) {
    for (std::int64_t i = 0; i < n; ++i) {
        const std::uint8_t* sp = s + 3 * i;
        if (sp[0] != b || sp[1] != g || sp[2] != r)
            Put24(d + 3 * i, sp[0], sp[1], sp[2]);
    }
}

KORVA_WIDE_CLONES void KeyedRow24(std::uint8_t* d, const std::uint8_t* s, std::int64_t n,
                                  std::uint8_t b, std::uint8_t g, std::uint8_t r) {
    // A copy within one row of one surface reads pixels it has just written,
    // as the pixel loop does; the wide paths would read them first.
    // Rows too short for the vectors go four pixels at a time.
    std::int64_t done = 0;
    if (!Overlapping(d, s, 3 * n)) {
        done = KeyedRow24Vectors(d, s, n, b, g, r);
        if (done == 0 && kLittleEndian)
            done = KeyedRow24Words(
                d, s, n, std::uint32_t{b} | std::uint32_t{g} << 8 | std::uint32_t{r} << 16);
    }
    KeyedRow24Plain(d + 3 * done, s + 3 * done, n - done, b, g, r);
}

void KeyedRow8Plain(std::uint8_t* d, const std::uint8_t* s, std::int64_t n, std::uint8_t key) {
    for (std::int64_t i = 0; i < n; ++i)
        if (s[i] != key)
            d[i] = s[i];
}

// A byte of x = source XOR key is non-zero exactly where the source wins.
void KeyedRow8EightAtATime(std::uint8_t* d, const std::uint8_t* s, std::int64_t n,
                           std::uint8_t key) {
    constexpr std::uint64_t kOnes = 0x0101010101010101ull;
    constexpr std::uint64_t kLow7 = 0x7F7F7F7F7F7F7F7Full;
    const std::uint64_t key8 = kOnes * key;
    std::int64_t i = 0;
    for (; !Overlapping(d, s, n) && i + 8 <= n; i += 8) {
        std::uint64_t src, dst;
        std::memcpy(&src, s + i, 8);
        std::memcpy(&dst, d + i, 8);
        const std::uint64_t x = src ^ key8;
        const std::uint64_t nonZero = (((x & kLow7) + kLow7) | x) >> 7 & kOnes;
        const std::uint64_t take = nonZero * 0xFF;
        dst = (src & take) | (dst & ~take);
        std::memcpy(d + i, &dst, 8);
    }
    KeyedRow8Plain(d + i, s + i, n - i, key);
}

void Row8To32Plain(const std::uint8_t* p, std::int64_t n, const std::uint32_t* rawTable,
                   std::uint32_t* out) {
    for (std::int64_t i = 0; i < n; ++i)
        out[i] = rawTable[p[i]] & 0x00FFFFFFu;
}

#if defined(__SSE2__)
// The colours of four indices (one 32-bit read, the first index in its low
// byte) as one vector, the first in lane 0.
[[gnu::always_inline]] inline __m128i FourColors(const std::uint32_t* table, std::uint32_t x) {
    const __m128i c0 = _mm_cvtsi32_si128(static_cast<int>(table[x & 0xFF]));
    const __m128i c1 = _mm_cvtsi32_si128(static_cast<int>(table[x >> 8 & 0xFF]));
    const __m128i c2 = _mm_cvtsi32_si128(static_cast<int>(table[x >> 16 & 0xFF]));
    const __m128i c3 = _mm_cvtsi32_si128(static_cast<int>(table[x >> 24]));
    return _mm_unpacklo_epi64(_mm_unpacklo_epi32(c0, c1), _mm_unpacklo_epi32(c2, c3));
}
#endif

#if defined(__x86_64__) && defined(__GNUC__)
// Byte 16L + 4m + k of a step's indices takes pixel 16m + 4L + k.
struct VbmiOrder {
    alignas(64) std::uint8_t bytes[64];
};
constexpr VbmiOrder MakeVbmiOrder() {
    VbmiOrder o{};
    for (int lane = 0; lane < 4; ++lane)
        for (int m = 0; m < 4; ++m)
            for (int k = 0; k < 4; ++k)
                o.bytes[16 * lane + 4 * m + k] = static_cast<std::uint8_t>(16 * m + 4 * lane + k);
    return o;
}
constexpr VbmiOrder kVbmiOrder = MakeVbmiOrder();

// With AVX-512 VBMI, 64 pixels a step: each colour byte comes from its table
// of 256 by two 128-entry byte permutes and the index's top bit, and the
// three bytes (and a zero) interleave into the window pixels. The interleave
// works within 16-byte lanes, so the indices are first placed where its
// output lands in order. Returns how many pixels it did.
[[gnu::target("avx512f,avx512bw,avx512vbmi")]] std::int64_t Row8To32Vbmi(const std::uint8_t* p,
                                                                         std::int64_t n,
                                                                         const WindowColors& colors,
                                                                         std::uint32_t* out) {
    __m512i low[3], high[3], low2[3], high2[3];
    for (int c = 0; c < 3; ++c) {
        low[c] = _mm512_load_si512(colors.planes[c]);
        high[c] = _mm512_load_si512(colors.planes[c] + 64);
        low2[c] = _mm512_load_si512(colors.planes[c] + 128);
        high2[c] = _mm512_load_si512(colors.planes[c] + 192);
    }
    const __m512i place = _mm512_load_si512(kVbmiOrder.bytes);
    const __m512i zero = _mm512_setzero_si512();
    std::int64_t i = 0;
    for (; i + 64 <= n; i += 64) {
        const __m512i index =
            _mm512_maskz_permutexvar_epi8(~__mmask64{0}, place, _mm512_loadu_si512(p + i));
        const __mmask64 upper = _mm512_movepi8_mask(index);
        __m512i c[3];
        for (int k = 0; k < 3; ++k)
            c[k] = _mm512_mask_blend_epi8(upper, _mm512_permutex2var_epi8(low[k], index, high[k]),
                                          _mm512_permutex2var_epi8(low2[k], index, high2[k]));
        const __m512i bgLow = _mm512_unpacklo_epi8(c[0], c[1]);
        const __m512i bgHigh = _mm512_unpackhi_epi8(c[0], c[1]);
        const __m512i rLow = _mm512_unpacklo_epi8(c[2], zero);
        const __m512i rHigh = _mm512_unpackhi_epi8(c[2], zero);
        _mm512_storeu_si512(out + i, _mm512_unpacklo_epi16(bgLow, rLow));
        _mm512_storeu_si512(out + i + 16, _mm512_unpackhi_epi16(bgLow, rLow));
        _mm512_storeu_si512(out + i + 32, _mm512_unpacklo_epi16(bgHigh, rHigh));
        _mm512_storeu_si512(out + i + 48, _mm512_unpackhi_epi16(bgHigh, rHigh));
    }
    return i;
}
#endif

void MakeWindowColors(const std::uint32_t* rawTable, WindowColors& colors) {
    for (int i = 0; i < 256; ++i) {
        const std::uint32_t c = rawTable[i];
        colors.entries[i] = c & 0x00FFFFFFu;
        for (int k = 0; k < 3; ++k)
            colors.planes[k][i] = static_cast<std::uint8_t>(c >> (8 * k));
    }
}

// 64 pixels a step where the processor has AVX-512 VBMI; else four indices
// to a read and four pixels (SSE2) or two to a store, bound by the table
// reads.
KORVA_WIDE_CLONES void Row8To32(const std::uint8_t* p, std::int64_t n, const WindowColors& colors,
                                std::uint32_t* out) {
    const std::uint32_t* table = colors.entries;
    std::int64_t i = 0;
#if defined(__x86_64__) && defined(__GNUC__)
    if (n >= 64 && __builtin_cpu_supports("avx512vbmi") && __builtin_cpu_supports("avx512bw"))
        i = Row8To32Vbmi(p, n, colors, out);
#endif
    if constexpr (kLittleEndian) {
        for (; i + 8 <= n; i += 8) {
            std::uint32_t x[2];
            std::memcpy(x, p + i, sizeof x);
#if defined(__SSE2__)
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), FourColors(table, x[0]));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i + 4), FourColors(table, x[1]));
#else
            for (int k = 0; k < 8; k += 2) {
                const std::uint32_t pair = x[k / 4] >> (8 * (k % 4));
                const std::uint64_t two =
                    table[pair & 0xFF] | std::uint64_t{table[pair >> 8 & 0xFF]} << 32;
                std::memcpy(out + i + k, &two, 8);
            }
#endif
        }
    }
    for (; i < n; ++i)
        out[i] = table[p[i]];
}

void Row24To32Plain(const std::uint8_t* p, std::int64_t n, std::uint32_t* out) {
    for (std::int64_t i = 0; i < n; ++i, p += 3)
        out[i] = std::uint32_t{p[2]} << 16 | std::uint32_t{p[1]} << 8 | p[0];
}

#if defined(__x86_64__) && defined(__GNUC__)
// With SSSE3 (every x86-64 processor since 2006 but the first) one byte
// shuffle spreads the four pixels of a 16-byte read into four lanes;
// returns how many pixels it did.
[[gnu::target("ssse3")]] std::int64_t Row24To32Ssse3(const std::uint8_t* p, std::int64_t n,
                                                     std::uint32_t* out) {
    const __m128i spread = _mm_setr_epi8(0, 1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11, -1);
    std::int64_t i = 0;
    for (; 3 * i + 28 <= 3 * n; i += 8) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 3 * i));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 3 * i + 12));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm_shuffle_epi8(a, spread));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i + 4), _mm_shuffle_epi8(b, spread));
    }
    return i;
}
#endif

// Four pixels from one 16-byte read (a byte shuffle where the processor has
// one), else each pixel from one 32-bit read whose fourth byte (the next
// pixel's) is cleared; the last pixels, whose reads would pass the row's end,
// are read by their three bytes.
void Row24To32(const std::uint8_t* p, std::int64_t n, std::uint32_t* out) {
    std::int64_t i = 0;
#if defined(__x86_64__) && defined(__GNUC__)
    if (__builtin_cpu_supports("ssse3"))
        i = Row24To32Ssse3(p, n, out);
#endif
#if defined(__SSE2__)
    // Pixels 0, 1 and 2, 3 go to the two 64-bit halves at bytes 0 to 5 of
    // each; the second of each pair then moves up one byte, into the half's
    // upper 32 bits.
    const __m128i first = _mm_set1_epi64x(0x0000000000FFFFFF);
    const __m128i second = _mm_set1_epi64x(0x00FFFFFF00000000);
    for (; 3 * i + 16 <= 3 * n; i += 4) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 3 * i));
        const __m128i pairs = _mm_unpacklo_epi64(v, _mm_srli_si128(v, 6));
        const __m128i px = _mm_or_si128(_mm_and_si128(pairs, first),
                                        _mm_and_si128(_mm_slli_epi64(pairs, 8), second));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), px);
    }
#endif
    if constexpr (kLittleEndian) {
        for (; i + 1 < n; ++i)
            out[i] = Load32(p + 3 * i) & 0x00FFFFFFu;
    }
    Row24To32Plain(p + 3 * i, n - i, out + i);
}

} // namespace korva
