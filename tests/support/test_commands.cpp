/*
 * Adds five opcodes, 0x3F0 to 0x3F4, to either program so that scripts can call back into a test.
 * A test profile copies the real one and swaps its installer; that installer runs the real one,
 * then redirects the hook that fills the opcode table, and the new hook fills the real table
 * before adding the extra slots.
 */
#include "support/test_commands.h"

#include "commands/command_conventions.h"
#include "commands/opcode_map.h"
#include "core/engine.h"
#include "core/operands.h"
#include "core/script_error.h"
#include "files/file_layer.h"

namespace korva::test {

std::function<void(Engine&)> gProbe;

namespace {

int Probe(Engine& e) {
    // The instruction pointer moves past the opcode first, so a probe sees the engine already at
    // the next instruction.
    e.scriptIP += 4;
    if (gProbe)
        gProbe(e);
    return 0;
}

int Yield(Engine& e) {
    e.scriptIP += 4;
    return 1;
}

int SetRunAtExit(Engine& e) {
    e.scriptIP += 4;
    // Operands are read in script order: command line, then directory.
    e.runAtExit.commandLine = GetStrOperand(e);
    e.runAtExit.directory = GetStrOperand(e);
    QuitEngine(e);
    return -1;
}

int SetRunWithoutYield(Engine& e) {
    e.scriptIP += 4;
    e.runWithoutYield = EvalInt(e);
    return 0;
}

// A file command whose service cannot ask, with the optional result
// variable: it succeeds when the named file is found.
int NeedFile(Engine& e) {
    e.scriptIP += 4;
    std::string name = GetStrOperand(e);
    // The optional result variable follows the name, so it can only be read after it.
    ReadResultVarRequest(e);
    return RunResultVarService(
        e, [&] { return FileExists(e, name) != 0; }, NamedMessage(name, " が見つかりません"));
}

void AddTestOpcodes(Engine& e) {
    e.opcodeTable[0x3F0] = &Probe;
    e.opcodeTable[0x3F1] = &Yield;
    e.opcodeTable[0x3F2] = &SetRunAtExit;
    e.opcodeTable[0x3F3] = &SetRunWithoutYield;
    e.opcodeTable[0x3F4] = &NeedFile;
}

void FillKorvaWithTests(Engine& e) {
    FillKorvaOpcodeTable(e);
    AddTestOpcodes(e);
}
void FillPeltanWithTests(Engine& e) {
    FillPeltanOpcodeTable(e);
    AddTestOpcodes(e);
}
void InstallKorvaWithTests(Engine& e) {
    InstallKorvaSubsystems(e);
    // Set after the real installer, which would otherwise overwrite it.
    e.hooks.FillOpcodeTable = &FillKorvaWithTests;
}
void InstallPeltanWithTests(Engine& e) {
    InstallPeltanSubsystems(e);
    e.hooks.FillOpcodeTable = &FillPeltanWithTests;
}

} // namespace

const ProgramProfile& KorvaTestProfile() {
    // Built once, on the first call, so the returned reference stays valid between engines.
    static const ProgramProfile p = [] {
        ProgramProfile copy = KorvaProfile();
        copy.InstallSubsystems = &InstallKorvaWithTests;
        return copy;
    }();
    return p;
}

const ProgramProfile& PeltanTestProfile() {
    static const ProgramProfile p = [] {
        ProgramProfile copy = PeltanProfile();
        copy.InstallSubsystems = &InstallPeltanWithTests;
        return copy;
    }();
    return p;
}

} // namespace korva::test
