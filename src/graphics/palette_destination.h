// Where an image loader puts the palette it reads: nowhere, a colour table
// (the base colours or a loader's own), or a run of script variables. Every
// store is bounded: an entry outside the table or the variables is dropped.
#pragma once

#include "graphics/surface.h"

#include <cstdint>

namespace korva {

struct Engine;

struct PaletteDestination {
    enum class Kind { None, Table, Vars };
    Kind kind = Kind::None;
    ColorTable* table = nullptr; // Kind::Table
    std::int64_t firstVar = 0;   // Kind::Vars: entry i goes to ScriptVars[firstVar + i]

    static PaletteDestination Nowhere() { return {}; }
    static PaletteDestination IntoTable(ColorTable& t) { return {Kind::Table, &t, 0}; }
    static PaletteDestination IntoVars(std::int64_t first) { return {Kind::Vars, nullptr, first}; }

    bool Given() const { return kind != Kind::None; }
    // Entry i as one 32-bit value (for BMP entries the bytes blue, green,
    // red, reserved read little-endian).
    void Store(Engine& e, std::int64_t i, std::uint32_t entry) const;
    // The low three bytes of place i; its fourth byte keeps its value.
    void StoreLowBytes(Engine& e, std::int64_t i, std::uint8_t b0, std::uint8_t b1,
                       std::uint8_t b2) const;
    // Whether places 0 to count - 1 all exist. A run of variables that would
    // start below 0 or end past the table is refused whole (logged once), so
    // a palette never lands half in the variables.
    bool Fits(Engine& e, std::int64_t count) const;
};

} // namespace korva
