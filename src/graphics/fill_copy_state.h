// The records of the rectangle fills and copies: the pending timed fill and
// timed copy, the copy patterns their tile dissolves use, and whether the
// keyed 8-bit copy may work 8 pixels at a time.
#pragma once

#include <array>
#include <cstdint>

namespace korva {

// 16 copy patterns numbered 2 to 17, each 8 tiles of 8 bytes; tile t of
// pattern p is tile (p - 2) * 8 + t of the table's 128. A tile is an 8 x 8
// bit mask stored as mask rows 0, 7, 6, 5, 4, 3, 2, 1, bit 7 the left column.
constexpr int kFirstCopyPattern = 2;
constexpr int kLastCopyPattern = 17;
constexpr int kCopyPatternCount = 16;
constexpr int kTilesPerPattern = 8;
constexpr int kCopyPatTiles = kCopyPatternCount * kTilesPerPattern;
constexpr int kCopyPatBytes = kCopyPatTiles * 8;
using CopyPatTable = std::array<std::uint8_t, kCopyPatBytes>;

// One pending timed fill or copy. The set-up fixes the geometry: the
// rectangle, where it starts in each section (kept as the origin with the
// section's pitch and pixel size at set-up) and the colour or key bytes. The
// DIB handles taken then tell a tick whether the surfaces still hold the same
// sections; a surface freed or rebuilt meanwhile ends the dissolve unpainted.
struct DissolveState {
    int destination = 0;
    int source = 0; // copy only
    std::uint32_t destinationDib = 0;
    std::uint32_t sourceDib = 0;
    int x = 0, y = 0, width = 0, height = 0; // destination rectangle
    int sourceX = 0, sourceY = 0;
    int destinationPitch = 0, destinationBytes = 1; // bytes per row and per pixel
    int sourcePitch = 0, sourceBytes = 1;
    int effect = 0;
    std::int32_t value = 0; // fill colour or copy key as given
    std::uint8_t blue = 0, green = 0, red = 0;
    int step = 0;
    int tickCounter = 0;
};

// The colour bytes from a script colour 0x00BBGGRR.
inline void SetColorFromBbggrr(DissolveState& d, std::uint32_t c) {
    d.blue = static_cast<std::uint8_t>(c >> 16);
    d.green = static_cast<std::uint8_t>(c >> 8);
    d.red = static_cast<std::uint8_t>(c);
}

// The colour bytes from a palette base colour 0x00RRGGBB.
inline void SetColorFromRrggbb(DissolveState& d, std::uint32_t c) {
    d.blue = static_cast<std::uint8_t>(c);
    d.green = static_cast<std::uint8_t>(c >> 8);
    d.red = static_cast<std::uint8_t>(c >> 16);
}

struct FillCopyState {
    DissolveState fill; // VmState 2
    DissolveState copy; // VmState 3
    CopyPatTable copyPatTable{};
    int mmxAvailable = 0;
};

} // namespace korva
