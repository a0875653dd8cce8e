/*
 * Keeps the interpreter's nested wait modes on a stack: depth indexes the top entry, and slot 0 is
 * a base that pops never remove.
 */
#include "core/vm_state.h"

#include "core/engine.h"
#include "core/script_error.h"

namespace korva {

namespace {
bool RoomToPush(Engine& e) {
    // With 16 entries, depth 14 may still push into slot 15; depth 15 is refused.
    if (e.vm.depth + 1 < kVmStackSize)
        return true;
    ScriptError(e, "VmState が overflow しました");
    return false;
}
} // namespace

void PushVmState(Engine& e, int mode) {
    if (!RoomToPush(e))
        return;
    ++e.vm.depth;
    e.vm.stack[static_cast<std::size_t>(e.vm.depth)] = mode;
    e.vm.mode = mode;
}

void PushVmStateBelow(Engine& e, int mode) {
    if (!RoomToPush(e))
        return;
    // vm.mode stays as it is; the new entry takes effect once a pop lands on it.
    ++e.vm.depth;
    e.vm.stack[static_cast<std::size_t>(e.vm.depth)] = mode;
}

void PopVmStates(Engine& e, int n) {
    if (n < 0 || n > e.vm.depth) {
        ScriptError(e, "VmState が underflow しました");
        return;
    }
    e.vm.depth -= n;
    e.vm.mode = e.vm.stack[static_cast<std::size_t>(e.vm.depth)];
}

void PopVmState(Engine& e) {
    PopVmStates(e, 1);
}

void ResetVmState(Engine& e) {
    e.vm.mode = 0;
    e.vm.stack[0] = 0;
    e.vm.depth = 0;
}

} // namespace korva
