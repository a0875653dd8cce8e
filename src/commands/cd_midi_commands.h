// The CD audio and MIDI commands.
#pragma once

namespace korva {

struct Engine;

void FillCdMidiCommands(Engine& e);
// The CD, MIDI and movie players' share of the program's end, their
// completion notices, and the movie window's share of a surface's paint.
void InstallMediaHooks(Engine& e);
void FreeMediaPlayers(Engine& e);
// The cdda/avi lib's sub-commands.
void FillCddaAviLib(Engine& e);

} // namespace korva
