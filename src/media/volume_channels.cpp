// The volume channels' operations, their route tables and their fades.
#include "media/volume_channels.h"

#include "core/engine.h"
#include "core/log_kinds.h"
#include "media/cd_audio.h"
#include "media/midi_player.h"
#include "media/volume_routes.h"
#include "media/wave_player.h"
#include "platform/virtual_mixer.h"

#include <algorithm>
#include <string>

namespace korva {

namespace {

// Runs the main, CD, MIDI and wave volumes through one set of templates. A channel's route type
// decides where its level goes: mixer controls, a device's own volume, the CD drive or nowhere.
// Initialising scans the route and takes the level from the saved device values, applying sends
// the level scaled by the fader, and fade ticks move the fader and apply again. CurrentRoute
// depends on the stored type and autoFallback, so a route has to be closed before either of them
// changes.
constexpr const char* kChannelNames[kVolumeChannels] = {"main", "CD", "MIDI", "wave"};
// In channel order, like the names. The counts cover the special types and the mixer types after
// them: for the CD, types 0 to 3 and then ten more, 4 to 13.
constexpr int kRouteTypeCounts[kVolumeChannels] = {10, 14, 13, 13};

// The auto searches, in their order.
constexpr std::uint32_t kMainAuto[] = {kDstSpeakers, kDstHeadphones, kDstDigital, kDstLine};
constexpr std::uint32_t kCdAuto[] = {kSrcCompactDisc, kSrcAuxiliary};

VolumeChannel& Channel(Engine& e, VolumeChannelId c) {
    return e.volume.channels[static_cast<std::size_t>(c)];
}

bool KnownRouteType(VolumeChannelId c, std::int32_t type) {
    return type >= 0 && type < kRouteTypeCounts[static_cast<int>(c)];
}

RouteKind DeviceRouteOf(VolumeChannelId c) {
    return c == VolumeChannelId::Midi ? RouteKind::MidiOut : RouteKind::WaveOut;
}

// The route that apply, restore and close use for the channel's type. A type
// the list does not have drives nothing.
RouteKind CurrentRoute(const Engine& e, VolumeChannelId c) {
    const VolumeChannel& ch = e.volume.channels[static_cast<std::size_t>(c)];
    std::int32_t t = ch.routeType;
    if (!KnownRouteType(c, t))
        return RouteKind::None;
    // This choice has to match what OpenRoute scans for the same type; otherwise apply, restore
    // and close would work on a route that was never opened.
    switch (c) {
    case VolumeChannelId::Main:
        return t == 1 ? RouteKind::None : RouteKind::Mixer;
    case VolumeChannelId::Cd:
        return t == 1   ? RouteKind::Aux
               : t == 2 ? RouteKind::Drive
               : t == 3 ? RouteKind::None
                        : RouteKind::Mixer;
    case VolumeChannelId::Midi:
    case VolumeChannelId::Wave:
        // Type 0 alone does not tell whether the mixer or the device was opened, so the flag left
        // by OpenRoute decides.
        if (t == 0)
            return ch.autoFallback ? DeviceRouteOf(c) : RouteKind::Mixer;
        return t == 1 ? DeviceRouteOf(c) : t == 2 ? RouteKind::None : RouteKind::Mixer;
    }
    return RouteKind::None;
}

void NoteUnknownRoute(Engine& e, VolumeChannelId c, std::int32_t type) {
    ReportOnce(e, kLogVolumeRoute, [&] {
        return std::string("volume: route ") + std::to_string(type) + " of the " +
               kChannelNames[static_cast<int>(c)] + " channel is not in its list: no route";
    });
}

// Scans the route of the channel's type and saves the device values found.
void OpenRoute(Engine& e, VolumeChannelId c) {
    VolumeChannel& ch = Channel(e, c);
    std::int32_t t = ch.routeType;
    // Clearing the counts forgets the entries of the previous route, so callers close that route
    // first.
    ch.mixerCount = ch.deviceCount = ch.driveCount = 0;
    ch.autoFallback = 0;
    if (!KnownRouteType(c, t)) {
        NoteUnknownRoute(e, c, t);
        return;
    }
    switch (c) {
    case VolumeChannelId::Main:
        if (t == 0) {
            // Stops at the first destination with a mixer entry. If none of the four has one, the
            // monitor is tried last and its result stands, even when empty.
            for (std::uint32_t type : kMainAuto) {
                OpenMainMixerRoute(e, ch, type);
                if (ch.mixerCount > 0)
                    return;
            }
            OpenMainMixerRoute(e, ch, kDstMonitor);
        } else if (t >= 2) {
            // Types 2 to 9 become destination types 1 to 8. Type 1 opens nothing, which matches
            // its route of None.
            OpenMainMixerRoute(e, ch, static_cast<std::uint32_t>(t - 1));
        }
        return;
    case VolumeChannelId::Cd:
        if (t == 0) {
            for (std::uint32_t type : kCdAuto) {
                OpenSourceMixerRoute(e, ch, type);
                if (ch.mixerCount > 0)
                    return;
            }
            OpenSourceMixerRoute(e, ch, kSrcDigital);
        } else if (t == 1) {
            OpenDeviceRoute(e, ch, RouteKind::Aux);
        } else if (t == 2) {
            OpenDriveRoute(e, ch);
        } else if (t >= 4) {
            // Type 4 is kSrcDigital itself and type 13 the ninth source after it.
            OpenSourceMixerRoute(e, ch, static_cast<std::uint32_t>(kSrcDigital + (t - 4)));
        }
        return;
    case VolumeChannelId::Midi:
    case VolumeChannelId::Wave:
        if (t == 0) {
            OpenSourceMixerRoute(e, ch, c == VolumeChannelId::Midi ? kSrcSynthesizer : kSrcWaveOut);
            // With no mixer entry the channel falls back to its output device. The flag keeps that
            // choice for later calls until the route is opened again.
            if (ch.mixerCount == 0) {
                ch.autoFallback = 1;
                OpenDeviceRoute(e, ch, DeviceRouteOf(c));
            }
        } else if (t == 1) {
            OpenDeviceRoute(e, ch, DeviceRouteOf(c));
        } else if (t >= 3) {
            // One lower than for the CD, because there is no drive type here: type 3 is
            // kSrcDigital and type 12 the ninth after it.
            OpenSourceMixerRoute(e, ch, static_cast<std::uint32_t>(kSrcDigital + (t - 3)));
        }
        return;
    }
}

void StopChannelPlayback(Engine& e, VolumeChannelId c) {
    // The end of a main fade stops all three players, that of any other channel just its own.
    bool cd = c == VolumeChannelId::Main || c == VolumeChannelId::Cd;
    bool midi = c == VolumeChannelId::Main || c == VolumeChannelId::Midi;
    bool wave = c == VolumeChannelId::Main || c == VolumeChannelId::Wave;
    // The CD and MIDI players are reached through hooks, which may not be set; the wave player is
    // called directly.
    if (cd && e.hooks.CdStop)
        e.hooks.CdStop(e);
    if (midi && e.hooks.CloseMidi)
        e.hooks.CloseMidi(e);
    if (wave)
        StopWaveSound(e);
}

constexpr VolumeChannelId kOrder[kVolumeChannels] = {VolumeChannelId::Main, VolumeChannelId::Cd,
                                                     VolumeChannelId::Midi, VolumeChannelId::Wave};

} // namespace

// Turns a level in thousandths and a 16-bit fader into a 16-bit device value. Level 500 gives 500
// * 65536 / 1000 = 32768; with the fader at 0xFFFF it stays 32768, with the fader at 0x8000 it
// becomes 16384.
std::uint32_t ChannelDeviceValue(std::int32_t level, std::int32_t fader) {
    // The level's scale in 32-bit arithmetic that wraps: a level of 1000 or
    // more, or below 0, drives the device fully.
    std::int32_t a = static_cast<std::int32_t>(static_cast<std::uint32_t>(level) * 65536u) / 1000;
    std::uint32_t ua = static_cast<std::uint32_t>(a);
    // A level of 1000 scales to 65536, one more than 16 bits hold. A negative result turns into a
    // large unsigned number and ends at the same limit.
    if (ua > 0xFFFF)
        ua = 0xFFFF;
    std::uint64_t v = static_cast<std::uint64_t>(ua) * static_cast<std::uint32_t>(fader) / 65535u;
    return static_cast<std::uint32_t>(std::min<std::uint64_t>(v, 0xFFFF));
}

int RouteTypeCount(VolumeChannelId c) {
    return kRouteTypeCounts[static_cast<int>(c)];
}

template <VolumeChannelId C> void ChannelVolumeInit(Engine& e) {
    VolumeChannel& ch = Channel(e, C);
    ch.fadeInterval = ch.fadeCountdown = ch.fadeDelta = ch.fadeEndAction = 0;
    // A full fader leaves the level unscaled until a fade moves it.
    ch.fader = 0xFFFF;
    // A repeated initialisation opens the route afresh: the handles of the
    // one before are closed first.
    CloseRoute(e, ch, CurrentRoute(e, C));
    OpenRoute(e, C);
    // The route is asked for again, since OpenRoute may just have changed autoFallback.
    ch.level = LevelFromSaved(ch, CurrentRoute(e, C));
}

template <VolumeChannelId C> void ChannelVolumeApply(Engine& e) {
    VolumeChannel& ch = Channel(e, C);
    ApplyRoute(e, ch, CurrentRoute(e, C), ChannelDeviceValue(ch.level, ch.fader));
}

template <VolumeChannelId C> void ChannelVolumeRestore(Engine& e) {
    RestoreRoute(e, Channel(e, C), CurrentRoute(e, C));
}

template <VolumeChannelId C> void ChannelVolumeClose(Engine& e) {
    CloseRoute(e, Channel(e, C), CurrentRoute(e, C));
}

template <VolumeChannelId C> void ChannelVolumeTerm(Engine& e) {
    // Restoring comes before closing because it needs the route still open.
    if (Channel(e, C).restoreFlag)
        ChannelVolumeRestore<C>(e);
    ChannelVolumeClose<C>(e);
}

template <VolumeChannelId C> void ChannelVolumeSetType(Engine& e, std::int32_t type) {
    VolumeChannel& ch = Channel(e, C);
    if (ch.restoreFlag)
        ChannelVolumeRestore<C>(e);
    ChannelVolumeClose<C>(e);
    // The type changes only after the restore and the close, which both derive the old route from
    // it. Level and fader are kept and go to the new route below.
    ch.routeType = type;
    OpenRoute(e, C);
    ChannelVolumeApply<C>(e);
}

template <VolumeChannelId C> void ChannelVolumeFadeTick(Engine& e) {
    VolumeChannel& ch = Channel(e, C);
    // A countdown below 0 (a negative interval) never steps.
    if (ch.fadeCountdown <= 0)
        return;
    // Counts ticks down to the next step: with an interval of 3 the fader moves on every third
    // tick. At 0 no fade is running.
    if (--ch.fadeCountdown != 0)
        return;
    ch.fadeCountdown = ch.fadeInterval;
    // The sum is 64 bits wide so that a large delta cannot overflow. A fader of 65000 with delta
    // 1000 gives 66000, which is held at 65535 and ends the fade.
    std::int64_t s = static_cast<std::int64_t>(ch.fader) + ch.fadeDelta;
    bool bound = false;
    if (s > 0xFFFF) {
        ch.fader = 0xFFFF;
        bound = true;
    } else if (s < 0) {
        ch.fader = 0;
        bound = true;
    } else {
        // Landing exactly on 0 or 65535 is not yet the end. From 2000 with delta -1000 the fader
        // goes to 1000, then 0, and only the third step, below 0, triggers the end action.
        ch.fader = static_cast<std::int32_t>(s);
    }
    // While the program is inactive the fade goes on but the devices are left alone; VolumeResume
    // then applies the fader as it stands.
    if (e.app.activeFlag == 1)
        ChannelVolumeApply<C>(e);
    if (!bound)
        return;
    // Action 0 ends the fade and action 1 also stops the channel's playback. With any other value
    // the countdown keeps running and the fader stays at its limit as long as the delta does not
    // change.
    if (ch.fadeEndAction == 0) {
        ch.fadeCountdown = 0;
    } else if (ch.fadeEndAction == 1) {
        ch.fadeCountdown = 0;
        StopChannelPlayback(e, C);
    }
}

// The template bodies are in this source file, so each operation is instantiated here for each
// channel; without its line, a call from another source file would not link.
template void ChannelVolumeInit<VolumeChannelId::Main>(Engine&);
template void ChannelVolumeSetType<VolumeChannelId::Main>(Engine&, std::int32_t);
template void ChannelVolumeApply<VolumeChannelId::Main>(Engine&);
template void ChannelVolumeRestore<VolumeChannelId::Main>(Engine&);
template void ChannelVolumeClose<VolumeChannelId::Main>(Engine&);
template void ChannelVolumeTerm<VolumeChannelId::Main>(Engine&);
template void ChannelVolumeFadeTick<VolumeChannelId::Main>(Engine&);
template void ChannelVolumeInit<VolumeChannelId::Cd>(Engine&);
template void ChannelVolumeSetType<VolumeChannelId::Cd>(Engine&, std::int32_t);
template void ChannelVolumeApply<VolumeChannelId::Cd>(Engine&);
template void ChannelVolumeRestore<VolumeChannelId::Cd>(Engine&);
template void ChannelVolumeClose<VolumeChannelId::Cd>(Engine&);
template void ChannelVolumeTerm<VolumeChannelId::Cd>(Engine&);
template void ChannelVolumeFadeTick<VolumeChannelId::Cd>(Engine&);
template void ChannelVolumeInit<VolumeChannelId::Midi>(Engine&);
template void ChannelVolumeSetType<VolumeChannelId::Midi>(Engine&, std::int32_t);
template void ChannelVolumeApply<VolumeChannelId::Midi>(Engine&);
template void ChannelVolumeRestore<VolumeChannelId::Midi>(Engine&);
template void ChannelVolumeClose<VolumeChannelId::Midi>(Engine&);
template void ChannelVolumeTerm<VolumeChannelId::Midi>(Engine&);
template void ChannelVolumeFadeTick<VolumeChannelId::Midi>(Engine&);
template void ChannelVolumeInit<VolumeChannelId::Wave>(Engine&);
template void ChannelVolumeSetType<VolumeChannelId::Wave>(Engine&, std::int32_t);
template void ChannelVolumeApply<VolumeChannelId::Wave>(Engine&);
template void ChannelVolumeRestore<VolumeChannelId::Wave>(Engine&);
template void ChannelVolumeClose<VolumeChannelId::Wave>(Engine&);
template void ChannelVolumeTerm<VolumeChannelId::Wave>(Engine&);
template void ChannelVolumeFadeTick<VolumeChannelId::Wave>(Engine&);

void VolumeSetType(Engine& e, VolumeChannelId c, std::int32_t type) {
    // Indexed by the channel's number, so the entries must stay in the order main, CD, MIDI, wave.
    constexpr void (*kOps[])(Engine&, std::int32_t) = {MainVolumeSetType, CddaVolumeSetType,
                                                       MidiVolumeSetType, WaveVolumeSetType};
    kOps[static_cast<int>(c)](e, type);
}

void VolumeApply(Engine& e, VolumeChannelId c) {
    constexpr void (*kOps[])(Engine&) = {MainVolumeApply, CddaVolumeApply, MidiVolumeApply,
                                         WaveVolumeApply};
    kOps[static_cast<int>(c)](e);
}

void VolumeInit(Engine& e) {
    MainVolumeInit(e);
    CddaVolumeInit(e);
    MidiVolumeInit(e);
    WaveVolumeInit(e);
    // On a first initialisation this returns at once, as the flag is still 0; on a repeated one it
    // applies the levels if the program is active.
    VolumeResume(e);
    e.volume.initialised = 1;
}

void VolumeResume(Engine& e) {
    if (!e.volume.initialised || !e.app.activeFlag)
        return;
    for (VolumeChannelId c : kOrder)
        VolumeApply(e, c);
}

void VolumeSuspend(Engine& e) {
    if (!e.volume.initialised)
        return;
    constexpr void (*kRestore[])(Engine&) = {MainVolumeRestore, CddaVolumeRestore,
                                             MidiVolumeRestore, WaveVolumeRestore};
    // Gives back the saved device values where the channel asks for it. The routes stay open, so
    // VolumeResume can apply the levels again without a new scan.
    for (VolumeChannelId c : kOrder)
        if (Channel(e, c).restoreFlag)
            kRestore[static_cast<int>(c)](e);
}

void VolumeTerm(Engine& e) {
    if (!e.volume.initialised)
        return;
    // Cleared before the channels close, so a suspend, a resume or a second termination afterwards
    // returns without touching closed routes.
    e.volume.initialised = 0;
    MainVolumeTerm(e);
    CddaVolumeTerm(e);
    MidiVolumeTerm(e);
    WaveVolumeTerm(e);
}

// Needs no test of the initialised flag: a channel without a running fade returns at its
// countdown.
void VolumeFadeTick(Engine& e) {
    MainVolumeFadeTick(e);
    CddaVolumeFadeTick(e);
    MidiVolumeFadeTick(e);
    WaveVolumeFadeTick(e);
}

void InstallVolumeHooks(Engine& e) {
    // The engine reaches the volume code through these pointers. StopChannelPlayback in turn
    // depends on the CD and MIDI ones set below and skips a player whose pointer is null.
    e.hooks.VolumeFadeTick = &VolumeFadeTick;
    e.hooks.VolumeSuspend = &VolumeSuspend;
    e.hooks.VolumeResume = &VolumeResume;
    e.hooks.VolumeTerm = &VolumeTerm;
    // The players the fades' end actions stop, and the drive's reopening.
    e.hooks.CdStop = [](Engine& engine) { CdStop(engine); };
    e.hooks.CloseMidi = &CloseMidi;
    e.hooks.CdCheckOpen = &CdCheckOpen;
}

} // namespace korva
