/*
 * Types a message into a surface's text area, one character per step, obeying line breaks, tabs
 * and "$" codes on the way. SetMessage stores the expanded text and resets the read position;
 * TextStep then consumes codes until a character is placed or the text ends, fills the area or
 * asks for a wait. TextTick runs as many steps as the speed allows, TextFlush runs on without
 * regard to speed, and StartMessage does the first tick and pushes the VM mode that has to follow.
 * The cursor, the line start and the area live in the surface, while the read position, speed and
 * overridden registers live in e.text, so typing can stop and resume between ticks.
 */
#include "text/message_text.h"

#include "core/engine.h"
#include "core/log_kinds.h"
#include "core/script_vars.h"
#include "core/text_expansion.h"
#include "core/vm_state.h"
#include "graphics/copy.h"
#include "graphics/fill.h"
#include "platform/sjis.h"
#include "text/char_draw.h"
#include "text/text_records.h"

#include <algorithm>

namespace korva {

namespace {

constexpr int kPaletteIndex = 0;
// Speed 0 uses this count and negative speeds are capped at it, so a whole message normally comes
// out in one tick while the loop stays bounded.
constexpr int kMaxStepsPerTick = 10000;
constexpr std::string_view kReferenceChar = "\x82\xA0"; // the vertical cell: "あ"

int Wrap(std::int64_t v) {
    return WrapToInt(v);
}

std::uint8_t Upper(std::uint8_t c) {
    return c >= 'a' && c <= 'z' ? static_cast<std::uint8_t>(c - 32) : c;
}

// Reads the message buffer: past its end every byte is NUL.
struct Reader {
    const std::string& text;
    // The NUL past the end lets callers look at p + 1 or further without a bounds check. A NUL
    // inside the text ends the message in the same way.
    std::uint8_t At(std::size_t i) const {
        return i < text.size() ? static_cast<std::uint8_t>(text[i]) : 0;
    }
    std::string_view From(std::size_t i) const {
        return i < text.size() ? std::string_view(text).substr(i) : std::string_view{};
    }
    // digits, R digits or VR digits, the letters in either case; `pos` ends
    // where reading stopped (a consumed R or VR stays consumed).
    bool Number(Engine& e, std::size_t& pos, std::int32_t& value) const {
        int indirections = 0;
        // With variable 5 holding 12 and variable 12 holding 40, "5" reads as 5, "R5" as 12 and
        // "VR5" as 40. A "V" without "R" after it is not consumed.
        if (Upper(At(pos)) == 'V' && Upper(At(pos + 1)) == 'R') {
            pos += 2;
            indirections = 2;
        } else if (Upper(At(pos)) == 'R') {
            pos += 1;
            indirections = 1;
        }
        if (At(pos) < '0' || At(pos) > '9')
            return false;
        // Unsigned, so that too many digits wrap around instead of overflowing a signed int; no
        // sign is read.
        std::uint32_t n = 0;
        while (At(pos) >= '0' && At(pos) <= '9')
            n = n * 10 + (At(pos++) - '0');
        value = static_cast<std::int32_t>(n);
        for (int i = 0; i < indirections; ++i)
            value = GetVar(e, value);
        return true;
    }
    // a "=" b from `pos`; false with `pos` where reading stopped.
    bool Assignment(Engine& e, std::size_t& pos, std::int32_t& a, std::int32_t& b) const {
        if (!Number(e, pos, a))
            return false;
        if (At(pos) != '=')
            return false;
        ++pos;
        return Number(e, pos, b);
    }
};

// The area's horizontal start: vertical writing keeps the right edge in
// `left`.
int AreaX(const Engine& e, const Surface& s) {
    // With left at 300 and a width of 200 the vertical area starts at x = 100.
    return e.text.vertical ? Wrap(std::int64_t{s.textAreaLeft} - s.textAreaWidth) : s.textAreaLeft;
}

TextExtent Cell(Engine& e, std::string_view ch) {
    int length = 0;
    return MeasureChar(e, ch, length);
}

// A new line or column; false when the next one cannot hold a cell.
bool NewLine(Engine& e, Surface& s, bool atMargin) {
    // "/" returns to the line start and so keeps an indent, whereas "-" goes back to the area's
    // edge. The cursor has moved even when the result is false.
    if (!e.text.vertical) {
        const TextExtent c = Cell(e, atMargin ? "-" : "/");
        if (atMargin)
            s.lineStart = s.textAreaLeft;
        s.cursorX = s.lineStart;
        s.cursorY = Wrap(std::int64_t{s.cursorY} + c.height);
        // With top 0, height 48 and 16-pixel cells, a line at y = 32 still fits and one at y = 48
        // does not.
        return std::int64_t{s.cursorY} + c.height <= std::int64_t{s.textAreaTop} + s.textAreaHeight;
    }
    const TextExtent a = Cell(e, kReferenceChar);
    // In vertical writing cursorX is the right edge of the column, so the next column lies one
    // cell width to the left.
    s.cursorX = Wrap(std::int64_t{s.cursorX} - a.width);
    s.cursorY = atMargin ? s.textAreaTop : s.lineStart;
    return std::int64_t{s.cursorX} - a.width >= std::int64_t{s.textAreaLeft} - s.textAreaWidth;
}

// The next tab stop from the area's start, along x (or y in vertical
// writing); a cursor on a stop stays.
int NextTabStop(int cursor, int start, int tab) {
    const std::int64_t d = std::int64_t{cursor} - start;
    // Division rounds towards zero, so only a positive quotient with a remainder needs the step
    // up. Start 10, tab 8: cursor 37 gives 27 / 8 = 3, raised to 4, hence 42; cursor 26 stays. The
    // caller must keep a tab of 0 out.
    std::int64_t q = d / tab;
    if (d % tab != 0 && ((d > 0) == (tab > 0)))
        ++q;
    return Wrap(start + std::int64_t{tab} * q);
}

// Places the character at `p`: wraps, reports a full area or draws it.
int PlaceChar(Engine& e, Surface& s, int slot, const Reader& r, std::size_t& p, int blitNow) {
    const std::uint8_t lead = r.At(p);
    if (IsSjisLead(lead) && r.At(p + 1) == 0) {
        p = r.text.size(); // half a character at the end ends the message
        return kStepDone;
    }
    int length = 0;
    TextExtent cell = MeasureChar(e, r.From(p), length);
    if (length == 0)
        return kStepDone;
    const bool twoByte = length == 2;
    // Lead byte 0x81 is the Shift-JIS row of punctuation and symbols. These may stand in the
    // reserved strip at the line's end, so that a full stop need not open the next line.
    const bool punctuation = twoByte && lead == 0x81;
    // The lead byte sits in the low half: bytes 81 75 give 0x7581, and indentChar is compared in
    // that order. For a one-byte character the high half belongs to the next one, hence the
    // twoByte test at each use.
    const auto code = static_cast<std::uint16_t>(lead | r.At(p + 1) << 8);
    const std::string_view ch = r.From(p).substr(0, static_cast<std::size_t>(length));
    if (!e.text.vertical) {
        // Later lines align behind this character: drawn at x = 100 with a width of 16, it sets
        // the line start to 116.
        if (twoByte && code == s.indentChar)
            s.lineStart = Wrap(std::int64_t{s.cursorX} + cell.width);
        const std::int64_t end = std::int64_t{s.textAreaLeft} + s.textAreaWidth;
        // With left 0, width 320 and reserve 16, a 16-pixel kana at x = 304 would end at 320,
        // beyond 304, and wraps; a 0x81 character there is still drawn.
        const std::int64_t limit = punctuation ? end : end - s.wrapReserve;
        if (std::int64_t{s.cursorX} + cell.width > limit) {
            s.cursorX = s.lineStart;
            s.cursorY = Wrap(std::int64_t{s.cursorY} + cell.height);
        }
        // `p` has not moved yet, so the character is not lost: the next step tries it again at
        // wherever the cursor then stands.
        if (std::int64_t{s.cursorY} + cell.height > std::int64_t{s.textAreaTop} + s.textAreaHeight)
            return kStepAreaFull;
        DrawTextCharH(e, slot, ch, s.cursorX, s.cursorY, blitNow);
        p += static_cast<std::size_t>(length);
        s.cursorX = Wrap(std::int64_t{s.cursorX} + cell.width);
        return kStepDone;
    }
    if (twoByte && code == s.indentChar)
        s.lineStart = Wrap(std::int64_t{s.cursorY} + cell.height);
    const std::int64_t bottom = std::int64_t{s.textAreaTop} + s.textAreaHeight;
    std::int64_t limit = bottom;
    // Other characters take the reference cell, so they advance evenly down the column whatever
    // their own size; punctuation keeps its measured cell and may use the reserve.
    if (!punctuation) {
        cell = Cell(e, kReferenceChar);
        limit = bottom - s.wrapReserve;
    }
    if (std::int64_t{s.cursorY} + cell.height > limit) {
        s.cursorY = s.lineStart;
        s.cursorX = Wrap(std::int64_t{s.cursorX} - cell.width);
    }
    if (std::int64_t{s.cursorX} - cell.width < std::int64_t{s.textAreaLeft} - s.textAreaWidth)
        return kStepAreaFull;
    DrawTextCharV(e, slot, ch, s.cursorX, s.cursorY, blitNow);
    p += static_cast<std::size_t>(length);
    s.cursorY = Wrap(std::int64_t{s.cursorY} + cell.height);
    return kStepDone;
}

void ClearAndHome(Engine& e, int slot, std::int32_t n) {
    switch (n) {
    case 0:
        ClearTextArea(e, slot);
        break;
    case 1:
        TextHome(e, slot);
        break;
    case 2:
        ClearTextArea(e, slot);
        TextHome(e, slot);
        break;
    case 3:
        TextHomeIndent(e, slot);
        break;
    case 4:
        ClearTextArea(e, slot);
        TextHomeIndent(e, slot);
        break;
    // Other numbers do nothing, but the caller still consumes the code.
    default:
        break;
    }
}

} // namespace

void ResetTextState(Engine& e) {
    // Pending overrides are forgotten here, not undone: the variables keep their present values.
    e.text.antiAlias = 0;
    e.pageFullFlag = 0;
    e.text.overridden.fill(0);
}

void OverrideTextReg(Engine& e, int index, std::int32_t value) {
    if (index < 0 || index >= kTextParamCount) {
        ReportOnce(e, kLogVarRange,
                   "message text: $C index outside 0 to 6: " + std::to_string(index));
        return;
    }
    auto i = static_cast<std::size_t>(index);
    // Only the first override saves the old value. If the variable held 5, "$C0=9" and then
    // "$C0=2" still restore 5.
    if (!e.text.overridden[i]) {
        e.text.saved[i] = GetVar(e, kTextParamFirst + index);
        e.text.overridden[i] = 1;
    }
    SetVar(e, kTextParamFirst + index, value);
}

void RestoreTextRegs(Engine& e) {
    for (int i = 0; i < kTextParamCount; ++i) {
        auto k = static_cast<std::size_t>(i);
        if (e.text.overridden[k]) {
            SetVar(e, kTextParamFirst + i, e.text.saved[k]);
            // Clearing the flag makes a second call harmless and lets the next override save a
            // fresh value.
            e.text.overridden[k] = 0;
        }
    }
}

void SetTextSpeed(Engine& e) {
    TextState& t = e.text;
    const std::int32_t v = GetVar(e, kVarTextSpeed);
    // Kept so that TextTick can notice when the variable changes in mid-message.
    t.speedValue = v;
    t.idleTicks = 0;
    t.tickCounter = 0;
    if (v == 0) {
        t.stepsPerTick = kMaxStepsPerTick;
    } else if (v < 8) {
        // Speed 3 gives 5 steps a tick and speed 7 gives 1. The subtraction is done in 64 bits
        // because a very negative speed would overflow an int.
        t.stepsPerTick =
            static_cast<int>(std::min<std::int64_t>(8 - std::int64_t{v}, kMaxStepsPerTick));
    } else {
        t.stepsPerTick = 1;
        // Speed 10 gives 3 idle ticks, so one character every fourth tick. The counter starts
        // full, so the first character comes without a wait.
        t.idleTicks = v - 7;
        t.tickCounter = v - 7;
    }
}

void SetTextArea(Engine& e, int slot, int x, int y, int w, int h) {
    Surface* s = SurfaceAt(e, slot);
    if (!s)
        return;
    s->textAreaWidth = w;
    s->textAreaHeight = h;
    s->textAreaTop = y;
    // The layout follows the writing direction at the time of the call; vertical writing stores x
    // + w in `left`, so x = 100 and w = 200 give 300.
    if (!e.text.vertical) {
        s->textAreaLeft = x;
        s->cursorX = x;
        s->cursorY = y;
        s->lineStart = x;
    } else {
        s->textAreaLeft = Wrap(std::int64_t{x} + w);
        s->cursorX = s->textAreaLeft;
        s->cursorY = y;
        s->lineStart = y;
    }
}

void MoveTextArea(Engine& e, int slot, int x, int y) {
    Surface* s = SurfaceAt(e, slot);
    if (!s)
        return;
    const int left = e.text.vertical ? Wrap(std::int64_t{x} + s->textAreaWidth) : x;
    // The cursor keeps its offset within the area, so this must come before the old edges are
    // overwritten: left 100 and cursor 148 moved to x = 20 give 68. The indent is not carried
    // over.
    s->cursorX = Wrap(std::int64_t{s->cursorX} + left - s->textAreaLeft);
    s->cursorY = Wrap(std::int64_t{s->cursorY} + y - s->textAreaTop);
    s->textAreaLeft = left;
    s->textAreaTop = y;
    s->lineStart = e.text.vertical ? y : left;
}

void TextHome(Engine& e, int slot) {
    Surface* s = SurfaceAt(e, slot);
    if (!s)
        return;
    s->cursorX = s->textAreaLeft;
    s->cursorY = s->textAreaTop;
    // Unlike TextHomeIndent, this drops the indent.
    s->lineStart = e.text.vertical ? s->textAreaTop : s->textAreaLeft;
}

void TextHomeIndent(Engine& e, int slot) {
    Surface* s = SurfaceAt(e, slot);
    if (!s)
        return;
    if (!e.text.vertical) {
        s->cursorX = s->lineStart;
        s->cursorY = s->textAreaTop;
    } else {
        s->cursorX = s->textAreaLeft;
        s->cursorY = s->lineStart;
    }
}

void ClearTextArea(Engine& e, int slot) {
    Surface* s = SurfaceAt(e, slot);
    if (!s)
        return;
    const int x = AreaX(e, *s);
    // Mode 0 fills with the clear colour, mode 1 copies a same-sized patch from the clear source,
    // and other modes paint nothing. The cursor stays where it is.
    if (s->clearMode == 0)
        ClsRect(e, 0, s->clearColor, kPaletteIndex, slot, x, s->textAreaTop, s->textAreaWidth,
                s->textAreaHeight, 1);
    else if (s->clearMode == 1)
        CopyRect(e, 0, s->clearSourceKey, kPaletteIndex, s->clearSource, s->clearSourceX,
                 s->clearSourceY, s->textAreaWidth, s->textAreaHeight, slot, x, s->textAreaTop, 1);
}

void ClearTextPage(Engine& e, int slot) {
    ClearTextArea(e, slot);
    TextHomeIndent(e, slot);
}

int TextStep(Engine& e, int slot, std::size_t& p, int blitNow) {
    const Reader r{e.text.message};
    Surface* sp = SurfaceAt(e, slot);
    if (!sp) {
        p = e.text.message.size(); // nothing to type into: the message ends
        return kStepDone;
    }
    Surface& s = *sp;
    while (true) {
        const std::uint8_t c = r.At(p);
        switch (c) {
        case 0:
            return kStepDone;
        case '/':
        case '-': {
            ++p;
            const bool fits = NewLine(e, s, c == '-');
            // The end of the text outranks a full area: a break as the last byte never asks for a
            // click on a page with nothing left to show.
            if (r.At(p) == 0)
                return kStepDone;
            if (!fits)
                return kStepAreaFull;
            continue;
        }
        case '_':
            ++p;
            // A width of 0 turns tabs off and would otherwise divide by zero.
            if (s.tabWidth != 0) {
                if (!e.text.vertical)
                    s.cursorX = NextTabStop(s.cursorX, s.textAreaLeft, s.tabWidth);
                else
                    s.cursorY = NextTabStop(s.cursorY, s.textAreaTop, s.tabWidth);
            }
            if (r.At(p) == 0)
                return kStepDone;
            continue;
        case '|':
            ++p;
            s.lineStart = e.text.vertical ? s.cursorY : s.cursorX;
            if (r.At(p) == 0)
                return kStepDone;
            continue;
        case '$':
            break;
        default:
            return PlaceChar(e, s, slot, r, p, blitNow);
        }

        // "$" and its letter.
        const std::uint8_t letter = Upper(r.At(p + 1));
        std::size_t q = p + 2;
        std::int32_t a = 0, b = 0;
        switch (letter) {
        case 0:
            ++p; // "$" as the last byte draws nothing
            return kStepDone;
        // Does nothing itself, but can part a number from a digit to be drawn: "$W500$.3" waits
        // 500 and then draws 3, where "$W5003" would read 5003.
        case '.':
            p = q;
            continue;
        case 'B':
            // "$BR5=10" sets variable 5; "$BRR5=10" sets the variable whose number variable 5
            // holds. If the assignment is malformed, what was read is dropped and drawing goes on
            // at the byte where reading stopped.
            if (Upper(r.At(q)) == 'R' && (++q, r.Assignment(e, q, a, b))) {
                SetVar(e, a, b);
                p = q;
                continue;
            }
            p = q;
            return PlaceChar(e, s, slot, r, p, blitNow);
        case 'C':
            if (r.Assignment(e, q, a, b)) {
                OverrideTextReg(e, a, b);
                p = q;
                continue;
            }
            p = q;
            return PlaceChar(e, s, slot, r, p, blitNow);
        case 'H':
            if (!r.Number(e, q, a)) {
                p = q;
                return kStepDone;
            }
            if (a == 0) {
                // The position moves past the code before the wait is reported, or the same wait
                // would come up again on resuming.
                p = q;
                return kStepClickWait;
            }
            // Any other number reads on as "$B" does: one byte skipped, then
            // "R" a "=" b.
            ++q;
            if (Upper(r.At(q)) == 'R' && (++q, r.Assignment(e, q, a, b))) {
                SetVar(e, a, b);
                p = q;
                continue;
            }
            p = q;
            return PlaceChar(e, s, slot, r, p, blitNow);
        case 'M':
            if (r.Number(e, q, a)) {
                ClearAndHome(e, slot, a);
                p = q;
                continue;
            }
            p = q;
            return PlaceChar(e, s, slot, r, p, blitNow);
        case 'W':
            if (r.Number(e, q, a)) {
                // The length is only stored here; the callers decide whether to wait for it.
                e.text.waitValue = a;
                p = q;
                return kStepPause;
            }
            p = q;
            continue;
        default:
            // PlaceChar does not interpret control characters, so "$$" draws a dollar sign and
            // "$/" a slash.
            ++p; // the byte after "$" is drawn as a character
            return PlaceChar(e, s, slot, r, p, blitNow);
        }
    }
}

int TextTick(Engine& e, int slot) {
    TextState& t = e.text;
    if (t.tickCounter < t.idleTicks) {
        ++t.tickCounter;
        return kTickGoOn;
    }
    t.tickCounter = 0;
    for (int i = 0; i < t.stepsPerTick; ++i) {
        // Checked before each step because a "$B" or "$C" code in the step before may have changed
        // the speed; the count then starts afresh at the new rate.
        if (GetVar(e, kVarTextSpeed) != t.speedValue) {
            SetTextSpeed(e);
            i = 0;
        }
        const int r = TextStep(e, slot, t.readPos, 1);
        if (r == kStepClickWait) {
            // A full area and "$H0" both return kTickClickWait; this flag tells them apart.
            e.pageFullFlag = 0;
            return kTickClickWait;
        }
        if (r == kStepPause) {
            e.pauseDeadline = static_cast<std::uint32_t>(t.waitValue);
            return kTickPause;
        }
        // Tested before the full area, so a finished message does not wait for another page.
        // Overridden registers are restored only here, so they last through waits and pauses.
        if (Reader{t.message}.At(t.readPos) == 0) {
            RestoreTextRegs(e);
            return kTickFinished;
        }
        if (r == kStepAreaFull) {
            e.pageFullFlag = 1;
            return kTickClickWait;
        }
    }
    return kTickGoOn;
}

void TextFlush(Engine& e, int slot) {
    TextState& t = e.text;
    while (Reader{t.message}.At(t.readPos) != 0) {
        const int r = TextStep(e, slot, t.readPos, 0);
        // Pauses are passed over; only a full area or a click wait stops the run, leaving the rest
        // unread.
        if (r == kStepAreaFull || r == kStepClickWait)
            break;
    }
    // Runs even when the loop stopped early, so overrides do not last beyond a flush.
    RestoreTextRegs(e);
}

void SetMessage(Engine& e, int slot, std::string_view raw) {
    e.textSurface = slot;
    e.text.message = ExpandText(e, raw, kExpandMessage, kMessageBufferSize);
    e.text.readPos = 0;
}

int StartMessage(Engine& e, int slot, std::string_view raw) {
    SetMessage(e, slot, raw);
    // Must come before the first tick, which would otherwise run on the step and idle counts of an
    // earlier message. The result is 0 when the message is already complete and 1 when a VM mode
    // was pushed for the rest.
    SetTextSpeed(e);
    switch (TextTick(e, slot)) {
    case kTickFinished:
        return 0;
    case kTickClickWait:
        // Typing goes beneath the wait, so that it is next in line once the wait is over.
        PushVmStateBelow(e, kModeTyping);
        PushVmState(e, kModeClickWait);
        if (e.waitAnime.kind != -1 && e.hooks.StartWaitAnime)
            e.hooks.StartWaitAnime(e);
        return 1;
    case kTickPause:
        // TextTick left the bare wait length in the deadline; here it becomes the current time
        // plus that length, in unsigned arithmetic that wraps with the clock.
        e.pauseDeadline = static_cast<std::uint32_t>(e.text.waitValue) + e.host.TimeGetTime();
        PushVmStateBelow(e, kModeTyping);
        PushVmState(e, kModePause);
        return 1;
    default:
        PushVmState(e, kModeTyping);
        return 1;
    }
}

} // namespace korva
