// The debug windows: the log ("DebWin"), the file names ("FileWin"), the
// variables with their edit ("RegWin") and the surfaces with their switch
// ("WinWin"). Each is a window of text rows in character cells, opened and
// closed by its hot key; their rows are built here, so a test reads what the
// window shows, and the host draws the same rows.
#pragma once

#include "core/display_records.h"
#include "platform/host.h"

#include <string>

namespace korva {

struct Engine;

// The rows a window shows from the engine's state of now.
class DebugRows final : public DebugWindowSource {
  public:
    DebugRows(const Engine& e, DebugWindowKind kind) : e_(e), kind_(kind) {}
    int RowCount() const override;
    std::string Row(int row) const override;
    int ScrollRow() const override;
    int ScrollColumn() const override;

  private:
    const Engine& e_;
    DebugWindowKind kind_;
};

// The class name and title of each window.
const char* DebugWindowTitle(DebugWindowKind kind);
// The horizontal extent of every window, in average character widths.
constexpr int kDebugWindowColumns = 35;
// Rows of each window.
int DebugWindowRowCount(const Engine& e, DebugWindowKind kind);
std::string DebugWindowRow(const Engine& e, DebugWindowKind kind, int row);

// Opens a closed window and closes an open one (the log window's closing
// discards the log). 1.
int OpenDebugWindowOfKind(Engine& e, DebugWindowKind kind);
bool IsDebugWindowOpen(const Engine& e, DebugWindowKind kind);
// The kind of a debug window, or -1 when the window is none of them.
int DebugWindowKindOf(const Engine& e, WindowId window);
void CloseDebugWindows(Engine& e);

// The window procedure: keys scroll or close, a left press edits a variable
// or switches a surface, a press of either button repaints, a size message
// sets the client area in cells.
void DebugWndProc(Engine& e, DebugWindowKind kind, const Message& m);

// The hooks the hot keys and the log reach.
void InstallDebugWindowHooks(Engine& e);

} // namespace korva
