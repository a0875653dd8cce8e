/*
 * Keeps the table of surface records: it builds and frees their pixel sections, reads and writes
 * their fields by index, and turns pixel positions into bounded addresses. CreateDIB drops the old
 * section, derives the layout fields from width and height, sets the text defaults and then tries
 * MakeSection until it succeeds or the user gives up. The layout fields can later be changed by
 * index without touching the section, so PixelBytes measures against the section's real size.
 * FreeSurface undoes the window and the section but keeps the rest of the record.
 */
#include "graphics/surface.h"

#include "core/engine.h"
#include "core/log_kinds.h"
#include "core/message_box.h"
#include "core/program_profile.h"
#include "core/script_error.h"
#include "core/sjis_text.h"
#include "graphics/surface_window.h"
#include "graphics/window_blit.h"

#include <string>
#include <utility>

namespace korva {

namespace {

// The largest section the engine makes; a bigger request fails like a
// section the system cannot give.
constexpr std::int64_t kMaxDibBytes = std::int64_t{1} << 28;
// A width of 65535 rounds up to 65536, which at 3 bytes gives a pitch of 196,608, so the int
// arithmetic in MakeSection cannot overflow.
constexpr int kMaxDibExtent = 65535;

// The int fields in index order; the handle fields (33 to 38) are done by hand.
int Surface::*IntField(int index) {
    // Reading and writing by index share this one mapping. A null result covers both the fields
    // that need a conversion and those a script cannot set; the callers tell them apart.
    switch (static_cast<SurfaceField>(index)) {
    case SurfaceField::OuterWidth:
        return &Surface::outerWidth;
    case SurfaceField::OuterHeight:
        return &Surface::outerHeight;
    case SurfaceField::Width:
        return &Surface::width;
    case SurfaceField::Height:
        return &Surface::height;
    case SurfaceField::Stride:
        return &Surface::stride;
    case SurfaceField::DibRows:
        return &Surface::dibRows;
    case SurfaceField::WindowWidth:
        return &Surface::windowWidth;
    case SurfaceField::WindowHeight:
        return &Surface::windowHeight;
    case SurfaceField::ZoomWidth:
        return &Surface::zoomWidth;
    case SurfaceField::ZoomHeight:
        return &Surface::zoomHeight;
    case SurfaceField::Type:
        return &Surface::type;
    case SurfaceField::CursorX:
        return &Surface::cursorX;
    case SurfaceField::CursorY:
        return &Surface::cursorY;
    case SurfaceField::TextAreaLeft:
        return &Surface::textAreaLeft;
    case SurfaceField::TextAreaTop:
        return &Surface::textAreaTop;
    case SurfaceField::TextAreaWidth:
        return &Surface::textAreaWidth;
    case SurfaceField::TextAreaHeight:
        return &Surface::textAreaHeight;
    case SurfaceField::TabWidth:
        return &Surface::tabWidth;
    case SurfaceField::LineStart:
        return &Surface::lineStart;
    case SurfaceField::WrapReserve:
        return &Surface::wrapReserve;
    case SurfaceField::ClearMode:
        return &Surface::clearMode;
    case SurfaceField::ClearColor:
        return &Surface::clearColor;
    case SurfaceField::ClearSource:
        return &Surface::clearSource;
    case SurfaceField::ClearSourceX:
        return &Surface::clearSourceX;
    case SurfaceField::ClearSourceY:
        return &Surface::clearSourceY;
    case SurfaceField::ClearSourceKey:
        return &Surface::clearSourceKey;
    case SurfaceField::PaletteFlag:
        return &Surface::paletteFlag;
    case SurfaceField::DragFlag:
        return &Surface::dragFlag;
    case SurfaceField::DragMarginLeft:
        return &Surface::dragMarginLeft;
    case SurfaceField::DragMarginTop:
        return &Surface::dragMarginTop;
    case SurfaceField::DragMarginRight:
        return &Surface::dragMarginRight;
    case SurfaceField::DragMarginBottom:
        return &Surface::dragMarginBottom;
    case SurfaceField::ZOrder:
        return &Surface::zOrder;
    case SurfaceField::Color:
        return &Surface::bitsPerPixel;
    case SurfaceField::Pitch:
        return &Surface::pitch;
    case SurfaceField::Rows:
        return &Surface::rows;
    default:
        return nullptr;
    }
}

// Rounds up to a multiple of 8 as the system's unsigned arithmetic does, so
// that a width near the top of the range wraps instead of overflowing.
int RoundUpTo8(int width) {
    // 13 gives 16, 16 stays 16, and -1 wraps to 0.
    return static_cast<int>((static_cast<std::uint32_t>(width) + 7u) & ~7u);
}

// What the system gives for a section request: the DIB, or none for a depth
// other than 8 and 24 or a size it cannot hold.
bool MakeSection(Engine& e, Surface& s, int bits) {
    if (bits != 8 && bits != 24)
        return false;
    // A zero width or height passes and gives a section with a handle but no bytes, so HasDib is
    // true for it.
    if (s.width < 0 || s.height < 0 || s.width > kMaxDibExtent || s.height > kMaxDibExtent)
        return false;
    const int stride = RoundUpTo8(s.width);
    const int pitch = bits / 8 * stride;
    const std::int64_t bytes = std::int64_t{pitch} * s.height;
    if (bytes > kMaxDibBytes)
        return false;
    // Built aside and moved in only when complete, so a failed try leaves the surface's `dib` as
    // it was.
    Dib dib;
    dib.width = stride;
    dib.height = s.height;
    dib.bits = bits;
    dib.pitch = pitch;
    try {
        dib.pixels.assign(static_cast<std::size_t>(bytes), 0);
    } catch (const std::bad_alloc&) {
        return false;
    }
    dib.handle = e.nextDibHandle++;
    // Handle 0 means no section, so the counter passes over it when it wraps.
    if (e.nextDibHandle == 0)
        e.nextDibHandle = 1;
    s.dib = std::move(dib);
    return true;
}

// The text area takes its size from the surface, so width and height must already be set. The
// clear-source fields and the stacking order are left alone.
void SetTextDefaults(Surface& s, int slot) {
    s.cursorX = s.cursorY = 0;
    s.textAreaLeft = s.textAreaTop = 0;
    s.textAreaWidth = s.width;
    s.textAreaHeight = s.height;
    s.tabWidth = s.lineStart = s.wrapReserve = 0;
    s.clearMode = s.clearColor = 0;
    s.indentChar = 0;
    s.dragFlag = 1;
    // The main window's screen drags by its caption only; every other
    // surface by the whole window, with clicks still reaching the script.
    const int margin = slot == 0 ? 0 : -1;
    s.dragMarginLeft = s.dragMarginTop = s.dragMarginRight = s.dragMarginBottom = margin;
}

} // namespace

std::uint8_t* Surface::PixelBytes(int x, int y, int count) {
    // Goes through the const version so that the bounds test exists once; the cast only takes off
    // the const added here.
    return const_cast<std::uint8_t*>(std::as_const(*this).PixelBytes(x, y, count));
}

const std::uint8_t* Surface::PixelBytes(int x, int y, int count) const {
    if (x < 0 || y < 0 || count < 0)
        return nullptr;
    // `count` is in bytes, and the offset is formed in 64 bits because a script may have changed
    // the pitch. The bound is the section as a whole, not the row: with a pitch of 16 at 8 bits,
    // pixel (20, 1) gives offset 36, which lies in row 2.
    const std::int64_t at = std::int64_t{y} * pitch + std::int64_t{x} * (bitsPerPixel / 8);
    if (at < 0 || at + count > static_cast<std::int64_t>(dib.pixels.size()))
        return nullptr;
    return dib.pixels.data() + at;
}

bool GetSurfaceField(const Surface& s, int index, std::int32_t& value) {
    if (index < 0 || index >= kSurfaceFieldCount)
        return false;
    if (int Surface::*field = IntField(index)) {
        value = s.*field;
        return true;
    }
    switch (static_cast<SurfaceField>(index)) {
    case SurfaceField::ExStyle:
        value = static_cast<std::int32_t>(s.exStyle);
        break;
    case SurfaceField::Style:
        // The bits are kept: 0x80000000 reads as -2147483648, and SetSurfaceField turns that back
        // into the same style.
        value = static_cast<std::int32_t>(s.style);
        break;
    case SurfaceField::Window:
        value = static_cast<std::int32_t>(s.window);
        break;
    case SurfaceField::Bitmap:
    case SurfaceField::Pixels:
        value = static_cast<std::int32_t>(s.dib.handle);
        break;
    case SurfaceField::IndentChar:
        value = s.indentChar;
        break;
    default:
        return false;
    }
    return true;
}

bool SetSurfaceField(Surface& s, int index, std::int32_t value) {
    if (index < 0 || index >= kSurfaceFieldCount)
        return false;
    if (int Surface::*field = IntField(index)) {
        // Only the record changes; the section keeps the layout it was made with until CreateDIB
        // builds another.
        s.*field = value;
        return true;
    }
    switch (static_cast<SurfaceField>(index)) {
    case SurfaceField::ExStyle:
        s.exStyle = static_cast<std::uint32_t>(value);
        return true;
    case SurfaceField::Style:
        s.style = static_cast<std::uint32_t>(value);
        return true;
    case SurfaceField::IndentChar:
        s.indentChar = static_cast<std::uint16_t>(value);
        return true;
    default:
        return false; // window, section and pixels belong to the engine
    }
}

Surface* SurfaceAt(Engine& e, int slot) {
    if (slot < 0 || slot >= kSurfaceCount) {
        ReportOnce(e, kLogSurfaceRange, "surface number out of range: " + std::to_string(slot));
        return nullptr;
    }
    // The record is returned with or without pixels, so a non-null result says nothing about
    // HasDib.
    return &e.surfaces[static_cast<std::size_t>(slot)];
}

bool SkipsSurfaceWithoutPixels(Engine& e, std::initializer_list<int> slots) {
    if (e.profile.kind != ProgramKind::Peltan)
        return false;
    for (int slot : slots) {
        const Surface* s = SurfaceAt(e, slot);
        // A slot outside the table is logged by SurfaceAt but does not count as one without
        // pixels. The first match ends the loop, leaving later slots untested.
        if (s && !s->HasDib())
            return true;
    }
    return false;
}

int CreateDIB(Engine& e, int slot, const ColorTable& colors, int bits) {
    Surface* sp = SurfaceAt(e, slot);
    if (!sp)
        return 0;
    Surface& s = *sp;
    // The old section is let go before the new one is requested. `colors` must therefore not refer
    // to this surface's own colour table, which is zeroed here.
    s.dib = Dib{};

    s.bitsPerPixel = bits;
    s.stride = RoundUpTo8(s.width);
    // Multiplied unsigned because MakeSection has not yet refused an extreme width, and signed
    // overflow would be undefined.
    s.pitch = static_cast<int>(static_cast<std::uint32_t>(bits / 8) *
                               static_cast<std::uint32_t>(s.stride));
    s.dibRows = s.rows = s.height;
    SetTextDefaults(s, slot);

    // After Cancel the surface has its new layout and text fields but no section, so HasDib is
    // false.
    while (!MakeSection(e, s, bits)) {
        if (!AskRetry(e, Sjis("画面が確保できません(CreateDIB)")))
            return 0;
    }
    if (bits == 8)
        s.dib.colorTable = colors;
    if (s.Shown() && s.window != 0)
        PaintSurfaceWindow(e, slot);
    return 1;
}

void FreeSurface(Engine& e, int slot) {
    Surface* s = SurfaceAt(e, slot);
    if (!s)
        return;
    // An off-screen surface may hold its parent's window in `window`, so only a shown one has its
    // window destroyed.
    if (s->Shown() && s->window != 0) {
        // The main window going away ends the program in order, as its
        // destroy message does; its pixels go with the teardown, so nothing
        // the script runs until then finds them freed.
        if (s->window == e.app.mainWindow) {
            QuitEngine(e);
            return;
        }
        e.host.DestroyWindow(s->window);
    }
    // The window id is cleared only after DestroyWindow has used it, and the restacking comes last
    // so that it works on the updated record.
    s->dib = Dib{};
    s->window = 0;
    SortSurfaceZOrder(e);
}

} // namespace korva
