// The operand readers of every command: postfix expressions, inline texts,
// words and bytes, read at ScriptIP and bounded by the current text.
#pragma once

#include <cstdint>
#include <string>

namespace korva {

struct Engine;

std::int32_t EvalInt(Engine& e);
std::int32_t EvalVarRef(Engine& e);
// The inline NUL-terminated text (Shift-JIS) at ScriptIP.
std::string GetStrOperand(Engine& e);
std::uint32_t GetDwordOperand(Engine& e);
std::uint8_t GetByteOperand(Engine& e);
void PutDwordOperand(Engine& e, std::uint32_t value);
void PutByteOperand(Engine& e, std::uint8_t value);

// The end of the current instruction: its start plus its length. A further
// operand is present exactly when ScriptIP is not there.
std::uint32_t InstrEnd(const Engine& e);
bool MoreOperands(const Engine& e);

} // namespace korva
