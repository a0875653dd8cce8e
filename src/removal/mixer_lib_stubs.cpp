#include "removal/mixer_lib_stubs.h"

#include "commands/library_dispatch.h"
#include "commands/mixer_lib.h"
#include "core/dialog.h"
#include "core/engine.h"
#include "core/operands.h"
#include "core/script_vars.h"

#include <iterator>

namespace korva {

namespace {

// Values are read and dropped: nothing is range-tested or stored.
template <int Values> int ReadValues(Engine& e) {
    for (int i = 0; i < Values; ++i)
        EvalInt(e);
    return 0;
}

// Getters store 0 in each of their variables.
template <int Vars> int ZeroVars(Engine& e) {
    for (int i = 0; i < Vars; ++i)
        SetVar(e, EvalVarRef(e), 0);
    return 0;
}

int ReadSettingsVar(Engine& e) {
    EvalVarRef(e);
    return 0;
}

// No dialog and no write-back; the wait for the button's release that
// follows every dialog stays.
int VolumeDialogStub(Engine& e) {
    EvalVarRef(e);
    WaitForReleaseAfterDialog(e);
    return 1;
}

} // namespace

void FillMixerLibStubs(Engine& e) {
    const Handler subs[] = {
        &ReadValues<2>,      // 0 _set_cdda_vol
        &ZeroVars<2>,        // 1 _get_cdda_vol
        &ReadValues<2>,      // 2 _set_cdda_fader_vol
        &ZeroVars<2>,        // 3 _get_cdda_fader_vol
        &ReadValues<4>,      // 4 _set_cdda_fade
        &ReadValues<1>,      // 5 _set_cdda_fade_end
        &MixerGetWaveLength, // 6 as in KORVA
        &ReadSettingsVar,    // 7 _load_volume_settings
        &VolumeDialogStub,   // 8 _volume_dialog
    };
    for (std::size_t i = 0; i < std::size(subs); ++i)
        SetLibSubCommand(e, CommandLib::MixerLib, static_cast<int>(i), subs[i]);
    // 9 to 32: per channel a level, a fader, a fade and a fade end action,
    // each setter but the fade reading one value.
    for (int channel = 0; channel < 4; ++channel) {
        const int base = 9 + channel * 6;
        SetLibSubCommand(e, CommandLib::MixerLib, base + 0, &ReadValues<1>);
        SetLibSubCommand(e, CommandLib::MixerLib, base + 1, &ZeroVars<1>);
        SetLibSubCommand(e, CommandLib::MixerLib, base + 2, &ReadValues<1>);
        SetLibSubCommand(e, CommandLib::MixerLib, base + 3, &ZeroVars<1>);
        SetLibSubCommand(e, CommandLib::MixerLib, base + 4, &ReadValues<2>);
        SetLibSubCommand(e, CommandLib::MixerLib, base + 5, &ReadValues<1>);
    }
}

} // namespace korva
