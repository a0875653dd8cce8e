/*
 * Builds the text rows of the debug windows and turns their keys, scroll messages and mouse
 * presses into scrolling, edits and toggles. Messages enter through DebugWndProc, which updates
 * the window's record in e.debugWindows, clamps its scroll position and asks the host to repaint
 * where needed. The host reads the rows back through the window's DebugRows, straight from the
 * engine's state. Hot keys and the log's first print arrive through hooks, so
 * InstallDebugWindowHooks must have run before they can reach this code.
 */
#include "core/debug_windows.h"

#include "commands/command_conventions.h"
#include "core/debug_log.h"
#include "core/dialog.h"
#include "core/engine.h"
#include "core/frame_metrics.h"
#include "core/input.h"
#include "core/log_kinds.h"
#include "core/sjis_text.h"
#include "core/startup.h"
#include "core/vm_state.h"
#include "graphics/surface_window.h"

#include <algorithm>
#include <cstdio>

namespace korva {

namespace {

constexpr int kKeyPageUp = 0x21, kKeyPageDown = 0x22, kKeyEnd = 0x23, kKeyHome = 0x24;
// Indexed by the numeric value of DebugWindowKind, so the letters must stay in the enum's order;
// OnKey and OpenDebugWindowHook both rely on it.
constexpr int kLetters[kDebugWindowKinds] = {'D', 'F', 'R', 'W'};
constexpr int kDebugLogRows = 1024;
constexpr std::size_t kVarTextBytes = 64;
constexpr std::size_t kEditDestinationSize = 512;

DebugWindow& Window(Engine& e, DebugWindowKind kind) {
    return e.debugWindows.windows[static_cast<std::size_t>(kind)];
}
const DebugWindow& Window(const Engine& e, DebugWindowKind kind) {
    return e.debugWindows.windows[static_cast<std::size_t>(kind)];
}

// Pads a row with blanks up to a column of the window.
void ToColumn(std::string& row, std::size_t column) {
    if (row.size() < column)
        row.append(column - row.size(), ' ');
}

std::string Printf(const char* format, long value) {
    char buffer[40];
    std::snprintf(buffer, sizeof buffer, format, value);
    return buffer;
}

std::string LogRow(const Engine& e, int row) {
    std::string_view text = DebWinLine(e, row);
    if (row >= e.debWin.lineCount)
        return {};
    // The precision pads to 11 digits: row 5 gives [00000000005], 13 characters, so the text
    // starts at column 15 after two blanks.
    std::string out = Printf("[%.11ld]", row);
    ToColumn(out, 15);
    out += text;
    return out;
}

std::string FileRow(const Engine& e, int row) {
    const FileNameRow r = FileNameRows(e)[static_cast<std::size_t>(row)];
    std::string out = r.label;
    ToColumn(out, 24);
    out += ':';
    out += *r.text;
    return out;
}

// One byte of the variables seen as a little-endian byte array, whatever the machine's own order:
// byte 6 is variable 1 shifted right by 16. Past the last variable it reads as 0, which ends a
// string.
std::uint8_t VarByte(const Engine& e, std::size_t byte) {
    std::size_t index = byte / 4;
    if (index >= e.scriptVars.size())
        return 0;
    auto v = static_cast<std::uint32_t>(e.scriptVars[index]);
    return static_cast<std::uint8_t>(v >> (8 * (byte % 4)));
}

// The columns are fixed: number at 0, decimal at 15, hex at 27, the four bytes as characters at
// 40, text at 45. A value of 65 shows as 00000000065, (0X00000041) and A..., lowest byte first.
// OnLeftPress takes column 40 as the start of the text part, so the two must change together.
std::string VariableRow(const Engine& e, int row) {
    const std::int32_t value = e.scriptVars[static_cast<std::size_t>(row)];
    std::string out = Printf("[%.11ld]", row);
    ToColumn(out, 15);
    out += Printf("%.11ld", value);
    ToColumn(out, 27);
    char hex[24];
    // The cast to 32 bits keeps a negative value at eight hex digits where long is wider: -1 gives
    // (0XFFFFFFFF). Zero gets no 0X prefix from the # flag.
    std::snprintf(hex, sizeof hex, "(%#.8lX)",
                  static_cast<unsigned long>(static_cast<std::uint32_t>(value)));
    out += hex;
    ToColumn(out, 40);
    for (int i = 0; i < 4; ++i) {
        auto c = static_cast<std::uint8_t>(static_cast<std::uint32_t>(value) >> (8 * i));
        out += c < 0x20 || c > 0x7F ? '.' : static_cast<char>(c);
    }
    ToColumn(out, 45);
    // The bytes from the variable on as text: at most 64, never past the end.
    const std::size_t start = static_cast<std::size_t>(row) * 4;
    const std::size_t end = std::min(start + kVarTextBytes, e.scriptVars.size() * 4);
    for (std::size_t b = start; b < end; ++b) {
        std::uint8_t c = VarByte(e, b);
        if (c == 0)
            break;
        out += static_cast<char>(c);
    }
    return out;
}

std::string SurfaceRow(const Engine& e, int row) {
    const Surface& s = e.surfaces[static_cast<std::size_t>(row)];
    std::string out = Printf("%.3ld:", row);
    ToColumn(out, 5);
    if (!s.HasDib()) {
        out += "--------------------";
        return out;
    }
    char text[64];
    std::snprintf(text, sizeof text, "size%d, %d", s.width, s.height);
    out += text;
    ToColumn(out, 20);
    out += "type" + std::to_string(s.type);
    ToColumn(out, 26);
    out += "zorder" + std::to_string(s.zOrder);
    ToColumn(out, 34);
    out += "color" + std::to_string(s.bitsPerPixel);
    ToColumn(out, 42);
    // Its client corner relative to the main window's client corner.
    WindowPoint own = s.Shown() ? ClientCorner(e, s) : WindowPoint{};
    WindowPoint main = ClientCorner(e, e.surfaces[0]);
    int x = s.Shown() ? own.x - main.x : s.locateX;
    int y = s.Shown() ? own.y - main.y : s.locateY;
    std::snprintf(text, sizeof text, "locate%d,%d", x, y);
    out += text;
    return out;
}

void Repaint(Engine& e, DebugWindowKind kind) {
    DebugWindow& w = Window(e, kind);
    if (w.window)
        e.host.RefreshDebugWindow(w.window);
}

// Keeps the last page full: with 1024 rows and 30 visible the highest scrollRow is 994. A client
// size still at 0 counts as 1, and a window larger than its content stays at 0. Callers may
// therefore move the position freely and clamp once afterwards.
void ClampScroll(Engine& e, DebugWindowKind kind) {
    DebugWindow& w = Window(e, kind);
    const int rows = DebugWindowRowCount(e, kind);
    w.scrollRow = std::clamp(w.scrollRow, 0, std::max(0, rows - std::max(1, w.clientRows)));
    w.scrollColumn = std::clamp(w.scrollColumn, 0,
                                std::max(0, kDebugWindowColumns - std::max(1, w.clientColumns)));
}

void CreateWindowOf(Engine& e, DebugWindowKind kind) {
    DebugWindow& w = Window(e, kind);
    w.scrollRow = w.scrollColumn = 0;
    // The host gets a plain pointer to the rows, so they must exist before the window and outlive
    // it; they are dropped at once when no window comes.
    w.rows = std::make_unique<DebugRows>(e, kind);
    w.window = e.host.CreateDebugWindow(DebugWindowTitle(kind), w.rows.get());
    if (w.window == 0)
        w.rows.reset();
}

void DestroyWindowOf(Engine& e, DebugWindowKind kind) {
    DebugWindow& w = Window(e, kind);
    // The window goes before the rows it draws from, and its id becomes 0, which is how the rest
    // of this code knows a closed window.
    if (w.window)
        e.host.DestroyWindow(w.window);
    w.window = 0;
    w.rows.reset();
    if (kind == DebugWindowKind::Log)
        CloseDebWinLog(e);
}

void OnKey(Engine& e, DebugWindowKind kind, int key) {
    DebugWindow& w = Window(e, kind);
    const int page = std::max(1, w.clientRows);
    switch (key) {
    case kKeyPageUp:
        w.scrollRow -= page;
        break;
    case kKeyPageDown:
        w.scrollRow += page;
        break;
    case kKeyHome:
        w.scrollRow = 0;
        break;
    case kKeyEnd:
        w.scrollRow = DebugWindowRowCount(e, kind);
        break;
    case vk::Up:
        --w.scrollRow;
        break;
    case vk::Down:
        ++w.scrollRow;
        break;
    case vk::Left:
        w.scrollColumn -= 8;
        break;
    case vk::Right:
        w.scrollColumn += 8;
        break;
    default:
        // The window's own letter closes it, as the window is open when its key message arrives.
        // Returning here skips clamping and repainting a window that is gone, and ignores other
        // keys.
        if (key == kLetters[static_cast<int>(kind)])
            OpenDebugWindowOfKind(e, kind);
        return;
    }
    ClampScroll(e, kind);
    Repaint(e, kind);
}

// A scroll bar's message: its code moves the position by a line, a page,
// to the thumb's position or to either end; other codes (the thumb being
// dragged, the end of scrolling) leave it.
void OnScroll(Engine& e, DebugWindowKind kind, bool vertical, std::uint32_t code,
              std::int32_t thumb) {
    DebugWindow& w = Window(e, kind);
    int& position = vertical ? w.scrollRow : w.scrollColumn;
    const int page = vertical ? std::max(1, w.clientRows) : 8;
    const int end = vertical ? DebugWindowRowCount(e, kind) : kDebugWindowColumns;
    switch (code) {
    case scroll::LineUp:
        --position;
        break;
    case scroll::LineDown:
        ++position;
        break;
    case scroll::PageUp:
        position -= page;
        break;
    case scroll::PageDown:
        position += page;
        break;
    case scroll::ThumbPosition:
        position = thumb;
        break;
    case scroll::Top:
        position = 0;
        break;
    case scroll::Bottom:
        position = end;
        break;
    default:
        return;
    }
    ClampScroll(e, kind);
    Repaint(e, kind);
}

// A box or dialog is open (its bracket holds mode 1): the interpreter's wait
// stack must not get a second bracket on top.
bool BoxOpen(const Engine& e) {
    return e.vm.mode == kModeBox;
}

// The caller has checked the index and that no box is open. The dialog runs to its end inside
// RunInputDialog, with an empty edit to start from; Cancel returns before a variable is touched. A
// numeric answer replaces one variable, a text answer of up to 511 bytes spreads over as many as
// it needs.
void EditVariable(Engine& e, int index, bool asText) {
    InputDialogParams& p = e.dialogs.input;
    char prompt[64];
    std::snprintf(prompt, sizeof prompt, asText ? "文字列:%.11ldの設定" : "reg:%.11ldの設定",
                  static_cast<long>(index));
    p.caption =
        Sjis(asText ? "レジスターの文字列をセットして下さい" : "レジスターの値をセットして下さい");
    p.prompt = Sjis(prompt);
    p.okLabel = "OK";
    p.cancelLabel = "CANCEL";
    p.size = static_cast<std::int32_t>(kEditDestinationSize);
    p.destination.clear();
    RunInputDialog(e);
    if (!p.resultFlag)
        return;
    if (!asText) {
        e.scriptVars[static_cast<std::size_t>(index)] = DecimalValue(p.destination);
        return;
    }
    // Byte for byte from the variable on, with its NUL; what would run past
    // the end of ScriptVars is dropped.
    std::string bytes = p.destination + '\0';
    const std::size_t start = static_cast<std::size_t>(index) * 4;
    const std::size_t limit = e.scriptVars.size() * 4;
    for (std::size_t i = 0; i < bytes.size() && start + i < limit; ++i) {
        std::size_t b = start + i;
        // Each pass replaces one byte and keeps the cell's other three. AB set at variable 2
        // writes bytes 8 and 9 and the NUL at 10; byte 11 keeps its value. The unsigned view
        // avoids shifting into a sign bit.
        auto& cell = reinterpret_cast<std::uint32_t&>(e.scriptVars[b / 4]);
        const unsigned shift = 8 * static_cast<unsigned>(b % 4);
        cell = (cell & ~(0xFFu << shift)) |
               (static_cast<std::uint32_t>(static_cast<std::uint8_t>(bytes[i])) << shift);
    }
}

// Pixels become cells by division, then the scroll position is added to name the row and column
// under the pointer. In the variables window column 40 and beyond edits as text, anything left of
// it as a number.
void OnLeftPress(Engine& e, DebugWindowKind kind, ClientPoint p) {
    DebugWindow& w = Window(e, kind);
    const int row = p.y / kDebugCellHeight + w.scrollRow;
    const int column = p.x / kDebugCellWidth + w.scrollColumn;
    if (kind == DebugWindowKind::Variables) {
        if (row < 0 || row >= static_cast<int>(e.scriptVars.size()))
            return;
        if (BoxOpen(e)) {
            ReportOnce(e, kLogDebugEdit, "variable edit refused while a box is open");
            return;
        }
        EditVariable(e, row, column >= 40);
    } else if (kind == DebugWindowKind::Surfaces) {
        if (row <= 0 || row >= kSurfaceCount)
            return;
        Surface& s = e.surfaces[static_cast<std::size_t>(row)];
        if (!s.HasDib())
            return;
        if (BoxOpen(e)) {
            ReportOnce(e, kLogDebugEdit, "surface switch refused while a box is open");
            return;
        }
        SetSurfaceWindowed(e, row, e.app.mainWindow, s.type == 0 ? 1 : 0);
    }
}

void OpenDebugWindowHook(Engine& e, int key) {
    for (int k = 0; k < kDebugWindowKinds; ++k)
        if (kLetters[k] == key)
            OpenDebugWindowOfKind(e, static_cast<DebugWindowKind>(k));
}

// Reached from OpenDebWinLog, also when OpenDebugWindowOfKind started it; the check keeps a second
// log window from replacing the id and rows of the first.
void CreateDebWinHook(Engine& e) {
    if (Window(e, DebugWindowKind::Log).window == 0)
        CreateWindowOf(e, DebugWindowKind::Log);
}

void RepaintDebWinHook(Engine& e) {
    Repaint(e, DebugWindowKind::Log);
}

} // namespace

// Defaulted here, where DebugRows is a complete type, because a unique_ptr can delete its object
// only where the type's definition is known.
DebugWindows::DebugWindows() = default;
DebugWindows::~DebugWindows() = default;
DebugWindows::DebugWindows(DebugWindows&&) noexcept = default;
DebugWindows& DebugWindows::operator=(DebugWindows&&) noexcept = default;

int DebugRows::RowCount() const {
    return DebugWindowRowCount(e_, kind_);
}
std::string DebugRows::Row(int row) const {
    return DebugWindowRow(e_, kind_, row);
}
int DebugRows::ScrollRow() const {
    return Window(e_, kind_).scrollRow;
}
int DebugRows::ScrollColumn() const {
    return Window(e_, kind_).scrollColumn;
}

const char* DebugWindowTitle(DebugWindowKind kind) {
    switch (kind) {
    case DebugWindowKind::Log:
        return "DebWin";
    case DebugWindowKind::FileNames:
        return "FileWin";
    case DebugWindowKind::Variables:
        return "RegWin";
    case DebugWindowKind::Surfaces:
        return "WinWin";
    }
    return "";
}

int DebugWindowRowCount(const Engine& e, DebugWindowKind kind) {
    switch (kind) {
    case DebugWindowKind::Log:
        return kDebugLogRows;
    case DebugWindowKind::FileNames:
        return kFileNameRows;
    case DebugWindowKind::Variables:
        return static_cast<int>(e.scriptVars.size());
    case DebugWindowKind::Surfaces:
        return kSurfaceCount;
    }
    return 0;
}

std::string DebugWindowRow(const Engine& e, DebugWindowKind kind, int row) {
    // This range check is what lets the row builders index the engine's arrays without checks of
    // their own.
    if (row < 0 || row >= DebugWindowRowCount(e, kind))
        return {};
    switch (kind) {
    case DebugWindowKind::Log:
        return LogRow(e, row);
    case DebugWindowKind::FileNames:
        return FileRow(e, row);
    case DebugWindowKind::Variables:
        return VariableRow(e, row);
    case DebugWindowKind::Surfaces:
        return SurfaceRow(e, row);
    }
    return {};
}

int OpenDebugWindowOfKind(Engine& e, DebugWindowKind kind) {
    // The answer is 1 on every path, even when the host gave no window; IsDebugWindowOpen tells
    // whether one exists.
    if (Window(e, kind).window != 0) {
        DestroyWindowOf(e, kind);
        return 1;
    }
    if (kind == DebugWindowKind::Log)
        OpenDebWinLog(e); // makes the window through CreateDebWin
    else
        CreateWindowOf(e, kind);
    return 1;
}

bool IsDebugWindowOpen(const Engine& e, DebugWindowKind kind) {
    return Window(e, kind).window != 0;
}

int DebugWindowKindOf(const Engine& e, WindowId window) {
    // Closed windows also have id 0, so without this test 0 would match the first closed one.
    if (window == 0)
        return -1;
    for (int k = 0; k < kDebugWindowKinds; ++k)
        if (e.debugWindows.windows[static_cast<std::size_t>(k)].window == window)
            return k;
    return -1;
}

void CloseDebugWindows(Engine& e) {
    for (int k = 0; k < kDebugWindowKinds; ++k) {
        DebugWindow& w = e.debugWindows.windows[static_cast<std::size_t>(k)];
        if (w.window)
            e.host.DestroyWindow(w.window);
        w.window = 0;
        w.rows.reset();
    }
}

void DebugWndProc(Engine& e, DebugWindowKind kind, const Message& m) {
    DebugWindow& w = Window(e, kind);
    switch (m.id) {
    case Msg::KeyDown:
        OnKey(e, kind, static_cast<int>(m.wparam));
        break;
    case Msg::ButtonDown:
        if (m.wparam == static_cast<std::uint32_t>(vk::LButton))
            OnLeftPress(e, kind, MessagePoint(m));
        Repaint(e, kind);
        break;
    case Msg::VScroll:
    case Msg::HScroll:
        OnScroll(e, kind, m.id == Msg::VScroll, m.wparam, m.lparam);
        break;
    case Msg::Size: {
        // The low 16 bits are the width in pixels, the high 16 the height. The unsigned copy keeps
        // the shift from dragging in a sign bit, and division drops a partly visible cell, so page
        // steps count whole rows only.
        auto bits = static_cast<std::uint32_t>(m.lparam);
        w.clientColumns = static_cast<int>((bits & 0xFFFF) / kDebugCellWidth);
        w.clientRows = static_cast<int>((bits >> 16) / kDebugCellHeight);
        ClampScroll(e, kind);
        break;
    }
    case Msg::Close:
        OpenDebugWindowOfKind(e, kind);
        break;
    default:
        break;
    }
}

void InstallDebugWindowHooks(Engine& e) {
    e.hooks.OpenDebugWindow = &OpenDebugWindowHook;
    e.hooks.CreateDebWin = &CreateDebWinHook;
    e.hooks.RepaintDebWin = &RepaintDebWinHook;
}

} // namespace korva
