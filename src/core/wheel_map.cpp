/*
 * Turns a wheel rotation into the messages a script has stored in one of two tables. The entry
 * points reduce their parameter to a signed rotation and share one path, which picks the table by
 * sign, translates each system message number into the engine's own message and posts it to the
 * window that got the wheel. WheelMapInit empties both tables, so they are filled after it;
 * nothing is posted until the map is enabled.
 */
#include "core/wheel_map.h"

#include "core/engine.h"
#include "core/log_kinds.h"

#include <string>

namespace korva {

namespace {

bool IndexInRange(Engine& e, int index) {
    if (index >= 0 && index < kWheelEntries)
        return true;
    ReportOnce(e, kLogWheelRange, "wheel map entry out of range: " + std::to_string(index));
    return false;
}

void PostEntries(Engine& e, WindowId window, const std::array<WheelEntry, kWheelEntries>& table) {
    for (const WheelEntry& entry : table) {
        // Message 0 marks an unused entry; the loop goes on, so a table may have gaps.
        if (entry.message == 0)
            continue;
        Message m;
        if (!MessageFromSystemNumber(entry.message, entry.wparam, entry.lparam, m)) {
            ReportOnce(e, kLogWheelMessage,
                       "wheel map message the engine does not know: " +
                           std::to_string(entry.message));
            continue;
        }
        m.window = window;
        e.host.PostMessage(m);
    }
}

void Rolled(Engine& e, WindowId window, std::int64_t rotation) {
    if (e.wheelMap.enabled != 1)
        return;
    // Only the sign counts: 120 and 240 each post the up table once.
    PostEntries(e, window, rotation > 0 ? e.wheelMap.up : e.wheelMap.down);
}

} // namespace

void WheelMapInit(Engine& e) {
    e.wheelMap = WheelMap{};
    e.wheelMap.ready = 1;
}

void WheelMapTerm(Engine& e) {
    if (e.wheelMap.ready == 1)
        e.wheelMap.enabled = 0;
}

void WheelMapEnable(Engine& e) {
    if (e.wheelMap.ready == 1)
        e.wheelMap.enabled = 1;
}

void WheelMapDisable(Engine& e) {
    if (e.wheelMap.ready == 1)
        e.wheelMap.enabled = 0;
}

// Unlike WheelMapDisable, this does not depend on ready.
void WheelMapOff(Engine& e) {
    e.wheelMap.enabled = 0;
}

int IsWheelMapReady(const Engine& e) {
    return e.wheelMap.ready;
}

int IsWheelMapEnabled(const Engine& e) {
    return e.wheelMap.enabled;
}

int SetWheelUpEntry(Engine& e, int index, std::uint32_t message, std::uint32_t wparam,
                    std::uint32_t lparam) {
    if (IndexInRange(e, index))
        e.wheelMap.up[static_cast<std::size_t>(index)] = {message, wparam, lparam};
    // The index comes back even when it was rejected, so the result does not tell whether the
    // entry was stored.
    return index;
}

int SetWheelDownEntry(Engine& e, int index, std::uint32_t message, std::uint32_t wparam,
                      std::uint32_t lparam) {
    if (IndexInRange(e, index))
        e.wheelMap.down[static_cast<std::size_t>(index)] = {message, wparam, lparam};
    return index;
}

void ClearWheelUpMap(Engine& e) {
    e.wheelMap.up = {};
}

void ClearWheelDownMap(Engine& e) {
    e.wheelMap.down = {};
}

int OnMouseWheel(Engine& e, WindowId window, std::int32_t rotation) {
    // Only the low 16 bits count, read as signed: 65416 (0xFF88) and -120 both give -120.
    Rolled(e, window, static_cast<std::int16_t>(rotation));
    return 0;
}

int OnWheelRollMsg(Engine& e, WindowId window, std::uint32_t wparam) {
    Rolled(e, window, static_cast<std::int32_t>(wparam));
    return 0;
}

void OnMouseWheelHook(Engine& e, WindowId window, std::int32_t rotation) {
    OnMouseWheel(e, window, rotation);
}

bool MessageFromSystemNumber(std::uint32_t number, std::uint32_t wparam, std::uint32_t lparam,
                             Message& out) {
    // Both parameters are copied before the number is known, so a false return still leaves them
    // changed in `out`; its window is left to the caller.
    out.wparam = wparam;
    out.lparam = static_cast<std::int32_t>(lparam);
    switch (number) {
    case 0x0010: // WM_CLOSE
        out.id = Msg::Close;
        return true;
    case 0x0100: // WM_KEYDOWN
        out.id = Msg::KeyDown;
        return true;
    case 0x0101: // WM_KEYUP
        out.id = Msg::KeyUp;
        return true;
    case 0x0102: // WM_CHAR
        out.id = Msg::Char;
        return true;
    case 0x0111: // WM_COMMAND: the command id is the low word
        out.id = Msg::Command;
        out.wparam = wparam & 0xFFFF;
        return true;
    case 0x0112: // WM_SYSCOMMAND
        out.id = Msg::SysCommand;
        // The system uses the low four bits of this parameter itself, so they are masked off:
        // 0xF063 becomes 0xF060.
        out.wparam = wparam & 0xFFF0;
        return true;
    case 0x0200: // WM_MOUSEMOVE
        out.id = Msg::MouseMove;
        return true;
    case 0x0201: // WM_LBUTTONDOWN
    case 0x0204: // WM_RBUTTONDOWN
    case 0x0207: // WM_MBUTTONDOWN
        out.id = Msg::ButtonDown;
        // The system's wparam holds key-state flags here, so the button is taken from the message
        // number instead.
        out.wparam = number == 0x0201 ? vk::LButton : number == 0x0204 ? vk::RButton : vk::MButton;
        return true;
    case 0x0202: // WM_LBUTTONUP
    case 0x0205: // WM_RBUTTONUP
    case 0x0208: // WM_MBUTTONUP
        out.id = Msg::ButtonUp;
        out.wparam = number == 0x0202 ? vk::LButton : number == 0x0205 ? vk::RButton : vk::MButton;
        return true;
    default:
        // Numbers 0x0400 to 0x7FFF all become the one User id; which number it was is not kept in
        // `out`.
        if (number >= 0x0400 && number < 0x8000) { // WM_USER onward: the engine's own
            out.id = Msg::User;
            return true;
        }
        return false;
    }
}

} // namespace korva
