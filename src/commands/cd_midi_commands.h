// The CD audio and MIDI commands.
#pragma once

namespace korva {

struct Engine;

void FillCdMidiCommands(Engine& e);
// The players' share of the program's end, and their completion notices.
void InstallMediaHooks(Engine& e);
void FreeMediaPlayers(Engine& e);
// The cdda/avi lib's sub-commands.
void FillCddaAviLib(Engine& e);

} // namespace korva
