// The numbered script libraries: texts owned by their LibTable entry and run
// at the next text level like a gosub into another text.
#include "core/engine.h"
#include "core/flow_opcodes.h"
#include "core/operands.h"
#include "core/script_error.h"
#include "core/script_vars.h"
#include "core/text_expansion.h"
#include "core/text_levels.h"
#include "files/file_layer.h"

#include <cstdio>

namespace korva {

namespace {

bool LibNumberOk(Engine& e, std::int32_t n) {
    if (n >= 0 && n < kLibSlots)
        return true;
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "lib 番号が異常です(%d)", n);
    ScriptError(e, buffer);
    return false;
}

TextBuffer& Lib(Engine& e, std::int32_t n) {
    return e.libTable[static_cast<std::size_t>(n)];
}

// The entry is about to be freed or replaced: a level still running it keeps
// its own copy of the text, and label hooks into it go off.
void ReleaseLib(Engine& e, std::int32_t n) {
    DetachLibrary(e, n);
    ForgetHooksInto(e, TextOwner{-1, n});
    FreeAndNull(Lib(e, n));
    SyncCurrentText(e);
}

int CmdLibCall(Engine& e) {
    e.scriptIP += 4;
    std::int32_t n = EvalInt(e);
    if (!LibNumberOk(e, n))
        return -1;
    if (!HaveNextLevel(e))
        return ScriptError(e, "gosub text の stack が足りません");
    if (!Lib(e, n))
        return ScriptError(e, "lib が登録されていません");
    if (!PushSoc(e, static_cast<std::int32_t>(e.scriptIP)))
        return -1;
    ++e.noYieldCount;
    EnterNextLevel(e);
    TextLevel& level = e.levels[static_cast<std::size_t>(e.textLevel)];
    level.libIndex = n;
    level.keep = 1;
    SyncCurrentText(e);
    e.scriptIP = 0;
    return 0;
}

int CmdLibLoaded(Engine& e) {
    e.scriptIP += 4;
    std::int32_t d = EvalVarRef(e);
    std::int32_t n = EvalInt(e);
    if (!LibNumberOk(e, n))
        return -1;
    SetVar(e, d, Lib(e, n) ? 1 : 0);
    return 0;
}

int CmdLibLoad(Engine& e) {
    e.scriptIP += 4;
    std::int32_t n = EvalInt(e);
    std::string raw = GetStrOperand(e);
    if (!LibNumberOk(e, n))
        return -1;
    ReleaseLib(e, n);
    e.libName = ExpandText(e, raw, kExpandPlain, kNameBufferSize);
    if (!LoadFile(e, e.libName, Lib(e, n), 0)) {
        FreeAndNull(Lib(e, n));
        SyncCurrentText(e);
        return FailWithName(e, e.libName, " がライブラリーとして読み込めません");
    }
    return 0;
}

int CmdLibFree(Engine& e) {
    e.scriptIP += 4;
    std::int32_t n = EvalInt(e);
    if (!LibNumberOk(e, n))
        return -1;
    ReleaseLib(e, n);
    return 0;
}

} // namespace

void FillLibraryOpcodes(Engine& e) {
    auto& t = e.opcodeTable;
    t[0x247] = &CmdLibCall;
    t[0x248] = &CmdLibLoaded;
    t[0x249] = &CmdLibLoad;
    t[0x24A] = &CmdLibFree;
}

} // namespace korva
