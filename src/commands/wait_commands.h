// The end command and the waits of the script flow family.
#pragma once

namespace korva {

struct Engine;

int CmdEnd(Engine& e);
int CmdWait(Engine& e);
int CmdWaitClick(Engine& e);
int CmdWaitRelease(Engine& e);

} // namespace korva
