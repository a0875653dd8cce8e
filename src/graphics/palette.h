// The engine palette: 256 colours shared by every 8-bit surface. Entries 0
// to 9 and 246 to 255 are the display's static colours; 10 to 245 belong to
// the game. The game's colours are kept unfaded in the base table and faded
// in the DIB colour table and the logical palette, where the fade level
// (variables 1000 to 1004) moves them toward a dark or a bright colour.
#pragma once

#include "graphics/surface.h"
#include "platform/host.h"

#include <array>
#include <cstdint>
#include <optional>

namespace korva {

struct Engine;

constexpr int kPaletteSize = 256;
constexpr int kFirstGameColor = 10;
constexpr int kLastGameColor = 245;
constexpr std::uint8_t kPcReserved = 1; // an entry that may change without remapping others

// The variables of the fade.
constexpr int kVarFadeLevel = 1000;  // 0-255 toward dark, 256-511 toward bright; 255, 256 none
constexpr int kVarFadeDark = 1001;   // 0x00BBGGRR
constexpr int kVarFadeBright = 1002; // 0x00BBGGRR
constexpr int kVarFadeTarget = 1003;
constexpr int kVarFadeStep = 1004;

struct LogPaletteEntry {
    std::uint8_t red = 0, green = 0, blue = 0, flags = 0;
};

struct EngineLogPalette {
    std::uint16_t version = 0x300;
    std::uint16_t count = kPaletteSize;
    std::array<LogPaletteEntry, kPaletteSize> entries{};
};

// The palette object made from the logical palette.
struct PaletteObject {
    std::array<LogPaletteEntry, kPaletteSize> entries{};
};

struct PaletteState {
    ColorTable baseColorTable{}; // unfaded; also 8-bit to 24-bit drawing and BMP saving
    ColorTable dibColorTable{};  // faded; the colour table of every 8-bit DIB
    EngineLogPalette logPalette;
    std::array<std::uint8_t, kPaletteSize> changeable{}; // only these entries fade
    std::optional<PaletteObject> enginePalette;
    // The select/restore bracket of window blits: the window whose context
    // has the engine palette selected, and whether a replaced palette waits
    // to go back.
    WindowId selectedIn = 0;
    bool oldPaletteHeld = false;
    int selectCount = 0;                    // blits bracketed so far
    int palettePending = 0;                 // a display-mode change asks for one more SetPalette
    int windowPosX = 240, windowPosY = 400; // the palette window's client corner
};

// The display's twenty static colours as the system palette reports them:
// entries 0 to 9 and 246 to 255, each 0x00RRGGBB.
extern const std::array<std::uint32_t, 20> kStaticColors;

// Builds the logical palette, the tables and the engine palette at start-up:
// static entries from the system colours, the game's entries black.
void InitPalette(Engine& e);

// One colour component x faded toward the target component t by depth d
// (0 = none, 255 = all but one step), in the system's 32-bit arithmetic.
std::uint8_t FadeComponent(int x, int t, int d);
// The base colour 0x00RRGGBB faded at the current level and colours.
std::uint32_t FadedColor(Engine& e, std::uint32_t base);
// Recomputes entries 10 to 245 of the logical palette and the faded table.
void ApplyPaletteFade(Engine& e);
// Stores one base colour (0x00RRGGBB) and its faded value; an index outside
// 0 to 255 is dropped.
void SetPaletteEntry(Engine& e, int index, std::uint32_t color);
// Rebuilds the engine palette and gives every 8-bit DIB the faded table,
// repainting the shown ones.
void SetPalette(Engine& e);
// SetPalette unless the next instruction is itself a palette command (0x100
// to 0x10F), so that a run of them is applied once, by the last.
void SetPaletteUnlessBatched(Engine& e);
// One step of a running fade (every engine tick).
void PaletteFadeStep(Engine& e);
// 1 when the level is at its target or the step is 0.
int IsPaletteFadeDone(Engine& e);
// The palette once more after a display-mode change (every timer message).
void ApplyPendingPalette(Engine& e);

// The bracket of every blit into a window.
void SelectEnginePalette(Engine& e, WindowId window);
void RestoreOldPalette(Engine& e, WindowId window);
// Realises the palette in the surface's window and has it repaint from its DIB.
void RealizeSurfaceWindowPalette(Engine& e, int slot);

// The palette messages of the main and the surface windows: the system
// palette changed (result 0), or the window is about to get the focus
// (`focus` = the window that has it now, 0 for none; result 1 when a palette
// was realised).
int OnPaletteChanged(Engine& e, int slot);
int OnQueryNewPalette(Engine& e, int slot, WindowId focus);

// Opens or closes the palette window (surface 259): 0, or -1 when the
// program is ending.
int TogglePaletteWindow(Engine& e, WindowId mainWindow);

} // namespace korva
