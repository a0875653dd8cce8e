// Which handler serves which opcode, per program.
#pragma once

namespace korva {

struct Engine;

void FillKorvaOpcodeTable(Engine& e);
void FillPeltanOpcodeTable(Engine& e);

// The subsystem entry points of each program.
void InstallKorvaSubsystems(Engine& e);
void InstallPeltanSubsystems(Engine& e);

} // namespace korva
