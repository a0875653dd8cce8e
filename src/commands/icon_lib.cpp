/*
 * Lets scripts set up and query choice menus, icon data and the keys of a click wait. Each handler
 * first reads its operands in script order, then gives up without effect if the fault flag is set,
 * and only then changes e.choices, the wait key table, a script variable or a string. Handlers
 * return 0, also after a fault or a bad choice index; -1 is returned only where the program is
 * being ended. FillIconLib enters them by position and has to run after FillLibraryDispatchers,
 * which clears the tables.
 */
#include "commands/icon_lib.h"

#include "commands/library_dispatch.h"
#include "core/engine.h"
#include "core/log_kinds.h"
#include "core/message_box.h"
#include "core/operands.h"
#include "core/script_error.h"
#include "core/script_vars.h"
#include "core/sjis_text.h"
#include "core/string_vars.h"
#include "core/text_expansion.h"
#include "text/choices.h"

#include <string>
#include <vector>

namespace korva {

namespace {

int CmdSetChoiceCursorPos(Engine& e) {
    const std::int32_t i = EvalInt(e);
    const std::int32_t x = EvalInt(e);
    const std::int32_t y = EvalInt(e);
    if (!e.operandFault)
        SetChoiceCursorPos(e, i, x, y);
    return 0;
}

// While the buffer cannot be had: Retry tries again, Cancel ends the program.
int CmdIconAlloc(Engine& e) {
    const std::int32_t bytes = EvalInt(e);
    if (e.operandFault)
        return 0;
    // Leaves the loop only with a buffer or through the -1 below, so a script that goes on after
    // this command has its buffer.
    while (!IconAlloc(e, bytes)) {
        if (ScriptMessageBox(e, Sjis("IconAllocに失敗しました"), BoxButtons::RetryCancel) !=
            IdRetry) {
            QuitEngineAfterError(e);
            return -1;
        }
    }
    return 0;
}

// The value operands up to the end of the instruction.
std::vector<std::int32_t> ValuesToEnd(Engine& e) {
    // The end is taken once, before the operands move the script position.
    const std::uint32_t end = InstrEnd(e);
    std::vector<std::int32_t> values;
    // The fault test stops the loop when the text ends early. The list may then hold a value from
    // the failed read, so callers test the flag before using it.
    while (e.scriptIP < end && !e.operandFault)
        values.push_back(EvalInt(e));
    return values;
}

// Stores the values from word `index`; every one must lie inside the
// buffer as allocated, else the program ends.
bool StoreIconData(Engine& e, std::int64_t index, const std::vector<std::int32_t>& values) {
    const std::int64_t size = e.choices.iconBytes;
    const auto count = static_cast<std::int64_t>(values.size());
    // The index counts 4-byte words while the size is in bytes. With 16 bytes, index 2 and two
    // values reach 8 + 8 = 16 and fit; index 3 reaches 12 + 8 = 20 and is refused. The whole range
    // is tested before the first store, so a refused call changes nothing.
    if (index < 0 || index * 4 > size || index * 4 + 4 * count > size) {
        ScriptError(e, "_set_icon_data 番号が高すぎますす (_set_icon_data)");
        return false;
    }
    for (std::int64_t k = 0; k < count; ++k)
        e.choices.iconData[static_cast<std::size_t>(index + k)] =
            values[static_cast<std::size_t>(k)];
    return true;
}

int CmdSetIconData(Engine& e) {
    const std::int32_t index = EvalInt(e);
    const std::vector<std::int32_t> values = ValuesToEnd(e);
    if (e.operandFault)
        return 0;
    return StoreIconData(e, index, values) ? 0 : -1;
}

// The index from a variable, which then holds the next free index.
int CmdSetIconDataVar(Engine& e) {
    const std::int32_t var = EvalVarRef(e);
    const std::vector<std::int32_t> values = ValuesToEnd(e);
    if (e.operandFault)
        return 0;
    // Fetched only after the operands are known to be good; until here `var` is just a reference.
    const std::int32_t index = GetVar(e, var);
    if (!StoreIconData(e, index, values))
        return -1;
    // With index 5 and three values the variable becomes 8, so repeated calls append. After a
    // refused store it keeps its old value.
    SetVar(e, var, static_cast<std::int32_t>(index + static_cast<std::int64_t>(values.size())));
    return 0;
}

// The getter is a template argument, so each query becomes its own plain Handler. The small
// functions below supply the exact signature it asks for.
template <std::int32_t (*Read)(const Engine&)> int CmdReadInto(Engine& e) {
    const std::int32_t var = EvalVarRef(e);
    if (!e.operandFault)
        SetVar(e, var, Read(e));
    return 0;
}

std::int32_t ChoiceCount(const Engine& e) {
    return GetChoiceCount(e);
}
std::int32_t SelectedChoice(const Engine& e) {
    return GetSelectedChoice(e);
}
std::int32_t StartMode(const Engine& e) {
    return e.choices.startMode;
}
std::int32_t IconValue(const Engine& e) {
    return e.choices.iconValue;
}

std::string TextOfChoice(Engine& e, const ChoiceEntry& c, bool expand) {
    return expand ? ExpandText(e, c.text, kExpandPlain) : c.text;
}

// V s, V offset, V i: the text with its NUL into string s from the offset.
template <bool Expand> int CmdGetChoiceText(Engine& e) {
    const std::int32_t s = EvalInt(e);
    const std::int32_t offset = EvalInt(e);
    const std::int32_t i = EvalInt(e);
    if (e.operandFault)
        return 0;
    // A null entry means no such choice: the string stays as it was and the script goes on.
    if (const ChoiceEntry* c = ChoiceAt(e, i, "_get_choice_text")) {
        std::string text = TextOfChoice(e, *c, Expand);
        // The NUL is made part of the text so that it is counted in the size written: "abc" is
        // written as 4 bytes.
        text.push_back('\0');
        WriteStrBytes(e, StrByteAddress(e, s, offset), text);
    }
    return 0;
}

// V s, V i: the text appended to string s.
template <bool Expand> int CmdCatChoiceText(Engine& e) {
    const std::int32_t s = EvalInt(e);
    const std::int32_t i = EvalInt(e);
    if (e.operandFault)
        return 0;
    if (const ChoiceEntry* c = ChoiceAt(e, i, "_cat_choice_text")) {
        std::string text = TextOfChoice(e, *c, Expand);
        text.push_back('\0');
        const std::int64_t start = StrByteAddress(e, s, 0);
        // The length already in use gives the place to write. With "ab" in the string and "cd" as
        // the text, three bytes go to start + 2, the NUL last, which leaves "abcd".
        const auto used = static_cast<std::int64_t>(StrBytesView(e, start).size());
        WriteStrBytes(e, start + used, text);
    }
    return 0;
}

int CmdClearKeyBindings(Engine& e) {
    ClearKeyBindings(e);
    return 0;
}

// V i, R x, R y, R w, R h.
int CmdGetChoiceRect(Engine& e) {
    const std::int32_t i = EvalInt(e);
    std::array<std::int32_t, 4> vars{};
    // All four references are read before the first SetVar, so a fault in the last one leaves
    // every variable untouched.
    for (std::int32_t& v : vars)
        v = EvalVarRef(e);
    if (e.operandFault)
        return 0;
    if (const ChoiceEntry* c = ChoiceAt(e, i, "_get_choice_rect")) {
        SetVar(e, vars[0], c->x);
        SetVar(e, vars[1], c->y);
        SetVar(e, vars[2], c->w);
        SetVar(e, vars[3], c->h);
    }
    return 0;
}

int CmdBindVirtualKey(Engine& e) {
    const std::int32_t code = EvalInt(e);
    const std::int32_t value = EvalInt(e);
    if (!e.operandFault)
        BindVirtualKey(e, code, 1, value);
    return 0;
}

// Uses the same call as CmdBindVirtualKey, with 0 in place of the 1 and a value of 0.
int CmdUnbindVirtualKey(Engine& e) {
    const std::int32_t code = EvalInt(e);
    if (!e.operandFault)
        BindVirtualKey(e, code, 0, 0);
    return 0;
}

int CmdClearWaitKeys(Engine& e) {
    e.waitKeyTable.fill(0);
    return 0;
}

int CmdSetWaitVirtualKey(Engine& e) {
    const std::int32_t code = EvalInt(e);
    const std::int32_t flag = EvalInt(e);
    if (e.operandFault)
        return 0;
    // The code indexes the table directly below, so it has to be tested first. A bad code is
    // reported and skipped; it does not end the program.
    if (code < 0 || code > 255) {
        ReportOnce(e, kLogKeyRange, [&] {
            return "_set_wait_virtual_key: virtual key " + std::to_string(code) +
                   " is outside 0-255";
        });
        return 0;
    }
    // Only the low byte of the flag is kept: 1 stays 1, but 256 is stored as 0.
    e.waitKeyTable[static_cast<std::size_t>(code)] = static_cast<std::uint8_t>(flag);
    return 0;
}

int CmdSetSelectStartMode(Engine& e) {
    const std::int32_t mode = EvalInt(e);
    if (!e.operandFault)
        e.choices.startMode = mode;
    return 0;
}

int CmdSetIconValue(Engine& e) {
    const std::int32_t v = EvalInt(e);
    if (!e.operandFault)
        e.choices.iconValue = v;
    return 0;
}

// V index, values: those beyond the table's 1024 entries are dropped.
int CmdSetIconTable(Engine& e) {
    const std::int32_t index = EvalInt(e);
    const std::vector<std::int32_t> values = ValuesToEnd(e);
    if (e.operandFault)
        return 0;
    for (std::size_t k = 0; k < values.size(); ++k) {
        // Computed in 64 bits, so an index near the int limit cannot wrap round into the table.
        const std::int64_t at = std::int64_t{index} + static_cast<std::int64_t>(k);
        if (at < 0 || at >= kIconTableSize) {
            ReportOnce(e, kLogIconDataRange, [&] {
                return "_set_icon_table: entry " + std::to_string(at) + " is outside 0-1023";
            });
            // Skips this entry only. Index 1022 with four values stores two and drops two; index
            // -1 with two values drops the first and stores the second in entry 0. StoreIconData,
            // by contrast, refuses the whole list.
            continue;
        }
        e.choices.iconTable[static_cast<std::size_t>(at)] = values[k];
    }
    return 0;
}

} // namespace

void FillIconLib(Engine& e) {
    // The position in this list is the sub-command number, so inserting or reordering entries
    // would renumber the commands for existing scripts. Its 21 entries match the icon lib's count
    // in library_dispatch.cpp; SetLibSubCommand refuses any beyond that.
    constexpr Handler subs[] = {
        &CmdSetChoiceCursorPos,
        &CmdIconAlloc,
        &CmdSetIconData,
        &CmdSetIconDataVar,
        &CmdReadInto<&ChoiceCount>,
        &CmdReadInto<&SelectedChoice>,
        &CmdGetChoiceText<true>,
        &CmdGetChoiceText<false>,
        &CmdCatChoiceText<true>,
        &CmdCatChoiceText<false>,
        &CmdClearKeyBindings,
        &CmdGetChoiceRect,
        &CmdBindVirtualKey,
        &CmdUnbindVirtualKey,
        &CmdClearWaitKeys,
        &CmdSetWaitVirtualKey,
        &CmdSetSelectStartMode,
        &CmdReadInto<&StartMode>,
        &CmdSetIconValue,
        &CmdReadInto<&IconValue>,
        &CmdSetIconTable,
    };
    for (int i = 0; i < static_cast<int>(std::size(subs)); ++i)
        SetLibSubCommand(e, CommandLib::IconLib, i, subs[i]);
}

} // namespace korva
