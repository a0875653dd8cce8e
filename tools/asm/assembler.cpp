/*
 * Turns script source into binary text in one pass over the lines, then fills in label offsets.
 * AssembleLine sends each line to a directive or a command lookup. Commands and .op build a body
 * operand by operand and hand it to Emit, which writes the header in front of it; .bytes and .text
 * append to the output directly. A label's offset is the output's size at its definition, so a
 * named target is first written as four zero bytes and patched by ResolveLabels after the last
 * line. An AsmError ends the run.
 */
#include "asm/assembler.h"

#include "asm/asm_error.h"
#include "asm/expr_compiler.h"
#include "asm/operand_pattern.h"
#include "asm/source_text.h"
#include "asm/text_literal.h"
#include "commands/command_table.h"

#include <optional>
#include <stdexcept>

namespace korva {

namespace {

using kas::AsmError;

// A u16 opcode followed by a u16 length; the length counts these four bytes too unless len= forces
// another value.
constexpr std::size_t kHeaderSize = 4;
// The length field is a u16, so header and body together stay within 65535 bytes, which leaves
// 65531 for the body.
constexpr std::size_t kMaxInstruction = 0xFFFF;

struct LabelUse {
    std::size_t offset; // where the u32 goes in the text
    std::string name;
    int line;
};

struct LabelDef {
    std::uint32_t offset;
    // Kept so that a second definition can be reported with the place of the first.
    int line;
};

// Good for a single Run: a successful one moves the text out, and the line count, labels and uses
// are not reset. The command table is held as a span, so its rows must outlive the object.
class Assembler {
  public:
    explicit Assembler(std::span<const CommandInfo> commands) : commands_(commands) {}

    // Text and labels reach the result after ResolveLabels has succeeded, so a failed run returns
    // neither. Exceptions other than AsmError pass through to the caller.
    AsmResult Run(std::string_view source) {
        AsmResult result;
        try {
            if (source.substr(0, 3) == "\xEF\xBB\xBF")
                source.remove_prefix(3);
            while (!source.empty()) {
                ++line_;
                // Without a newline, find gives npos: substr then takes what is left and the
                // source becomes empty. A newline at the very end starts no further line.
                const std::size_t nl = source.find('\n');
                const std::string_view line = source.substr(0, nl);
                source = nl == std::string_view::npos ? std::string_view{} : source.substr(nl + 1);
                AssembleLine(line);
            }
            ResolveLabels();
        } catch (const AsmError& e) {
            // For an unknown label, ResolveLabels has already set line_ back to the line of the
            // use; otherwise this is the line that was being assembled.
            result.errorLine = line_;
            result.error = "line " + std::to_string(line_) + ": " + e.what();
            return result;
        }
        result.ok = true;
        result.text = std::move(text_);
        for (const auto& [name, def] : labels_)
            result.labels[name] = def.offset;
        return result;
    }

  private:
    void AssembleLine(std::string_view line) {
        line = kas::Trim(kas::StripComment(line));
        // A label may stand alone or before an instruction.
        std::size_t n = 0;
        while (n < line.size() && kas::IsIdentChar(line[n]))
            ++n;
        // The colon must follow the name directly, and one label is taken per line: after "a: b:"
        // the rest is looked up as a command named "b:".
        if (n > 0 && n < line.size() && line[n] == ':' && kas::IsIdentStart(line[0])) {
            DefineLabel(std::string(line.substr(0, n)));
            line = kas::Trim(line.substr(n + 1));
        }
        if (line.empty())
            return;
        std::size_t wordEnd = 0;
        // The word ends at a space or tab and at nothing else, so .text"x" without a blank is one
        // word and an unknown directive.
        while (wordEnd < line.size() && line[wordEnd] != ' ' && line[wordEnd] != '\t')
            ++wordEnd;
        const std::string_view word = line.substr(0, wordEnd);
        const std::string_view rest = line.substr(wordEnd);
        if (word == ".op")
            AssembleOp(rest);
        else if (word == ".bytes")
            AssembleBytes(rest);
        else if (word == ".text")
            AssembleText(rest);
        else if (word.front() == '.')
            throw AsmError("unknown directive " + std::string(word));
        else
            AssembleCommand(word, rest);
    }

    // The offset is where the next emitted byte lands; for a label after the last instruction it
    // equals the size of the whole text. emplace leaves an existing entry alone, so on a duplicate
    // the iterator still gives the first definition's line.
    void DefineLabel(const std::string& name) {
        const auto [it, added] =
            labels_.emplace(name, LabelDef{static_cast<std::uint32_t>(text_.size()), line_});
        if (!added) {
            throw AsmError("label " + name + " is already defined on line " +
                           std::to_string(it->second.line));
        }
    }

    // Finds the row by an exact, case-sensitive name. MatchOperands then turns the operand count
    // into a string of kind letters, which the loop below reads by the same index as the operands.
    void AssembleCommand(std::string_view name, std::string_view rest) {
        const CommandInfo* info = nullptr;
        for (const CommandInfo& c : commands_) {
            if (name == c.name) {
                info = &c;
                break;
            }
        }
        if (info == nullptr)
            throw AsmError("unknown command " + std::string(name));
        const std::vector<std::string_view> operands = kas::SplitOperands(rest);
        const std::optional<std::string> kinds =
            kas::MatchOperands(info->operands, operands.size());
        if (!kinds) {
            throw AsmError(std::string(info->name) + " takes " +
                           kas::DescribeOperandCounts(info->operands) + ", got " +
                           std::to_string(operands.size()));
        }
        // The sub-command precedes the operands as one byte, four bytes or nothing. Label uses are
        // recorded by body size and so already include it: after a Word sub-command, a first L
        // operand sits at body offset 4, byte 8 of the instruction.
        std::vector<std::uint8_t> body;
        if (info->lib == LibKind::Byte)
            body.push_back(static_cast<std::uint8_t>(info->subCommand));
        else if (info->lib == LibKind::Word)
            kas::PutU32(body, static_cast<std::uint32_t>(info->subCommand));
        for (std::size_t i = 0; i < operands.size(); ++i) {
            try {
                EmitOperand((*kinds)[i], operands[i], body);
            } catch (const AsmError& e) {
                throw AsmError("operand " + std::to_string(i + 1) + " of " + info->name + ": " +
                               e.what());
            }
        }
        Emit(info->opcode, body, std::nullopt);
    }

    // .op OPCODE [,] K:operand, ..., len=N
    void AssembleOp(std::string_view rest) {
        rest = kas::Trim(rest);
        std::size_t end = 0;
        while (end < rest.size() && rest[end] != ' ' && rest[end] != '\t' && rest[end] != ',')
            ++end;
        if (end == 0)
            throw AsmError(".op needs an opcode");
        const auto opcode = static_cast<std::uint16_t>(
            kas::ParseIntegerIn(rest.substr(0, end), 0, 0xFFFF, "an opcode"));
        rest = kas::Trim(rest.substr(end));
        // The comma after the opcode is optional, and a single one is dropped here.
        if (!rest.empty() && rest.front() == ',')
            rest.remove_prefix(1);
        std::vector<std::uint8_t> body;
        std::optional<std::uint16_t> length;
        const std::vector<std::string_view> operands = kas::SplitOperands(rest);
        for (std::size_t i = 0; i < operands.size(); ++i) {
            const std::string_view op = operands[i];
            try {
                // len= may stand anywhere in the list and adds nothing to the body, but it still
                // counts in the operand numbers of error messages.
                if (op.substr(0, 4) == "len=") {
                    if (length)
                        throw AsmError("len= is given twice");
                    length = static_cast<std::uint16_t>(
                        kas::ParseIntegerIn(kas::Trim(op.substr(4)), 0, 0xFFFF, "a length"));
                } else if (op.size() >= 2 && op[1] == ':' &&
                           std::string_view("VRTLBDX").find(op[0]) != std::string_view::npos) {
                    EmitOperand(op[0], kas::Trim(op.substr(2)), body);
                } else {
                    throw AsmError("expected a typed operand such as V:1, T:\"text\" or len=N");
                }
            } catch (const AsmError& e) {
                throw AsmError("operand " + std::to_string(i + 1) + " of .op: " + e.what());
            }
        }
        Emit(opcode, body, length);
    }

    // .bytes xx xx ...: hex bytes as in a dump, 0x optional.
    void AssembleBytes(std::string_view rest) {
        rest = kas::Trim(rest);
        if (rest.empty())
            throw AsmError(".bytes needs at least one byte");
        while (!rest.empty()) {
            std::size_t end = 0;
            while (end < rest.size() && rest[end] != ' ' && rest[end] != '\t' && rest[end] != ',')
                ++end;
            // Digits are hex with or without the prefix, so 10 gives the byte 16. A comma may end
            // the list, but two in a row leave an empty item, which is an error.
            std::string_view digits = rest.substr(0, end);
            if (digits.substr(0, 2) == "0x" || digits.substr(0, 2) == "0X")
                digits.remove_prefix(2);
            if (digits.empty() || digits.size() > 2)
                throw AsmError("expected a hex byte, found '" + std::string(rest.substr(0, end)) +
                               "'");
            text_.push_back(static_cast<std::uint8_t>(
                kas::ParseIntegerIn("0x" + std::string(digits), 0, 0xFF, "a hex byte")));
            rest = kas::Trim(rest.substr(end));
            if (!rest.empty() && rest.front() == ',')
                rest = kas::Trim(rest.substr(1));
        }
    }

    // .text "name": a NUL-terminated text with no header, for data that
    // instructions point at (file-name tables, for instance).
    void AssembleText(std::string_view rest) {
        rest = kas::Trim(rest);
        if (rest.empty())
            throw AsmError(".text needs a \"text\"");
        const std::string bytes = kas::ParseTextLiteral(rest);
        text_.insert(text_.end(), bytes.begin(), bytes.end());
        text_.push_back(0);
    }

    // Appends the operand's encoding to body. A throw may leave body partly written; the exception
    // ends the run before Emit receives it.
    void EmitOperand(char kind, std::string_view src, std::vector<std::uint8_t>& body) {
        switch (kind) {
        case 'V':
            kas::CompileExpr(src, body);
            return;
        case 'R':
            // CompileExpr tells whether the expression names a variable. V ignores the answer; R
            // accepts R5 or R[R5 + 1] and refuses R5 + 1.
            if (!kas::CompileExpr(src, body))
                throw AsmError("'" + std::string(src) + "' names no variable");
            return;
        case 'T': {
            const std::string bytes = kas::ParseTextLiteral(src);
            body.insert(body.end(), bytes.begin(), bytes.end());
            body.push_back(0);
            return;
        }
        case 'L':
            if (kas::IsIdentifier(src)) {
                // Patched once every label is known; the offset is relative
                // to the body until Emit places it.
                pendingUses_.push_back({body.size(), std::string(src), 0});
                kas::PutU32(body, 0);
            } else {
                kas::PutU32(body, static_cast<std::uint32_t>(kas::ParseIntegerIn(
                                      src, 0, 0xFFFFFFFFll, "a label name or an offset")));
            }
            return;
        case 'B':
            // The range admits signed and unsigned spellings alike: -1 and 255 both store 0xFF.
            body.push_back(
                static_cast<std::uint8_t>(kas::ParseIntegerIn(src, -128, 255, "a byte")));
            return;
        case 'D':
            kas::PutU32(body, static_cast<std::uint32_t>(kas::ParseIntegerIn(
                                  src, -0x80000000ll, 0xFFFFFFFFll, "a 32-bit word")));
            return;
        case 'X':
            EmitExtOperand(src, body);
            return;
        default:
            throw AsmError(std::string("unknown operand kind ") + kind);
        }
    }

    // A six-byte record: 5 a constant, R5 a variable, R[R5] the variable
    // whose index R5 holds.
    static void EmitExtOperand(std::string_view src, std::vector<std::uint8_t>& body) {
        std::int8_t kind = 0;
        std::string_view number = src;
        // Tested before the plain R form, which would also match. For R[R12], six characters long,
        // substr(3, 2) leaves 12, stored as kind 4, the u32 12 and a zero byte.
        if (src.size() > 4 && src.substr(0, 3) == "R[R" && src.back() == ']') {
            kind = 4;
            number = src.substr(3, src.size() - 4);
        } else if (src.size() > 1 && src.front() == 'R') {
            kind = 1;
            number = src.substr(1);
        }
        body.push_back(static_cast<std::uint8_t>(kind));
        kas::PutU32(body, static_cast<std::uint32_t>(kas::ParseIntegerIn(
                              number, -0x80000000ll, 0xFFFFFFFFll, "a record's argument")));
        body.push_back(0);
    }

    // A forced length changes the header field alone and neither pads nor cuts the body. With V:1,
    // T:"x", len=9 the body is 6 + 2 bytes and the instruction takes 12, yet the field says 9.
    void Emit(std::uint16_t opcode, const std::vector<std::uint8_t>& body,
              std::optional<std::uint16_t> length) {
        const std::size_t size = kHeaderSize + body.size();
        if (size > kMaxInstruction) {
            throw AsmError("instruction is " + std::to_string(size) + " bytes, longer than " +
                           std::to_string(kMaxInstruction));
        }
        const std::size_t start = text_.size();
        kas::PutU16(text_, opcode);
        kas::PutU16(text_, length.value_or(static_cast<std::uint16_t>(size)));
        text_.insert(text_.end(), body.begin(), body.end());
        // The body's place in the text is known here, so its label uses get their final offsets.
        // The list must be emptied afterwards, or the next instruction would rebase them again.
        for (LabelUse& use : pendingUses_) {
            use.offset += start + kHeaderSize;
            use.line = line_;
            uses_.push_back(std::move(use));
        }
        pendingUses_.clear();
    }

    // Every label is known now; a use of an unknown one is reported on its own line.
    void ResolveLabels() {
        // Uses are in source order, so the first unknown name is the one reported, and only once
        // the lines themselves have assembled without error.
        for (const LabelUse& use : uses_) {
            const auto it = labels_.find(use.name);
            if (it == labels_.end()) {
                line_ = use.line;
                throw AsmError("unknown label " + use.name);
            }
            // Written low byte first over the four reserved zeros: 0x1234 becomes 34 12 00 00. The
            // size doesn't change, so label offsets stay valid while patching.
            const std::uint32_t v = it->second.offset;
            for (int k = 0; k < 4; ++k)
                text_[use.offset + static_cast<std::size_t>(k)] =
                    static_cast<std::uint8_t>((v >> (8 * k)) & 0xFF);
        }
    }

    std::span<const CommandInfo> commands_;
    int line_ = 0; // the line being assembled, from 1
    std::vector<std::uint8_t> text_;
    std::map<std::string, LabelDef> labels_;
    std::vector<LabelUse> pendingUses_; // L operands of the instruction being built
    std::vector<LabelUse> uses_;
};

} // namespace

AsmResult Assemble(std::string_view source) {
    return Assemble(source, CommandTable());
}

AsmResult Assemble(std::string_view source, std::span<const CommandInfo> commands) {
    Assembler assembler(commands);
    return assembler.Run(source);
}

std::vector<std::uint8_t> AssembleOrDie(std::string_view source) {
    AsmResult result = Assemble(source);
    if (!result.ok)
        throw std::runtime_error(result.error);
    // A member of a local isn't moved implicitly; without std::move the bytes would be copied.
    return std::move(result.text);
}

} // namespace korva
