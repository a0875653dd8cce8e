#include "commands/opcode_map.h"

#include "commands/wait_commands.h"
#include "core/engine.h"

namespace korva {

namespace {

// The base commands both programs share.
void FillBaseCommands(Engine& e) {
    auto& t = e.opcodeTable;
    t[0x000] = &CmdEnd;
    t[0x001] = &CmdEnd;
    t[0x008] = &CmdWait;
    t[0x011] = &CmdWaitClick;
    t[0x0D6] = &CmdWaitRelease;
}

} // namespace

void FillKorvaOpcodeTable(Engine& e) {
    FillBaseCommands(e);
}

void FillPeltanOpcodeTable(Engine& e) {
    FillBaseCommands(e);
}

void InstallKorvaSubsystems(Engine& e) {
    e.hooks.FillOpcodeTable = &FillKorvaOpcodeTable;
}

// The removal program has no volume fades, gauge or animation tick: those
// hooks stay empty.
void InstallPeltanSubsystems(Engine& e) {
    e.hooks.FillOpcodeTable = &FillPeltanOpcodeTable;
}

} // namespace korva
