/*
 * Helpers that move data between script operands, ScriptVars and the shared text buffers for
 * several command families. The reading helpers consume operands at the current script position,
 * so callers must call them in operand order and check operandFault themselves. Writes to
 * variables go through the engine's accessors, except that VarBytes hands out a direct view.
 */
#include "commands/system_command_support.h"

#include "commands/command_conventions.h"
#include "core/engine.h"
#include "core/log_kinds.h"
#include "core/operands.h"
#include "core/script_vars.h"
#include "core/startup.h"
#include "core/string_vars.h"
#include "core/text_levels.h"
#include "files/file_time.h"
#include "files/string_helpers.h"

#include <algorithm>

namespace korva {

void StoreString(Engine& e, std::int32_t s, std::int32_t off, std::string_view text,
                 std::int64_t size) {
    // Size 0 writes nothing, not even the NUL, and a negative size sets no limit. With size 5 at
    // most 4 bytes of text are kept, and a double-byte character that would cross that limit is
    // dropped whole.
    if (size == 0)
        return;
    if (size > 0)
        text = text.substr(0, SjisPrefixLength(text, static_cast<std::size_t>(size - 1)));
    std::int64_t at = StrByteAddress(e, s, off);
    WriteStrBytes(e, at, text);
    WriteVarByte(e, at + static_cast<std::int64_t>(text.size()), 0);
}

std::span<std::uint8_t> VarBytes(Engine& e, std::int32_t var, std::int64_t count) {
    if (!VarInRange(e, var)) {
        ReportOnce(e, kLogVarRange, "variable bytes outside ScriptVars");
        return {};
    }
    auto* all = reinterpret_cast<std::uint8_t*>(e.scriptVars.data());
    // A variable takes four bytes. With 10 variables, var 8 starts at byte 32 and has room for 8,
    // so a count of 20 is cut to 8. The span points into scriptVars itself and is valid only while
    // that array is not resized.
    std::size_t start = static_cast<std::size_t>(var) * 4;
    std::size_t room = e.scriptVars.size() * 4 - start;
    std::size_t n = count < 0 ? room : static_cast<std::size_t>(count);
    if (n > room) {
        ReportOnce(e, kLogVarRange, "variable bytes cut at the end of ScriptVars");
        n = room;
    }
    return {all + start, n};
}

int RestartSavedMainScript(Engine& e) {
    // The script name is read from textSlots[0] after the reset, so ResetEngine has to leave that
    // slot intact.
    ResetEngine(e);
    if (!LoadScriptLevel0(e, e.textSlots[0]))
        return FailWithName(e, e.textSlots[0], "(so4 file) が読み込めません");
    e.scriptIP = 0;
    return 0;
}

std::string ReadText(Engine& e, int which) {
    // Returns a copy, so a later expansion into the same buffer does not change a text already
    // read.
    std::string raw = GetStrOperand(e);
    return ExpandIntoSharedBuffer(e, which, raw);
}

void StoreTimeParts(Engine& e, const std::array<std::int32_t, 8>& vars, const SystemTime& t) {
    // The day of the week is third, before the day; TimeFromParts relies on the same order.
    const std::uint16_t parts[8] = {t.year, t.month,  t.dayOfWeek, t.day,
                                    t.hour, t.minute, t.second,    t.milliseconds};
    for (std::size_t i = 0; i < 8; ++i)
        SetVar(e, vars[i], parts[i]);
}

SystemTime TimeFromParts(const std::array<std::int32_t, 8>& v) {
    // Keeps the low 16 bits: 65537 becomes 1 and -1 becomes 65535.
    auto part = [&](std::size_t i) { return static_cast<std::uint16_t>(v[i]); };
    return {part(0), part(1), part(2), part(3), part(4), part(5), part(6), part(7)};
}

std::array<std::int32_t, 8> ReadVarRefs8(Engine& e) {
    std::array<std::int32_t, 8> vars{};
    for (std::int32_t& v : vars)
        v = EvalVarRef(e);
    return vars;
}

std::array<std::int32_t, 8> ReadValues8(Engine& e) {
    std::array<std::int32_t, 8> values{};
    for (std::int32_t& v : values)
        v = EvalInt(e);
    return values;
}

} // namespace korva
