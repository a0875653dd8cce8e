// Kinds of out-of-range data that the debug log reports once each.
#pragma once

namespace korva {

enum LogKind : int {
    kLogVarRange = 0,
    kLogExprStack = 1,
    kLogOperandPastText = 2,
};

} // namespace korva
