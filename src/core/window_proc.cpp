#include "core/window_proc.h"

#include "core/about_box.h"
#include "core/dialog.h"
#include "core/engine.h"
#include "core/interpreter.h"
#include "core/startup.h"
#include "core/vm_state.h"

namespace korva {

namespace {

void ShowAboutBox(Engine& e) {
    // Opened outside any handler and without mode 1: the script runs on
    // behind it, and the release wait holds it once the box is closed.
    if (e.hooks.ShowAboutBox)
        e.hooks.ShowAboutBox(e);
    else
        OpenMenuAboutBox(e);
}

void EndClickWait(Engine& e, int key) {
    e.waitResult = key;
    PopVmState(e);
    if (e.waitAnimeSlot != -1 && e.hooks.EndWaitAnime)
        e.hooks.EndWaitAnime(e);
    if (e.pageFullFlag == 1 && e.hooks.ClearTextPage)
        e.hooks.ClearTextPage(e, e.textSurface);
}

// Keys that end a click wait: Enter and Space always, others when the
// script enabled them.
void OnKeyDown(Engine& e, int key) {
    if (e.hooks.OnKeyDown) {
        e.hooks.OnKeyDown(e, key);
        return;
    }
    if (e.vm.mode != kModeClickWait)
        return;
    if (key == vk::Return || key == vk::Space ||
        e.waitKeyTable[static_cast<std::size_t>(key & 0xFF)] == 1)
        EndClickWait(e, key);
}

void OnButtonUp(Engine& e, int button, int x, int y) {
    if (e.hooks.OnButtonUp) {
        e.hooks.OnButtonUp(e, button, x, y);
        return;
    }
    if (e.vm.mode != kModeClickWait)
        return;
    // Buttons arrive as physical buttons; the engine speaks of primary and
    // secondary, which follow the swap setting.
    int logical = button == e.app.primaryButtonKey     ? vk::LButton
                  : button == e.app.secondaryButtonKey ? vk::RButton
                                                       : vk::MButton;
    if (logical == vk::LButton || e.waitKeyTable[static_cast<std::size_t>(logical)] == 1)
        EndClickWait(e, logical);
}

void OnCommand(Engine& e, std::uint32_t id) {
    if (id == kCommandAbout) {
        ShowAboutBox(e);
        return;
    }
    if (e.hooks.OnMenuCommand)
        e.hooks.OnMenuCommand(e, id);
}

void MainWindowProc(Engine& e, const Message& m) {
    switch (m.id) {
    case Msg::Timer:
        ServiceMenuAboutBox(e); // a box the host closed since the last tick
        OnEngineTimer(e);
        break;
    case Msg::Paint:
        if (e.hooks.OnPaint)
            e.hooks.OnPaint(e, 0);
        e.host.PresentWindow(m.window);
        break;
    case Msg::KeyDown:
        OnKeyDown(e, static_cast<int>(m.wparam));
        break;
    case Msg::ButtonUp:
        if (e.vm.mode != kModeReleaseAfterDialog && e.vm.mode != kModeRelease)
            OnButtonUp(e, static_cast<int>(m.wparam), m.lparam & 0xFFFF, m.lparam >> 16);
        break;
    case Msg::Command:
        OnCommand(e, m.wparam);
        break;
    case Msg::SysCommand:
        // The close and maximise boxes reach the script as menu commands, so
        // the window closes only when the script ends the program.
        if (m.wparam == static_cast<std::uint32_t>(SysCmd::Close))
            e.host.PostMessage(Message{m.window, Msg::Command, kCommandCloseBox, 0});
        else if (m.wparam == static_cast<std::uint32_t>(SysCmd::Maximize))
            e.host.PostMessage(Message{m.window, Msg::Command, kCommandMaximizeBox, 0});
        else if (m.wparam == static_cast<std::uint32_t>(SysCmd::About))
            OnCommand(e, kCommandAbout);
        break;
    case Msg::Close:
        // A close request from outside takes the default path: the window
        // is destroyed without running any script.
        e.app.closingFlag = 1;
        e.host.DestroyWindow(e.app.mainWindow);
        e.app.destroyPending = 1;
        break;
    case Msg::ActivateApp:
        if (e.app.engineReady)
            e.app.activeFlag = m.wparam ? 1 : 0;
        break;
    default:
        break;
    }
}

} // namespace

void OnMainWindowDestroyed(Engine& e) {
    e.app.destroyPending = 0;
    e.app.mainWindow = 0;
    AppTerm(e);
    e.host.PostQuitMessage(0);
}

void DispatchMessage(Engine& e, const Message& m) {
    if (e.app.mainWindow != 0 && m.window == e.app.mainWindow)
        MainWindowProc(e, m);
    // The destroy message of the main window runs once the message that
    // destroyed it has unwound, so no handler's state is freed under it.
    if (e.app.destroyPending)
        OnMainWindowDestroyed(e);
}

} // namespace korva
