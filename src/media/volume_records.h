// The four volume channels (main, CD, MIDI, wave) with their routes to the
// sound card's devices, and the flag of the volume system.
#pragma once

#include "platform/host.h"

#include <array>
#include <cstdint>

namespace korva {

enum class VolumeChannelId { Main = 0, Cd = 1, Midi = 2, Wave = 3 };
constexpr int kVolumeChannels = 4;

constexpr int kMainMixerRecords = 1, kMixerRecords = 64;
constexpr int kAuxRecords = 64, kMidiOutRecords = 16, kWaveOutRecords = 16, kDriveRecords = 16;

struct MixerRecord {
    int mixerId = 0;
    std::uint32_t handle = 0; // 0 when opening failed
    std::uint32_t controlId = 0;
    std::uint32_t multipleItems = 0;
    std::uint32_t saved = 0;
};

struct DeviceRecord {
    int id = 0;
    std::uint32_t saved = 0; // low word left, high word right
};

struct DriveRecord {
    std::uint32_t unit = 0;
    std::uint32_t savedFirst = 0;
    std::uint32_t savedVolume = 0; // 0 to 255
};

struct VolumeChannel {
    std::int32_t routeType = 0;
    std::int32_t level = 0;
    std::int32_t fader = 0;
    std::int32_t restoreFlag = 0;
    std::int32_t fadeInterval = 0;
    std::int32_t fadeCountdown = 0;
    std::int32_t fadeDelta = 0;
    std::int32_t fadeEndAction = 0;
    std::int32_t autoFallback = 0;
    // The route's records, rebuilt whenever the route is opened.
    int mixerCount = 0;
    std::array<MixerRecord, kMixerRecords> mixers{};
    int deviceCount = 0;
    std::array<DeviceRecord, kAuxRecords> devices{};
    int driveCount = 0;
    std::array<DriveRecord, kDriveRecords> drives{};
};

struct VolumeState {
    std::array<VolumeChannel, kVolumeChannels> channels{};
    int initialised = 0;
    // The volume settings dialog's window, owner of the drive route's boxes.
    WindowId dialogWindow = 0;
};

// The VolumeSettingsBlock: 17 script variables; per channel its route type
// and its keep flag (0 = restore).
constexpr int kVolumeSettingsBlockSize = 17;
constexpr int kVolumeSettingsRouteOffset[kVolumeChannels] = {0, 5, 10, 15};

} // namespace korva
