// Button routing: key_event first (buttons 1, 2, 4 of KeyEventMask), then the
// on-screen buttons, then the wait that is current.
#include "core/engine.h"
#include "core/events.h"
#include "core/input.h"
#include "core/vm_state.h"

namespace korva {

namespace {

// While a release wait holds the script, presses and releases are not seen.
bool InReleaseWait(const Engine& e) {
    return e.vm.mode == kModeReleaseAfterDialog || e.vm.mode == kModeRelease;
}

// Mask bit 0 raises on press, bit 1 on release; a button is never swallowed.
bool RaisedByButton(Engine& e, int code, int edge) {
    if (!EventHookOn(e, KeyEvent))
        return false;
    std::uint8_t mask = e.keyEventMask[static_cast<std::size_t>(code)];
    if (!(mask & (edge == 1 ? 1 : 2)))
        return false;
    RaiseKeyEvent(e, code, edge);
    return true;
}

bool ButtonTook(int (*hook)(Engine&, int, int, int), Engine& e, int slot, int x, int y) {
    return hook && hook(e, slot, x, y) != 0;
}

// The release of the secondary or middle button.
void SideButtonUp(Engine& e, int code, void (*select)(Engine&)) {
    switch (e.vm.mode) {
    case kModeClickWait:
        if (e.waitKeyTable[static_cast<std::size_t>(code)] == 1)
            EndClickWait(e, code);
        break;
    case kModeAnyKey:
    case kModeVideoOrClick:
        PopVmState(e);
        break;
    case kModeChoice:
        e.lastChoiceKey = code;
        if (select)
            select(e);
        break;
    default:
        break;
    }
}

} // namespace

void OnLButtonDown(Engine& e, int slot, int x, int y) {
    if (InReleaseWait(e) || RaisedByButton(e, vk::LButton, 1))
        return;
    if (ButtonTook(e.hooks.ButtonPress, e, slot, x, y))
        return;
    if (e.vm.mode == kModeChoice && e.hooks.SelectPress)
        e.hooks.SelectPress(e, slot, x, y);
}

void OnLButtonUp(Engine& e, int slot, int x, int y) {
    if (InReleaseWait(e) || RaisedByButton(e, vk::LButton, 2))
        return;
    if (ButtonTook(e.hooks.ButtonClick, e, slot, x, y))
        return;
    switch (e.vm.mode) {
    case kModeClickWait:
        EndClickWait(e, vk::LButton); // the primary button ends a click wait always
        break;
    case kModeAnyKey:
    case kModeVideoOrClick:
        PopVmState(e);
        break;
    case kModeChoice:
        e.lastChoiceKey = vk::LButton;
        if (e.hooks.SelectRelease)
            e.hooks.SelectRelease(e, slot, x, y);
        break;
    default:
        break;
    }
}

void OnRButtonDown(Engine& e, int /*slot*/, int /*x*/, int /*y*/) {
    if (!InReleaseWait(e))
        RaisedByButton(e, vk::RButton, 1);
}

void OnMButtonDown(Engine& e, int /*slot*/, int /*x*/, int /*y*/) {
    if (!InReleaseWait(e))
        RaisedByButton(e, vk::MButton, 1);
}

void OnRButtonUp(Engine& e, int /*slot*/, int /*x*/, int /*y*/) {
    if (InReleaseWait(e) || RaisedByButton(e, vk::RButton, 2))
        return;
    SideButtonUp(e, vk::RButton, e.hooks.SelectRButton);
}

void OnMButtonUp(Engine& e, int /*slot*/, int /*x*/, int /*y*/) {
    if (InReleaseWait(e) || RaisedByButton(e, vk::MButton, 2))
        return;
    SideButtonUp(e, vk::MButton, e.hooks.SelectMButton);
}

void OnMouseMove(Engine& e, int slot, int x, int y) {
    if (ButtonTook(e.hooks.ButtonHover, e, slot, x, y))
        return;
    if (e.vm.mode == kModeChoice && e.hooks.SelectHover)
        e.hooks.SelectHover(e, slot, x, y);
}

} // namespace korva
