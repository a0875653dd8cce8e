// The mixer lib (opcode 0x0E1): the volume channels' levels, faders and
// fades, the volume settings (from script variables and from the dialog),
// and the play length of a loaded wave sound.
#include "commands/mixer_lib.h"

#include "commands/library_dispatch.h"
#include "core/dialog.h"
#include "core/engine.h"
#include "core/message_box.h"
#include "core/operands.h"
#include "core/script_error.h"
#include "core/script_vars.h"
#include "core/sjis_text.h"
#include "media/volume_channels.h"
#include "media/volume_dialogs.h"

#include <cstring>
#include <string>

namespace korva {

namespace {

using C = VolumeChannelId;

// Returns a reference into the engine's shared state, so writes through it change the channel
// itself.
VolumeChannel& Channel(Engine& e, C c) {
    return e.volume.channels[static_cast<std::size_t>(c)];
}

enum class Field { Level, Fader };

// Lets one setter and one getter template serve both values of a channel.
std::int32_t& FieldOf(Engine& e, C c, Field f) {
    VolumeChannel& ch = Channel(e, c);
    return f == Field::Level ? ch.level : ch.fader;
}

// Sets a level or a fader; a value above 0xFFFF ends the program after its
// box (the value stays stored). `Ignored` values follow and are read only.
template <C Ch, Field F, int Ignored, const char* Name> int SubSet(Engine& e) {
    std::int32_t value = EvalInt(e);
    for (int i = 0; i < Ignored; ++i)
        EvalInt(e);
    // Stored before the range check, so the value is in place while the box is shown. 65535 is
    // accepted and 65536 ends the program; negative values pass this check.
    FieldOf(e, Ch, F) = value;
    if (value > 0xFFFF) {
        ScriptMessageBox(e, std::string(Name) + Sjis(" の値が高すぎますす"), BoxButtons::Ok);
        QuitEngine(e);
        return -1;
    }
    // While the program is inactive the value is only stored, and nothing is applied from here.
    if (e.app.activeFlag)
        VolumeApply(e, Ch);
    return 0;
}

// The form with the second variable matches the setter that has an ignored operand; that variable
// is just set to 0. It is written last, so if both operands name the same variable, it ends up 0.
template <C Ch, Field F, bool WithZero> int SubGet(Engine& e) {
    std::int32_t var = EvalVarRef(e);
    std::int32_t zero = WithZero ? EvalVarRef(e) : 0;
    SetVar(e, var, FieldOf(e, Ch, F));
    if (WithZero)
        SetVar(e, zero, 0);
    return 0;
}

// delta, interval; the four-value form has an ignored value after each.
template <C Ch, bool FourValues> int SubSetFade(Engine& e) {
    // The operand order is fixed by the script: delta, ignored, interval, ignored. Leaving out a
    // dummy read would take the wrong value as the interval.
    std::int32_t delta = EvalInt(e);
    if (FourValues)
        EvalInt(e);
    std::int32_t interval = EvalInt(e);
    if (FourValues)
        EvalInt(e);
    VolumeChannel& ch = Channel(e, Ch);
    ch.fadeDelta = delta;
    ch.fadeInterval = interval;
    // The countdown restarts at the full interval, so a new fade does not inherit what was left of
    // an earlier one.
    ch.fadeCountdown = interval;
    return 0;
}

// Only stores the action; the fade's own values stay as they are.
template <C Ch> int SubSetFadeEnd(Engine& e) {
    Channel(e, Ch).fadeEndAction = EvalInt(e);
    return 0;
}

// Copied with memcpy because the offset need not be aligned for a 32-bit read. The caller must
// make sure that four bytes exist at it.
std::uint32_t ReadU32(const std::vector<std::uint8_t>& b, std::size_t at) {
    std::uint32_t v;
    std::memcpy(&v, b.data() + at, 4);
    return v;
}

} // namespace

// The play length of a canonical 44-byte header's data in milliseconds; 0 for
// an empty slot, another layout, or a byte rate of 0.
int MixerGetWaveLength(Engine& e) {
    std::int32_t var = EvalVarRef(e);
    std::int32_t slot = EvalInt(e);
    std::uint64_t length = 0;
    if (slot >= 0 && slot < kWaveSlots) {
        const auto& image = e.waveSlots.slots[static_cast<std::size_t>(slot)];
        // The size test comes before the comparisons and covers the reads up to offset 43 below.
        if (image && image->size() >= 44 && std::memcmp(image->data(), "RIFF", 4) == 0 &&
            std::memcmp(image->data() + 36, "data", 4) == 0) {
            std::uint32_t rate = ReadU32(*image, 28);
            // Data size times 1000 over the byte rate: 882000 bytes at 176400 bytes a second give
            // 5000 ms. The product is 64-bit, since 32 bits would overflow from about 4.3 million
            // bytes on.
            if (rate != 0)
                length = static_cast<std::uint64_t>(ReadU32(*image, 40)) * 1000u / rate;
        }
    }
    // Only the low 32 bits reach the script variable.
    SetVar(e, var, static_cast<std::int32_t>(static_cast<std::uint32_t>(length)));
    return 0;
}

namespace {

// The load and the dialog both walk this list, so they cover the same channels.
constexpr C kChannels[kVolumeChannels] = {C::Main, C::Cd, C::Midi, C::Wave};

int SubLoadVolumeSettings(Engine& e) {
    std::int32_t first = EvalVarRef(e);
    for (C c : kChannels) {
        // Each channel has a pair of variables at its own offset from the first: the route, then
        // the flag.
        std::int64_t at = first + kVolumeSettingsRouteOffset[static_cast<int>(c)];
        Channel(e, c).routeType = GetVar(e, at);
        // The script's flag has the opposite sense: 0 sets restoreFlag to 1, anything else clears
        // it.
        Channel(e, c).restoreFlag = GetVar(e, at + 1) == 0 ? 1 : 0;
    }
    // Runs after the loop, so that it sees the new settings of all the channels together.
    VolumeInit(e);
    return 0;
}

int SubVolumeDialog(Engine& e) {
    if (!BeginDialogBracket(e))
        return 1;
    RunVolumeDialog(e);
    // Closes the bracket opened above, before the script's operand is evaluated.
    EndDialogBracket(e);
    std::int32_t first = EvalVarRef(e);
    for (C c : kChannels) {
        std::int64_t at = first + kVolumeSettingsRouteOffset[static_cast<int>(c)];
        SetVar(e, at, Channel(e, c).routeType);
        // Undoes the inversion made on loading. A script value of 5 loads as restoreFlag 0 and is
        // written back as 1.
        SetVar(e, at + 1, Channel(e, c).restoreFlag == 0 ? 1 : 0);
    }
    return 1;
}

// These names are arrays because a string literal cannot be a template argument. Each one opens
// the error text of its setter.
constexpr char kSetCddaVol[] = "_set_cdda_vol";
constexpr char kSetCddaFaderVol[] = "_set_cdda_fader_vol";
constexpr char kMainVol[] = "_mixer_set_main_vol";
constexpr char kMainFader[] = "_mixer_set_main_fader_vol";
constexpr char kCddaVol[] = "_mixer_set_cdda_vol";
constexpr char kCddaFader[] = "_mixer_set_cdda_fader_vol";
constexpr char kMidiVol[] = "_mixer_set_midi_vol";
constexpr char kMidiFader[] = "_mixer_set_midi_fader_vol";
constexpr char kWaveVol[] = "_mixer_set_wave_vol";
constexpr char kWaveFader[] = "_mixer_set_wave_fader_vol";

} // namespace

// The index in the list is the sub-command number. Numbers 0 to 5 are the CD forms with extra
// operands, apart from the fade end at 5; from 9 on, each channel has a block of six in the same
// order: Main at 9, Cd at 15, Midi at 21, Wave at 27. The Midi fader setter is therefore 21 + 2 =
// 23.
void FillMixerLib(Engine& e) {
    const Handler subs[] = {
        &SubSet<C::Cd, Field::Level, 1, kSetCddaVol>,
        &SubGet<C::Cd, Field::Level, true>,
        &SubSet<C::Cd, Field::Fader, 1, kSetCddaFaderVol>,
        &SubGet<C::Cd, Field::Fader, true>,
        &SubSetFade<C::Cd, true>,
        &SubSetFadeEnd<C::Cd>,
        &MixerGetWaveLength,
        &SubLoadVolumeSettings,
        &SubVolumeDialog,
        &SubSet<C::Main, Field::Level, 0, kMainVol>,
        &SubGet<C::Main, Field::Level, false>,
        &SubSet<C::Main, Field::Fader, 0, kMainFader>,
        &SubGet<C::Main, Field::Fader, false>,
        &SubSetFade<C::Main, false>,
        &SubSetFadeEnd<C::Main>,
        &SubSet<C::Cd, Field::Level, 0, kCddaVol>,
        &SubGet<C::Cd, Field::Level, false>,
        &SubSet<C::Cd, Field::Fader, 0, kCddaFader>,
        &SubGet<C::Cd, Field::Fader, false>,
        &SubSetFade<C::Cd, false>,
        &SubSetFadeEnd<C::Cd>,
        &SubSet<C::Midi, Field::Level, 0, kMidiVol>,
        &SubGet<C::Midi, Field::Level, false>,
        &SubSet<C::Midi, Field::Fader, 0, kMidiFader>,
        &SubGet<C::Midi, Field::Fader, false>,
        &SubSetFade<C::Midi, false>,
        &SubSetFadeEnd<C::Midi>,
        &SubSet<C::Wave, Field::Level, 0, kWaveVol>,
        &SubGet<C::Wave, Field::Level, false>,
        &SubSet<C::Wave, Field::Fader, 0, kWaveFader>,
        &SubGet<C::Wave, Field::Fader, false>,
        &SubSetFade<C::Wave, false>,
        &SubSetFadeEnd<C::Wave>,
    };
    // A row added or dropped by mistake would shift every later number, and this stops the build
    // when the count changes.
    static_assert(std::size(subs) == 33);
    for (std::size_t i = 0; i < std::size(subs); ++i)
        SetLibSubCommand(e, CommandLib::MixerLib, static_cast<int>(i), subs[i]);
}

} // namespace korva
