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

std::vector<std::uint8_t>* MutableText(Engine& e) {
    TextLevel* running = &e.levels[static_cast<std::size_t>(e.textLevel)];
    if (running->aliasOf >= 0) // an event handler in another level's text
        running = &e.levels[static_cast<std::size_t>(running->aliasOf)];
    TextLevel& level = *running;
    if (level.libIndex >= 0) {
        TextBuffer& lib = e.libTable[static_cast<std::size_t>(level.libIndex)];
        return lib ? &*lib : nullptr;
    }
    return level.text ? &*level.text : nullptr;
}

// True when n bytes are there at ScriptIP; otherwise the read is a fault of
// the script, ScriptIP moves to the end and the read gives 0.
bool Have(Engine& e, std::size_t n) {
    const auto& text = CurrentText(e);
    if (e.scriptIP <= text.size() && text.size() - e.scriptIP >= n)
        return true;
    e.operandFault = 1;
    ReportOnce(e, kLogOperandPastText, "operand read past the end of the script text");
    e.scriptIP = static_cast<std::uint32_t>(text.size());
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
    ReportOnce(e, kLogUndefinedArith,
               "expression without a defined result: " + std::to_string(a) + " divided by " +
                   std::to_string(b));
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

// The two stacks are not cleared: every entry is written before it is read
// (the base slot by the constructor), and an expression is evaluated for
// every operand of every instruction.
struct Evaluation {
    Evaluation() {
        value[0] = 0;
        var[0] = -1;
    }
    std::array<std::int32_t, kExprStackSize> value;
    std::array<std::int32_t, kExprStackSize> var;
    int top = 0; // the base slot is entry 0
};

// The evaluator shared by EvalInt and EvalVarRef.
void Evaluate(Engine& e, Evaluation& ev) {
    const auto& text = CurrentText(e);
    auto push = [&](std::int32_t value, std::int32_t var) {
        if (ev.top + 1 >= kExprStackSize) {
            ReportOnce(e, kLogExprStack, "expression deeper than the evaluation stack");
            ev.value[static_cast<std::size_t>(ev.top)] = value;
            ev.var[static_cast<std::size_t>(ev.top)] = var;
            return;
        }
        ++ev.top;
        ev.value[static_cast<std::size_t>(ev.top)] = value;
        ev.var[static_cast<std::size_t>(ev.top)] = var;
    };
    while (true) {
        if (!Have(e, 1))
            return;
        std::uint8_t item = text[e.scriptIP++];
        auto t = static_cast<std::size_t>(ev.top);
        auto below = static_cast<std::size_t>(ev.top > 0 ? ev.top - 1 : 0);
        switch (item) {
        case 0x00:
            return;
        case 0x01:
        case 0x02: {
            if (!Have(e, 4))
                return;
            auto word = Wrap(ReadU32(&text[e.scriptIP]));
            e.scriptIP += 4;
            if (item == 0x01)
                push(word, -1);
            else
                push(GetVar(e, word), word);
            break;
        }
        case 0x82:
            ev.var[t] = -1;
            break;
        case 0x83:
            ev.value[t] = Wrap(0u - static_cast<std::uint32_t>(ev.value[t]));
            ev.var[t] = -1;
            break;
        case 0x84:
            ev.value[t] = ~ev.value[t];
            ev.var[t] = -1;
            break;
        case 0x85:
            ev.value[t] = ev.value[t] == 0 ? 1 : 0;
            ev.var[t] = -1;
            break;
        case 0x86:
            ev.value[t] = ev.var[t];
            ev.var[t] = -1;
            break;
        case 0x87: {
            std::int32_t index = ev.value[t];
            ev.value[t] = GetVar(e, index);
            ev.var[t] = index;
            break;
        }
        default:
            if (item >= 0x88 && item <= 0x9B && item != 0x9A) {
                std::int32_t a = ev.value[below];
                std::int32_t b = ev.value[t];
                auto ua = static_cast<std::uint32_t>(a);
                auto ub = static_cast<std::uint32_t>(b);
                std::int32_t r = 0;
                switch (item) {
                case 0x88:
                    r = Wrap(ua * ub);
                    break;
                case 0x89:
                    r = Divide(e, a, b);
                    break;
                case 0x8A:
                    r = Remainder(e, a, b);
                    break;
                case 0x8B:
                    r = Wrap(ua + ub);
                    break;
                case 0x8C:
                    r = Wrap(ua - ub);
                    break;
                case 0x8D:
                    r = Wrap(ua << (ub & 31));
                    break;
                case 0x8E:
                    r = a >> (b & 31);
                    break;
                case 0x8F:
                    r = a >= b;
                    break;
                case 0x90:
                    r = a > b;
                    break;
                case 0x91:
                    r = a <= b;
                    break;
                case 0x92:
                    r = a < b;
                    break;
                case 0x93:
                    r = a == b;
                    break;
                case 0x94:
                    r = a != b;
                    break;
                case 0x95:
                    r = a & b;
                    break;
                case 0x96:
                    r = a ^ b;
                    break;
                case 0x97:
                    r = a | b;
                    break;
                case 0x98:
                    r = (a != 0 && b != 0);
                    break;
                case 0x99:
                    r = (a != 0 || b != 0);
                    break;
                case 0x9B:
                    SetVar(e, ev.var[below], b);
                    r = b;
                    break;
                }
                if (ev.top > 0)
                    --ev.top;
                ev.value[static_cast<std::size_t>(ev.top)] = r;
                ev.var[static_cast<std::size_t>(ev.top)] = -1;
            }
            // Any other byte is ignored.
            break;
        }
    }
}

} // namespace

std::int32_t EvalInt(Engine& e) {
    Evaluation ev;
    Evaluate(e, ev);
    return ev.value[static_cast<std::size_t>(ev.top)];
}

std::int32_t EvalVarRef(Engine& e) {
    Evaluation ev;
    Evaluate(e, ev);
    return ev.var[static_cast<std::size_t>(ev.top)];
}

std::string GetStrOperand(Engine& e) {
    const auto& text = CurrentText(e);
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
    std::uint32_t v = ReadU32(&CurrentText(e)[e.scriptIP]);
    e.scriptIP += 4;
    return v;
}

std::uint8_t GetByteOperand(Engine& e) {
    if (!Have(e, 1))
        return 0;
    return CurrentText(e)[e.scriptIP++];
}

void PutDwordOperand(Engine& e, std::uint32_t value) {
    if (!Have(e, 4))
        return;
    auto* text = MutableText(e);
    for (int i = 0; i < 4; ++i)
        (*text)[e.scriptIP + static_cast<std::uint32_t>(i)] =
            static_cast<std::uint8_t>(value >> (8 * i));
    e.scriptIP += 4;
}

void PutByteOperand(Engine& e, std::uint8_t value) {
    if (!Have(e, 1))
        return;
    (*MutableText(e))[e.scriptIP++] = value;
}

std::uint32_t InstrEnd(const Engine& e) {
    return e.instrStart + e.curInstr.length;
}

bool MoreOperands(const Engine& e) {
    return e.scriptIP != InstrEnd(e);
}

} // namespace korva
