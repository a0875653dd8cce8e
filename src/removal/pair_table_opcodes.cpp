#include "removal/pair_table_opcodes.h"

#include "core/engine.h"
#include "core/log_kinds.h"
#include "core/message_box.h"
#include "core/operands.h"
#include "core/script_error.h"
#include "core/script_vars.h"
#include "core/sjis_text.h"

#include <algorithm>
#include <string>
#include <vector>

namespace korva {

namespace {

constexpr std::uint16_t kFirstExtension = 0x300;
constexpr int kExtensionSlots = 32;

struct Record {
    std::int8_t kind;
    std::int32_t argument;
};

Record ReadRecord(Engine& e) {
    auto kind = static_cast<std::int8_t>(GetByteOperand(e));
    auto argument = static_cast<std::int32_t>(GetDwordOperand(e));
    GetByteOperand(e); // not read by the commands
    return {kind, argument};
}

// An operand the reader cannot take: the plain box naming the reader, then
// the program ends.
int InvalidOperand(Engine& e, const char* reader) {
    ScriptMessageBox(e, reader, BoxButtons::Ok, BoxIcon::None);
    QuitEngine(e);
    return -1;
}

// The n pairs from base, when they lie inside ScriptVars; none (logged once)
// when they do not. A count below 1 is an empty table.
struct PairSpan {
    std::int32_t* first = nullptr;
    std::size_t count = 0;
};
std::optional<PairSpan> Pairs(Engine& e, std::int32_t base, std::int32_t n, const char* command) {
    if (n <= 0)
        return PairSpan{};
    const auto end = static_cast<std::int64_t>(base) + 2 * static_cast<std::int64_t>(n);
    if (base < 0 || end > static_cast<std::int64_t>(e.scriptVars.size())) {
        ReportOnce(e, kLogPairTableRange,
                   std::string(command) + ": the table of " + std::to_string(n) + " pairs from R" +
                       std::to_string(base) + " lies outside the variables");
        return std::nullopt;
    }
    return PairSpan{e.scriptVars.data() + base, static_cast<std::size_t>(n)};
}

std::int16_t Low16(std::int32_t v) {
    return static_cast<std::int16_t>(static_cast<std::uint32_t>(v) & 0xFFFF);
}

// Keys descending; equal keys by the signed low 16 bits of their values,
// descending; pairs equal in both keep their order. (A pass-by-pass exchange
// of neighbours on strict order gives exactly this stable order.)
void SortPairs(PairSpan t) {
    struct Pair {
        std::int32_t key, value;
    };
    std::vector<Pair> pairs(t.count);
    for (std::size_t i = 0; i < t.count; ++i)
        pairs[i] = {t.first[2 * i], t.first[2 * i + 1]};
    std::stable_sort(pairs.begin(), pairs.end(), [](const Pair& a, const Pair& b) {
        return a.key != b.key ? a.key > b.key : Low16(a.value) > Low16(b.value);
    });
    for (std::size_t i = 0; i < t.count; ++i) {
        t.first[2 * i] = pairs[i].key;
        t.first[2 * i + 1] = pairs[i].value;
    }
}

// V base, V n.
int SortPairsCommand(Engine& e) {
    bool ok = true;
    const std::int32_t base = GetValueInt(e, ok);
    if (!ok)
        return InvalidOperand(e, "GetValueInt");
    const std::int32_t n = GetValueInt(e, ok);
    if (!ok)
        return InvalidOperand(e, "GetValueInt");
    if (e.operandFault || n < 2)
        return 0;
    if (auto t = Pairs(e, base, n, "_sort_pairs"))
        SortPairs(*t);
    return 0;
}

// R dest, V base, V n, V a, V b: dest = how many pairs pass the test.
template <bool (*Passes)(std::int32_t key, std::int32_t value, std::int32_t a, std::int32_t b)>
int CountPairsCommand(Engine& e, const char* command) {
    bool ok = true;
    const std::int32_t dest = GetValueReg(e, ok);
    if (!ok)
        return InvalidOperand(e, "GetValueReg");
    std::int32_t v[4];
    for (std::int32_t& x : v) {
        x = GetValueInt(e, ok);
        if (!ok)
            return InvalidOperand(e, "GetValueInt");
    }
    if (e.operandFault)
        return 0;
    std::int32_t count = 0;
    if (auto t = Pairs(e, v[0], v[1], command)) {
        for (std::size_t i = 0; i < t->count; ++i)
            count += Passes(t->first[2 * i], t->first[2 * i + 1], v[2], v[3]) ? 1 : 0;
    }
    SetVar(e, dest, count);
    return 0;
}

bool InRange(std::int32_t, std::int32_t value, std::int32_t lo, std::int32_t hi) {
    return lo <= value && value <= hi;
}
bool Equal(std::int32_t key, std::int32_t value, std::int32_t k, std::int32_t v) {
    return key == k && value == v;
}

} // namespace

std::int32_t GetValueInt(Engine& e, bool& ok) {
    const Record r = ReadRecord(e);
    switch (r.kind) {
    case kExtConstant:
        return r.argument;
    case kExtVariable:
        return GetVar(e, r.argument);
    case kExtIndirect:
        return GetVar(e, GetVar(e, r.argument));
    default:
        ok = false;
        return 0;
    }
}

std::int32_t GetValueReg(Engine& e, bool& ok) {
    const Record r = ReadRecord(e);
    switch (r.kind) {
    case kExtVariable:
        return r.argument;
    case kExtIndirect:
        return GetVar(e, r.argument);
    default:
        ok = false;
        return 0;
    }
}

int ExtendPairLib(Engine& e) {
    switch (e.curInstr.opcode - kFirstExtension) {
    case 0:
        e.scriptIP += 4;
        return SortPairsCommand(e);
    case 1:
        e.scriptIP += 4;
        return CountPairsCommand<&InRange>(e, "_count_pairs_in_range");
    case 2:
        e.scriptIP += 4;
        return CountPairsCommand<&Equal>(e, "_count_pairs_equal");
    default:
        ScriptMessageBox(e, Sjis("未定義命令です"), BoxButtons::Ok);
        e.scriptIP = e.instrStart + e.curInstr.length;
        return 0;
    }
}

void FillPairTableSlots(Engine& e) {
    for (int k = 0; k < kExtensionSlots; ++k)
        e.opcodeTable[static_cast<std::size_t>(kFirstExtension + k)] = &ExtendPairLib;
}

} // namespace korva
