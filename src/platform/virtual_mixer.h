// The sound card's volume devices, emulated: mixers with their destination
// and source lines and volume controls, and the aux, MIDI-out and wave-out
// devices with their volumes. The game's volume channels drive these; what
// is heard follows them through the program's audio mixer, and the user's
// own system volume is never touched. The values are kept in a state file
// between runs, as a sound card keeps its settings.
#pragma once

#include "platform/audio_mixer.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace korva {

// Line component types: destinations 1 to 8, sources 0x1001 to 0x100A.
constexpr std::uint32_t kDstDigital = 1, kDstLine = 2, kDstMonitor = 3, kDstSpeakers = 4,
                        kDstHeadphones = 5, kDstTelephone = 6, kDstWaveIn = 7, kDstVoiceIn = 8;
constexpr std::uint32_t kSrcDigital = 0x1001, kSrcLine = 0x1002, kSrcMicrophone = 0x1003,
                        kSrcSynthesizer = 0x1004, kSrcCompactDisc = 0x1005, kSrcTelephone = 0x1006,
                        kSrcPcSpeaker = 0x1007, kSrcWaveOut = 0x1008, kSrcAuxiliary = 0x1009,
                        kSrcAnalog = 0x100A;
constexpr std::uint32_t kLineFlagSource = 0x80000000;
constexpr std::uint32_t kControlTypeVolume = 0x50030001;
constexpr std::uint32_t kControlTypeMute = 0x20010002;
// Aux technologies and the volume support bits of MIDI-out and wave-out.
constexpr std::uint32_t kAuxCdAudio = 1, kAuxAuxIn = 2;
constexpr std::uint32_t kMidiCapsVolume = 1, kWaveCapsVolume = 4;

struct MixerLineInfo {
    std::uint32_t lineId = 0;
    std::uint32_t componentType = 0;
    std::uint32_t flags = 0;
    int connections = 0; // a destination's source count
    int controls = 0;
};

struct MixerControlInfo {
    std::uint32_t controlId = 0;
    std::uint32_t type = 0;
    std::uint32_t multipleItems = 0;
};

enum class VolumeDeviceKind { Aux = 0, MidiOut = 1, WaveOut = 2 };

struct VolumeDeviceCaps {
    std::uint16_t manufacturer = 0;
    std::uint16_t product = 0;
    std::uint32_t technology = 0; // aux only
    std::uint32_t support = 0;    // the volume bit of MIDI-out and wave-out
};

class VirtualMixer {
  public:
    struct Control {
        MixerControlInfo info;
        std::uint32_t value = 0xFFFF;
    };
    struct Line {
        std::uint32_t componentType = 0;
        std::vector<Control> controls;
        std::vector<Line> sources; // a destination's
    };
    struct Mixer {
        std::string name;
        bool opens = true; // false: opening it fails
        std::vector<Line> destinations;
    };
    struct Device {
        VolumeDeviceCaps caps;
        std::uint32_t volume = 0xFFFFFFFF; // low word left, high word right
        bool readable = true;
    };
    struct Layout {
        std::vector<Mixer> mixers;
        std::vector<Device> aux, midiOut, waveOut;
    };
    // One mixer with all eight destination kinds and every source kind under
    // its speakers, one CD aux input and a line input, one MIDI-out and one
    // wave-out with volume, and a MIDI port without.
    static Layout DefaultLayout();

    // `stateFile` empty: nothing is kept between runs. `log` gets one line
    // when a damaged state file was replaced by the defaults.
    VirtualMixer(Layout layout, std::filesystem::path stateFile,
                 std::function<void(const std::string&)> log);
    ~VirtualMixer();
    VirtualMixer(const VirtualMixer&) = delete;
    VirtualMixer& operator=(const VirtualMixer&) = delete;

    // The audio mixer whose channel gains follow the devices (the backend
    // gives a function, so that the headless clock renders up to now first).
    void AttachAudio(std::function<AudioMixer&()> audio);

    // Mixers: ids 0 to MixerCount() - 1; a handle is 0 when opening failed.
    int MixerCount() const { return static_cast<int>(layout_.mixers.size()); }
    std::uint32_t OpenMixer(int mixer);
    void CloseMixer(std::uint32_t handle);
    int OpenHandleCount() const { return static_cast<int>(handles_.size()); }
    // Through an open handle; none when it or the line does not exist.
    std::optional<int> DestinationCount(std::uint32_t handle) const;
    std::optional<MixerLineInfo> LineByComponentType(std::uint32_t handle,
                                                     std::uint32_t type) const;
    std::optional<MixerLineInfo> DestinationLine(std::uint32_t handle, int destination) const;
    std::optional<MixerLineInfo> SourceLine(std::uint32_t handle, int destination,
                                            int source) const;
    std::optional<MixerLineInfo> LineById(std::uint32_t handle, std::uint32_t lineId) const;
    // At most `max` controls of the line; none when the line does not exist.
    std::optional<std::vector<MixerControlInfo>>
    LineControls(std::uint32_t handle, std::uint32_t lineId, std::size_t max) const;
    std::optional<MixerControlInfo> LineControlByType(std::uint32_t handle, std::uint32_t lineId,
                                                      std::uint32_t type) const;
    std::optional<std::uint32_t> ControlValue(std::uint32_t handle, std::uint32_t controlId) const;
    bool SetControlValue(std::uint32_t handle, std::uint32_t controlId, std::uint32_t value);

    // Aux, MIDI-out and wave-out devices.
    int DeviceCount(VolumeDeviceKind kind) const;
    std::optional<VolumeDeviceCaps> DeviceCaps(VolumeDeviceKind kind, int id) const;
    std::optional<std::uint32_t> DeviceVolume(VolumeDeviceKind kind, int id) const;
    bool SetDeviceVolume(VolumeDeviceKind kind, int id, std::uint32_t volume);

    // The disc drive's own volume (0 to 255), which the drive takes from its
    // settings whenever the CD audio device is opened.
    void SetDiscDriveVolume(std::uint32_t volume);
    std::uint32_t DiscDriveVolume() const { return driveVolume_; }

    // The control of that component type under the first mixer's speakers
    // (the destination itself when `source` is 0), for tests and gains.
    std::optional<std::uint32_t> SpeakerControlValue(std::uint32_t source) const;

    // Writes the state file now (atomically); false when it failed. A card
    // whose values changed writes it when it goes away.
    bool Save() const;

  private:
    const Mixer* MixerOf(std::uint32_t handle) const;
    const Line* FindLine(const Mixer& m, std::uint32_t lineId) const;
    Control* FindControl(int mixer, std::uint32_t controlId);
    std::vector<Device>& Devices(VolumeDeviceKind kind);
    const std::vector<Device>& Devices(VolumeDeviceKind kind) const;
    // False when a damaged state file was set aside for the defaults.
    bool Load();
    bool ParseState(const std::string& text);
    std::string StateText() const;
    void UpdateGains();

    Layout layout_;
    std::filesystem::path stateFile_;
    // What the state file holds (or, with none, the defaults): a run that
    // changes nothing writes nothing.
    mutable std::string savedText_;
    std::function<void(const std::string&)> log_;
    std::function<AudioMixer&()> audio_;
    std::vector<std::pair<std::uint32_t, int>> handles_; // handle, mixer
    std::uint32_t nextHandle_ = 1;
    std::uint32_t driveVolume_ = 255;
};

} // namespace korva
