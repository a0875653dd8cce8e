// Flow control: stacks, jumps, calls, labels, call frames, script files,
// libraries and structured blocks.
#pragma once

namespace korva {

struct Engine;

// Fills every flow-control slot of the opcode table.
void FillFlowOpcodes(Engine& e);

// The parts FillFlowOpcodes fills, one per file.
void FillJumpOpcodes(Engine& e);
void FillTextLevelOpcodes(Engine& e);
void FillLibraryOpcodes(Engine& e);
void FillBlockOpcodes(Engine& e);

} // namespace korva
