/*
 * Handles the extension opcodes: each handler takes a sub-command byte through ReadSub, then reads
 * that sub-command's operands in script order and acts on them. Extend00 passes its operands on to
 * the screen effects. Extend01 works on the one GaugeState in e.gauge, whose pixel positions come
 * from per mille operands through Clamped and go back to the script through GaugePerMilleOf.
 * Extend02 scans the script variables, with InsideVars keeping the scan within the array.
 * Sub-commands without a case end in Undefined, which skips the whole instruction.
 */
#include "commands/extension_commands.h"

#include "core/engine.h"
#include "core/message_box.h"
#include "core/operands.h"
#include "core/script_vars.h"
#include "core/sjis_text.h"
#include "graphics/screen_effects.h"
#include "text/gauge.h"

#include <algorithm>

namespace korva {

namespace {

constexpr int kFirstExtension = 0x300, kExtensionCount = 32;

// The byte is taken as signed, so 0xFF arrives as -1 and lands in the default case of the callers.
std::int8_t ReadSub(Engine& e) {
    e.scriptIP += 4;
    return static_cast<std::int8_t>(GetByteOperand(e));
}

// The operands of an unknown sub-command cannot be parsed, so scriptIP is set to the instruction's
// end instead of being moved on by reading them. The script goes on after the box.
int Undefined(Engine& e, const char* text) {
    ScriptMessageBox(e, Sjis(text), BoxButtons::Ok);
    e.scriptIP = InstrEnd(e);
    return 0;
}

// Values under the range end at low and values over 1000 per mille at kGaugePixels, so low must
// not exceed kGaugePixels.
int Clamped(int perMille, int low) {
    return std::clamp(GaugePixelsOf(perMille), low, kGaugePixels);
}

// The variables from first to first + count - 1 that lie in ScriptVars.
struct VarRange {
    // Half open: end is one past the last variable, and begin == end means there is nothing to
    // scan.
    std::int64_t begin, end;
};

// Sums are made in 64 bits so that first + count cannot overflow. With 100 variables, first 95 and
// count 10 give 95 to 100, and first -3 with count 5 gives 0 to 2. A negative count gives an empty
// range.
VarRange InsideVars(const Engine& e, std::int64_t first, std::int64_t count) {
    const std::int64_t size = static_cast<std::int64_t>(e.scriptVars.size());
    return {std::clamp<std::int64_t>(first, 0, size),
            std::clamp<std::int64_t>(first + std::max<std::int64_t>(count, 0), 0, size)};
}

} // namespace

// Both conversions multiply in 64 bits before dividing. As both truncate, a round trip can lose a
// little: were kGaugePixels 400, 333 per mille would give 133 pixels, and those 332 per mille.
int GaugePixelsOf(int perMille) {
    return static_cast<int>(static_cast<std::int64_t>(perMille) * kGaugePixels / 1000);
}

int GaugePerMilleOf(int pixels) {
    return static_cast<int>(static_cast<std::int64_t>(pixels) * 1000 / kGaugePixels);
}

int Extend00(Engine& e) {
    switch (ReadSub(e)) {
    case 0:
        InitWaveTable(e);
        InitRuleFadeTable(e);
        SetEffectScreenSize(e);
        return 0;
    case 1: {
        const std::int32_t type = EvalInt(e);
        const std::int32_t screen = EvalInt(e);
        const std::int32_t source = EvalInt(e);
        if (!e.operandFault)
            ScreenEffect(e, e.app.mainWindow, screen, source, type);
        return 0;
    }
    // All five operands are read before the fault check, so the effect does not start on a
    // half-read instruction. The delay keeps its low 16 bits only: 65537 becomes 1.
    case 2: {
        const std::int32_t screen = EvalInt(e);
        const std::int32_t source = EvalInt(e);
        const std::int32_t delay = EvalInt(e);
        const std::int32_t step = EvalInt(e);
        const std::int32_t end = EvalInt(e);
        if (!e.operandFault)
            ScrollEffect(e, e.app.mainWindow, screen, source, static_cast<std::uint16_t>(delay),
                         step, end);
        return 0;
    }
    default:
        return Undefined(e, "未定義命令です extend00");
    }
}

// Positions come in pairs of a current and a target value. Setting both places the part at once;
// setting the target alone leaves the current value where it is.
int Extend01(Engine& e) {
    GaugeState& g = e.gauge;
    const std::int8_t sub = ReadSub(e);
    // The sub-commands that store into a variable name it first.
    auto store = [&](std::int32_t value) {
        // The value was worked out by the caller before this operand is read. A faulty reference
        // leaves the variables as they were.
        const std::int32_t var = EvalVarRef(e);
        if (!e.operandFault)
            SetVar(e, var, value);
    };
    switch (sub) {
    case 0:
        g.animate = 0;
        g.hidden = EvalInt(e);
        break;
    case 1:
        g.animate = 0;
        GaugeResetIfZero(e, g.hidden);
        break;
    case 2:
        g.animate = EvalInt(e);
        break;
    case 3:
        store(g.animate);
        break;
    case 4:
        g.target = EvalInt(e);
        break;
    case 5: {
        const std::int32_t advance = EvalInt(e);
        if (!e.operandFault)
            GaugeRedraw(e, advance);
        break;
    }
    case 6:
        // The pointer is held at 9 pixels or more, so 0 per mille also gives 9.
        g.pointerCurrent = g.pointerTarget = Clamped(EvalInt(e), 9);
        break;
    case 7:
        g.pointerTarget = Clamped(EvalInt(e), 9);
        break;
    case 8:
        store(g.pointerCurrent);
        break;
    case 9:
        store(g.pointerTarget);
        break;
    case 10:
        store(GaugePerMilleOf(g.pointerCurrent));
        break;
    case 11:
        store(GaugePerMilleOf(g.pointerTarget));
        break;
    case 12: {
        const std::int32_t p = EvalInt(e);
        // Zero is kept as a value of its own below the 9 pixel minimum; a negative operand becomes
        // 9. Setting the marker also restarts the blink phase that sub-command 14 asks about.
        g.marker = p == 0 ? 0 : Clamped(p, 9);
        g.blinkPhase = 0;
        break;
    }
    case 13:
        // Phase 6 is the first that sub-command 14 reports as 1, so this makes it report 1
        // straight away.
        g.blinkPhase = 6;
        break;
    case 14:
        store(g.blinkPhase >= 6 ? 1 : 0);
        break;
    case 15:
        g.levelCurrent = g.levelTarget = Clamped(EvalInt(e), 0);
        break;
    case 16:
        g.levelTarget = Clamped(EvalInt(e), 0);
        break;
    case 17: {
        const std::int32_t p = EvalInt(e);
        // Only -1 passes unclamped; other negative values become 0.
        g.split = p == -1 ? -1 : Clamped(p, 0);
        break;
    }
    case 18:
        store(g.levelCurrent);
        break;
    case 19:
        store(g.levelTarget);
        break;
    case 20:
        store(GaugePerMilleOf(g.levelCurrent));
        break;
    case 21:
        store(GaugePerMilleOf(g.levelTarget));
        break;
    case 22:
        g.introStep = 1;
        break;
    case 23:
        // Sub-command 22 puts the step at 1; the answer turns to 1 from step 13 on.
        store(g.introStep >= 13 ? 1 : 0);
        break;
    case 24: {
        const std::int32_t p = EvalInt(e);
        // Here -1 is kept for both values, while sub-command 25 clamps it to 0.
        g.knobCurrent = g.knobTarget = p == -1 ? -1 : Clamped(p, 0);
        break;
    }
    case 25:
        g.knobTarget = Clamped(EvalInt(e), 0);
        break;
    case 26:
        store(g.knobCurrent == g.knobTarget ? 1 : 0);
        break;
    default:
        return Undefined(e, "未定義命令です extend01");
    }
    return 0;
}

int Extend02(Engine& e) {
    switch (ReadSub(e)) {
    // Finds the variable that holds the n-th positive value, counting from 0, and stores its
    // absolute index or -1. If variables 10 to 13 hold 0, 5, 0, 7, then n = 1 gives 13. A negative
    // n matches nothing.
    case 0: {
        const std::int32_t dst = EvalVarRef(e);
        const std::int32_t n = EvalInt(e);
        const std::int32_t first = EvalVarRef(e);
        const std::int32_t count = EvalInt(e);
        if (e.operandFault)
            return 0;
        std::int32_t found = -1;
        std::int64_t seen = 0;
        const VarRange r = InsideVars(e, first, count);
        for (std::int64_t i = r.begin; i < r.end && found < 0; ++i)
            if (e.scriptVars[static_cast<std::size_t>(i)] > 0 && seen++ == n)
                found = static_cast<std::int32_t>(i);
        SetVar(e, dst, found);
        return 0;
    }
    // Lists up to eight positive variables as pairs of index and value, starting k variables into
    // the range. The index counts from first, not from the starting point: with first 20, k 2 and
    // the value 5 in variable 23, the pair is 3, 5.
    case 1: {
        const std::int32_t k = EvalInt(e);
        const std::int32_t out = EvalVarRef(e);
        const std::int32_t first = EvalVarRef(e);
        const std::int32_t count = EvalInt(e);
        if (e.operandFault)
            return 0;
        // All eight pairs are preset to -1 and 0, so the script can tell where the list ends.
        for (std::int64_t p = 0; p < 8; ++p) {
            SetVar(e, out + 2 * p, -1);
            SetVar(e, out + 2 * p + 1, 0);
        }
        // Taking k from the count keeps the end at first + count; a k beyond the count leaves
        // nothing to scan.
        const VarRange r = InsideVars(e, static_cast<std::int64_t>(first) + k,
                                      static_cast<std::int64_t>(count) - k);
        std::int64_t pairs = 0;
        for (std::int64_t i = r.begin; i < r.end && pairs < 8; ++i) {
            const std::int32_t v = e.scriptVars[static_cast<std::size_t>(i)];
            if (v <= 0)
                continue;
            SetVar(e, out + 2 * pairs, static_cast<std::int32_t>(i - first));
            SetVar(e, out + 2 * pairs + 1, v);
            ++pairs;
        }
        return 0;
    }
    default:
        return Undefined(e, "未定義命令です");
    }
}

// Reads no sub-command byte, as Undefined sets scriptIP to the instruction's end anyway.
int ExtendUndefined(Engine& e) {
    e.scriptIP += 4;
    return Undefined(e, "未定義命令です");
}

void FillKorvaExtensionCommands(Engine& e) {
    auto& t = e.opcodeTable;
    t[kFirstExtension] = &Extend00;
    t[kFirstExtension + 1] = &Extend01;
    t[kFirstExtension + 2] = &Extend02;
    // Starts after the three real handlers, so that no slot of the block is left without one.
    for (int i = 3; i < kExtensionCount; ++i)
        t[static_cast<std::size_t>(kFirstExtension + i)] = &ExtendUndefined;
}

} // namespace korva
