#include "commands/cd_midi_commands.h"

#include "commands/command_conventions.h"
#include "core/engine.h"
#include "core/operands.h"
#include "core/script_vars.h"
#include "core/sjis_text.h"
#include "core/vm_state.h"
#include "graphics/window_blit.h"
#include "media/cd_audio.h"
#include "media/mci_devices.h"
#include "media/midi_player.h"
#include "media/video_player.h"

#include <array>

namespace korva {

namespace {

// R var, then two TMSF positions as four values each, V repeat.
int CmdCdPlay(Engine& e) {
    e.scriptIP += 4;
    const std::int32_t var = EvalVarRef(e);
    std::array<std::uint32_t, 8> parts{};
    for (std::uint32_t& p : parts)
        p = static_cast<std::uint32_t>(EvalInt(e));
    const std::int32_t repeat = EvalInt(e);
    if (e.operandFault)
        return 0;
    const std::uint32_t from = MakeTmsf(parts[0], parts[1], parts[2], parts[3]);
    const std::uint32_t to = MakeTmsf(parts[4], parts[5], parts[6], parts[7]);
    SetVar(e, var, static_cast<std::int32_t>(CdPlay(e, from, to, repeat)));
    return 0;
}

int CmdCdStop(Engine& e) {
    e.scriptIP += 4;
    CdStop(e);
    return 0;
}

int CmdCdWait(Engine& e) {
    e.scriptIP += 4;
    PushVmState(e, kModeCdPlaying);
    return 1;
}

template <int (*Query)(Engine&)> int CmdPlayingFlag(Engine& e) {
    e.scriptIP += 4;
    const std::int32_t var = EvalVarRef(e);
    if (e.operandFault)
        return 0;
    SetVar(e, var, Query(e));
    return 0;
}

// T file, V repeat: the repeat count is read (and the file asked for again)
// before the name is expanded.
int CmdPlayMidi(Engine& e) {
    e.scriptIP += 4;
    const std::string raw = GetStrOperand(e);
    const std::int32_t repeat = EvalInt(e);
    if (e.operandFault)
        return 0;
    const std::string file = ExpandIntoSharedBuffer(e, 0, raw);
    return RetryOrQuit(
        e, [&] { return PlayMidi(e, file, repeat) != 0; }, Sjis("PlayMciMidiFIle に失敗しました"));
}

int CmdStopMidi(Engine& e) {
    e.scriptIP += 4;
    CloseMidi(e);
    return 0;
}

void NotifyCd(Engine& e, std::uint32_t code, std::int32_t id) {
    CdNotify(e, code, id & 0xFFFF);
}
void NotifyMidi(Engine& e, std::uint32_t code, std::int32_t id) {
    OnMidiNotify(e, code, id & 0xFFFF);
}
void NotifyVideo(Engine& e, std::uint32_t code, std::int32_t id) {
    OnVideoNotify(e, code, id & 0xFFFF);
}

// A surface window's paint covers the movie window inside it: the movie's
// picture is drawn over it again.
void PaintSurfaceAndMovie(Engine& e, int slot) {
    PaintSurfaceWindow(e, slot);
    if (slot >= 0 && slot < kSurfaceCount)
        MciPaintVideo(e, e.surfaces[static_cast<std::size_t>(slot)].window);
}

} // namespace

void FreeMediaPlayers(Engine& e) {
    CdTerm(e);
    StopVideo(e);
    CloseMidi(e);
    CloseAllMciDevices(e);
}

void FillCdMidiCommands(Engine& e) {
    auto& t = e.opcodeTable;
    t[0x056] = &CmdCdPlay;
    t[0x057] = &CmdCdStop;
    t[0x058] = &CmdCdWait;
    t[0x059] = &CmdPlayingFlag<&CdIsPlaying>;
    t[0x06B] = &CmdPlayMidi;
    t[0x06C] = &CmdStopMidi;
    t[0x095] = &CmdPlayingFlag<&IsMidiPlaying>;
}

void InstallMediaHooks(Engine& e) {
    e.hooks.CdIsPlaying = &CdIsPlaying;
    e.hooks.CdNotify = &NotifyCd;
    e.hooks.OnMidiNotify = &NotifyMidi;
    e.hooks.OnVideoNotify = &NotifyVideo;
    e.hooks.IsVideoPlaying = &IsVideoPlaying;
    e.hooks.PollMediaNotices = &PollMciNotices;
    // Installed after the graphics hooks, whose paint it extends.
    e.hooks.OnPaint = &PaintSurfaceAndMovie;
}

} // namespace korva
