// The message text engine: a message typed into a surface's text area one
// character per step, horizontally or in vertical writing, with the control
// codes that move the cursor, set variables, override the text attributes
// for the rest of the message, clear the area and stop for a click or a time.
//
// Codes: NUL end; "/" new line; "-" new line at the margin; "_" tab; "|"
// line start here; "$." nothing; "$BRa=b" variable a = b; "$Ci=v" R(1017+i)
// = v until the message ends; "$H0" click wait; "$Mn" clear and home;
// "$Wn" pause n ms; "$" before any other byte draws that byte.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace korva {

struct Engine;

// Results of TextStep.
enum StepResult : int { kStepDone = 0, kStepAreaFull = 1, kStepClickWait = 2, kStepPause = 3 };
// Results of TextTick (and of the first tick of a message).
enum TickResult : int { kTickFinished = 0, kTickGoOn = 1, kTickClickWait = 2, kTickPause = 3 };

// Attributes.
void ResetTextState(Engine& e);
void OverrideTextReg(Engine& e, int index, std::int32_t value);
void RestoreTextRegs(Engine& e);
void SetTextSpeed(Engine& e);

// Text area and cursor of surface `slot`; a slot outside the table does
// nothing.
void SetTextArea(Engine& e, int slot, int x, int y, int w, int h);
void MoveTextArea(Engine& e, int slot, int x, int y);
void TextHome(Engine& e, int slot);
void TextHomeIndent(Engine& e, int slot);
void ClearTextArea(Engine& e, int slot);
void ClearTextPage(Engine& e, int slot);

// Interprets the message from `readPos` up to the next drawn character or
// stop, moving the position on (StepResult).
int TextStep(Engine& e, int slot, std::size_t& readPos, int blitNow);
// One tick of typing the current message on surface `slot` (TickResult);
// a pause leaves its length in pauseDeadline for the caller to add the time.
int TextTick(Engine& e, int slot);
// The rest of the current message drawn at once, without showing it.
void TextFlush(Engine& e, int slot);

// A new message on surface `slot`: `raw` expanded as message text into the
// message buffer, which it replaces, and the read position at its start.
void SetMessage(Engine& e, int slot, std::string_view raw);
// The typing protocol's start: SetMessage, SetTextSpeed, one TextTick, and
// the wait its result asks for pushed. 0 when the message is done, else 1.
int StartMessage(Engine& e, int slot, std::string_view raw);

} // namespace korva
