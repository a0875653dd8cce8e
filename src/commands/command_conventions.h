// What every command handler shares: the optional result variable, the
// Retry/Cancel loop, the fatal path, and the text buffers commands expand
// their texts into. Boxes and dialogs of commands use the bracket of
// core/dialog.h (BeginDialogBracket / EndDialogBracket, RunDialogBracket)
// and then return 1, so the script waits out the release wait.
#pragma once

#include "commands/command_records.h"
#include "core/operands.h"

#include <array>
#include <functional>
#include <string>
#include <string_view>

namespace korva {

struct Engine;

// --- Failures ----------------------------------------------------------------

// A fixed text (UTF-8 in the source) or an expanded name (Shift-JIS) followed
// by a fixed phrase, as the commands' boxes read.
std::string NamedMessage(const std::string& sjisName, std::string_view utf8Phrase);

// A failure that cannot be repeated: the warning box with OK, QuitEngine,
// -1. No box when the program is already ending.
int FatalCommandError(Engine& e, const std::string& sjisText);
// The service has shown its own box: only QuitEngine and -1.
int QuitAfterServiceBox(Engine& e);

// A failure that can be repeated: calls the service until it succeeds; after
// each failure a Retry/Cancel warning box with `sjisText`. Any answer but
// Cancel tries again. True once the service succeeded; false after Cancel,
// which has called QuitEngine (the command then returns -1).
bool RetryCancelLoop(Engine& e, const std::function<bool()>& service, const std::string& sjisText);
// The same as a command's result: 0 after success, -1 after Cancel.
int RetryOrQuit(Engine& e, const std::function<bool()>& service, const std::string& sjisText);

// --- Operands ----------------------------------------------------------------

// N value operands read in order, as the commands with fixed value lists
// take them (the caller checks operandFault afterwards).
template <std::size_t N> std::array<int, N> ReadValues(Engine& e) {
    std::array<int, N> values{};
    for (int& v : values)
        v = EvalInt(e);
    return values;
}

// --- The optional result variable --------------------------------------------

// Reads the optional trailing R res once the fixed operands are read, into
// ResultVarRequest: fatal 0 and the variable's index when an operand follows,
// else fatal 1.
void ReadResultVarRequest(Engine& e);
// What a service that can ask is told: 1 ask Retry/Cancel (no variable was
// given), 0 stay silent.
int ResultVarPrompt(const Engine& e);
// The end of such a command: with a variable it gets 0 or 1 and the script
// goes on (0); without one a failure ends the program (QuitEngine, -1) -
// the service has asked already.
int FinishResultVarCommand(Engine& e, bool succeeded);
// A command whose service cannot ask: without a variable the Retry/Cancel
// loop with `sjisRetryText`, with one a single silent try; then
// FinishResultVarCommand.
int RunResultVarService(Engine& e, const std::function<bool()>& service,
                        const std::string& sjisRetryText);

// --- Command buffers ---------------------------------------------------------

// Bytes per buffer, NUL included.
constexpr std::size_t kNameBufferBytes = 260;
constexpr std::size_t kSharedTextBufferBytes = 4096;

// Expands `raw` (mode 0) into the command's buffer, which keeps it; the
// expansion is cut to the buffer, never half a double-byte character.
const std::string& ExpandIntoNameBuffer(Engine& e, NameBuffer which, std::string_view raw);
const std::string& ExpandIntoSharedBuffer(Engine& e, int which, std::string_view raw);
// The text a name buffer holds, and its label in the file-name debug window.
const std::string& NameBufferText(const Engine& e, NameBuffer which);
const char* NameBufferLabel(NameBuffer which);

// The rows of the file-name debug window, in order: the script and event
// files of TextSlots 0 to 5, the file commands' buffers, the library name.
constexpr int kFileNameRows = 31;
struct FileNameRow {
    const char* label;
    const std::string* text;
};
std::array<FileNameRow, kFileNameRows> FileNameRows(const Engine& e);

} // namespace korva
