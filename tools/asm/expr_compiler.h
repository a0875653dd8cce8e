// Infix value expressions compiled to the engine's postfix ExprCode.
//
// Grammar, loosest binding first (C precedence, all left-associative but =):
//   expr    := or [ '=' expr ]          left side must name a variable
//   or      := and { '||' and }
//   and     := bitor { '&&' bitor }
//   bitor   := bitxor { '|' bitxor }
//   bitxor  := bitand { '^' bitand }
//   bitand  := equal { '&' equal }
//   equal   := compare { ('==' | '!=') compare }
//   compare := shift { ('<' | '<=' | '>' | '>=') shift }
//   shift   := sum { ('<<' | '>>') sum }
//   sum     := product { ('+' | '-') product }
//   product := unary { ('*' | '/' | '%') unary }
//   unary   := ('-' | '+' | '~' | '!' | '&' | '*') unary | primary
//   primary := number | 'R' digits | 'R[' expr ']' | '(' expr ')'
// A '-' or '+' directly before a number folds into the constant, so -7 is the
// constant -7; -(7) negates at run time. Unary '+' on anything else emits the
// item that drops the variable name. '&' takes the index of a variable, '*'
// and R[...] read the variable a value names.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

namespace korva::kas {

// ExprCode items.
enum ExprItem : std::uint8_t {
    kExprEnd = 0x00,
    kExprConst = 0x01,
    kExprVar = 0x02,
    kExprNoName = 0x82,
    kExprNeg = 0x83,
    kExprNot = 0x84,
    kExprLogicalNot = 0x85,
    kExprAddressOf = 0x86,
    kExprIndirect = 0x87,
    kExprMul = 0x88,
    kExprDiv = 0x89,
    kExprMod = 0x8A,
    kExprAdd = 0x8B,
    kExprSub = 0x8C,
    kExprShl = 0x8D,
    kExprShr = 0x8E,
    kExprGe = 0x8F,
    kExprGt = 0x90,
    kExprLe = 0x91,
    kExprLt = 0x92,
    kExprEq = 0x93,
    kExprNe = 0x94,
    kExprAnd = 0x95,
    kExprXor = 0x96,
    kExprOr = 0x97,
    kExprLogicalAnd = 0x98,
    kExprLogicalOr = 0x99,
    kExprAssign = 0x9B,
};

// Appends the ExprCode of `source`, ending with kExprEnd, to `out`. Returns
// whether the expression names a variable (what EvalVarRef would give).
// Throws AsmError on a malformed expression.
bool CompileExpr(std::string_view source, std::vector<std::uint8_t>& out);

} // namespace korva::kas
