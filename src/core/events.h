// Raising the four script events from window messages and the engine tick.
// The entry itself (a gosub above the current wait) is EnterScriptEvent.
//
// No event enters while a box or dialog is open (mode 1 anywhere on the wait
// stack): the handler that opened it is still inside its instruction, and an
// entry would change ScriptIP, SocStack and the wait stack under it. A menu or
// key event raised then is held back and entered with the first timer message
// after the box has closed; a timer event is dropped (the next interval
// raises it again).
#pragma once

#include <cstdint>

namespace korva {

struct Engine;

// True while mode 1 is anywhere on the wait stack.
bool BoxOpenOnWaitStack(const Engine& e);

// True when the event's hook is in label or file mode.
bool EventHookOn(const Engine& e, int kind);

// EnterScriptEvent with the box rule above; 1 entered, held or nothing to
// do, 0 the entry failed and the program is ending. The engine tick's hook.
int EnterScriptEventChecked(Engine& e, int kind);

// A menu command (script menus, buttons, the close and maximise boxes): the
// id is stored first; the event is entered when its hook is on.
void RaiseMenuEvent(Engine& e, std::uint32_t commandId);
// key_event with its key code (a virtual key, or 1, 2, 4 for the buttons) and
// edge (1 press, 2 release).
void RaiseKeyEvent(Engine& e, int code, int edge);

// Enters the oldest held event once no box is open; called with every timer
// message of the main window before the interpreter runs.
void DeliverHeldEvent(Engine& e);

// Input state that ResetEngine clears: press-click off, no held events.
void ResetInputState(Engine& e);

// The event commands: set, switch off and read the hooks.
void FillEventOpcodes(Engine& e);

} // namespace korva
