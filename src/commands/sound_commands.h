// The wave sound commands: wave slots loaded from plain or packed wave files,
// played and stopped through the system's wave player.
#pragma once

namespace korva {

struct Engine;

int CmdLoadWav(Engine& e);
int CmdPlayWav(Engine& e);
int CmdStopWav(Engine& e);
void FillSoundCommands(Engine& e);
// At exit: the playing sound stops and every slot is freed.
void StopWaveSoundAtExit(Engine& e);

} // namespace korva
