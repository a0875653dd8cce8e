#include "core/text_expansion.h"

#include "core/engine.h"
#include "core/log_kinds.h"
#include "core/script_vars.h"
#include "core/string_vars.h"
#include "platform/sjis.h"

#include <cstdint>
#include <vector>

namespace korva {

namespace {

using std::uint8_t;

// Where the scan reads: the text itself, or the bytes of a string variable in
// ScriptVars. Outside the text, and outside ScriptVars, every byte reads 0,
// so each source ends at a NUL.
struct Cursor {
    bool inVars = false;
    std::size_t pos = 0;      // in the text
    std::int64_t address = 0; // in ScriptVars
};

constexpr bool IsDigit(uint8_t c) {
    return c >= '0' && c <= '9';
}

constexpr uint8_t AsciiUpper(uint8_t c) {
    return c >= 'a' && c <= 'z' ? static_cast<uint8_t>(c - 'a' + 'A') : c;
}

class Expander {
  public:
    Expander(Engine& e, std::string_view text, int mode, std::size_t bufferSize)
        : e_(e), text_(text), mode_(mode), limit_(bufferSize > 0 ? bufferSize - 1 : 0) {}

    std::string Run() {
        while (!done_) {
            uint8_t c = Peek();
            if (c == 0) {
                if (pending_.empty())
                    break;
                cur_ = pending_.back();
                pending_.pop_back();
                continue;
            }
            if (scanned_ >= kMaxExpansionScan) {
                ReportOnce(e_, kLogInlineLimit,
                           "text expansion stopped after " + std::to_string(scanned_) + " bytes");
                break;
            }
            if (IsSjisLead(c)) {
                // A lead byte as the last byte takes the NUL after it along,
                // which ends the text.
                Put2(c, Peek(1));
                Advance(2);
            } else if (c == '$') {
                Escape();
            } else if (c == '`') {
                Advance(1);
                std::int32_t n = 0;
                if (Peek() != 0 && ParseTextNumber(n))
                    Inline(n, 0);
            } else {
                Put(c);
                Advance(1);
            }
        }
        return out_;
    }

  private:
    uint8_t Peek(std::size_t ahead = 0) {
        if (cur_.inVars)
            return ReadVarByte(e_, cur_.address + static_cast<std::int64_t>(ahead));
        std::size_t at = cur_.pos + ahead;
        return at < text_.size() ? static_cast<uint8_t>(text_[at]) : 0;
    }

    void Advance(std::size_t n) {
        if (cur_.inVars)
            cur_.address += static_cast<std::int64_t>(n);
        else
            cur_.pos += n;
        scanned_ += n;
    }

    // A NUL written ends the text as the buffer's reader sees it.
    void Put(uint8_t b) {
        if (done_)
            return;
        if (b == 0) {
            done_ = true;
            return;
        }
        if (out_.size() >= limit_) {
            Full();
            return;
        }
        out_.push_back(static_cast<char>(b));
    }

    // Two bytes that belong together (a character, an escape kept for the
    // text engine): both or neither.
    void Put2(uint8_t first, uint8_t second) {
        if (done_)
            return;
        if (second != 0 && out_.size() + 2 > limit_) {
            Full();
            return;
        }
        Put(first);
        Put(second);
    }

    void Full() {
        ReportOnce(e_, kLogTextCut,
                   "expanded text cut at " + std::to_string(out_.size()) + " bytes");
        done_ = true;
    }

    // digits, R digits or VR digits, the letters in either case. A consumed R
    // or VR stays consumed when no digit follows.
    bool ParseTextNumber(std::int32_t& value) {
        value = 0;
        uint8_t c = Peek();
        if (IsSjisLead(c))
            return false;
        int indirections = 0;
        if (AsciiUpper(c) == 'V' && AsciiUpper(Peek(1)) == 'R') {
            Advance(2);
            indirections = 2;
        } else if (AsciiUpper(c) == 'R') {
            Advance(1);
            indirections = 1;
        }
        if (!IsDigit(Peek()))
            return false;
        std::uint32_t n = 0; // wraps as the 32-bit accumulator does
        while (IsDigit(Peek())) {
            n = n * 10 + (Peek() - '0');
            Advance(1);
        }
        value = static_cast<std::int32_t>(n);
        for (int i = 0; i < indirections; ++i)
            value = GetVar(e_, value);
        return true;
    }

    void Escape() {
        uint8_t letter = AsciiUpper(Peek(1));
        switch (letter) {
        case 'A':
        case 'N':
        case 'D':
        case 'S':
        case 'P':
            Advance(2);
            NumberEscape(letter);
            return;
        case '.':
            if (mode_ == kExpandMessage)
                Put2('$', '.');
            Advance(2);
            return;
        case '?':
            if (mode_ == kExpandMessage)
                Put2('$', '?');
            else
                Put('?');
            Advance(2);
            return;
        default:
            // The byte after the $ is taken as any byte would be.
            Put('$');
            Advance(1);
            return;
        }
    }

    void NumberEscape(uint8_t letter) {
        std::int32_t n = 0;
        if (Peek() == 0 || !ParseTextNumber(n))
            return;
        switch (letter) {
        case 'A':
            PutNumber(n, false);
            break;
        case 'N':
            PutNumber(n, true);
            break;
        case 'D': {
            auto low = static_cast<uint8_t>(n);
            if (IsSjisLead(low))
                Put2(low, static_cast<uint8_t>(n >> 8));
            else
                Put(low);
            break;
        }
        case 'S':
            Inline(n, 0);
            break;
        case 'P': {
            // Without "." and a number the offset is 0; a "." without a
            // number after it is consumed all the same.
            std::int32_t offset = 0;
            if (Peek() == '.') {
                Advance(1);
                if (!ParseTextNumber(offset))
                    offset = 0;
            }
            Inline(n, offset);
            break;
        }
        default:
            break;
        }
    }

    void PutNumber(std::int32_t n, bool fullWidth) {
        auto magnitude = static_cast<std::uint32_t>(n);
        if (n < 0) {
            magnitude = 0u - magnitude;
            if (fullWidth) {
                Put2(0x81, 0x5C);
            } else {
                if (mode_ == kExpandMessage)
                    Put('#');
                Put('-');
            }
        }
        for (char digit : std::to_string(magnitude)) {
            auto d = static_cast<uint8_t>(digit - '0');
            if (fullWidth)
                Put2(0x82, static_cast<uint8_t>(0x4F + d));
            else
                Put(static_cast<uint8_t>('0' + d));
        }
    }

    void Inline(std::int32_t n, std::int32_t offset) {
        if (pending_.size() >= kMaxPendingInlines) {
            ReportOnce(e_, kLogInlineLimit,
                       "string variable " + std::to_string(n) + " not inlined: " +
                           std::to_string(kMaxPendingInlines) + " inlines pending");
            return;
        }
        pending_.push_back(cur_);
        cur_ = Cursor{true, 0, StrByteAddress(e_, n, offset)};
    }

    Engine& e_;
    std::string_view text_;
    int mode_;
    std::size_t limit_;
    Cursor cur_;
    std::vector<Cursor> pending_;
    std::string out_;
    std::size_t scanned_ = 0;
    bool done_ = false;
};

} // namespace

std::string ExpandText(Engine& e, std::string_view text, int mode, std::size_t bufferSize) {
    return Expander(e, text, mode, bufferSize).Run();
}

} // namespace korva
