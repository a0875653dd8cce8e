// Key routing: key_event first, then by the current wait mode.
#include "core/engine.h"
#include "core/events.h"
#include "core/input.h"
#include "core/vm_state.h"
#include "graphics/palette.h"

namespace korva {

namespace {

constexpr int kKeyD = 'D', kKeyF = 'F', kKeyP = 'P', kKeyR = 'R', kKeyW = 'W';

// Masking to the low byte keeps the index between 0 and 255, whatever key code arrives.
std::uint8_t Mask(const Engine& e, int key) {
    return e.keyEventMask[static_cast<std::size_t>(key & 0xFF)];
}

bool Enabled(const Engine& e, int key) {
    return e.waitKeyTable[static_cast<std::size_t>(key & 0xFF)] == 1;
}

bool IsDebugKey(int key) {
    return key == kKeyD || key == kKeyF || key == kKeyP || key == kKeyR || key == kKeyW;
}

// The arrow each numeric-pad key stands in for.
int ArrowOfNumpad(int key) {
    // The 0 for any other key doubles as false in the callers' conditions.
    switch (key) {
    case vk::Numpad2:
        return vk::Down;
    case vk::Numpad4:
        return vk::Left;
    case vk::Numpad6:
        return vk::Right;
    case vk::Numpad8:
        return vk::Up;
    default:
        return 0;
    }
}

bool IsArrow(int key) {
    return key == vk::Left || key == vk::Up || key == vk::Right || key == vk::Down;
}

// Return and Space end the wait whatever waitKeyTable holds, and Tab never does. A numeric-pad key
// also ends it through its partner's entry: Numpad4 (0x64) passes when the entry for 0x64 or for
// Left (0x25) is 1. EndClickWait still receives the key actually pressed, not the arrow.
void ClickWaitKey(Engine& e, int key, WindowId window) {
    bool ends = false;
    if (key == vk::Return || key == vk::Space)
        ends = true;
    else if (key == vk::Tab)
        ends = false;
    else if (key == vk::Numpad0)
        ends = Enabled(e, vk::Escape) || Enabled(e, vk::Numpad0);
    else if (int arrow = ArrowOfNumpad(key))
        ends = Enabled(e, key) || Enabled(e, arrow);
    else
        ends = Enabled(e, key);
    // Ending the wait comes first, so a D enabled in waitKeyTable ends it and does not reach
    // DebugHotKey.
    if (ends)
        EndClickWait(e, key);
    else if (IsDebugKey(key))
        DebugHotKey(e, key, window);
}

// Mode 8 (video or click) ends on the keys that confirm or cancel.
bool EndsVideoWait(int key) {
    return key == vk::Return || key == vk::Space || key == vk::Numpad0 || key == vk::Escape;
}

void ChoiceKey(Engine& e, int key, WindowId window) {
    const SubsystemHooks& h = e.hooks;
    // Without an IsKeyBound hook no letter counts as bound, so all five debug letters go to
    // DebugHotKey.
    if (IsDebugKey(key) && !(h.IsKeyBound && h.IsKeyBound(e, key))) {
        // Not a choice key: the last choice key stays as it was.
        DebugHotKey(e, key, window);
        return;
    }
    // Recorded before any hook runs, and also for keys that no hook below takes.
    e.lastChoiceKey = key;
    if (key == vk::Return || key == vk::Space) {
        if (h.SelectEnterDown)
            h.SelectEnterDown(e);
    } else if (key == vk::Tab || IsArrow(key) || key == vk::Numpad0 || ArrowOfNumpad(key)) {
        if (h.SelectNavigationKey)
            h.SelectNavigationKey(e, key);
    } else if (h.SelectBoundKey) {
        h.SelectBoundKey(e, key);
    }
}

} // namespace

// Key and mouse routing both end here, with the key or button code left in waitResult. The wait is
// popped before the hooks run, so they work with the mode beneath it. A waitAnime.kind of -1 means
// there is no animation to end.
void EndClickWait(Engine& e, int key) {
    e.waitResult = key;
    PopVmState(e);
    if (e.waitAnime.kind != -1 && e.hooks.EndWaitAnime)
        e.hooks.EndWaitAnime(e);
    if (e.pageFullFlag == 1 && e.hooks.ClearTextPage)
        e.hooks.ClearTextPage(e, e.textSurface);
}

void OnKeyDown(Engine& e, WindowId window, int key) {
    key &= 0xFF;
    if (EventHookOn(e, KeyEvent)) {
        // The mask is compared as a whole value: 1 raises on press, 2 on release, 3 on both. Any
        // other value, 0 included, lets the key through to the current wait.
        std::uint8_t mask = Mask(e, key);
        if (mask == 1 || mask == 3) {
            RaiseKeyEvent(e, key, 1);
            return;
        }
        if (mask == 2)
            return; // only its release raises the event
    }
    switch (e.vm.mode) {
    case kModeClickWait:
        ClickWaitKey(e, key, window);
        break;
    case kModeAnyKey:
        if (key != vk::Tab)
            PopVmState(e);
        break;
    case kModeVideoOrClick:
        if (EndsVideoWait(key))
            PopVmState(e);
        break;
    case kModeChoice:
        ChoiceKey(e, key, window);
        break;
    default:
        break;
    }
}

void OnKeyUp(Engine& e, WindowId /*window*/, int key) {
    key &= 0xFF;
    if (EventHookOn(e, KeyEvent)) {
        // A mask of 1 drops the release here, so a Return whose press went to the script cannot
        // trigger SelectEnterUp.
        std::uint8_t mask = Mask(e, key);
        if (mask == 1)
            return; // only its press raises the event
        if (mask == 2 || mask == 3) {
            RaiseKeyEvent(e, key, 2);
            return;
        }
    }
    if ((key == vk::Return || key == vk::Space) && e.vm.mode == kModeChoice &&
        e.hooks.SelectEnterUp)
        e.hooks.SelectEnterUp(e);
}

void DebugHotKey(Engine& e, int key, WindowId /*window*/) {
    // Bit 0x8000 is set while Shift is held at this moment.
    if (!(e.host.GetAsyncKeyState(vk::Shift) & 0x8000))
        return;
    if (key == kKeyP) {
        TogglePaletteWindow(e, e.app.mainWindow);
        return;
    }
    if ((key == kKeyD || key == kKeyF || key == kKeyR || key == kKeyW) && e.hooks.OpenDebugWindow)
        e.hooks.OpenDebugWindow(e, key);
}

void SetCursorPosChecked(Engine& e, int x, int y) {
    if (e.app.menuRevealed != 1)
        e.host.SetCursorPos(x, y);
}

} // namespace korva
