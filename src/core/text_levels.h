// The text levels a script runs at, the SocStack of return offsets and pushed
// values, and the checked jumps inside the current level's text. Every
// position is an offset from the start of its level's text.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace korva {

struct Engine;

// Who owns the text a level runs: a level's own text, or a library entry.
struct TextOwner {
    int level = -1;
    int lib = -1;
    bool operator==(const TextOwner&) const = default;
};

// The owner of the text level `level` runs (an event level resolves to the
// text it borrows).
TextOwner OwnerOfLevel(const Engine& e, int level);
// The owner's text, or nullptr when it has none.
const std::vector<std::uint8_t>* OwnerText(const Engine& e, TextOwner owner);

// SocStack. On overflow or underflow "SocStack が overflow しました" is shown,
// the program ends and false is returned.
bool PushSoc(Engine& e, std::int32_t value);
bool PopSoc(Engine& e, std::int32_t& value);

// ScriptIP = offset in the current level's text; a target with no room for
// an instruction header there is a script error (false).
bool JumpTo(Engine& e, std::int64_t offset);

// Pops a return offset and jumps back to it. When the offset is the one an
// event entry pushed for a handler running in a borrowed text, that event's
// level is left first, so the jump lands in the interrupted text.
bool ReturnToPopped(Engine& e);
// Leaves the current level when it is an event's level whose return offset is
// on top of SocStack (the handler's own return).
void LeaveEventLevelIfReturning(Engine& e);

// The next text level, made empty; false when it would pass 255 (nothing
// shown: the callers have their own texts).
bool HaveNextLevel(const Engine& e);
// TextLevel + 1 with an empty level record.
void EnterNextLevel(Engine& e);
// Frees the current level's own text (a library or borrowed text is only let
// go of), switches off label-mode hooks into a freed text, TextLevel - 1.
void LeaveLevel(Engine& e);

// Label-mode hooks whose label lies in this owner's text are switched off:
// the text is going away.
void ForgetHooksInto(Engine& e, TextOwner owner);

// Every level that runs LibTable[n] takes the text as its own before the
// entry is freed or replaced, so no level runs freed code.
void DetachLibrary(Engine& e, int n);

// Loads `name` (a script file, packed) as the current level's own text;
// false when it cannot be loaded.
bool LoadLevelText(Engine& e, const std::string& name);

// Frees every level's own text (libraries stay in LibTable), TextLevel = 0,
// and loads `name` into level 0; 1 loaded, 0 not.
int LoadScriptLevel0(Engine& e, const std::string& name);

// A warning box with `sjisName` + the UTF-8 text, then the program ends; -1.
int FailWithName(Engine& e, const std::string& sjisName, const std::string& utf8Text);

// Reads the instruction header at `at` of the current text for a forward
// scan: false (script error shown) when no header fits or its length, read
// as signed 16 bits, does not step forward to a place inside the text.
bool ScanHeaderAt(Engine& e, std::uint32_t at, std::uint16_t& opcode, std::uint32_t& next);

// The text of a broken instruction's script error.
std::string BrokenInstructionMessage(std::uint32_t at);

constexpr std::uint16_t kEndOpcode = 0x001; // ends every forward scan

} // namespace korva
