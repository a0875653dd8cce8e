// The route kinds of the volume channels: mixer lines, aux, MIDI-out and
// wave-out devices, and the CD drive's own volume in the registry. Each is
// opened (scanned, values saved), applied, restored and closed.
#pragma once

#include "media/volume_records.h"

#include <cstdint>

namespace korva {

struct Engine;

enum class RouteKind { None, Mixer, Aux, MidiOut, WaveOut, Drive };

// Opens the destination line of that component type on the first mixer
// that has one (at most one record).
void OpenMainMixerRoute(Engine& e, VolumeChannel& c, std::uint32_t componentType);
// Opens every source line of that component type on every mixer (at most 64).
void OpenSourceMixerRoute(Engine& e, VolumeChannel& c, std::uint32_t componentType);
// The aux (CD audio, else aux inputs), MIDI-out or wave-out devices.
void OpenDeviceRoute(Engine& e, VolumeChannel& c, RouteKind kind);
// The drive units of the registry (a missing cdaudio key shows its box).
void OpenDriveRoute(Engine& e, VolumeChannel& c);

void ApplyRoute(Engine& e, VolumeChannel& c, RouteKind kind, std::uint32_t value);
void RestoreRoute(Engine& e, VolumeChannel& c, RouteKind kind);
void CloseRoute(Engine& e, VolumeChannel& c, RouteKind kind);
// The level the first record's saved value stands for; none found: 1000.
std::int32_t LevelFromSaved(const VolumeChannel& c, RouteKind kind);

} // namespace korva
