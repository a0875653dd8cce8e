// The volume channels: each channel's route to the sound card's devices is
// opened (saving the values found), driven by the game's level and fader,
// faded on engine ticks, and put back on deactivation and at exit.
#pragma once

#include "media/volume_records.h"

#include <cstdint>

namespace korva {

struct Engine;

// Whole-system operations.
void VolumeInit(Engine& e);
void VolumeResume(Engine& e);
void VolumeSuspend(Engine& e);
void VolumeTerm(Engine& e);
void VolumeFadeTick(Engine& e);

// One family of operations per channel.
template <VolumeChannelId C> void ChannelVolumeInit(Engine& e);
template <VolumeChannelId C> void ChannelVolumeSetType(Engine& e, std::int32_t type);
template <VolumeChannelId C> void ChannelVolumeApply(Engine& e);
template <VolumeChannelId C> void ChannelVolumeRestore(Engine& e);
template <VolumeChannelId C> void ChannelVolumeClose(Engine& e);
template <VolumeChannelId C> void ChannelVolumeTerm(Engine& e);
template <VolumeChannelId C> void ChannelVolumeFadeTick(Engine& e);

// The same by channel number, for tables of channels.
void VolumeSetType(Engine& e, VolumeChannelId c, std::int32_t type);
void VolumeApply(Engine& e, VolumeChannelId c);

// Their names per channel.
inline constexpr auto MainVolumeInit = &ChannelVolumeInit<VolumeChannelId::Main>;
inline constexpr auto CddaVolumeInit = &ChannelVolumeInit<VolumeChannelId::Cd>;
inline constexpr auto MidiVolumeInit = &ChannelVolumeInit<VolumeChannelId::Midi>;
inline constexpr auto WaveVolumeInit = &ChannelVolumeInit<VolumeChannelId::Wave>;
inline constexpr auto MainVolumeSetType = &ChannelVolumeSetType<VolumeChannelId::Main>;
inline constexpr auto CddaVolumeSetType = &ChannelVolumeSetType<VolumeChannelId::Cd>;
inline constexpr auto MidiVolumeSetType = &ChannelVolumeSetType<VolumeChannelId::Midi>;
inline constexpr auto WaveVolumeSetType = &ChannelVolumeSetType<VolumeChannelId::Wave>;
inline constexpr auto MainVolumeApply = &ChannelVolumeApply<VolumeChannelId::Main>;
inline constexpr auto CddaVolumeApply = &ChannelVolumeApply<VolumeChannelId::Cd>;
inline constexpr auto MidiVolumeApply = &ChannelVolumeApply<VolumeChannelId::Midi>;
inline constexpr auto WaveVolumeApply = &ChannelVolumeApply<VolumeChannelId::Wave>;
inline constexpr auto MainVolumeRestore = &ChannelVolumeRestore<VolumeChannelId::Main>;
inline constexpr auto CddaVolumeRestore = &ChannelVolumeRestore<VolumeChannelId::Cd>;
inline constexpr auto MidiVolumeRestore = &ChannelVolumeRestore<VolumeChannelId::Midi>;
inline constexpr auto WaveVolumeRestore = &ChannelVolumeRestore<VolumeChannelId::Wave>;
inline constexpr auto MainVolumeClose = &ChannelVolumeClose<VolumeChannelId::Main>;
inline constexpr auto CddaVolumeClose = &ChannelVolumeClose<VolumeChannelId::Cd>;
inline constexpr auto MidiVolumeClose = &ChannelVolumeClose<VolumeChannelId::Midi>;
inline constexpr auto WaveVolumeClose = &ChannelVolumeClose<VolumeChannelId::Wave>;
inline constexpr auto MainVolumeTerm = &ChannelVolumeTerm<VolumeChannelId::Main>;
inline constexpr auto CddaVolumeTerm = &ChannelVolumeTerm<VolumeChannelId::Cd>;
inline constexpr auto MidiVolumeTerm = &ChannelVolumeTerm<VolumeChannelId::Midi>;
inline constexpr auto WaveVolumeTerm = &ChannelVolumeTerm<VolumeChannelId::Wave>;
inline constexpr auto MainVolumeFadeTick = &ChannelVolumeFadeTick<VolumeChannelId::Main>;
inline constexpr auto CddaVolumeFadeTick = &ChannelVolumeFadeTick<VolumeChannelId::Cd>;
inline constexpr auto MidiVolumeFadeTick = &ChannelVolumeFadeTick<VolumeChannelId::Midi>;
inline constexpr auto WaveVolumeFadeTick = &ChannelVolumeFadeTick<VolumeChannelId::Wave>;

// The device value of a level and a fader, 0 to 0xFFFF.
std::uint32_t ChannelDeviceValue(std::int32_t level, std::int32_t fader);
// The number of route types the channel's list has.
int RouteTypeCount(VolumeChannelId c);

// The volume system's hooks (fade tick, suspend, resume, term) and the
// stops of the fade end actions.
void InstallVolumeHooks(Engine& e);

} // namespace korva
