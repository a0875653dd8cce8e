// The cdda/avi lib (opcode 0x0E4): the CD's table of contents and drive
// choice with its dialog, movie playback, and the text of a media error
// code.
#include "commands/cd_midi_commands.h"
#include "commands/command_conventions.h"
#include "commands/library_dispatch.h"
#include "core/dialog.h"
#include "core/engine.h"
#include "core/operands.h"
#include "core/script_vars.h"
#include "core/string_vars.h"
#include "core/vm_state.h"
#include "media/cd_audio.h"
#include "media/cdda_drive_dialog.h"
#include "media/mci_devices.h"
#include "media/video_player.h"
#include "platform/sjis.h"

namespace korva {

namespace {

// R result := the query's answer.
template <auto Query> int SubStoreResult(Engine& e) {
    const std::int32_t var = EvalVarRef(e);
    if (e.operandFault)
        return 0;
    SetVar(e, var, Query(e));
    return 0;
}

// R position, R length, V track.
int SubCdGetTrackInfo(Engine& e) {
    const std::int32_t position = EvalVarRef(e);
    const std::int32_t length = EvalVarRef(e);
    const std::int32_t track = EvalInt(e);
    if (e.operandFault)
        return 0;
    std::uint32_t len = 0;
    const std::uint32_t pos = CdGetTrackInfo(e, track, len);
    SetVar(e, position, static_cast<std::int32_t>(pos));
    SetVar(e, length, static_cast<std::int32_t>(len));
    return 0;
}

// V s, V off, V size, V code: at most size - 1 bytes of the text (never half
// a double-byte character) and its NUL; an unknown code gives an empty text.
int SubGetMciErrorText(Engine& e) {
    const std::int32_t s = EvalInt(e);
    const std::int32_t off = EvalInt(e);
    const std::int32_t size = EvalInt(e);
    const auto code = static_cast<std::uint32_t>(EvalInt(e));
    if (e.operandFault || size <= 0)
        return 0;
    std::string text = MciErrorText(code).value_or(std::string());
    std::size_t keep = 0;
    const auto room = static_cast<std::size_t>(size) - 1;
    while (keep < text.size()) {
        std::size_t step = IsSjisLead(static_cast<std::uint8_t>(text[keep])) ? 2 : 1;
        if (keep + step > room || keep + step > text.size())
            break;
        keep += step;
    }
    text.resize(keep);
    text.push_back('\0');
    WriteStrBytes(e, StrByteAddress(e, s, off), text);
    return 0;
}

// R result, T file, V surface, V x, V y, V w, V h, V mpeg, V mode, V repeat.
int SubPlayVideo(Engine& e) {
    const std::int32_t result = EvalVarRef(e);
    const std::string raw = GetStrOperand(e);
    std::int32_t v[8] = {};
    for (std::int32_t& value : v)
        value = EvalInt(e);
    if (e.operandFault)
        return 0;
    const std::string& file = ExpandIntoSharedBuffer(e, 0, raw);
    SetVar(e, result, PlayVideo(e, file, 0, v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7]));
    return 0;
}

// R result, T file, V surface, V mpeg: the movie opened once and closed.
int SubCheckVideo(Engine& e) {
    const std::int32_t result = EvalVarRef(e);
    const std::string raw = GetStrOperand(e);
    const std::int32_t surface = EvalInt(e);
    const std::int32_t mpeg = EvalInt(e);
    if (e.operandFault)
        return 0;
    const std::string& file = ExpandIntoSharedBuffer(e, 0, raw);
    SetVar(e, result, PlayVideo(e, file, 1, surface, 0, 0, 0, 0, mpeg, 0, 0));
    return 0;
}

int SubStopVideo(Engine& e) {
    CloseVideo(e);
    return 0;
}

int SubWaitVideo(Engine& e) {
    PushVmState(e, kModeVideoToEnd);
    return 1;
}

int SubCdSetDrive(Engine& e) {
    const std::int32_t drive = EvalInt(e);
    if (e.operandFault)
        return 0;
    CdSetDrive(e, drive);
    return 0;
}

// R ok, R drive, V initial: the drive dialog in the dialog bracket. The
// drive variable is written only after OK; the CD drive stays as it is.
int SubCddaDriveDialog(Engine& e) {
    const std::int32_t ok = EvalVarRef(e);
    const std::int32_t drive = EvalVarRef(e);
    const std::int32_t initial = EvalInt(e);
    if (e.operandFault)
        return 0;
    CddaDriveDlgResult& result = e.cddaDriveDlgResult;
    result.drive = initial;
    if (!BeginDialogBracket(e))
        return 1;
    RunCddaDriveDialog(e);
    SetVar(e, ok, result.ok);
    if (result.ok == 1)
        SetVar(e, drive, result.drive);
    EndDialogBracket(e);
    return 1;
}

} // namespace

void FillCddaAviLib(Engine& e) {
    constexpr CommandLib lib = CommandLib::CddaAviLib;
    SetLibSubCommand(e, lib, 0, &SubStoreResult<&CdReadToc>);
    SetLibSubCommand(e, lib, 1, &SubStoreResult<&CdGetTrackCount>);
    SetLibSubCommand(e, lib, 2, &SubCdGetTrackInfo);
    SetLibSubCommand(e, lib, 3, &SubPlayVideo);
    SetLibSubCommand(e, lib, 4, &SubCheckVideo);
    SetLibSubCommand(e, lib, 5, &SubStopVideo);
    SetLibSubCommand(e, lib, 6, &SubWaitVideo);
    SetLibSubCommand(e, lib, 7, &SubStoreResult<&IsVideoPlaying>);
    SetLibSubCommand(e, lib, 8, &SubGetMciErrorText);
    SetLibSubCommand(e, lib, 9, &SubCddaDriveDialog);
    SetLibSubCommand(e, lib, 10, &SubStoreResult<&CdGetDrive>);
    SetLibSubCommand(e, lib, 11, &SubCdSetDrive);
}

} // namespace korva
