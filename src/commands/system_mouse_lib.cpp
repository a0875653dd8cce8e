/*
 * Carries out the sub-commands of two script libraries, one for the cursor, window, menu, mutex
 * and key calls and one for the wheel map. Each handler reads its operands in script order, acts
 * on the host or on engine state, and hands back a result code, mostly 0. Two functions at the end
 * register the handlers by their position in an array, so that position is the sub-command number.
 * State set here is used elsewhere: the active flag decides whether the windowed key test answers
 * at all, and the exit command stores what to run before it ends the program through CmdEnd.
 */
#include "commands/system_mouse_lib.h"

#include "commands/command_conventions.h"
#include "commands/library_dispatch.h"
#include "commands/menu_commands.h"
#include "commands/wait_commands.h"
#include "core/engine.h"
#include "core/frame_metrics.h"
#include "core/input.h"
#include "core/log_kinds.h"
#include "core/menus.h"
#include "core/operands.h"
#include "core/script_vars.h"
#include "core/wheel_map.h"
#include "graphics/surface.h"
#include "graphics/surface_window.h"

#include <string>

namespace korva {

namespace {

// The shared buffer the mutex names and the exit command expand into.
constexpr int kSystemTextBuffer = 2;
constexpr int kSystemTextBuffer2 = 3;

// The host is called only when cursorShown changes from 0 to 1, so repeated shows have no further
// effect and a single CmdHideCursor undoes any number of them.
int CmdShowCursor(Engine& e) {
    if (e.cursorShown == 0) {
        e.host.ShowCursor(true);
        e.cursorShown = 1;
    }
    return 0;
}

int CmdHideCursor(Engine& e) {
    if (e.cursorShown == 1) {
        e.host.ShowCursor(false);
        e.cursorShown = 0;
    }
    return 0;
}

int CmdActivateMainWindow(Engine& e) {
    // The slice window takes precedence over the main window when there is one. With neither,
    // nothing happens and the script goes on.
    WindowId w = e.app.sliceWindow ? e.app.sliceWindow : e.app.mainWindow;
    if (w) {
        e.host.ActivateWindow(w);
        // The input state is updated here as well, so that it names the window just activated.
        e.input.focusWindow = w;
    }
    return 0;
}

int CmdSetEngineReady(Engine& e) {
    // The flag is the second operand, so the first has to be evaluated to get past it.
    EvalInt(e); // not used
    e.app.engineReady = EvalInt(e);
    return 0;
}

// The value is stored as given. CmdTestKeys treats anything other than 0 as active, and
// SubGetActive reports it as 1.
int CmdSetActive(Engine& e) {
    e.app.activeFlag = EvalInt(e);
    return 0;
}

int CmdGetSubMenu(Engine& e) {
    std::int32_t slot = EvalInt(e);
    std::int32_t pos = EvalInt(e);
    if (MenuHandle* h = MenuSlot(e, slot))
        *h = GetSubMenu(e, e.menuTable[0], pos);
    return 0;
}

int CmdGetSysColor(Engine& e) {
    std::int32_t var = EvalVarRef(e);
    std::int32_t index = EvalInt(e);
    if (index < 0 || index >= kSystemColorCount)
        ReportOnce(e, kLogColorIndex, "system colour index out of range: " + std::to_string(index));
    SetVar(e, var, static_cast<std::int32_t>(SystemColor(index)));
    return 0;
}

int CmdInsertBitmapMenu(Engine& e) {
    std::int32_t slot = EvalInt(e);
    std::int32_t pos = EvalInt(e);
    auto flags = static_cast<std::uint32_t>(EvalInt(e));
    auto id = static_cast<std::uint32_t>(EvalInt(e));
    std::int32_t surface = EvalInt(e);
    // All five operands are read by now, so leaving here keeps scriptIP in step. The check stands
    // before EnsurePopupMenu so that a missing surface does not cause a popup menu to be made.
    if (!SurfaceAt(e, surface))
        return 0;
    // Without a popup menu the item is skipped and the script goes on, unless the program is
    // closing, when -1 is returned.
    if (!EnsurePopupMenu(e, slot))
        return e.app.closingFlag ? -1 : 0;
    return InsertMenuChecked(e, slot, pos, flags | kMfBitmap, id, std::string(), 0, surface);
}

int CmdTestMutex(Engine& e) {
    std::int32_t var = EvalVarRef(e);
    std::string name = ExpandIntoSharedBuffer(e, kSystemTextBuffer, GetStrOperand(e));
    std::unique_ptr<NamedLock> probe;
    // The probe is released at once: it leaves no mutex behind.
    LockResult r = e.host.AcquireNamedLock(name, probe);
    SetVar(e, var, r == LockResult::AlreadyExists ? 1 : 0);
    return 0;
}

int CmdSetInstanceMutex(Engine& e) {
    std::int32_t var = EvalVarRef(e);
    std::string name = ExpandIntoSharedBuffer(e, kSystemTextBuffer, GetStrOperand(e));
    // The lock already held is given up first. Otherwise a script setting the same name twice
    // could meet its own lock and be told that it exists.
    e.app.mutex.reset();
    LockResult r = e.host.AcquireNamedLock(name, e.app.mutex);
    if (r == LockResult::AlreadyExists) {
        // Drops whatever came back with the result, so that after a 1 the engine holds no lock,
        // not even the one it had before the call.
        e.app.mutex.reset();
        SetVar(e, var, 1);
        return 0;
    }
    SetVar(e, var, 0);
    return 0;
}

int CmdExitAndRun(Engine& e) {
    // Both texts must be stored before CmdEnd, which shuts the events off, quits the engine and
    // returns -1.
    e.runAtExit.commandLine = ExpandIntoSharedBuffer(e, kSystemTextBuffer, GetStrOperand(e));
    e.runAtExit.directory = ExpandIntoSharedBuffer(e, kSystemTextBuffer2, GetStrOperand(e));
    return CmdEnd(e);
}

// Whether a listed key or button is down; sub 12 counts the buttons only
// over surface 0's area of the main window and nothing while inactive.
template <bool InWindow> int CmdTestKeys(Engine& e) {
    const std::uint32_t end = InstrEnd(e);
    std::int32_t var = EvalVarRef(e);
    // The list of codes is not evaluated in this case, so scriptIP is set to the end by hand; the
    // same is needed below when a key is found before the list is finished.
    if (InWindow && !e.app.activeFlag) {
        SetVar(e, var, 0);
        e.scriptIP = end;
        return 0;
    }
    // The list has no count and runs to the end of the instruction. The fault check stops the loop
    // even if a bad operand leaves scriptIP short of the end.
    while (e.scriptIP < end && !e.operandFault) {
        int code = EvalInt(e);
        // Codes 1 and 2 mean the primary and secondary button and are replaced by the keys the
        // engine holds for them. The else matters: if primaryButtonKey is 2, code 1 becomes 2 and
        // must not be mapped a second time.
        if (code == 1)
            code = e.app.primaryButtonKey;
        else if (code == 2)
            code = e.app.secondaryButtonKey;
        // The high eight bits of the key state: down now.
        if (code < 0 || code > 255 || !(e.host.GetAsyncKeyState(code) & 0xFF00))
            continue;
        // Only the three mouse buttons depend on the cursor position; other keys count wherever
        // the cursor is.
        if (InWindow && (code == vk::LButton || code == vk::RButton || code == vk::MButton)) {
            int x = 0, y = 0;
            e.host.GetCursorPos(x, y);
            WindowPoint origin = ClientCorner(e, e.surfaces[0]);
            x -= origin.x;
            y -= origin.y;
            const Surface& s0 = e.surfaces[0];
            // Positions run from 0 to width - 1: on a surface 640 wide, x 639 is inside and 640 is
            // outside. A button pressed outside is passed over, and a later code in the list can
            // still set the result to 1.
            if (x < 0 || y < 0 || x >= s0.width || y >= s0.height)
                continue;
        }
        SetVar(e, var, 1);
        e.scriptIP = end;
        return 0;
    }
    SetVar(e, var, 0);
    return 0;
}

// The wheel lib.
int CmdWheelInit(Engine& e) {
    WheelMapInit(e);
    return 0;
}
int CmdWheelOff(Engine& e) {
    WheelMapOff(e);
    return 0;
}
int CmdWheelIsReady(Engine& e) {
    SetVar(e, EvalVarRef(e), IsWheelMapReady(e));
    return 0;
}
int CmdWheelEnable(Engine& e) {
    WheelMapEnable(e);
    return 0;
}
int CmdWheelDisable(Engine& e) {
    WheelMapDisable(e);
    return 0;
}
int CmdWheelIsEnabled(Engine& e) {
    SetVar(e, EvalVarRef(e), IsWheelMapEnabled(e));
    return 0;
}
int CmdWheelClearUp(Engine& e) {
    ClearWheelUpMap(e);
    return 0;
}
int CmdWheelClearDown(Engine& e) {
    ClearWheelDownMap(e);
    return 0;
}
// One body serves both wheel directions, with Set chosen at compile time. The operands go into
// locals first because C++ does not fix the order in which call arguments are evaluated. The
// result of Set is dropped, so the script goes on either way.
template <int (*Set)(Engine&, int, std::uint32_t, std::uint32_t, std::uint32_t)>
int CmdWheelSet(Engine& e) {
    std::int32_t index = EvalInt(e);
    auto message = static_cast<std::uint32_t>(EvalInt(e));
    auto wparam = static_cast<std::uint32_t>(EvalInt(e));
    auto lparam = static_cast<std::uint32_t>(EvalInt(e));
    Set(e, index, message, wparam, lparam);
    return 0;
}

} // namespace

void FillSystemMouseLib(Engine& e) {
    // The position is the sub-command number, from 0 for CmdShowCursor to 12 for the windowed key
    // test. Inserting an entry in the middle would renumber those after it.
    constexpr Handler subs[] = {
        &CmdShowCursor,     &CmdHideCursor,       &CmdActivateMainWindow, &CmdSetEngineReady,
        &CmdSetActive,      &CmdGetSubMenu,       &CmdGetSysColor,        &CmdInsertBitmapMenu,
        &CmdTestMutex,      &CmdSetInstanceMutex, &CmdExitAndRun,         &CmdTestKeys<false>,
        &CmdTestKeys<true>,
    };
    for (int i = 0; i < static_cast<int>(std::size(subs)); ++i)
        SetLibSubCommand(e, CommandLib::SystemMouseLib, i, subs[i]);
}

void FillWheelLib(Engine& e) {
    constexpr Handler subs[] = {
        &CmdWheelInit,
        &CmdWheelOff,
        &CmdWheelIsReady,
        &CmdWheelEnable,
        &CmdWheelDisable,
        &CmdWheelIsEnabled,
        &CmdWheelClearUp,
        &CmdWheelClearDown,
        &CmdWheelSet<&SetWheelUpEntry>,
        &CmdWheelSet<&SetWheelDownEntry>,
    };
    for (int i = 0; i < static_cast<int>(std::size(subs)); ++i)
        SetLibSubCommand(e, CommandLib::WheelLib, i, subs[i]);
}

} // namespace korva
