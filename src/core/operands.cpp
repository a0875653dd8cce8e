#include "core/operands.h"

#include "core/engine.h"
#include "core/log_kinds.h"
#include "core/script_vars.h"

#include <array>
#include <cstring>
#include <string>

namespace korva {

namespace {

constexpr int kExprStackSize = 1024;

// A read that would pass the end of the running text is a fault of the
// script: ScriptIP moves to the end and the read gives 0; the slice loop
// then reports the broken instruction.
[[gnu::cold, gnu::noinline]] void OperandPastText(Engine& e) {
    e.operandFault = 1;
    ReportOnce(e, kLogOperandPastText, "operand read past the end of the script text");
    e.scriptIP = static_cast<std::uint32_t>(e.runningText->size());
}

// True when n bytes are there at ScriptIP; otherwise the fault above.
bool Have(Engine& e, std::size_t n) {
    const std::size_t size = e.runningText->size();
    if (e.scriptIP <= size && size - e.scriptIP >= n)
        return true;
    OperandPastText(e);
    return false;
}

std::uint32_t ReadU32(const std::uint8_t* p) {
    return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
           static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

// Signed 32-bit arithmetic that wraps instead of overflowing. A division or
// remainder by zero gives 0, INT_MIN / -1 gives INT_MIN and INT_MIN % -1
// gives 0; the first of these is written to the debug log.
std::int32_t Wrap(std::uint32_t v) {
    return static_cast<std::int32_t>(v);
}
void ReportUndefinedDivision(Engine& e, std::int32_t a, std::int32_t b) {
    ReportOnce(e, kLogUndefinedArith, [&] {
        return "expression without a defined result: " + std::to_string(a) + " divided by " +
               std::to_string(b);
    });
}
std::int32_t Divide(Engine& e, std::int32_t a, std::int32_t b) {
    if (b == 0 || (b == -1 && a == INT32_MIN)) {
        ReportUndefinedDivision(e, a, b);
        return b == 0 ? 0 : INT32_MIN;
    }
    return a / b;
}
std::int32_t Remainder(Engine& e, std::int32_t a, std::int32_t b) {
    if (b == 0 || (b == -1 && a == INT32_MIN)) {
        ReportUndefinedDivision(e, a, b);
        return 0;
    }
    return a % b;
}

// What an expression leaves on top: its value and the variable it names
// (-1 when it names none).
struct ExprResult {
    std::int32_t value = 0;
    std::int32_t var = -1;
};

// ScriptVars[index] read without a call when the index is in range; the
// checked read logs one that is not.
[[gnu::always_inline]] inline std::int32_t VarAt(Engine& e, std::int32_t index) {
    if (index >= 0 && static_cast<std::size_t>(index) < e.scriptVars.size())
        return e.scriptVars[static_cast<std::size_t>(index)];
    return GetVar(e, index);
}

// The items that pop two entries (a below, b on top) and push one result
// that names no variable.
bool IsBinary(std::uint8_t item) {
    return item >= 0x88 && item <= 0x9B && item != 0x9A;
}
// `varA` is the variable a names (the assignment's left side).
std::int32_t Binary(Engine& e, std::uint8_t item, std::int32_t a, std::int32_t varA,
                    std::int32_t b) {
    const auto ua = static_cast<std::uint32_t>(a);
    const auto ub = static_cast<std::uint32_t>(b);
    switch (item) {
    case 0x88:
        return Wrap(ua * ub);
    case 0x89:
        return Divide(e, a, b);
    case 0x8A:
        return Remainder(e, a, b);
    case 0x8B:
        return Wrap(ua + ub);
    case 0x8C:
        return Wrap(ua - ub);
    case 0x8D:
        return Wrap(ua << (ub & 31));
    case 0x8E:
        return a >> (b & 31);
    case 0x8F:
        return a >= b;
    case 0x90:
        return a > b;
    case 0x91:
        return a <= b;
    case 0x92:
        return a < b;
    case 0x93:
        return a == b;
    case 0x94:
        return a != b;
    case 0x95:
        return a & b;
    case 0x96:
        return a ^ b;
    case 0x97:
        return a | b;
    case 0x98:
        return a != 0 && b != 0;
    case 0x99:
        return a != 0 || b != 0;
    case 0x9B:
        SetVar(e, varA, b);
        return b;
    default:
        return 0;
    }
}

// One operand of a simple expression: 01 or 02 and its word, read as an
// item; its value and the variable it names.
[[gnu::always_inline]] inline ExprResult SimpleOperand(Engine& e, const std::uint8_t* p) {
    const std::int32_t word = Wrap(ReadU32(p + 1));
    return p[0] == 0x01 ? ExprResult{word, -1} : ExprResult{VarAt(e, word), word};
}
bool IsSimpleOperand(const std::uint8_t* p) {
    return p[0] == 0x01 || p[0] == 0x02;
}

// The evaluator on its two stacks, from p on (inside the running text, whose
// bytes run from base to end). The stacks are locals that are not cleared:
// every entry is written before it is read.
[[gnu::noinline]] ExprResult EvaluateOnStacks(Engine& e, const std::uint8_t* const base,
                                              const std::uint8_t* p,
                                              const std::uint8_t* const end) {
    std::array<std::int32_t, kExprStackSize> value;
    std::array<std::int32_t, kExprStackSize> var;
    std::size_t top = 0; // the base slot is entry 0
    value[0] = 0;
    var[0] = -1;
    auto push = [&](std::int32_t v, std::int32_t index) {
        if (top + 1 >= kExprStackSize)
            ReportOnce(e, kLogExprStack, "expression deeper than the evaluation stack");
        else
            ++top;
        value[top] = v;
        var[top] = index;
    };
    while (true) {
        if (p == end) {
            OperandPastText(e);
            return {value[top], var[top]};
        }
        std::uint8_t item = *p++;
        const std::size_t t = top;
        const std::size_t below = top > 0 ? top - 1 : 0;
        switch (item) {
        case 0x00:
            e.scriptIP = static_cast<std::uint32_t>(p - base);
            return {value[top], var[top]};
        case 0x01:
        case 0x02: {
            if (end - p < 4) {
                OperandPastText(e);
                return {value[top], var[top]};
            }
            auto word = Wrap(ReadU32(p));
            p += 4;
            if (item == 0x01)
                push(word, -1);
            else
                push(VarAt(e, word), word);
            break;
        }
        case 0x82:
            var[t] = -1;
            break;
        case 0x83:
            value[t] = Wrap(0u - static_cast<std::uint32_t>(value[t]));
            var[t] = -1;
            break;
        case 0x84:
            value[t] = ~value[t];
            var[t] = -1;
            break;
        case 0x85:
            value[t] = value[t] == 0 ? 1 : 0;
            var[t] = -1;
            break;
        case 0x86:
            value[t] = var[t];
            var[t] = -1;
            break;
        case 0x87: {
            std::int32_t index = value[t];
            value[t] = VarAt(e, index);
            var[t] = index;
            break;
        }
        default:
            if (IsBinary(item)) {
                const std::int32_t r = Binary(e, item, value[below], var[below], value[t]);
                top = below;
                value[top] = r;
                var[top] = -1;
            }
            // Any other byte is ignored.
            break;
        }
    }
}

// The evaluator shared by EvalInt and EvalVarRef. It walks a local pointer
// over the running text, bounded by the text's end (nothing that runs inside
// an expression changes the text). Most operands are one constant or one
// variable (01 or 02, its word, 00), or two of them and one binary item, as
// in a loop's test: those are read here without the stacks.
[[gnu::always_inline]] inline ExprResult Evaluate(Engine& e) {
    const std::uint8_t* const base = e.runningText->data();
    const std::uint8_t* const end = base + e.runningText->size();
    if (e.scriptIP > e.runningText->size()) {
        OperandPastText(e);
        return {};
    }
    const std::uint8_t* p = base + e.scriptIP;
    if (end - p >= 6 && p[5] == 0x00 && IsSimpleOperand(p)) {
        e.scriptIP += 6;
        return SimpleOperand(e, p);
    }
    if (end - p >= 12 && p[11] == 0x00 && IsBinary(p[10]) && IsSimpleOperand(p) &&
        IsSimpleOperand(p + 5)) {
        const ExprResult a = SimpleOperand(e, p);
        const ExprResult b = SimpleOperand(e, p + 5);
        e.scriptIP += 12;
        return {Binary(e, p[10], a.value, a.var, b.value), -1};
    }
    return EvaluateOnStacks(e, base, p, end);
}

} // namespace

std::int32_t EvalInt(Engine& e) {
    return Evaluate(e).value;
}

std::int32_t EvalVarRef(Engine& e) {
    return Evaluate(e).var;
}

std::string GetStrOperand(Engine& e) {
    const auto& text = *e.runningText;
    if (e.scriptIP >= text.size()) {
        Have(e, 1);
        return {};
    }
    const auto* start = text.data() + e.scriptIP;
    std::size_t left = text.size() - e.scriptIP;
    const void* nul = std::memchr(start, 0, left);
    if (!nul) {
        // A text without its NUL runs to the end: a broken instruction.
        Have(e, left + 1);
        return std::string(reinterpret_cast<const char*>(start), left);
    }
    auto len = static_cast<std::size_t>(static_cast<const std::uint8_t*>(nul) - start);
    e.scriptIP += static_cast<std::uint32_t>(len + 1);
    return std::string(reinterpret_cast<const char*>(start), len);
}

std::uint32_t GetDwordOperand(Engine& e) {
    if (!Have(e, 4))
        return 0;
    std::uint32_t v = ReadU32(e.runningText->data() + e.scriptIP);
    e.scriptIP += 4;
    return v;
}

std::uint8_t GetByteOperand(Engine& e) {
    if (!Have(e, 1))
        return 0;
    return (*e.runningText)[e.scriptIP++];
}

void PutDwordOperand(Engine& e, std::uint32_t value) {
    if (!Have(e, 4))
        return;
    std::uint8_t* at = e.runningText->data() + e.scriptIP;
    for (int i = 0; i < 4; ++i)
        at[i] = static_cast<std::uint8_t>(value >> (8 * i));
    e.scriptIP += 4;
}

void PutByteOperand(Engine& e, std::uint8_t value) {
    if (!Have(e, 1))
        return;
    (*e.runningText)[e.scriptIP++] = value;
}

std::uint32_t InstrEnd(const Engine& e) {
    return e.instrStart + e.curInstr.length;
}

bool MoreOperands(const Engine& e) {
    return e.scriptIP != InstrEnd(e);
}

} // namespace korva
