/*
 * Compiles one expression into postfix items ended by kExprEnd. Tokenize splits the source, then a
 * recursive-descent parser walks the tokens once and appends operands before their operator, with
 * no tree in between. Assignment calls Binary, which descends through kLevels to Unary and
 * Primary; brackets lead back to Assignment. These methods return whether what they parsed names a
 * variable, which decides if '=' or a unary '&' may apply and becomes CompileExpr's result. R10 *
 * 2 + 5 gives var 10, const 2, mul, const 5, add, end: 18 bytes.
 */
#include "asm/expr_compiler.h"

#include "asm/asm_error.h"
#include "asm/source_text.h"

#include <array>
#include <string>

namespace korva::kas {

namespace {

// VarBracket is an R together with its opening bracket, as in R[R5]; the closing one arrives as
// Punct.
enum class Tok { Number, Var, VarBracket, Punct, End };

// The text is a view into the source or kPuncts, so the source must stay alive while tokens are in
// use.
struct Token {
    Tok kind = Tok::End;
    std::string_view text;
    std::int64_t value = 0; // Number: the literal; Var: the index
};

// Longest first, so that "<<" wins over "<" and "&&" over "&".
constexpr std::array<std::string_view, 24> kPuncts = {
    "<<", ">>", "<=", ">=", "==", "!=", "&&", "||", "(", ")", "[", "]",
    "+",  "-",  "*",  "/",  "%",  "<",  ">",  "&",  "|", "^", "~", "!",
};

std::vector<Token> Tokenize(std::string_view s) {
    std::vector<Token> tokens;
    std::size_t i = 0;
    while (i < s.size()) {
        const char c = s[i];
        if (c == ' ' || c == '\t') {
            ++i;
            continue;
        }
        if (c == '"')
            throw AsmError("expected a value, found a text");
        if (IsIdentChar(c)) {
            std::size_t end = i;
            while (end < s.size() && IsIdentChar(s[end]))
                ++end;
            const std::string_view word = s.substr(i, end - i);
            Token t;
            t.text = word;
            if (c >= '0' && c <= '9') {
                const std::optional<std::int64_t> v = ParseInteger(word);
                // The limit is what the u32 after kExprConst can hold. A minus sign is a token of
                // its own, applied in Unary.
                if (!v || *v > 0xFFFFFFFFll)
                    throw AsmError("bad number '" + std::string(word) + "'");
                t.kind = Tok::Number;
                t.value = *v;
            } else if ((c == 'R' || c == 'r') && word.size() > 1) {
                const std::optional<std::int64_t> v = ParseInteger(word.substr(1));
                if (!v)
                    throw AsmError("unknown name '" + std::string(word) + "'");
                if (*v > 0x7FFFFFFF)
                    throw AsmError("variable number too large in '" + std::string(word) + "'");
                t.kind = Tok::Var;
                t.value = *v;
            } else if ((c == 'R' || c == 'r') && end < s.size() && s[end] == '[') {
                // The bracket must touch the R: "R [" is an unknown name. Moving end past it keeps
                // it from being read again as Punct.
                t.kind = Tok::VarBracket;
                t.text = s.substr(i, end + 1 - i);
                ++end;
            } else {
                throw AsmError("unknown name '" + std::string(word) + "'");
            }
            tokens.push_back(t);
            i = end;
            continue;
        }
        bool found = false;
        for (std::string_view p : kPuncts) {
            if (s.substr(i, p.size()) == p) {
                tokens.push_back({Tok::Punct, p, 0});
                i += p.size();
                found = true;
                break;
            }
        }
        if (!found) {
            // '=' alone is assignment; it is not in kPuncts only because "=="
            // must be matched first.
            if (c == '=') {
                tokens.push_back({Tok::Punct, s.substr(i, 1), 0});
                ++i;
            } else {
                throw AsmError(std::string("unexpected '") + c + "' in expression");
            }
        }
    }
    // The parser steps past a token only after matching it as another kind, so this last one keeps
    // Peek in range.
    tokens.push_back({Tok::End, {}, 0});
    return tokens;
}

struct BinaryOp {
    std::string_view token;
    ExprItem item;
};

// One row per precedence level, loosest first.
const std::vector<std::vector<BinaryOp>> kLevels = {
    {{"||", kExprLogicalOr}},
    {{"&&", kExprLogicalAnd}},
    {{"|", kExprOr}},
    {{"^", kExprXor}},
    {{"&", kExprAnd}},
    {{"==", kExprEq}, {"!=", kExprNe}},
    {{"<", kExprLt}, {"<=", kExprLe}, {">", kExprGt}, {">=", kExprGe}},
    {{"<<", kExprShl}, {">>", kExprShr}},
    {{"+", kExprAdd}, {"-", kExprSub}},
    {{"*", kExprMul}, {"/", kExprDiv}, {"%", kExprMod}},
};

// Writes straight to the caller's vector, after whatever it already holds.
class Parser {
  public:
    Parser(std::vector<Token> tokens, std::vector<std::uint8_t>& out)
        : tokens_(std::move(tokens)), out_(out) {}

    bool ParseWhole() {
        if (Peek().kind == Tok::End)
            throw AsmError("empty expression");
        const bool named = Assignment();
        if (Peek().kind != Tok::End)
            throw AsmError("unexpected '" + std::string(Peek().text) + "' in expression");
        out_.push_back(kExprEnd);
        return named;
    }

  private:
    const Token& Peek() const { return tokens_[pos_]; }
    bool IsPunct(std::string_view p) const { return Peek().kind == Tok::Punct && Peek().text == p; }
    void Expect(std::string_view p) {
        if (!IsPunct(p)) {
            std::string message = "expected '";
            message.append(p).append("', found ");
            if (Peek().kind == Tok::End)
                message.append("the end");
            else
                message.append("'").append(Peek().text).append("'");
            throw AsmError(message);
        }
        ++pos_;
    }
    // The cast keeps the low 32 bits, so -1 is stored as 0xFFFFFFFF.
    void Constant(std::int64_t v) {
        out_.push_back(kExprConst);
        PutU32(out_, static_cast<std::uint32_t>(v));
    }

    // Groups to the right: R1 = R2 = 3 gives var 1, var 2, const 3, assign, assign. The result
    // names no variable, so (R1 = 2) = 3 is refused.
    bool Assignment() {
        const bool named = Binary(0);
        if (!IsPunct("="))
            return named;
        if (!named)
            throw AsmError("the left side of '=' names no variable");
        ++pos_;
        Assignment();
        out_.push_back(kExprAssign);
        return false;
    }

    // Parses one row of kLevels, with operands from the next, tighter row and finally from Unary.
    // The loop groups equal operators to the left: 10 - 3 - 2 gives 10, 3, sub, 2, sub. A lone
    // operand passes its named flag through; an operator clears it.
    bool Binary(std::size_t level) {
        if (level == kLevels.size())
            return Unary();
        bool named = Binary(level + 1);
        for (;;) {
            const BinaryOp* op = nullptr;
            for (const BinaryOp& candidate : kLevels[level]) {
                if (IsPunct(candidate.token))
                    op = &candidate;
            }
            if (op == nullptr)
                return named;
            ++pos_;
            Binary(level + 1);
            out_.push_back(op->item);
            named = false;
        }
    }

    bool Unary() {
        if (IsPunct("-") || IsPunct("+")) {
            const bool minus = IsPunct("-");
            ++pos_;
            // A sign directly before a literal is folded into it: -5 is the single constant
            // 0xFFFFFFFB. In -(5) a bracket comes next, so a neg item follows the constant.
            if (Peek().kind == Tok::Number) {
                Constant(minus ? -Peek().value : Peek().value);
                ++pos_;
                return false;
            }
            Unary();
            // Plus emits an item too, and +R5 no longer counts as a variable: +R5 = 1 is refused.
            out_.push_back(minus ? kExprNeg : kExprNoName);
            return false;
        }
        if (IsPunct("~") || IsPunct("!")) {
            const ExprItem item = IsPunct("~") ? kExprNot : kExprLogicalNot;
            ++pos_;
            Unary();
            out_.push_back(item);
            return false;
        }
        // Here '&' stands before an operand; between two operands Binary takes it. &R5 gives var
        // 5, address-of, while &(R5 + 1) is an error.
        if (IsPunct("&")) {
            ++pos_;
            if (!Unary())
                throw AsmError("'&' needs a variable");
            out_.push_back(kExprAddressOf);
            return false;
        }
        // *R5 yields the same items as R[R5]. The result counts as a variable whatever the
        // operand, so *100 = 1 is accepted.
        if (IsPunct("*")) {
            ++pos_;
            Unary();
            out_.push_back(kExprIndirect);
            return true;
        }
        return Primary();
    }

    bool Primary() {
        const Token t = Peek();
        switch (t.kind) {
        case Tok::Number:
            ++pos_;
            Constant(t.value);
            return false;
        case Tok::Var:
            ++pos_;
            out_.push_back(kExprVar);
            PutU32(out_, static_cast<std::uint32_t>(t.value));
            return true;
        case Tok::VarBracket:
            ++pos_;
            // The index is a full expression: R[R5 + 1] gives var 5, const 1, add, indirect.
            Assignment();
            Expect("]");
            out_.push_back(kExprIndirect);
            return true;
        case Tok::Punct:
            // Parentheses emit nothing, since the item order already holds the grouping, and they
            // keep the flag: (R5) = 1 is allowed.
            if (t.text == "(") {
                ++pos_;
                const bool named = Assignment();
                Expect(")");
                return named;
            }
            throw AsmError("unexpected '" + std::string(t.text) + "' in expression");
        case Tok::End:
            break;
        }
        throw AsmError("expression ends too early");
    }

    std::vector<Token> tokens_;
    std::size_t pos_ = 0;
    std::vector<std::uint8_t>& out_;
};

} // namespace

// Tokenizing finishes before the parser writes, so a bad token leaves out unchanged, while a
// syntax error can leave part of an expression in it.
bool CompileExpr(std::string_view source, std::vector<std::uint8_t>& out) {
    Parser parser(Tokenize(source), out);
    return parser.ParseWhole();
}

} // namespace korva::kas
