/*
 * Decides whether an event enters the script at once, waits in a queue or is dropped. Raise and
 * EnterScriptEventChecked test for an open box; DeliverHeldEvent later takes from the front of the
 * queue what Raise put at its back. A held event's values are stored only on delivery, so until
 * then the script still reads the earlier ones.
 */
#include "core/events.h"

#include "core/engine.h"
#include "core/event_entry.h"
#include "core/log_kinds.h"
#include "core/vm_state.h"

namespace korva {

namespace {

void StoreValues(Engine& e, const HeldEvent& ev) {
    if (ev.kind == MenuEvent) {
        e.eventValues.menuCommandId = ev.value;
    } else if (ev.kind == KeyEvent) {
        e.eventValues.keyCode = ev.value;
        e.eventValues.keyEdge = ev.edge;
    }
}

// Stores the event's values and enters it, or holds it while a box is open.
void Raise(Engine& e, const HeldEvent& ev) {
    if (e.app.closingFlag)
        return;
    if (BoxOpenOnWaitStack(e)) {
        // A full queue refuses the newcomer and keeps the older events in their order.
        if (e.input.held.size() >= kMaxHeldEvents) {
            ReportOnce(e, kLogHeldEvents, "event dropped: too many held back while a box was open");
            return;
        }
        e.input.held.push_back(ev);
        return;
    }
    StoreValues(e, ev);
    EnterScriptEvent(e, ev.kind);
}

} // namespace

bool BoxOpenOnWaitStack(const Engine& e) {
    for (int d = 0; d <= e.vm.depth && d < kVmStackSize; ++d)
        if (e.vm.stack[static_cast<std::size_t>(d)] == kModeBox)
            return true;
    return e.vm.mode == kModeBox;
}

bool EventHookOn(const Engine& e, int kind) {
    if (kind < MenuEvent || kind > KeyEvent)
        return false;
    int mode = e.eventHooks[static_cast<std::size_t>(kind)].mode;
    return mode == 1 || mode == 2;
}

int EnterScriptEventChecked(Engine& e, int kind) {
    if (e.app.closingFlag)
        return 0;
    if (BoxOpenOnWaitStack(e)) {
        // An exit event is queued with zeros, which StoreValues ignores for this kind.
        if (kind != TimerEvent)
            Raise(e, HeldEvent{kind, 0, 0});
        return 1;
    }
    return EnterScriptEvent(e, kind);
}

void RaiseMenuEvent(Engine& e, std::uint32_t commandId) {
    HeldEvent ev{MenuEvent, static_cast<std::int32_t>(commandId & 0xFFFF), 0};
    if (!EventHookOn(e, MenuEvent)) {
        // With the hook off the id is still kept, for _get_menu_id.
        StoreValues(e, ev);
        return;
    }
    Raise(e, ev);
}

// The hook is not tested here: with it off and no box open, code and edge are still stored and the
// entry does nothing.
void RaiseKeyEvent(Engine& e, int code, int edge) {
    Raise(e, HeldEvent{KeyEvent, code, edge});
}

void DeliverHeldEvent(Engine& e) {
    if (e.input.held.empty() || BoxOpenOnWaitStack(e) || e.app.closingFlag)
        return;
    HeldEvent ev = e.input.held.front();
    // Removed before the hook test, so an event whose hook is off is discarded; one call takes at
    // most one event.
    e.input.held.pop_front();
    // A hook switched off since the event was raised takes nothing.
    if (!EventHookOn(e, ev.kind))
        return;
    StoreValues(e, ev);
    EnterScriptEvent(e, ev.kind);
}

void ResetInputState(Engine& e) {
    e.input.pressClick = 0;
    e.input.held.clear();
}

} // namespace korva
