// The pixel loops under the fills and copies: a rectangle painted from a
// colour or a source rectangle, either whole or through the per-row masks of
// a dissolve step. Positions are computed exactly as the surface fields give
// them (row y at y * pitch, pixel x at x * bytes per pixel); only pixels that
// lie inside their sections are painted, so nothing is touched outside.
#pragma once

#include "graphics/surface.h"

#include <cstdint>

namespace korva {

struct Engine;

// A section seen through a pitch and a pixel size.
struct PixelGrid {
    std::uint8_t* pixels = nullptr;
    std::int64_t size = 0; // bytes in the section
    int pitch = 0;         // bytes per row
    int bytes = 1;         // bytes per pixel: 1 or 3

    // Columns and rows whose pixels lie wholly inside the section.
    std::int64_t Columns() const { return pitch > 0 ? pitch / bytes : 0; }
    std::int64_t Rows() const { return pitch > 0 ? size / pitch : 0; }
};

// The surface's section through its `pitch` and `color` fields: 24 bits
// take 3 bytes a pixel, any other depth 1.
PixelGrid GridOf(Surface& s);
// The same section with the pitch and pixel size fixed earlier.
PixelGrid GridOf(Surface& s, int pitch, int bytes);

// Which pixels of the rectangle a paint touches, by rectangle row r and
// column c (both from the rectangle's top-left corner).
struct PixelSelection {
    enum class Kind { All, Phase, Tile };
    Kind kind = Kind::All;
    // Phase: the pixels whose phase (s(height - r) + c) AND 7 is this; a
    // phase outside 0 to 7 selects none.
    int phase = 0;
    // Tile: the 8 mask bytes in storage order; nullptr selects none.
    const std::uint8_t* tile = nullptr;

    static PixelSelection All() { return {}; }
    static PixelSelection OfPhase(int phase) { return {Kind::Phase, phase, nullptr}; }
    static PixelSelection OfTile(const std::uint8_t* tile) { return {Kind::Tile, 0, tile}; }

    // The columns selected in row r of a rectangle `height` rows high, as
    // the mask of column c mod 8 (bit 7 = column 0).
    std::uint8_t RowMask(int r, int height) const;
};

enum class PaintKind {
    Fill8,     // the byte `fill`
    Fill24,    // the bytes blue, green, red
    Copy8,     // 8 to 8; keyed: source bytes equal to keyIndex are skipped
    Copy8To24, // each index as its base colour; keyed: indices equal to keyIndex skipped
    Copy24,    // 24 to 24; keyed: pixels equal to blue, green, red skipped
};

struct PaintOp {
    PaintKind kind = PaintKind::Fill8;
    PixelGrid destination;
    int x = 0, y = 0, width = 0, height = 0; // the destination rectangle
    PixelGrid source;                        // copies only
    int sourceX = 0, sourceY = 0;
    bool keyed = false;
    std::uint8_t fill = 0;     // Fill8
    std::uint8_t keyIndex = 0; // Copy8, Copy8To24
    std::uint8_t blue = 0, green = 0, red = 0;
    const ColorTable* baseColors = nullptr; // Copy8To24: 0x00RRGGBB entries
    bool eightAtATime = false;              // Copy8 keyed: compare and merge 8 pixels at once
};

// Paints the selected pixels of the rectangle, rows from the top, each row
// from the left. Returns false when part of the rectangle (or of its source)
// lies outside a section or its size is negative, so the caller can report it.
bool PaintRect(const PaintOp& op, PixelSelection selection = PixelSelection::All());

// The unfaded colour of a palette index as 0x00RRGGBB; an index outside 0
// to 255 reads black (logged once).
std::uint32_t BaseColorAt(Engine& e, std::int64_t index);

} // namespace korva
