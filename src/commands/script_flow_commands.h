// The script flow family's own commands beside the text levels and events of
// the core: ending, waiting, the clock, running without yield, inline data
// tables, the instruction's own offset and the debug prints.
#pragma once

namespace korva {

struct Engine;

void FillScriptFlowCommands(Engine& e);

} // namespace korva
