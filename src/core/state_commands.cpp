#include "core/state_commands.h"

#include "core/engine.h"
#include "core/game_state_snapshot.h"
#include "core/operands.h"

namespace korva {

namespace {

// Two places, a count and the optional steps: the second step defaults to
// the first, the first to 1. In the plain forms both places are variable
// operands whose index is the place (R1005 is snapshot address 1005).
struct CopyOperands {
    std::int32_t from = 0, to = 0, count = 0, fromStep = 1, toStep = 1;
};

CopyOperands ReadCopyOperands(Engine& e, bool byValue) {
    e.scriptIP += 4;
    CopyOperands op;
    op.from = byValue ? EvalInt(e) : EvalVarRef(e);
    op.to = byValue ? EvalInt(e) : EvalVarRef(e);
    op.count = EvalInt(e);
    if (MoreOperands(e))
        op.fromStep = EvalInt(e);
    op.toStep = MoreOperands(e) ? EvalInt(e) : op.fromStep;
    return op;
}

int SnapshotToVarsCommand(Engine& e, bool byValue) {
    CopyOperands op = ReadCopyOperands(e, byValue);
    SnapshotToVars(e, op.from, op.to, op.count, op.fromStep, op.toStep);
    return 0;
}

int VarsToSnapshotCommand(Engine& e, bool byValue) {
    CopyOperands op = ReadCopyOperands(e, byValue);
    VarsToSnapshot(e, op.from, op.to, op.count, op.fromStep, op.toStep);
    return 0;
}

int SnapshotCopyCommand(Engine& e, bool byValue) {
    CopyOperands op = ReadCopyOperands(e, byValue);
    CopyInSnapshot(e, op.from, op.to, op.count, op.fromStep, op.toStep);
    return 0;
}

} // namespace

int CmdSnapshotToVars(Engine& e) {
    return SnapshotToVarsCommand(e, false);
}
int CmdSnapshotToVarsByValue(Engine& e) {
    return SnapshotToVarsCommand(e, true);
}
int CmdVarsToSnapshot(Engine& e) {
    return VarsToSnapshotCommand(e, false);
}
int CmdVarsToSnapshotByValue(Engine& e) {
    return VarsToSnapshotCommand(e, true);
}
int CmdSnapshotCopy(Engine& e) {
    return SnapshotCopyCommand(e, false);
}
int CmdSnapshotCopyByValue(Engine& e) {
    return SnapshotCopyCommand(e, true);
}

} // namespace korva
