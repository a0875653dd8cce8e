// The one error type inside the assembler: a message about the line being
// assembled. Assemble() adds the line number.
#pragma once

#include <stdexcept>
#include <string>

namespace korva::kas {

struct AsmError : std::runtime_error {
    explicit AsmError(const std::string& message) : std::runtime_error(message) {}
};

} // namespace korva::kas
