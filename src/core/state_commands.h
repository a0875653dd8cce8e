// The snapshot copy opcodes 0x256 to 0x25B.
#pragma once

namespace korva {

struct Engine;

int CmdSnapshotToVars(Engine& e);
int CmdSnapshotToVarsByValue(Engine& e);
int CmdVarsToSnapshot(Engine& e);
int CmdVarsToSnapshotByValue(Engine& e);
int CmdSnapshotCopy(Engine& e);
int CmdSnapshotCopyByValue(Engine& e);

} // namespace korva
