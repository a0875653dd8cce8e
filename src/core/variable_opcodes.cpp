// Assignment, in-place arithmetic, variable blocks, random numbers and
// comparisons over ScriptVars. Arithmetic is 32-bit and wraps; the results the
// commands leave undefined (INT_MIN / -1, a random range of all 2^32 values)
// get a fixed value and a line in the debug log.
#include "core/data_opcodes.h"
#include "core/engine.h"
#include "core/log_kinds.h"
#include "core/operands.h"
#include "core/script_vars.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <limits>

namespace korva {

namespace {

using std::int32_t;
using std::int64_t;
using std::uint32_t;

constexpr int32_t kIntMin = std::numeric_limits<int32_t>::min();

int32_t Wrap(uint32_t v) {
    return static_cast<int32_t>(v);
}
uint32_t U(int32_t v) {
    return static_cast<uint32_t>(v);
}

// True while the instruction has operands left (its optional and repeated
// tails); an expression that overran the end does not make the loop go on.
bool HasMore(const Engine& e) {
    return e.scriptIP < InstrEnd(e);
}

void ReportUndefined(Engine& e, const char* what) {
    ReportOnce(e, kLogUndefinedArith, std::string("arithmetic without a defined result: ") + what);
}

// --- The operations ------------------------------------------------------

using BinaryOp = int32_t (*)(Engine&, int32_t, int32_t);
using UnaryOp = int32_t (*)(int32_t);

int32_t OpCopy(int32_t a) {
    return a;
}
int32_t OpNot(int32_t a) {
    return ~a;
}
int32_t OpNeg(int32_t a) {
    return Wrap(0u - U(a));
}
int32_t OpInc(int32_t a) {
    return Wrap(U(a) + 1u);
}
int32_t OpDec(int32_t a) {
    return Wrap(U(a) - 1u);
}

int32_t OpShl(Engine&, int32_t a, int32_t b) {
    return Wrap(U(a) << (U(b) & 31));
}
int32_t OpShr(Engine&, int32_t a, int32_t b) {
    return Wrap(U(a) >> (U(b) & 31));
}
int32_t OpSar(Engine&, int32_t a, int32_t b) {
    return a >> (U(b) & 31);
}
int32_t OpRol(Engine&, int32_t a, int32_t b) {
    return Wrap(std::rotl(U(a), static_cast<int>(U(b) & 31)));
}
int32_t OpRor(Engine&, int32_t a, int32_t b) {
    return Wrap(std::rotr(U(a), static_cast<int>(U(b) & 31)));
}
int32_t OpAnd(Engine&, int32_t a, int32_t b) {
    return a & b;
}
int32_t OpOr(Engine&, int32_t a, int32_t b) {
    return a | b;
}
int32_t OpXor(Engine&, int32_t a, int32_t b) {
    return a ^ b;
}
int32_t OpBitOn(Engine&, int32_t a, int32_t b) {
    return Wrap(U(a) | (1u << (U(b) & 31)));
}
int32_t OpBitOff(Engine&, int32_t a, int32_t b) {
    return Wrap(U(a) & ~(1u << (U(b) & 31)));
}
int32_t OpAdd(Engine&, int32_t a, int32_t b) {
    return Wrap(U(a) + U(b));
}
int32_t OpSub(Engine&, int32_t a, int32_t b) {
    return Wrap(U(a) - U(b));
}
int32_t OpMul(Engine&, int32_t a, int32_t b) {
    return Wrap(U(a) * U(b));
}
// The division family gives 0 when either side is 0.
int32_t OpUDiv(Engine&, int32_t a, int32_t b) {
    return (a == 0 || b == 0) ? 0 : Wrap(U(a) / U(b));
}
int32_t OpUMod(Engine&, int32_t a, int32_t b) {
    return (a == 0 || b == 0) ? 0 : Wrap(U(a) % U(b));
}
int32_t OpDiv(Engine& e, int32_t a, int32_t b) {
    if (a == 0 || b == 0)
        return 0;
    if (a == kIntMin && b == -1) {
        ReportUndefined(e, "-2147483648 / -1");
        return kIntMin;
    }
    return a / b;
}
int32_t OpMod(Engine& e, int32_t a, int32_t b) {
    if (a == 0 || b == 0)
        return 0;
    if (a == kIntMin && b == -1) {
        ReportUndefined(e, "-2147483648 % -1");
        return 0;
    }
    return a % b;
}

// --- Handler shapes ---------------------------------------------------------

// R d, V a, V b: d = a op b.
template <BinaryOp Op> int LetBinary(Engine& e) {
    e.scriptIP += 4;
    int32_t d = EvalVarRef(e);
    int32_t a = EvalInt(e);
    int32_t b = EvalInt(e);
    SetVar(e, d, Op(e, a, b));
    return 0;
}

// R d, V a: d = op a.
template <UnaryOp Op> int LetUnary(Engine& e) {
    e.scriptIP += 4;
    int32_t d = EvalVarRef(e);
    int32_t a = EvalInt(e);
    SetVar(e, d, Op(a));
    return 0;
}

// R v, V a: v = v op a, v read after a was evaluated.
template <BinaryOp Op> int InPlaceBinary(Engine& e) {
    e.scriptIP += 4;
    int32_t v = EvalVarRef(e);
    int32_t a = EvalInt(e);
    SetVar(e, v, Op(e, GetVar(e, v), a));
    return 0;
}

// R v: v = op v.
template <UnaryOp Op> int InPlaceUnary(Engine& e) {
    e.scriptIP += 4;
    int32_t v = EvalVarRef(e);
    SetVar(e, v, Op(GetVar(e, v)));
    return 0;
}

// --- Strided blocks ------------------------------------------------------------

int64_t FloorDiv(int64_t a, int64_t b) {
    int64_t q = a / b;
    if (a % b != 0 && ((a < 0) != (b < 0)))
        --q;
    return q;
}
int64_t CeilDiv(int64_t a, int64_t b) {
    int64_t q = a / b;
    if (a % b != 0 && ((a < 0) == (b < 0)))
        ++q;
    return q;
}

// The steps k of [0, count) at which base + k * step lies inside ScriptVars,
// as [first, last): a block walk touches the array only there, so a huge
// count or a walk that leaves the array costs no more than the array.
struct StepRange {
    int64_t first = 0, last = 0;
    bool Whole(int64_t count) const { return first == 0 && last == count; }
};

StepRange InRangeSteps(const Engine& e, int64_t base, int64_t step, int64_t count) {
    const auto size = static_cast<int64_t>(e.scriptVars.size());
    if (count <= 0)
        return {};
    if (step == 0)
        return (base >= 0 && base < size) ? StepRange{0, count} : StepRange{};
    int64_t lo = 0, hi = 0;
    if (step > 0) {
        lo = CeilDiv(-base, step);
        hi = FloorDiv(size - 1 - base, step);
    } else {
        lo = CeilDiv(size - 1 - base, step);
        hi = FloorDiv(-base, step);
    }
    StepRange r{std::max<int64_t>(lo, 0), std::min<int64_t>(hi + 1, count)};
    if (r.last <= r.first)
        return {};
    return r;
}

void ReportBlock(Engine& e, int64_t base) {
    ReportOnce(e, kLogVarRange,
               "variable block leaves the variables at index " + std::to_string(base));
}

void ClearVars(Engine& e, int32_t i, int32_t j) {
    int64_t lo = std::min(i, j), hi = std::max(i, j);
    const auto size = static_cast<int64_t>(e.scriptVars.size());
    int64_t first = std::max<int64_t>(lo, 0), last = std::min<int64_t>(hi, size - 1);
    if (first != lo || last != hi)
        ReportBlock(e, first != lo ? lo : hi);
    for (int64_t k = first; k <= last; ++k)
        e.scriptVars[static_cast<std::size_t>(k)] = 0;
}

void FillVars(Engine& e, int32_t start, int32_t count, int32_t value, int32_t step) {
    if (count <= 0)
        return;
    StepRange r = InRangeSteps(e, start, step, count);
    if (!r.Whole(count))
        ReportBlock(e, start);
    if (step == 0) {
        // Every step writes the same variable with the same value.
        if (r.last > r.first)
            e.scriptVars[static_cast<std::size_t>(start)] = value;
        return;
    }
    for (int64_t k = r.first; k < r.last; ++k)
        e.scriptVars[static_cast<std::size_t>(start + k * step)] = value;
}

// One element at a time in increasing order, so overlapping copies repeat or
// shift as the element order makes them.
void CopyVars(Engine& e, int32_t src, int32_t dst, int32_t count, int32_t sstep, int32_t dstep) {
    if (count <= 0)
        return;
    auto copyStep = [&](int64_t k) {
        int64_t from = src + k * sstep, to = dst + k * dstep;
        int32_t v = VarInRange(e, from) ? e.scriptVars[static_cast<std::size_t>(from)] : 0;
        e.scriptVars[static_cast<std::size_t>(to)] = v;
    };
    StepRange reads = InRangeSteps(e, src, sstep, count);
    StepRange writes = InRangeSteps(e, dst, dstep, count);
    if (!reads.Whole(count) || !writes.Whole(count))
        ReportBlock(e, !writes.Whole(count) ? dst : src);
    if (writes.last <= writes.first)
        return;
    if (dstep == 0) {
        // Only one variable is written. With a fixed source every step is the
        // same; otherwise the source passes the destination at most once, so
        // the last two steps leave what the whole walk leaves.
        if (sstep == 0) {
            copyStep(0);
            return;
        }
        for (int64_t k = std::max<int64_t>(count - 2, 0); k < count; ++k)
            copyStep(k);
        return;
    }
    for (int64_t k = writes.first; k < writes.last; ++k)
        copyStep(k);
}

// R s, V count, [V value = 0], [V step = 1] with the start given either way.
int FillVarsWith(Engine& e, bool startByValue) {
    e.scriptIP += 4;
    int32_t start = startByValue ? EvalInt(e) : EvalVarRef(e);
    int32_t count = EvalInt(e);
    int32_t value = HasMore(e) ? EvalInt(e) : 0;
    int32_t step = HasMore(e) ? EvalInt(e) : 1;
    FillVars(e, start, count, value, step);
    return 0;
}

int CopyVarsWith(Engine& e, bool byValue) {
    e.scriptIP += 4;
    int32_t src = byValue ? EvalInt(e) : EvalVarRef(e);
    int32_t dst = byValue ? EvalInt(e) : EvalVarRef(e);
    int32_t count = EvalInt(e);
    int32_t sstep = HasMore(e) ? EvalInt(e) : 1;
    int32_t dstep = HasMore(e) ? EvalInt(e) : sstep;
    CopyVars(e, src, dst, count, sstep, dstep);
    return 0;
}

// --- Random numbers ------------------------------------------------------------

// The classic linear congruential generator: 15 bits per draw.
int32_t NextRandom(Engine& e) {
    e.randSeed = e.randSeed * 214013u + 2531011u;
    return static_cast<int32_t>((e.randSeed >> 16) & 0x7FFF);
}

// --- Handlers ---------------------------------------------------------------------

int CmdArrayGet(Engine& e) {
    e.scriptIP += 4;
    int32_t d = EvalVarRef(e);
    uint32_t index = 0;
    while (HasMore(e))
        index += U(EvalInt(e));
    SetVar(e, d, GetVar(e, Wrap(index)));
    return 0;
}

int CmdArraySet(Engine& e) {
    e.scriptIP += 4;
    uint32_t index = 0;
    int32_t last = 0;
    bool any = false;
    while (HasMore(e)) {
        int32_t v = EvalInt(e);
        if (any)
            index += U(last);
        last = v;
        any = true;
    }
    SetVar(e, Wrap(index), last);
    return 0;
}

int CmdRand(Engine& e) {
    e.scriptIP += 4;
    int32_t d = EvalVarRef(e);
    int32_t a = EvalInt(e);
    int32_t b = EvalInt(e);
    int32_t lo = std::min(a, b);
    int32_t n = Wrap(U(std::max(a, b)) - U(lo) + 1u);
    int32_t r = NextRandom(e);
    if (n == 0) {
        // All 2^32 values: r mod 2^32 is r itself, so the draw lands in the
        // range's lowest 32768 values as every range wider than a draw does.
        ReportUndefined(e, "random range of all 2^32 values");
        SetVar(e, d, Wrap(U(lo) + U(r)));
        return 0;
    }
    SetVar(e, d, Wrap(U(lo) + U(r % n)));
    return 0;
}

int CmdSrand(Engine& e) {
    e.scriptIP += 4;
    int32_t seed = EvalInt(e);
    e.randSeed = seed == -1 ? static_cast<uint32_t>(e.host.CalendarTime()) : U(seed);
    return 0;
}

int CmdClearVars(Engine& e) {
    e.scriptIP += 4;
    int32_t i = EvalVarRef(e);
    int32_t j = EvalVarRef(e);
    ClearVars(e, i, j);
    return 0;
}

int CmdClearVarsByValue(Engine& e) {
    e.scriptIP += 4;
    int32_t i = EvalInt(e);
    int32_t j = EvalInt(e);
    ClearVars(e, i, j);
    return 0;
}

int CmdDivMod(Engine& e) {
    e.scriptIP += 4;
    int32_t q = EvalVarRef(e);
    int32_t r = EvalVarRef(e);
    int32_t a = EvalInt(e);
    int32_t b = EvalInt(e);
    int32_t quotient = OpDiv(e, a, b);
    int32_t remainder = (a == 0 || b == 0) ? 0 : Wrap(U(a) - U(quotient) * U(b));
    SetVar(e, q, quotient);
    SetVar(e, r, remainder);
    return 0;
}

int CmdFillVars(Engine& e) {
    return FillVarsWith(e, false);
}
int CmdFillVarsByValue(Engine& e) {
    return FillVarsWith(e, true);
}
int CmdCopyVars(Engine& e) {
    return CopyVarsWith(e, false);
}
int CmdCopyVarsByValue(Engine& e) {
    return CopyVarsWith(e, true);
}

int CmdEval(Engine& e) {
    e.scriptIP += 4;
    EvalInt(e);
    while (HasMore(e))
        EvalInt(e);
    return 0;
}

int CmdSwap(Engine& e) {
    e.scriptIP += 4;
    int32_t i = EvalVarRef(e);
    int32_t j = EvalVarRef(e);
    int32_t vi = GetVar(e, i);
    int32_t vj = GetVar(e, j);
    SetVar(e, i, vj);
    SetVar(e, j, vi);
    return 0;
}

int CmdCompare(Engine& e) {
    e.scriptIP += 4;
    int32_t d = EvalVarRef(e);
    int32_t result = 0;
    while (HasMore(e)) {
        int32_t a = EvalInt(e);
        if (!HasMore(e))
            break; // a value without its partner compares with nothing
        int32_t b = EvalInt(e);
        if (a != b) {
            result = a > b ? 1 : -1;
            e.scriptIP = InstrEnd(e); // the later pairs are not evaluated
            break;
        }
    }
    SetVar(e, d, result);
    return 0;
}

} // namespace

void FillVariableOpcodes(Engine& e) {
    auto& t = e.opcodeTable;
    t[0x200] = &LetUnary<&OpCopy>;
    t[0x201] = &LetUnary<&OpNot>;
    t[0x202] = &LetUnary<&OpNeg>;
    t[0x203] = t[0x271] = &LetBinary<&OpShl>;
    t[0x204] = &LetBinary<&OpShr>;
    t[0x205] = &LetBinary<&OpRol>;
    t[0x206] = &LetBinary<&OpRor>;
    t[0x207] = &LetBinary<&OpAnd>;
    t[0x208] = &LetBinary<&OpOr>;
    t[0x209] = &LetBinary<&OpXor>;
    t[0x20A] = &LetBinary<&OpBitOn>;
    t[0x20B] = &LetBinary<&OpBitOff>;
    t[0x20C] = &LetBinary<&OpAdd>;
    t[0x20D] = &LetBinary<&OpSub>;
    t[0x20E] = t[0x20F] = &LetBinary<&OpMul>;
    t[0x210] = &LetBinary<&OpUDiv>;
    t[0x211] = &LetBinary<&OpDiv>;
    t[0x212] = &LetBinary<&OpUMod>;
    t[0x213] = &LetBinary<&OpMod>;
    t[0x214] = &CmdArrayGet;
    t[0x215] = &CmdArraySet;
    t[0x23C] = &CmdRand;
    t[0x23D] = &CmdSrand;
    t[0x23E] = &CmdClearVars;
    t[0x23F] = &CmdDivMod;
    t[0x24B] = &CmdFillVars;
    t[0x24C] = &CmdCopyVars;
    t[0x24D] = &CmdEval;
    t[0x250] = &CmdSwap;
    t[0x252] = &CmdCompare;
    t[0x253] = &CmdClearVarsByValue;
    t[0x254] = &CmdFillVarsByValue;
    t[0x255] = &CmdCopyVarsByValue;
    t[0x25C] = &InPlaceUnary<&OpInc>;
    t[0x25D] = &InPlaceUnary<&OpDec>;
    t[0x25E] = &InPlaceUnary<&OpNot>;
    t[0x25F] = &InPlaceUnary<&OpNeg>;
    t[0x260] = t[0x272] = &InPlaceBinary<&OpShl>;
    t[0x261] = &InPlaceBinary<&OpShr>;
    t[0x262] = &InPlaceBinary<&OpRol>;
    t[0x263] = &InPlaceBinary<&OpRor>;
    t[0x264] = &InPlaceBinary<&OpAnd>;
    t[0x265] = &InPlaceBinary<&OpOr>;
    t[0x266] = &InPlaceBinary<&OpXor>;
    t[0x267] = &InPlaceBinary<&OpBitOn>;
    t[0x268] = &InPlaceBinary<&OpBitOff>;
    t[0x269] = &InPlaceBinary<&OpAdd>;
    t[0x26A] = &InPlaceBinary<&OpSub>;
    t[0x26B] = t[0x26C] = &InPlaceBinary<&OpMul>;
    t[0x26D] = &InPlaceBinary<&OpUDiv>;
    t[0x26E] = &InPlaceBinary<&OpDiv>;
    t[0x26F] = &InPlaceBinary<&OpUMod>;
    t[0x270] = &InPlaceBinary<&OpMod>;
    t[0x273] = &LetBinary<&OpSar>;
    t[0x274] = &InPlaceBinary<&OpSar>;
}

} // namespace korva
