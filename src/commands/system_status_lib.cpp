// The system status lib (opcode 0x0E2): the engine's paths and names, the
// system's version, the no-yield controls and the activation flag, the MMX
// switch of the copies, the folder and text input dialogs with texts of the
// script's choice, and ending through the self-removing copy.
#include "commands/command_conventions.h"
#include "commands/desktop_integration.h"
#include "commands/file_commands.h"
#include "commands/library_dispatch.h"
#include "commands/self_removal.h"
#include "commands/system_command_support.h"
#include "commands/wait_commands.h"
#include "core/dialog.h"
#include "core/engine.h"
#include "core/operands.h"
#include "core/script_vars.h"
#include "core/string_vars.h"

namespace korva {

namespace {

// Only selector 0 is answered. For any other value both operands are consumed and the variable
// keeps its old content.
int SubGetSystemStatus(Engine& e) {
    std::int32_t var = EvalVarRef(e);
    if (EvalInt(e) == 0)
        SetVar(e, var, e.fillCopy.mmxAvailable);
    return 0;
}

// Both operands are read before the selector is tested, so an unknown selector still leaves
// scriptIP past them. The field is the one SubGetSystemStatus reads, so a script gets back the
// value it set.
int SubSetSystemStatus(Engine& e) {
    std::int32_t which = EvalInt(e);
    std::int32_t value = EvalInt(e);
    if (which == 0)
        e.fillCopy.mmxAvailable = value;
    return 0;
}

// Text is a function fixed at compile time, so each getter below yields its own handler without a
// selector operand. The text goes to offset 0 of the string variable.
template <auto Text> int SubGetText(Engine& e) {
    std::int32_t s = EvalInt(e);
    StoreString(e, s, 0, Text(e));
    return 0;
}

const std::string& Caption(Engine& e) {
    return e.config[1];
}
const std::string& InstallDir(Engine& e) {
    return e.paths.installDir;
}
const std::string& CdromDir(Engine& e) {
    return e.paths.cdromDir;
}
const std::string& BaseName(Engine& e) {
    return e.paths.baseName;
}
const std::string& ProgramPath(Engine& e) {
    return e.paths.modulePath;
}

int SubGetRunWithoutYield(Engine& e) {
    // The order in which C++ evaluates arguments is open, which does no harm here because only one
    // of them reads an operand.
    SetVar(e, EvalVarRef(e), e.runWithoutYield);
    return 0;
}

int SubAddNoYieldCount(Engine& e) {
    // The sum is made unsigned so that it wraps, since signed overflow would be undefined.
    // Negative amounts work too: 3 plus 0xFFFFFFFF, the operand -1, gives 2.
    e.noYieldCount = static_cast<int>(static_cast<std::uint32_t>(e.noYieldCount) +
                                      static_cast<std::uint32_t>(EvalInt(e)));
    return 0;
}

int SubGetNoYieldCount(Engine& e) {
    SetVar(e, EvalVarRef(e), e.noYieldCount);
    return 0;
}

int SubGetActive(Engine& e) {
    SetVar(e, EvalVarRef(e), e.app.activeFlag ? 1 : 0);
    return 0;
}

// The version record of the system the host reports: the 9x family keeps
// its version in the build number's high word.
int SubGetOsVersion(Engine& e) {
    std::int32_t major = EvalVarRef(e), minor = EvalVarRef(e);
    std::int32_t build = EvalVarRef(e), platform = EvalVarRef(e);
    std::uint32_t ma = e.host.OsVersionMajor(), mi = e.host.OsVersionMinor();
    bool win9x = e.host.IsWin9x();
    // Version 4.10 of the 9x family gives 2222, or 0x8AE, and with the version in the high word
    // 0x040A08AE; version 4.0 gives 0x040003B6. Any system outside that family gets plain 2195,
    // whatever its major and minor numbers are.
    std::uint32_t number = win9x ? (ma == 4 && mi == 10 ? 2222u : 950u) : 2195u;
    if (win9x)
        number |= ma << 24 | mi << 16;
    SetVar(e, major, static_cast<std::int32_t>(ma));
    SetVar(e, minor, static_cast<std::int32_t>(mi));
    SetVar(e, build, static_cast<std::int32_t>(number));
    // These are the platform numbers Windows itself uses: 1 for the 9x family, 2 for NT.
    SetVar(e, platform, win9x ? 1 : 2);
    return 0;
}

int SubGetOsCsdVersion(Engine& e) {
    std::int32_t s = EvalInt(e), off = EvalInt(e);
    // The minor number alone is not enough, so the family is tested as well. The string is written
    // in both cases, which replaces what the script had there.
    bool secondEdition = e.host.IsWin9x() && e.host.OsVersionMinor() == 10;
    StoreString(e, s, off, secondEdition ? " A " : "");
    return 0;
}

// A text operand preceded by its flag: expanded when the flag is not 0.
std::string FlaggedText(Engine& e, int buffer) {
    // The flag comes before its text in the script, so it must be read first. With a flag of 0 the
    // raw text is returned and the shared buffer is left alone.
    std::int32_t expand = EvalInt(e);
    std::string raw = GetStrOperand(e);
    return expand != 0 ? ExpandIntoSharedBuffer(e, buffer, raw) : raw;
}

int SubDirDialogEx(Engine& e) {
    std::int32_t ok = EvalVarRef(e);
    std::int32_t s = EvalInt(e), off = EvalInt(e), size = EvalInt(e);
    // The parameters live in the engine, not on the stack: they are filled here, used by
    // RunDirDialog and read back from the same place afterwards.
    DirDialogParams& p = e.dialogs.dir;
    p.caption = FlaggedText(e, 0);
    p.prompt = FlaggedText(e, 1);
    p.maxLength = size;
    // The string variable serves both ways: its present text goes in as the path, and the path
    // held after the dialog is written back to the same offset, limited by size.
    p.path = ReadStrVar(e, s, off);
    RunDirDialog(e);
    // Stored without looking at p.ok; the script tells the outcome from the variable set next.
    StoreString(e, s, off, p.path, size);
    SetVar(e, ok, p.ok);
    return 1;
}

int SubInputDialogEx(Engine& e) {
    std::int32_t ok = EvalVarRef(e);
    std::int32_t s = EvalInt(e), off = EvalInt(e), size = EvalInt(e);
    InputDialogParams& p = e.dialogs.input;
    // The four texts are separate statements because each reads two operands, flag then text, and
    // they must come in script order. Each has its own shared buffer.
    p.caption = FlaggedText(e, 0);
    p.prompt = FlaggedText(e, 1);
    p.okLabel = FlaggedText(e, 2);
    p.cancelLabel = FlaggedText(e, 3);
    p.size = size;
    p.destination = ReadStrVar(e, s, off);
    RunInputDialog(e);
    StoreString(e, s, off, p.destination, size);
    SetVar(e, ok, p.resultFlag);
    // Returns 1, like the waits, instead of the 0 most handlers here return.
    return 1;
}

int SubDeleteSelfByCopy(Engine& e) {
    // This has to come first, because CmdEnd quits the engine.
    SelfDeleteByCopy(e);
    return CmdEnd(e);
}

} // namespace

void FillSystemStatusLib(Engine& e) {
    constexpr CommandLib lib = CommandLib::SystemStatusLib;
    // The fifteen entries take the numbers 0 to 14 from their positions. One more entry at the end
    // would land on 15, which is why the last handler is registered separately.
    const Handler subs[] = {
        &SubGetSystemStatus,       &SubSetSystemStatus,    &SubGetText<&Caption>,
        &SubGetText<&InstallDir>,  &SubGetText<&CdromDir>, &SubGetText<&BaseName>,
        &SubGetText<&ProgramPath>, &SubGetRunWithoutYield, &SubAddNoYieldCount,
        &SubGetNoYieldCount,       &SubGetActive,          &SubGetOsVersion,
        &SubGetOsCsdVersion,       &SubDirDialogEx,        &SubInputDialogEx,
    };
    for (std::size_t i = 0; i < std::size(subs); ++i)
        SetLibSubCommand(e, lib, static_cast<int>(i), subs[i]);
    // 15 stays undefined.
    SetLibSubCommand(e, lib, 16, &SubDeleteSelfByCopy);
}

} // namespace korva
