// Double-quoted texts of the source, turned into the engine's Shift-JIS bytes.
#pragma once

#include <string>
#include <string_view>

namespace korva::kas {

// `operand` is one whole "..." text in UTF-8. Escapes: \" \\ \n \t and \xHH
// (one raw byte, not converted, for texts that must hold exact Shift-JIS
// bytes). Returns the bytes without the terminating NUL. Throws AsmError on a
// bad escape, a NUL byte or a character that has no Shift-JIS form.
std::string ParseTextLiteral(std::string_view operand);

} // namespace korva::kas
