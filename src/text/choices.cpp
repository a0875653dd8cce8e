/*
 * Keeps the table of menu choices and puts a menu on its surface. Choices are added one at a time;
 * Select then measures and places the text choices, renders them once for each of three states
 * into the choice surfaces, picks the current choice and copies the choices to the menu surface.
 * DrawChoice, HitTestChoice and FinishMenu work from the surface, origin and result variable that
 * Select stores in e.choices, so they depend on it having run. Text drawing takes its colours from
 * registers, which are saved and put back around a render.
 */
#include "text/choices.h"

#include "core/engine.h"
#include "core/input.h"
#include "core/log_kinds.h"
#include "core/message_box.h"
#include "core/script_vars.h"
#include "core/sjis_text.h"
#include "core/text_expansion.h"
#include "core/vm_state.h"
#include "graphics/copy.h"
#include "graphics/draw_records.h"
#include "graphics/fill.h"
#include "graphics/surface_window.h"
#include "text/char_draw.h"
#include "text/choice_draw.h"

#include <algorithm>
#include <new>

namespace korva {

namespace {

constexpr int kStyleBox = 4; // the text style bit that fills the box behind

// The register set a choice state is drawn with: text, shadow and box
// colours and the style.
constexpr std::array<int, 3> kStateRegs = {1005, 1009, 1013};
// Indexed by the same state number as kStateRegs (0 normal, 1 hover, 2 pressed), so the two arrays
// must keep the same order.
constexpr std::array<int, 3> kChoiceSurfaces = {kChoiceSurfaceNormal, kChoiceSurfaceHover,
                                                kChoiceSurfacePressed};

// Takes a 64-bit index so that a value too large for int is refused before anyone narrows it. The
// array size is tested beside the count because the count alone is not trusted to stay within it.
bool InTable(Engine& e, std::int64_t i, const char* what) {
    if (i >= 0 && i < e.choices.count && i < kChoiceCount)
        return true;
    ReportOnce(e, kLogChoiceRange, [&] {
        return std::string(what) + ": choice " + std::to_string(i) + " is outside the table";
    });
    return false;
}

// The text registers R1017 to R1020 and R1023, saved while a menu renders.
struct SavedTextRegs {
    // Holds the values in the order of kRegs; both loops pair them by position.
    std::array<std::int32_t, 5> values{};
    static constexpr std::array<int, 5> kRegs = {kVarTextColor, kVarShadowColor, kVarBoxColor,
                                                 kVarTextStyle, kVarTextSpeed};
    explicit SavedTextRegs(Engine& e) : engine(e) {
        for (std::size_t i = 0; i < kRegs.size(); ++i)
            values[i] = GetVar(e, kRegs[i]);
    }
    // Runs on every way out of the scope, so Select restores the registers even when a surface
    // cannot be made and it returns 0 early.
    ~SavedTextRegs() {
        for (std::size_t i = 0; i < kRegs.size(); ++i)
            SetVar(engine, kRegs[i], values[i]);
    }
    // A copy would write the registers back a second time, perhaps over newer values.
    SavedTextRegs(const SavedTextRegs&) = delete;
    SavedTextRegs& operator=(const SavedTextRegs&) = delete;
    Engine& engine;
};

// R1017 to R1020 from the set of choice state `state`; the style's box bit
// comes off (the box is the choice surface's own fill).
void LoadStateRegs(Engine& e, int state) {
    // Four registers in a row belong to a state: for state 1, R1009 to R1011 hold the colours and
    // R1012 the style.
    const int first = kStateRegs[static_cast<std::size_t>(state)];
    SetVar(e, kVarTextColor, GetVar(e, first));
    SetVar(e, kVarShadowColor, GetVar(e, first + 1));
    SetVar(e, kVarBoxColor, GetVar(e, first + 2));
    SetVar(e, kVarTextStyle, GetVar(e, first + 3) & ~kStyleBox);
}

// The index is not checked here; callers test it first or loop below Count.
ChoiceEntry& Entry(Engine& e, int i) {
    return e.choices.entries[static_cast<std::size_t>(i)];
}

// Clamped so that loops over the entries stay inside the array whatever the stored count is: -1
// gives 0, 300 gives 256.
int Count(const Engine& e) {
    return std::clamp(e.choices.count, 0, kChoiceCount);
}

// The text is expanded anew on each call: once to measure it and once more for each state it is
// drawn in.
std::string ChoiceText(Engine& e, int i) {
    return ExpandText(e, Entry(e, i).text, kExpandPlain);
}

// Surface n made again off-screen at exactly w x h when it is smaller.
bool FitChoiceSurface(Engine& e, int n, const ColorTable& colors, int w, int h) {
    Surface& s = e.surfaces[static_cast<std::size_t>(n)];
    // A surface that is large enough both ways is kept, and the menu uses its top left part. One
    // that is short in either direction is remade at the new size: 300 x 200 asked for 400 x 100
    // becomes 400 x 100.
    if (s.HasDib() && s.width >= w && s.height >= h)
        return true;
    s.type = 0;
    // CreateDIB is given no size, so the surface must carry it before the call.
    s.width = w;
    s.height = h;
    return CreateDIB(e, n, colors, e.choices.surfaceBits) != 0;
}

// The places of the text choices, fixed from their measured sizes.
void PlaceTextChoices(Engine& e, int sizeRule, int w, int h) {
    const int count = Count(e);
    // One slot per table entry, text or not, so that the same index serves both arrays.
    std::vector<TextExtent> sizes(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i)
        if (Entry(e, i).kind == 0)
            sizes[static_cast<std::size_t>(i)] = MeasureTextString(e, ChoiceText(e, i));
    int widest = 0, tallest = 0;
    for (const TextExtent& s : sizes) {
        widest = std::max(widest, s.width);
        tallest = std::max(tallest, s.height);
    }
    const bool vertical = e.text.vertical != 0;
    // Summed in 64 bits, so a long table cannot overflow before the result is narrowed.
    std::int64_t along = 0;
    // Columns run from right to left: the last one lies at x = 0.
    for (int k = 0; k < count; ++k) {
        // With three columns 20 wide, entry 2 goes to x = 0, entry 1 to 20 and entry 0 to 40.
        const int i = vertical ? count - 1 - k : k;
        ChoiceEntry& c = Entry(e, i);
        if (c.kind != 0)
            continue;
        const TextExtent& s = sizes[static_cast<std::size_t>(i)];
        const int own = vertical ? s.height : s.width;
        const int given = vertical ? h : w;
        const int longest = vertical ? tallest : widest;
        // The size across the stacking direction, written straight into the entry: the height of a
        // column, the width of a row. The other dimension is the text's own size and is set
        // further down.
        int& across = vertical ? c.h : c.w;
        // With w = 400 and rows 80 and 120 wide, rule 0 makes both 400, rule 1 makes both 120 and
        // rule 2 leaves 80 and 120. A rule from 3 to 15 leaves the size as it was.
        if (sizeRule == 0)
            across = given;
        else if (sizeRule == 1)
            across = longest;
        else if (sizeRule == 2)
            across = own;
        if (vertical) {
            c.x = WrapToInt(along);
            c.y = 0;
            c.w = s.width;
            along += s.width;
        } else {
            c.x = 0;
            c.y = WrapToInt(along);
            c.h = s.height;
            along += s.height;
        }
        // The state surfaces are laid out like the menu itself, so a choice is found at the same x
        // and y on all three. The menu's origin is not included; DrawChoice adds it to the
        // destination.
        c.normalSrc = kChoiceSurfaceNormal;
        c.hoverSrc = kChoiceSurfaceHover;
        c.pressedSrc = kChoiceSurfacePressed;
        c.normalX = c.hoverX = c.pressedX = c.x;
        c.normalY = c.hoverY = c.pressedY = c.y;
    }
}

// One choice surface: its background, its text defaults and every text
// choice drawn in that state.
bool RenderChoiceState(Engine& e, int state, const ColorTable& colors, int x, int y, int w, int h) {
    const int n = kChoiceSurfaces[static_cast<std::size_t>(state)];
    const int first = kStateRegs[static_cast<std::size_t>(state)];
    // With a zero width or height the surface is neither remade nor given a background; the steps
    // after this still run.
    if (w != 0 && h != 0) {
        if (!FitChoiceSurface(e, n, colors, w, h))
            return false;
        // The box bit is read from the state's own register because LoadStateRegs strips it from
        // the text style. Without a box the menu's own picture is copied in, so the text stands on
        // what lies behind it. Select draws its first choice after all three states are rendered,
        // which keeps this menu's choices out of that copy.
        if (GetVar(e, first + 3) & kStyleBox)
            ClsRect(e, 0, GetVar(e, first + 2), 0, n, 0, 0, w, h, 0);
        else
            CopyRect(e, 0, -1, 0, e.choices.menuSurface, x, y, w, h, n, 0, 0, 0);
    }
    Surface& s = e.surfaces[static_cast<std::size_t>(n)];
    // Clears whatever layout an earlier use left, so that margins, indents or a cursor position
    // cannot shift the choice texts.
    s.textAreaLeft = s.textAreaTop = 0;
    s.textAreaWidth = w;
    s.textAreaHeight = h;
    s.cursorX = s.cursorY = 0;
    s.lineStart = s.tabWidth = s.wrapReserve = 0;
    s.indentChar = 0;
    // The drawing calls below are passed no colours; they depend on the registers loaded here.
    LoadStateRegs(e, state);
    const int count = Count(e);
    for (int i = 0; i < count; ++i) {
        const ChoiceEntry& c = Entry(e, i);
        if (c.kind != 0)
            continue;
        const std::string text = ChoiceText(e, i);
        if (e.text.vertical)
            DrawTextStringV(e, n, text, c.x, c.y);
        else
            DrawTextStringH(e, n, text, c.x, c.y);
    }
    return true;
}

// The point a choice warps the mouse to, in client pixels of the menu
// surface's window.
void WarpToChoice(Engine& e, int i) {
    const ChoiceEntry& c = Entry(e, i);
    const ZoomState& z = e.zoom;
    std::int64_t px = 0, py = 0;
    // A position counts as set when either coordinate differs from -1, and is taken as a point of
    // the menu surface, without the origin added.
    if (c.cursorX != -1 || c.cursorY != -1) {
        px = c.cursorX;
        py = c.cursorY;
    } else {
        std::int64_t rx = c.x, ry = c.y, rw = c.w, rh = c.h;
        if (c.IsRegion()) {
            // For a region, y is an index into the icon data where its rectangles of x, y, w and h
            // begin. The first rectangle is the one used; with fewer than four words left the
            // mouse stays where it is.
            std::span<const std::int32_t> list = IconWords(e, c.y);
            if (list.size() < 4)
                return;
            rx = list[0];
            ry = list[1];
            rw = list[2];
            rh = list[3];
        }
        // A point toward the lower right of the choice: 100 x 40 gives (75, 20), 200 x 100 gives
        // (170, 70). The two rules agree where they meet, at 90 for a width of 120 and 30 for a
        // height of 60, so the point does not jump with size.
        px = rx + (rw <= 120 ? 3 * rw / 4 : rw - 30) + e.choices.originX;
        py = ry + (rh <= 60 ? rh / 2 : rh - 30) + e.choices.originY;
    }
    // From surface pixels to zoomed window pixels: at 150 percent, 100 becomes 150. StartHit does
    // the reverse.
    px = px * z.percentX / 100;
    py = py * z.percentY / 100;
    const WindowPoint corner =
        ClientCorner(e, e.surfaces[static_cast<std::size_t>(e.choices.menuSurface)]);
    SetCursorPosChecked(e, WrapToInt(px + corner.x), WrapToInt(py + corner.y));
}

// The last choice under the mouse as the menu opens, or -1.
int StartHit(Engine& e) {
    int sx = 0, sy = 0;
    e.host.GetCursorPos(sx, sy);
    const WindowPoint corner =
        ClientCorner(e, e.surfaces[static_cast<std::size_t>(e.choices.menuSurface)]);
    // The divisor is held at 1 or more, so a zero zoom cannot divide by zero.
    const std::int64_t px = (std::int64_t{sx} - corner.x) * 100 / std::max(1, e.zoom.percentX);
    const std::int64_t py = (std::int64_t{sy} - corner.y) * 100 / std::max(1, e.zoom.percentY);
    int hit = -1;
    // The search does not stop at the first hit: Select draws in index order, so where choices
    // overlap the later one lies on top and should win.
    for (int i = 0; i < Count(e); ++i)
        if (HitTestChoice(e, i, WrapToInt(px), WrapToInt(py)))
            hit = i;
    return hit;
}

// The suppress bit of a choice in horizontal writing.
int SuppressBit(const ChoiceEntry& c, bool isCurrent) {
    if (c.IsRegion())
        return isCurrent ? 0x1000 : 0x8000;
    if (c.kind == 0)
        return isCurrent ? 0x100 : 0x200;
    return isCurrent ? 0x400 : 0x2000;
}

} // namespace

// The view runs from the index to the end of all icon data, not to the end of one list, so the
// reader has to find its own end. An index equal to the size is already outside and gives an empty
// view. IconAlloc and IconFree invalidate views taken earlier.
std::span<const std::int32_t> IconWords(Engine& e, std::int64_t index) {
    const std::vector<std::int32_t>& data = e.choices.iconData;
    if (index >= 0 && index < static_cast<std::int64_t>(data.size()))
        return std::span<const std::int32_t>(data).subspan(static_cast<std::size_t>(index));
    ReportOnce(e, kLogIconDataRange, [&] {
        return "icon data index " + std::to_string(index) + " is outside the " +
               std::to_string(data.size()) + " words held";
    });
    return {};
}

void DrawChoice(Engine& e, int i, ChoiceImage image) {
    if (i < 0 || i >= Count(e))
        return;
    const ChoiceEntry& c = Entry(e, i);
    int src = c.normalSrc, sx = c.normalX, sy = c.normalY;
    if (image == ChoiceImage::Hover) {
        src = c.hoverSrc;
        sx = c.hoverX;
        sy = c.hoverY;
    } else if (image == ChoiceImage::Pressed) {
        src = c.pressedSrc;
        sx = c.pressedX;
        sy = c.pressedY;
    }
    // For a region the image's x is not a coordinate but the index of a draw list in the icon
    // data; its surface and y are not used.
    if (c.IsRegion()) {
        RunDrawList(e, IconWords(e, sx));
        return;
    }
    // The normal image decides for all three: a choice without one draws nothing when hovered or
    // pressed either.
    if (c.normalX == kNoChoiceImage)
        return;
    CopyRect(e, 0, -1, 0, src, sx, sy, c.w, c.h, e.choices.menuSurface,
             WrapToInt(std::int64_t{e.choices.originX} + c.x),
             WrapToInt(std::int64_t{e.choices.originY} + c.y), 1);
}

// Writes to the variable that Select recorded, then leaves the menu's state; the result is in
// place before the pop.
void FinishMenu(Engine& e, std::int32_t value) {
    SetVar(e, e.choices.resultVar, value);
    PopVmState(e);
}

// The entries keep their old contents; each is reset when an added choice takes its place.
void ClearChoices(Engine& e) {
    e.choices.count = 0;
}

// A table that is full takes no more choices (the last is not overwritten).
static ChoiceEntry* AppendChoice(Engine& e, const char* command) {
    ChoiceState& t = e.choices;
    // A negative count is treated as empty, as in Count and in the callers, so the index they work
    // out matches the entry returned.
    if (t.count < 0)
        t.count = 0;
    if (t.count >= kChoiceCount) {
        ReportOnce(e, kLogChoiceRange,
                   [&] { return std::string(command) + ": the choice table holds 256 choices"; });
        return nullptr;
    }
    // The count rises at once, but the entry still holds old data until the caller assigns a fresh
    // one.
    return &t.entries[static_cast<std::size_t>(t.count++)];
}

void AddTextChoice(Engine& e, std::int32_t value, std::string text) {
    // The index the new entry will get, read before AppendChoice raises the count.
    const int n = e.choices.count < 0 ? 0 : e.choices.count;
    ChoiceEntry* c = AppendChoice(e, "_add_text_choice");
    if (!c)
        return;
    *c = ChoiceEntry{};
    c->value = value;
    c->hasText = 1;
    c->text = std::move(text);
    // For the first choice this is the new entry itself, so all its links lead to 0. Entry 0 and
    // the entry before the new one are relinked on each call, whatever their kind, so links set by
    // hand should come after the text choices are added.
    ChoiceEntry& first = Entry(e, 0);
    if (e.text.vertical) {
        // Columns from right to left: the ring runs through left and right.
        c->left = 0;
        // Up and down lead back to the choice itself, so they go nowhere. With three columns, left
        // runs 0, 1, 2, 0 and right runs 0, 2, 1, 0.
        c->up = c->down = n;
        first.right = n;
        c->right = n;
        if (n > 0) {
            c->right = n - 1;
            Entry(e, n - 1).left = n;
        }
    } else {
        // The new row closes the ring: down leads to 0, and up from 0 leads here.
        c->down = 0;
        c->left = c->right = n;
        first.up = n;
        c->up = n;
        // Puts the row behind the former last one. Adding entry 3 turns the down link of entry 2
        // from 0 to 3.
        if (n > 0) {
            c->up = n - 1;
            Entry(e, n - 1).down = n;
        }
    }
}

void AddImageChoice(Engine& e, const std::array<std::int32_t, 15>& v) {
    const int n = e.choices.count < 0 ? 0 : e.choices.count;
    ChoiceEntry* c = AppendChoice(e, "_add_image_choice");
    if (!c)
        return;
    *c = ChoiceEntry{};
    c->value = v[0];
    c->kind = 1;
    c->tabOrder = v[1];
    c->x = v[2];
    c->y = v[3];
    c->w = v[4];
    c->h = v[5];
    c->normalSrc = v[6];
    c->normalX = v[7];
    c->normalY = v[8];
    c->hoverSrc = v[9];
    c->hoverX = v[10];
    c->hoverY = v[11];
    c->pressedSrc = v[12];
    c->pressedX = v[13];
    c->pressedY = v[14];
    // An image choice joins no ring: its links lead to itself until SetChoiceLinks changes them.
    c->up = c->down = c->left = c->right = n;
}

void SetChoiceLinks(Engine& e, int i, int up, int down, int left, int right) {
    // The limit is the array, not the count, but links given to an entry before it is added are
    // lost when adding resets it. InTable is called here just for its report. The link values
    // themselves are stored unchecked.
    if (i < 0 || i >= kChoiceCount) {
        InTable(e, i, "_set_choice_links");
        return;
    }
    ChoiceEntry& c = Entry(e, i);
    c.up = up;
    c.down = down;
    c.left = left;
    c.right = right;
}

// A position of (-1, -1) makes WarpToChoice work out a point from the choice's rectangle.
void SetChoiceCursorPos(Engine& e, int i, int x, int y) {
    if (i < 0 || i >= kChoiceCount) {
        InTable(e, i, "choice cursor position");
        return;
    }
    Entry(e, i).cursorX = x;
    Entry(e, i).cursorY = y;
}

// Zero lets the choice under the mouse become current as the menu opens; any other value moves the
// mouse to the current choice instead.
void SetChoiceCursorWarp(Engine& e, int flag) {
    e.choices.cursorWarp = flag;
}

// Takes effect when a surface is next made; FitChoiceSurface compares sizes, not depth, so a
// surface that is large enough keeps its old depth.
void SetChoiceSurfaceBits(Engine& e, int bits) {
    e.choices.surfaceBits = bits;
}

// Remakes all three surfaces whatever their present size. It stops at the first failure, leaving
// the ones already made. Made large enough, they spare Select from making them again.
int AllocChoiceSurfaces(Engine& e, int width, int height) {
    for (int n : kChoiceSurfaces) {
        Surface& s = e.surfaces[static_cast<std::size_t>(n)];
        s.type = 0;
        s.width = width;
        s.height = height;
        s.window = e.app.mainWindow;
        if (!CreateDIB(e, n, e.palette.dibColorTable, e.choices.surfaceBits))
            return 0;
    }
    return 1;
}

void ClearKeyBindings(Engine& e) {
    e.choices.keys = KeyBindTable{};
}

void ResetKeyBindings(Engine& e) {
    ClearKeyBindings(e);
    // In start mode 0 Select looks for a choice under the mouse. ClearKeyBindings alone leaves the
    // mode as it is.
    e.choices.startMode = 0;
}

void BindVirtualKey(Engine& e, int code, int enabled, std::int32_t value) {
    if (code < 0 || code >= kKeyBindCount) {
        ReportOnce(e, kLogKeyRange, [&] {
            return "key binding: virtual key " + std::to_string(code) + " is outside 0-255";
        });
        return;
    }
    // The value is stored even when enabled is 0, which unbinds the key.
    e.choices.keys.enabled[static_cast<std::size_t>(code)] = enabled;
    e.choices.keys.value[static_cast<std::size_t>(code)] = value;
}

void BindCancelKeys(Engine& e, int enabled, std::int32_t value) {
    BindVirtualKey(e, vk::RButton, enabled, value);
    BindVirtualKey(e, vk::Escape, enabled, value);
}

void BindOkKeys(Engine& e, int enabled, std::int32_t value) {
    BindVirtualKey(e, vk::LButton, enabled, value);
    BindVirtualKey(e, vk::Return, enabled, value);
}

// Selector 12 gives numeric-pad 2 and selector 23 gives 0x73, F4.
int KeyOfSelector(int selector) {
    static constexpr std::array<int, 10> kFirst = {vk::LButton, vk::RButton, vk::Return, vk::Escape,
                                                   vk::Up,      vk::Down,    vk::Left,   vk::Right,
                                                   0x21,        0x22};
    if (selector >= 0 && selector < 10)
        return kFirst[static_cast<std::size_t>(selector)];
    if (selector >= 10 && selector <= 19)
        return vk::Numpad0 + selector - 10;
    if (selector >= 20 && selector <= 35)
        return 0x70 + selector - 20; // F1 to F16
    return -1;
}

void BindKey(Engine& e, int selector, int enabled, std::int32_t value) {
    const int code = KeyOfSelector(selector);
    // An unknown selector ends here in silence; passed on, the -1 would be reported as a key out
    // of range.
    if (code >= 0)
        BindVirtualKey(e, code, enabled, value);
}

// Only the low byte of the code counts, so 0x141 reads the entry of 0x41 and the index cannot
// leave the table.
int IsKeyBound(Engine& e, int code) {
    return e.choices.keys.enabled[static_cast<std::size_t>(code & 0xFF)];
}

int Select(Engine& e, std::int32_t resultVar, std::int32_t flags, const ColorTable& colors,
           int menuSurface, int x, int y, int w, int h) {
    // Bit 0 asks for the menu to be shown, bits 4 to 7 hold the size rule and higher bits suppress
    // choices: 0x11 shows the menu with rule 1.
    if (!(flags & 1))
        return 1;
    if (!SurfaceAt(e, menuSurface))
        return 1;
    ChoiceState& t = e.choices;
    // Set before rendering, which copies the background from this surface.
    t.menuSurface = menuSurface;
    {
        SavedTextRegs saved(e);
        const int sizeRule = (flags >> 4) & 15;
        for (int state = 0; state < 3; ++state) {
            // Places are fixed once, with the normal state's registers, before anything is drawn;
            // the hover and pressed images share those rectangles.
            if (state == 0) {
                LoadStateRegs(e, 0);
                PlaceTextChoices(e, sizeRule, w, h);
            }
            if (!RenderChoiceState(e, state, colors, x, y, w, h))
                return 0;
        }

        t.resultVar = resultVar;
        // The value already in the result variable picks the starting choice. With values 1, 2, 3
        // and a variable of 2, entry 1 is current; the last match wins, and without a match it is
        // entry 0.
        const std::int32_t held = GetVar(e, resultVar);
        t.current = 0;
        for (int i = 0; i < Count(e); ++i)
            if (Entry(e, i).value == held)
                t.current = i;
        // The origin must be stored before the calls below, since hit testing, warping and drawing
        // all add it.
        t.originX = x;
        t.originY = y;
        t.selectState = 1;

        const int startHit = t.startMode == 0 ? StartHit(e) : -1;
        // Without warping, a choice under the mouse overrides the one picked by value. With
        // warping, the picked one stays and the mouse goes to it unless it is there already; the
        // count test covers an empty menu, where current is 0.
        if (t.cursorWarp == 0) {
            if (startHit >= 0)
                t.current = startHit;
        } else if (startHit != t.current && t.current < Count(e)) {
            WarpToChoice(e, t.current);
        }

        const int suppress = e.text.vertical ? 0 : flags;
        for (int i = 0; i < Count(e); ++i) {
            const bool isCurrent = i == t.current;
            if (suppress & SuppressBit(Entry(e, i), isCurrent))
                continue;
            DrawChoice(e, i, isCurrent ? ChoiceImage::Hover : ChoiceImage::Normal);
        }
    }
    return 1;
}

// Uses the same registers as the placement in Select, so the result suits its w and h. Rows of 80
// x 16 and 120 x 16 give 120 x 32; without text choices both are 0.
void MeasureChoices(Engine& e, int& w, int& h) {
    SavedTextRegs saved(e);
    LoadStateRegs(e, 0);
    std::int64_t sumW = 0, sumH = 0;
    int maxW = 0, maxH = 0;
    for (int i = 0; i < Count(e); ++i) {
        if (Entry(e, i).kind != 0)
            continue;
        const TextExtent s = MeasureTextString(e, ChoiceText(e, i));
        sumW += s.width;
        sumH += s.height;
        maxW = std::max(maxW, s.width);
        maxH = std::max(maxH, s.height);
    }
    if (e.text.vertical) {
        w = WrapToInt(sumW);
        h = maxH;
    } else {
        w = maxW;
        h = WrapToInt(sumH);
    }
}

int HitTestChoice(Engine& e, int entry, int px, int py) {
    if (entry < 0 || entry >= Count(e))
        return 0;
    const ChoiceEntry& c = Entry(e, entry);
    if (c.IsRegion()) {
        std::span<const std::int32_t> list = IconWords(e, c.y);
        // Rectangles of four words follow each other until an x of -1, so no rectangle can begin
        // at -1. Data that ends right after a whole rectangle ends the list quietly; a partial one
        // is reported.
        for (std::size_t k = 0; k < list.size() && list[k] != -1; k += 4) {
            if (k + 4 > list.size()) {
                ReportOnce(e, kLogIconDataRange,
                           [] { return std::string("a region list runs past the icon data"); });
                break;
            }
            const std::int64_t rx = list[k], ry = list[k + 1];
            if (rx <= px && px < rx + list[k + 2] && ry <= py && py < ry + list[k + 3])
                return 1;
        }
        return 0;
    }
    const std::int64_t left = std::int64_t{e.choices.originX} + c.x;
    const std::int64_t top = std::int64_t{e.choices.originY} + c.y;
    // The right and bottom edges are outside: a choice at x = 10 with width 100 is hit from 10 to
    // 109, so choices that touch do not both answer.
    return left <= px && px < left + c.w && top <= py && py < top + c.h ? 1 : 0;
}

// Checked against the array and not the count, so the chosen value can still be read after
// ClearChoices, until that entry is reused.
std::int32_t GetSelectedChoiceValue(const Engine& e) {
    const int i = e.choices.current;
    return i >= 0 && i < kChoiceCount ? e.choices.entries[static_cast<std::size_t>(i)].value : 0;
}

int GetSelectedChoice(const Engine& e) {
    return e.choices.current;
}

const ChoiceEntry* ChoiceAt(Engine& e, std::int64_t i, const char* what) {
    // The cast loses nothing, since InTable has already bounded i.
    return InTable(e, i, what) ? &Entry(e, static_cast<int>(i)) : nullptr;
}

// The stored count, without the clamping of Count.
int GetChoiceCount(const Engine& e) {
    return e.choices.count;
}

bool MenuHasWayOut(const Engine& e) {
    for (int i = 0; i < Count(e); ++i)
        if (e.choices.entries[static_cast<std::size_t>(i)].Enabled())
            return true;
    for (std::int32_t on : e.choices.keys.enabled)
        if (on)
            return true;
    return false;
}

int IconAlloc(Engine& e, std::int64_t bytes) {
    // The old data goes first, so it is lost even when the new block cannot be made.
    IconFree(e);
    if (bytes <= 0)
        return 1;
    for (;;) {
        try {
            // Rounded up to whole words: 10 bytes take 3 words, while iconBytes keeps the 10.
            e.choices.iconData.assign(static_cast<std::size_t>((bytes + 3) / 4), 0);
            e.choices.iconBytes = bytes;
            return 1;
        } catch (const std::bad_alloc&) {
            e.choices.iconData = {};
            if (!AskRetry(e, Sjis("メモリーが確保できません")))
                return 0;
        } catch (const std::length_error&) {
            // Thrown when the size is beyond what a vector can hold; the user gets the same
            // question, and a retry goes round the loop again.
            if (!AskRetry(e, Sjis("メモリーが確保できません")))
                return 0;
        }
    }
}

void IconFree(Engine& e) {
    e.choices.iconData = {};
    e.choices.iconBytes = 0;
}

} // namespace korva
