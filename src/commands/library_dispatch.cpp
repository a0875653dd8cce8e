#include "commands/library_dispatch.h"

#include "core/engine.h"
#include "core/message_box.h"
#include "core/operands.h"
#include "core/sjis_text.h"

#include <cstddef>

namespace korva {

namespace {

// In CommandLib order. The wheel lib reports under the system/mouse lib's
// name; the graph lib skips unknown sub-commands silently.
constexpr CommandLibInfo kLibs[kCommandLibCount] = {
    {CommandLib::SaveGrph, 0x0D0, LibKind::Word, 1, "save grph:未定義命令です"},
    {CommandLib::GraphLib, 0x0D1, LibKind::Word, 42, nullptr},
    {CommandLib::IconLib, 0x0E0, LibKind::Byte, 21, "icon lib:未定義命令です"},
    {CommandLib::MixerLib, 0x0E1, LibKind::Byte, 33, "mixer lib:未定義命令です"},
    {CommandLib::SystemStatusLib, 0x0E2, LibKind::Byte, 17, "system status lib:未定義命令です"},
    {CommandLib::FileTimeLib, 0x0E3, LibKind::Byte, 34, "file/time lib:未定義命令です"},
    {CommandLib::CddaAviLib, 0x0E4, LibKind::Byte, 12, "cdda/avi lib:未定義命令です"},
    {CommandLib::SystemMouseLib, 0x0E5, LibKind::Byte, 13, "system/mouse lib:未定義命令です"},
    {CommandLib::WheelLib, 0x0E6, LibKind::Byte, 10, "system/mouse lib:未定義命令です"},
    {CommandLib::MesLib, 0x0E7, LibKind::Byte, 8, "mes lib:未定義命令です"},
};

constexpr bool LibsAreWellFormed() {
    for (int i = 0; i < kCommandLibCount; ++i) {
        const CommandLibInfo& l = kLibs[i];
        if (static_cast<int>(l.lib) != i || l.count < 1 || l.count > kMaxLibSubCommands)
            return false;
        if (i > 0 && kLibs[i - 1].opcode >= l.opcode)
            return false;
    }
    return true;
}
static_assert(LibsAreWellFormed(),
              "command libraries: in CommandLib order, counts within the table");

auto Index(CommandLib lib) {
    return static_cast<std::size_t>(lib);
}

// The instruction's sub-command number: the signed byte or the u32 word
// after the header, as an index that is negative or too large when the
// library has no such sub-command.
std::int64_t ReadSubCommand(Engine& e, LibKind kind) {
    if (kind == LibKind::Byte)
        return static_cast<std::int8_t>(GetByteOperand(e));
    return GetDwordOperand(e);
}

template <CommandLib L> int Dispatch(Engine& e) {
    const CommandLibInfo& info = kLibs[Index(L)];
    e.scriptIP += 4;
    std::int64_t sub = ReadSubCommand(e, info.kind);
    // A sub-command number cut off by the end of the text: the dispatcher
    // ends the program with its script error; no sub-command runs on it.
    if (e.operandFault)
        return 0;
    if (sub >= 0 && sub < info.count) {
        Handler h = e.commandLibs.sub[Index(L)][static_cast<std::size_t>(sub)];
        if (h)
            return h(e);
    }
    if (info.undefinedText)
        ScriptMessageBox(e, Sjis(info.undefinedText), BoxButtons::Ok);
    e.scriptIP = InstrEnd(e);
    return 0;
}

constexpr Handler kDispatchers[kCommandLibCount] = {
    &Dispatch<CommandLib::SaveGrph>,        &Dispatch<CommandLib::GraphLib>,
    &Dispatch<CommandLib::IconLib>,         &Dispatch<CommandLib::MixerLib>,
    &Dispatch<CommandLib::SystemStatusLib>, &Dispatch<CommandLib::FileTimeLib>,
    &Dispatch<CommandLib::CddaAviLib>,      &Dispatch<CommandLib::SystemMouseLib>,
    &Dispatch<CommandLib::WheelLib>,        &Dispatch<CommandLib::MesLib>,
};

} // namespace

const CommandLibInfo& LibInfo(CommandLib lib) {
    return kLibs[Index(lib)];
}

const CommandLibInfo* LibAtOpcode(std::uint16_t opcode) {
    for (const CommandLibInfo& l : kLibs)
        if (l.opcode == opcode)
            return &l;
    return nullptr;
}

bool SetLibSubCommand(Engine& e, CommandLib lib, int sub, Handler handler) {
    if (sub < 0 || sub >= LibInfo(lib).count)
        return false;
    e.commandLibs.sub[Index(lib)][static_cast<std::size_t>(sub)] = handler;
    return true;
}

Handler LibDispatcher(CommandLib lib) {
    return kDispatchers[Index(lib)];
}

void FillLibraryDispatchers(Engine& e) {
    e.commandLibs = CommandLibTables{};
    for (const CommandLibInfo& l : kLibs)
        e.opcodeTable[l.opcode] = kDispatchers[Index(l.lib)];
}

} // namespace korva
