/*
 * Gives command handlers their shared endings for failures, their optional result variable and the
 * buffers their texts are expanded into. A handler that takes the result variable first calls
 * ReadResultVarRequest, which leaves its answer in two engine fields; the prompt, finish and run
 * functions read those fields later, so the call must come before them in the same command.
 * Endings follow one convention: 0 lets the script go on, and -1 is returned when the program is
 * to end. The expanded texts stay in the engine, where FileNameRows collects pointers to them.
 */
#include "commands/command_conventions.h"

#include "core/engine.h"
#include "core/message_box.h"
#include "core/operands.h"
#include "core/script_error.h"
#include "core/script_vars.h"
#include "core/sjis_text.h"
#include "core/text_expansion.h"

#include <cstddef>

namespace korva {

namespace {

// Labels of the name buffers, in NameBuffer order.
constexpr const char* kNameLabels[kNameBufferCount] = {
    "filename_load_grph16",      "filename_load_grph256",    "filename_load_grph24b",
    "filename_exist_file",       "filename_save_reg",        "filename_load_reg",
    "filename_save_game",        "filename_load_game",       "filename_create_process1",
    "filename_create_process2",  "filename_copy_file1",      "filename_copy_file2",
    "filename_delete_file",      "filename_program_manager", "filename_load_wav",
    "filename_copy_file_lzss1",  "filename_copy_file_lzss2", "filename_copy_file_meter1",
    "filename_copy_file_meter2", "filename_save_sprite0",    "filename_save_sprite1",
    "filename_load_sprite0",     "filename_load_sprite1",    "filename_save_grph",
};

constexpr const char* kSlotLabels[] = {"so4 file",       "so4 gosub_text",  "so4 menu_event",
                                       "so4 exit_event", "so4 timer_event", "so4 key_event"};

// The sum is 6 + 24 + 1 = 31, just the rows FileNameRows writes, so a new slot or buffer label
// without a larger kFileNameRows stops the build instead of running past the array.
static_assert(std::size(kSlotLabels) + kNameBufferCount + 1 == kFileNameRows,
              "file-name rows: the script slots, the name buffers, the library name");
static_assert(kNameBufferBytes == kNameBufferSize && kSharedTextBufferBytes == kTextBufferSize);

auto Index(NameBuffer which) {
    return static_cast<std::size_t>(which);
}

// A shared buffer number outside the set goes to the last buffer: the text
// is still expanded and bounded, only its keeping is shared.
std::size_t SharedIndex(int which) {
    // With four buffers, 4 and -1 both become index 3; the sign is tested before the cast, which
    // would turn -1 into a huge index.
    if (which < 0 || which >= kSharedTextBufferCount)
        return kSharedTextBufferCount - 1;
    return static_cast<std::size_t>(which);
}

} // namespace

std::string NamedMessage(const std::string& sjisName, std::string_view utf8Phrase) {
    return sjisName + Sjis(utf8Phrase);
}

int FatalCommandError(Engine& e, const std::string& sjisText) {
    // The return value is -1 on either path; an engine already closing skips both the box and a
    // second quit call.
    if (!e.app.closingFlag) {
        ScriptMessageBox(e, sjisText, BoxButtons::Ok);
        QuitEngineAfterError(e);
    }
    return -1;
}

int QuitAfterServiceBox(Engine& e) {
    QuitEngineAfterError(e);
    return -1;
}

bool RetryCancelLoop(Engine& e, const std::function<bool()>& service, const std::string& sjisText) {
    // The service runs before the first box, so a success at the first try shows nothing, and each
    // further round repeats its side effects.
    while (!service()) {
        // A program closed while the box was open stops asking as Cancel does.
        if (ScriptMessageBox(e, sjisText, BoxButtons::RetryCancel) == IdCancel ||
            e.app.closingFlag) {
            QuitEngineAfterError(e);
            return false;
        }
    }
    return true;
}

int RetryOrQuit(Engine& e, const std::function<bool()>& service, const std::string& sjisText) {
    return RetryCancelLoop(e, service, sjisText) ? 0 : -1;
}

void ReadResultVarRequest(Engine& e) {
    // Set before the test so that a 0 left by an earlier command cannot make this one write to
    // that command's variable.
    e.resultVarRequestFatal = 1;
    // Fixed operands that ran past the instruction leave nothing to read.
    if (e.scriptIP < InstrEnd(e)) {
        e.resultVarRequest = EvalVarRef(e);
        e.resultVarRequestFatal = 0;
    }
}

int ResultVarPrompt(const Engine& e) {
    return e.resultVarRequestFatal;
}

int FinishResultVarCommand(Engine& e, bool succeeded) {
    // The script sees 0 for success and 1 for failure, the reverse of the bool. A failure reported
    // this way still returns 0, as the script is expected to check the variable.
    if (!e.resultVarRequestFatal) {
        SetVar(e, e.resultVarRequest, succeeded ? 0 : 1);
        return 0;
    }
    if (succeeded)
        return 0;
    QuitEngineAfterError(e);
    return -1;
}

int RunResultVarService(Engine& e, const std::function<bool()>& service,
                        const std::string& sjisRetryText) {
    // The loop's result is returned directly, since it has already quit the engine on Cancel;
    // going through FinishResultVarCommand as well would quit twice.
    if (e.resultVarRequestFatal)
        return RetryOrQuit(e, service, sjisRetryText);
    return FinishResultVarCommand(e, service());
}

const std::string& ExpandIntoNameBuffer(Engine& e, NameBuffer which, std::string_view raw) {
    // The returned reference is to the engine's own string, so a second expansion into the same
    // buffer changes the first text; commands with two file names therefore use two buffers.
    std::string& buffer = e.commandBuffers.names[Index(which)];
    buffer = ExpandText(e, raw, kExpandPlain, kNameBufferBytes);
    return buffer;
}

const std::string& ExpandIntoSharedBuffer(Engine& e, int which, std::string_view raw) {
    std::string& buffer = e.commandBuffers.shared[SharedIndex(which)];
    buffer = ExpandText(e, raw, kExpandPlain, kSharedTextBufferBytes);
    return buffer;
}

const std::string& NameBufferText(const Engine& e, NameBuffer which) {
    return e.commandBuffers.names[Index(which)];
}

const char* NameBufferLabel(NameBuffer which) {
    return kNameLabels[Index(which)];
}

std::array<FileNameRow, kFileNameRows> FileNameRows(const Engine& e) {
    std::array<FileNameRow, kFileNameRows> rows{};
    std::size_t r = 0;
    // Rows point at live engine strings rather than copies, so they must not outlive the engine.
    // After six slots and 24 buffers r is 30, the last row.
    for (std::size_t slot = 0; slot < std::size(kSlotLabels); ++slot)
        rows[r++] = {kSlotLabels[slot], &e.textSlots[slot]};
    for (std::size_t n = 0; n < kNameBufferCount; ++n)
        rows[r++] = {kNameLabels[n], &e.commandBuffers.names[n]};
    // The library load command keeps its name with the libraries.
    rows[r] = {"filename_lib", &e.libName};
    return rows;
}

} // namespace korva
