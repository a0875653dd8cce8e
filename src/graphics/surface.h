// The surface record: a top-down DIB of 8 bits (palette indices) or 24 bits
// (bytes B, G, R) per pixel, the geometry of the window that shows it and the
// text engine's per-surface fields. Surfaces are addressed by slot number in
// the fixed table of 261.
#pragma once

#include "platform/host.h"

#include <array>
#include <cstdint>
#include <initializer_list>
#include <vector>

namespace korva {

struct Engine;

constexpr int kSurfaceCount = 261;
constexpr int kChoiceSurfaceNormal = 256;
constexpr int kChoiceSurfaceHover = 257;
constexpr int kChoiceSurfacePressed = 258;
constexpr int kPaletteWindowSlot = 259;
constexpr int kTransitSlot = 260; // used while a surface changes between windowed and off-screen

constexpr std::uint32_t kWsPopup = 0x80000000;
constexpr std::uint32_t kWsCaption = 0x00C00000;

// A colour table entry as RGBQUAD bytes B, G, R, 0 read as one 32-bit value:
// 0x00RRGGBB, which is also the window framebuffer's pixel format.
using ColorTable = std::array<std::uint32_t, 256>;

// The DIB section: its own layout, fixed when it is made, its pixels and (for
// 8 bits) its colour table. The surface fields `stride`, `pitch` and `rows`
// describe it to the drawing code, but a script may rewrite them, so every
// access is bounded by the section itself.
struct Dib {
    std::uint32_t handle = 0; // 0 = no section
    int width = 0;            // pixels per row (the surface's stride)
    int height = 0;
    int bits = 0;
    int pitch = 0; // bytes per row
    std::vector<std::uint8_t> pixels;
    ColorTable colorTable{};
};

// One surface. All fields but the section are what scripts read and write by
// field index (see SurfaceField); the index is given beside each.
struct Surface {
    int outerWidth = 0, outerHeight = 0;           // 0, 1: outer window size at 100% zoom
    int width = 0, height = 0;                     // 2, 3: size in pixels
    int stride = 0;                                // 4: pixels per DIB row, width rounded up to 8
    int dibRows = 0;                               // 5
    int windowWidth = 0, windowHeight = 0;         // 6, 7 (winsize): outer size at the current zoom
    int zoomWidth = 0, zoomHeight = 0;             // 8, 9: client size at the current zoom
    int type = 0;                                  // 10: 1 = shown in a window, else off-screen
    int cursorX = 0, cursorY = 0;                  // 11, 12: text cursor
    int textAreaLeft = 0, textAreaTop = 0;         // 13, 14
    int textAreaWidth = 0, textAreaHeight = 0;     // 15, 16
    int tabWidth = 0;                              // 17
    int lineStart = 0;                             // 18
    int wrapReserve = 0;                           // 19
    int clearMode = 0;                             // 20
    int clearColor = 0;                            // 21
    int clearSource = 0, clearSourceX = 0;         // 22, 23
    int clearSourceY = 0, clearSourceKey = 0;      // 24, 25
    int paletteFlag = 1;                           // 26
    int dragFlag = 0;                              // 27
    int dragMarginLeft = 0, dragMarginTop = 0;     // 28, 29
    int dragMarginRight = 0, dragMarginBottom = 0; // 30, 31
    int zOrder = 0;                                // 32: a larger value lies nearer the top
    std::uint32_t exStyle = 0;                     // 33
    std::uint32_t style = 0;                       // 34
    WindowId window = 0; // 35: its own window (type 1), or the parent it was made with
    // 36 is the section's handle, 37 its pixels (read-only through the index)
    std::uint16_t indentChar = 0; // 38
    int bitsPerPixel = 0;         // 39 (color): 8 or 24
    int pitch = 0;                // 40: bytes per DIB row
    int rows = 0;                 // 41

    // Without an index: where the surface sits relative to the main window's
    // client area while off-screen, and the outer top-left corner of its
    // window as the engine last placed it (screen coordinates).
    int locateX = 0, locateY = 0;
    int windowX = 0, windowY = 0;

    Dib dib;

    bool HasDib() const { return dib.handle != 0; }
    bool Shown() const { return type == 1; }
    int BytesPerPixel() const { return bitsPerPixel / 8; }

    // The bytes of pixel (x, y) as the drawing code addresses them (y × pitch
    // + x × bytes per pixel from the first row); nullptr when any of the
    // `count` bytes from there lies outside the section.
    std::uint8_t* PixelBytes(int x, int y, int count = 1);
    const std::uint8_t* PixelBytes(int x, int y, int count = 1) const;
};

using SurfaceTable = std::array<Surface, kSurfaceCount>;

// Offsets of the shown surface windows' outer corners from the main window's
// client origin, taken before a display-mode change; pair i is slot i + 1.
struct WindowOffset {
    int x = 0, y = 0;
};
using SurfaceWindowOffsets = std::array<WindowOffset, kSurfaceCount - 1>;

// Field indexes of the surface-parameter commands.
enum class SurfaceField : int {
    OuterWidth = 0,
    OuterHeight = 1,
    Width = 2,
    Height = 3,
    Stride = 4,
    DibRows = 5,
    WindowWidth = 6,
    WindowHeight = 7,
    ZoomWidth = 8,
    ZoomHeight = 9,
    Type = 10,
    CursorX = 11,
    CursorY = 12,
    TextAreaLeft = 13,
    TextAreaTop = 14,
    TextAreaWidth = 15,
    TextAreaHeight = 16,
    TabWidth = 17,
    LineStart = 18,
    WrapReserve = 19,
    ClearMode = 20,
    ClearColor = 21,
    ClearSource = 22,
    ClearSourceX = 23,
    ClearSourceY = 24,
    ClearSourceKey = 25,
    PaletteFlag = 26,
    DragFlag = 27,
    DragMarginLeft = 28,
    DragMarginTop = 29,
    DragMarginRight = 30,
    DragMarginBottom = 31,
    ZOrder = 32,
    ExStyle = 33,
    Style = 34,
    Window = 35,
    Bitmap = 36,
    Pixels = 37,
    IndentChar = 38,
    Color = 39,
    Pitch = 40,
    Rows = 41,
};
constexpr int kSurfaceFieldCount = 42;

// Reads field `index` into `value`; false (value untouched) for an index
// outside 0 to 41. The indent character reads zero-extended; the section's
// handle and pixels read as one non-zero token while the surface has pixels.
bool GetSurfaceField(const Surface& s, int index, std::int32_t& value);
// Writes field `index`; false for an index outside 0 to 41 and for the
// window, section and pixel fields, which no script can replace (the write
// is dropped). The indent character keeps the low 16 bits.
bool SetSurfaceField(Surface& s, int index, std::int32_t value);

// The surface in slot n, or nullptr (logged once) outside the table.
Surface* SurfaceAt(Engine& e, int slot);

// True when the removal program leaves a primitive undone because one of
// these surfaces has no pixels: it is tested before any other step, and
// nothing is drawn, read or reported. Always false in KORVA.
bool SkipsSurfaceWithoutPixels(Engine& e, std::initializer_list<int> slots);

// Builds the surface's DIB for its size at 8 or 24 bits with the text and
// drag defaults, clears it and, for a shown surface, paints it into its
// window. 1 success, 0 after Cancel in the CreateDIB box.
int CreateDIB(Engine& e, int slot, const ColorTable& colors, int bits);

// Destroys a shown surface's window, deletes its DIB and restacks; the other
// fields stay.
void FreeSurface(Engine& e, int slot);

} // namespace korva
