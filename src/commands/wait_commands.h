// The end command, the waits and the clock of the script flow family.
#pragma once

namespace korva {

struct Engine;

int CmdEnd(Engine& e);
int CmdWait(Engine& e);
int CmdWaitClick(Engine& e);
int CmdWaitRelease(Engine& e);
int CmdGetTime(Engine& e);
int CmdWaitUntil(Engine& e);
int CmdSpinUntil(Engine& e);

} // namespace korva
