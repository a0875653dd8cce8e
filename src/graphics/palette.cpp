/*
 * Keeps the base table, the faded DIB table and the logical palette in step, and passes them on to
 * the surfaces. InitPalette fills all three; SetPaletteEntry then changes single entries, which
 * reach the engine palette and the 8-bit surfaces only with the next SetPalette. The batched and
 * pending variants decide when that call happens. The window messages at the end go through a
 * select, invalidate, restore bracket whose state lives in PaletteState.
 */
#include "graphics/palette.h"

#include "core/engine.h"
#include "core/log_kinds.h"
#include "graphics/window_blit.h"

#include <string>

namespace korva {

namespace {

std::uint8_t Red(std::uint32_t c) {
    return static_cast<std::uint8_t>(c >> 16);
}
std::uint8_t Green(std::uint32_t c) {
    return static_cast<std::uint8_t>(c >> 8);
}
std::uint8_t Blue(std::uint32_t c) {
    return static_cast<std::uint8_t>(c);
}

// Red, green and blue of a logical entry and of a table entry (whose fourth
// byte stays) from one 0x00RRGGBB colour.
void StoreColor(LogPaletteEntry& log, std::uint32_t& table, std::uint32_t color) {
    // The flags stay as they are, so a game entry keeps the kPcReserved that InitPalette gave it.
    log.red = Red(color);
    log.green = Green(color);
    log.blue = Blue(color);
    table = (table & 0xFF000000u) | (color & 0x00FFFFFFu);
}

// Writes the same colour to all three places and clears changeable, which keeps later fades away
// from the entry.
void SetStaticEntry(PaletteState& p, int index, std::uint32_t color) {
    auto i = static_cast<std::size_t>(index);
    LogPaletteEntry& log = p.logPalette.entries[i];
    log = {Red(color), Green(color), Blue(color), 0};
    p.dibColorTable[i] = color;
    p.baseColorTable[i] = color;
    p.changeable[i] = 0;
}

} // namespace

const std::array<std::uint32_t, 20> kStaticColors = {
    0x000000, 0x800000, 0x008000, 0x808000, 0x000080,
    0x800080, 0x008080, 0xC0C0C0, 0xC0DCC0, 0xA6CAF0, // entries 0 to 9
    0xFFFBF0, 0xA0A0A4, 0x808080, 0xFF0000, 0x00FF00,
    0xFFFF00, 0x0000FF, 0xFF00FF, 0x00FFFF, 0xFFFFFF, // entries 246 to 255
};

void InitPalette(Engine& e) {
    PaletteState& p = e.palette;
    p.logPalette.version = 0x300;
    p.logPalette.count = kPaletteSize;
    for (int i = 0; i < kFirstGameColor; ++i)
        SetStaticEntry(p, i, kStaticColors[static_cast<std::size_t>(i)]);
    for (int i = kFirstGameColor; i <= kLastGameColor; ++i) {
        auto n = static_cast<std::size_t>(i);
        p.logPalette.entries[n] = {0, 0, 0, kPcReserved};
        p.dibColorTable[n] = 0;
        p.baseColorTable[n] = 0;
        p.changeable[n] = 1;
    }
    // The upper static colours start at element 10 of kStaticColors: entry 246 takes element 10,
    // entry 255 element 19.
    for (int i = kLastGameColor + 1; i < kPaletteSize; ++i)
        SetStaticEntry(p, i, kStaticColors[static_cast<std::size_t>(i - kLastGameColor - 1 + 10)]);
    // Built last, because it takes the entries as they stand at this moment.
    p.enginePalette = PaletteObject{p.logPalette.entries};
}

void SetPaletteEntry(Engine& e, int index, std::uint32_t color) {
    if (index < 0 || index >= kPaletteSize) {
        ReportOnce(e, kLogPaletteRange, "palette index out of range: " + std::to_string(index));
        return;
    }
    PaletteState& p = e.palette;
    auto i = static_cast<std::size_t>(index);
    // The base keeps the unfaded colour, so each later fade starts from it and fades do not add
    // up.
    p.baseColorTable[i] = color;
    std::uint32_t shown = p.changeable[i] ? FadedColor(e, color) : color;
    StoreColor(p.logPalette.entries[i], p.dibColorTable[i], shown);
}

void SetPalette(Engine& e) {
    PaletteState& p = e.palette;
    p.enginePalette = PaletteObject{p.logPalette.entries};
    for (int n = 0; n < kSurfaceCount; ++n) {
        Surface& s = e.surfaces[static_cast<std::size_t>(n)];
        if (!s.HasDib() || s.dib.bits != 8)
            continue;
        // The table must be in place before the window is painted, or the paint would still use
        // the old colours.
        s.dib.colorTable = p.dibColorTable;
        if (s.Shown())
            PaintSurfaceWindow(e, n);
    }
}

void SetPaletteUnlessBatched(Engine& e) {
    const std::vector<std::uint8_t>& text = CurrentText(e);
    // Looks just past the current instruction, whose start and length must already be set. The
    // opcode is little-endian, so bytes 05 01 read as 0x105 and leave the update to that command.
    // With fewer than two bytes left the palette is set at once.
    const std::size_t next = std::size_t{e.instrStart} + e.curInstr.length;
    if (next + 2 <= text.size()) {
        const int opcode = text[next] | text[next + 1] << 8;
        if (opcode >= 0x100 && opcode <= 0x10F)
            return;
    }
    SetPalette(e);
}

void ApplyPendingPalette(Engine& e) {
    if (e.palette.palettePending != 1)
        return;
    SetPalette(e);
    e.palette.palettePending = 0;
}

void SelectEnginePalette(Engine& e, WindowId window) {
    PaletteState& p = e.palette;
    // Counted even when there is no engine palette yet; in that case nothing is marked as held.
    ++p.selectCount;
    if (!p.enginePalette)
        return;
    p.selectedIn = window;
    p.oldPaletteHeld = true;
}

void RestoreOldPalette(Engine& e, WindowId window) {
    PaletteState& p = e.palette;
    // Only the window selected last can restore: after selecting A and then B, a restore for A
    // changes nothing.
    if (!p.oldPaletteHeld || p.selectedIn != window)
        return;
    p.oldPaletteHeld = false;
    p.selectedIn = 0;
}

void RealizeSurfaceWindowPalette(Engine& e, int slot) {
    if (slot < 0 || slot >= kSurfaceCount)
        return;
    const Surface& s = e.surfaces[static_cast<std::size_t>(slot)];
    if (s.window == 0)
        return;
    SelectEnginePalette(e, s.window);
    e.host.InvalidateWindow(s.window);
    RestoreOldPalette(e, s.window);
}

int OnPaletteChanged(Engine& e, int slot) {
    RealizeSurfaceWindowPalette(e, slot);
    return 0;
}

int OnQueryNewPalette(Engine& e, int slot, WindowId focus) {
    int owner = -1;
    // Surfaces without a window hold 0 as well, so a focus of 0 must not be searched for.
    if (focus != 0) {
        for (int n = 0; n < kSurfaceCount && owner < 0; ++n)
            if (e.surfaces[static_cast<std::size_t>(n)].window == focus)
                owner = n;
    }
    // The focus is outside the surfaces: all flags start afresh, which lets each surface answer
    // again when it next has the focus.
    if (owner < 0) {
        for (Surface& s : e.surfaces)
            s.paletteFlag = 0;
        if (slot >= 0 && slot < kSurfaceCount)
            e.surfaces[static_cast<std::size_t>(slot)].paletteFlag = 1;
        RealizeSurfaceWindowPalette(e, slot);
        return 1;
    }
    Surface& focused = e.surfaces[static_cast<std::size_t>(owner)];
    // While a surface keeps the focus, the first message sets its flag and returns 1; repeats
    // return 0 and cause no further repaint.
    if (focused.paletteFlag == 1)
        return 0;
    focused.paletteFlag = 1;
    RealizeSurfaceWindowPalette(e, slot);
    return 1;
}

} // namespace korva
