// The text engine's records: the glyph work bitmap, the user glyphs, the
// anti-alias blend weights and the message state.
#pragma once

#include "platform/glyph_fonts.h"

#include <array>
#include <bit>
#include <cstdint>
#include <string>
#include <vector>

namespace korva {

// The 1-bit work bitmap glyphs are rendered into, at its top-left corner.
struct KanjiWindow {
    std::vector<std::uint8_t> bits; // empty = no bitmap
    bool exists = false;
    int width = 0; // a multiple of 32, so rows have no padding
    int height = 0;
    int rowBytes = 0;
    int pairStep = 0; // 2 - row bytes: from a word of a pair's second row to the next of its first

    MonoBitmap View() {
        return MonoBitmap{exists ? bits.data() : nullptr, width, height, rowBytes};
    }
};

// User glyphs: 188 cells of 16 x 16 in a 4096 x 16 bitmap, standing for the
// codes 0xEB9F to 0xEC9E.
constexpr int kGaijiCells = 188;
constexpr int kGaijiWidth = 4096;
constexpr int kGaijiHeight = 16;
constexpr int kGaijiRowBytes = kGaijiWidth / 8;
struct GaijiDib {
    std::vector<std::uint8_t> bits; // empty = no bitmap
    int defined = 0;                // set by SetGaiji, never cleared
};

// Weights of the old pixel in 256ths, shifted left by 9, by the coverage
// pattern of a 2 x 2 cell (bit 3 lower left, 2 lower right, 1 upper left,
// 0 upper right).
using GlyphBlendWeights = std::array<std::int32_t, 16>;
GlyphBlendWeights DefaultGlyphBlendWeights();

// The seven variables a "$C" code can override: R1017 to R1023.
constexpr int kTextParamFirst = 1017;
constexpr int kTextParamCount = 7;
constexpr int kVarTextColor = 1017;
constexpr int kVarShadowColor = 1018;
constexpr int kVarBoxColor = 1019;
constexpr int kVarTextStyle = 1020;
constexpr int kVarCharSpacing = 1021;
constexpr int kVarLineSpacing = 1022;
constexpr int kVarTextSpeed = 1023;

// Bytes of the message buffer, NUL included.
constexpr std::size_t kMessageBufferSize = 4096;

struct TextState {
    int vertical = 0;           // vertical writing
    int antiAlias = 0;          // glyphs rendered at twice the size, blended 2 x 2
    FontHandle font = 0;        // the current text font
    FontHandle defaultFont = 0; // DefaultFont, made with the work bitmap
    FontHandle mesFont = 0;     // the mes lib's own font for plain text output
    // The message being typed (the message surface and the page-full flag
    // are the interpreter's textSurface and pageFullFlag).
    std::string message; // expanded; reading past its end reads NUL
    std::size_t readPos = 0;
    std::array<std::uint8_t, kTextParamCount> overridden{};
    std::array<std::int32_t, kTextParamCount> saved{};
    std::int32_t waitValue = 0; // ms of the last "$W"
    // The speed cache.
    std::int32_t speedValue = 0;
    int stepsPerTick = 10000;
    int idleTicks = 0;
    int tickCounter = 0;
};

struct GlyphState {
    KanjiWindow kanji;
    GaijiDib gaiji;
    GlyphBlendWeights weights = DefaultGlyphBlendWeights();
};

// Positions and sizes that scripts set can be anything: sums are made in 64
// bits and wrap back to 32 as the system's arithmetic does.
inline int WrapToInt(std::int64_t v) {
    return static_cast<int>(static_cast<std::uint32_t>(v));
}

inline GlyphBlendWeights DefaultGlyphBlendWeights() {
    GlyphBlendWeights w{};
    for (int p = 1; p < 16; ++p) {
        static constexpr std::int32_t kByBits[] = {0, 144, 96, 48, 0};
        w[static_cast<std::size_t>(p)] = kByBits[std::popcount(static_cast<unsigned>(p))] << 9;
    }
    return w;
}

} // namespace korva
