// The searches and device writes of the volume routes. Every failing device
// call is skipped: a device that cannot be opened or read is left out.
#include "media/volume_routes.h"

#include "core/engine.h"
#include "core/sjis_text.h"
#include "files/registry_path.h"
#include "media/volume_dialogs.h"
#include "platform/virtual_mixer.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace korva {

namespace {

// Finds the devices behind a channel's route, keeps the values they had, and writes new or saved
// values to them. An Open function fills the channel's mixer, device or drive records; ApplyRoute
// and RestoreRoute then walk those records, and CloseRoute gives up the mixer handles. The route
// kind passed to these must be the one the records were opened for, since it alone picks which
// list is used. LevelFromSaved turns the first saved value into a level of the game's scale. Mixer
// and device routes go through the host's sound card, the drive route mainly through registry
// values.
constexpr const char* kCdAudioKey =
    "2:\\System\\CurrentControlSet\\Control\\MediaResources\\mci\\cdaudio";
constexpr const char* kNoCdAudioKeyText =
    "【CD-ROMドライブ内部のボリュームをコントロールする】の設定が出来ません";
// Devices of this maker and product are left out of the device routes.
constexpr std::uint16_t kSkippedManufacturer = 26, kSkippedProduct = 16;

std::string UnitKey(std::uint32_t unit) {
    return std::string(kCdAudioKey) + "\\unit " + std::to_string(unit);
}
// The value's name is joined on like a further key; the registry helpers take the whole as one
// path.
std::string UnitValue(std::uint32_t unit) {
    return UnitKey(unit) + "\\Volume Settings";
}

// Records a mixer line's volume control with its current value; counted
// only when the value could be read.
bool RecordControl(VirtualMixer& card, VolumeChannel& c, int mixerId, std::uint32_t handle,
                   const MixerControlInfo& control, int max) {
    if (c.mixerCount >= max)
        return false;
    MixerRecord& r = c.mixers[static_cast<std::size_t>(c.mixerCount)];
    // The slot is filled before the read is tried. On failure the count stays, so the next record
    // overwrites it.
    r = MixerRecord{};
    r.mixerId = mixerId;
    r.controlId = control.controlId;
    r.multipleItems = control.multipleItems;
    // Reads through the search's handle, which the caller closes afterwards; the record's own
    // handle stays 0 until OpenRecordHandles.
    auto value = card.ControlValue(handle, control.controlId);
    if (!value)
        return false;
    r.saved = *value;
    ++c.mixerCount;
    return true;
}

// Each record gets a handle of its own for the writes that follow.
void OpenRecordHandles(VirtualMixer& card, VolumeChannel& c) {
    // A mixer with two recorded lines is opened twice, which lets CloseRoute close one handle per
    // record. Handles of an earlier opening are not closed here, so CloseRoute has to come before
    // a route is opened again.
    for (int i = 0; i < c.mixerCount; ++i) {
        MixerRecord& r = c.mixers[static_cast<std::size_t>(i)];
        r.handle = card.OpenMixer(r.mixerId);
    }
}

VolumeDeviceKind DeviceKindOf(RouteKind kind) {
    switch (kind) {
    case RouteKind::Aux:
        return VolumeDeviceKind::Aux;
    case RouteKind::MidiOut:
        return VolumeDeviceKind::MidiOut;
    default:
        return VolumeDeviceKind::WaveOut;
    }
}

// No limit may exceed the devices array, which is sized by kAuxRecords.
int DeviceLimit(RouteKind kind) {
    switch (kind) {
    case RouteKind::Aux:
        return kAuxRecords;
    case RouteKind::MidiOut:
        return kMidiOutRecords;
    default:
        return kWaveOutRecords;
    }
}

// The devices whose capabilities pass `take`, up to the route's limit.
template <typename Take>
void ScanDevices(VirtualMixer& card, VolumeChannel& c, RouteKind kind, Take take) {
    // Appends after the records already there, so the caller sets deviceCount to 0 before the
    // first scan.
    VolumeDeviceKind dk = DeviceKindOf(kind);
    int count = card.DeviceCount(dk);
    for (int id = 0; id < count && c.deviceCount < DeviceLimit(kind); ++id) {
        auto caps = card.DeviceCaps(dk, id);
        if (!caps || !take(*caps))
            continue;
        if (caps->manufacturer == kSkippedManufacturer && caps->product == kSkippedProduct)
            continue;
        // The 0 is only a placeholder; OpenDeviceRoute reads the volumes once the scans are over.
        c.devices[static_cast<std::size_t>(c.deviceCount++)] = DeviceRecord{id, 0};
    }
}

// The value is two 32-bit numbers in the machine's byte order. First 1 with volume 255 is stored
// on a little-endian machine as 01 00 00 00 FF 00 00 00.
void WriteDriveValue(Engine& e, const DriveRecord& d, std::uint32_t first, std::uint32_t volume) {
    std::uint8_t bytes[8];
    std::memcpy(bytes, &first, 4);
    std::memcpy(bytes + 4, &volume, 4);
    RegSetBinary(e, UnitValue(d.unit), bytes, sizeof bytes);
}

// The drive takes its volume setting when the CD audio device opens.
void ReopenCdDevice(Engine& e, const VolumeChannel& c) {
    // The sound card takes one disc volume, so the first drive's stands for all recorded drives.
    if (c.driveCount > 0)
        e.host.SoundCard().SetDiscDriveVolume(c.drives[0].savedVolume);
    if (e.hooks.CdCheckOpen)
        e.hooks.CdCheckOpen(e);
}

} // namespace

void OpenMainMixerRoute(Engine& e, VolumeChannel& c, std::uint32_t componentType) {
    VirtualMixer& card = e.host.SoundCard();
    c.mixerCount = 0;
    for (int id = 0; id < card.MixerCount(); ++id) {
        std::uint32_t h = card.OpenMixer(id);
        if (h == 0)
            continue;
        bool found = false;
        // Tests whether the count could be read, not whether it is above 0.
        if (card.DestinationCount(h)) {
            auto line = card.LineByComponentType(h, componentType);
            auto control =
                line ? card.LineControlByType(h, line->lineId, kControlTypeVolume) : std::nullopt;
            if (control) {
                RecordControl(card, c, id, h, *control, kMainMixerRecords);
                // The first mixer with a volume control on this line ends the search, whatever
                // later mixers offer.
                found = true;
            }
        }
        // Closing before the break covers both outcomes; the handle used for later writes is
        // opened separately below.
        card.CloseMixer(h);
        if (found)
            break;
    }
    OpenRecordHandles(card, c);
}

// Walks every mixer, its destinations and their source lines, and records each match. A source
// type found under two destinations gives two records, and ApplyRoute writes both.
void OpenSourceMixerRoute(Engine& e, VolumeChannel& c, std::uint32_t componentType) {
    VirtualMixer& card = e.host.SoundCard();
    c.mixerCount = 0;
    for (int id = 0; id < card.MixerCount() && c.mixerCount < kMixerRecords; ++id) {
        std::uint32_t h = card.OpenMixer(id);
        if (h == 0)
            continue;
        // An unreadable count becomes 0, which skips the loop but still reaches CloseMixer.
        int destinations = card.DestinationCount(h).value_or(0);
        for (int d = 0; d < destinations && c.mixerCount < kMixerRecords; ++d) {
            auto dest = card.DestinationLine(h, d);
            if (!dest)
                continue;
            for (int s = 0; s < dest->connections && c.mixerCount < kMixerRecords; ++s) {
                auto src = card.SourceLine(h, d, s);
                if (!src || !(src->flags & kLineFlagSource) || src->componentType != componentType)
                    continue;
                auto line = card.LineById(h, src->lineId);
                if (!line || line->controls == 0)
                    continue;
                auto controls = card.LineControls(h, line->lineId, 64);
                if (!controls)
                    continue;
                // Only the first volume control of a line is taken, so a line gives at most one
                // record.
                auto volume = std::find_if(
                    controls->begin(), controls->end(),
                    [](const MixerControlInfo& ci) { return ci.type == kControlTypeVolume; });
                if (volume != controls->end())
                    RecordControl(card, c, id, h, *volume, kMixerRecords);
            }
        }
        card.CloseMixer(h);
    }
    OpenRecordHandles(card, c);
}

void OpenDeviceRoute(Engine& e, VolumeChannel& c, RouteKind kind) {
    VirtualMixer& card = e.host.SoundCard();
    c.deviceCount = 0;
    if (kind == RouteKind::Aux) {
        ScanDevices(card, c, kind,
                    [](const VolumeDeviceCaps& caps) { return caps.technology & kAuxCdAudio; });
        // Auxiliary inputs are a fallback, scanned only when no CD audio device was recorded; the
        // two kinds are never mixed.
        if (c.deviceCount == 0)
            ScanDevices(card, c, kind,
                        [](const VolumeDeviceCaps& caps) { return caps.technology & kAuxAuxIn; });
    } else {
        // Devices that do not report volume support are left out, as writing a volume to them
        // would be pointless.
        std::uint32_t bit = kind == RouteKind::MidiOut ? kMidiCapsVolume : kWaveCapsVolume;
        ScanDevices(card, c, kind,
                    [bit](const VolumeDeviceCaps& caps) { return (caps.support & bit) != 0; });
    }
    // Read: a volume that cannot be read keeps 0 as its saved value.
    for (int i = 0; i < c.deviceCount; ++i) {
        DeviceRecord& d = c.devices[static_cast<std::size_t>(i)];
        d.saved = card.DeviceVolume(DeviceKindOf(kind), d.id).value_or(0);
    }
}

void OpenDriveRoute(Engine& e, VolumeChannel& c) {
    c.driveCount = 0;
    // Without this key the route stays empty: driveCount is already 0, so later writes and
    // restores touch no drive.
    if (!RegPathExists(e, kCdAudioKey)) {
        MessageBoxRequest box;
        box.owner = e.volume.dialogWindow;
        box.caption = e.config[1];
        box.text = Sjis(kNoCdAudioKeyText);
        box.icon = BoxIcon::Warning;
        e.host.MessageBox(box);
        return;
    }
    for (std::uint32_t unit = 0; unit < kDriveRecords; ++unit)
        if (RegPathExists(e, UnitKey(unit)))
            c.drives[static_cast<std::size_t>(c.driveCount++)] = DriveRecord{unit, 0, 0};
    // The player is asked only when no unit key exists. An answer of 2 records units 0 and 1.
    if (c.driveCount == 0) {
        int n = RunCdDriveCountDialog(e);
        for (int unit = 0; unit < n && unit < kDriveRecords; ++unit)
            c.drives[static_cast<std::size_t>(c.driveCount++)] =
                DriveRecord{static_cast<std::uint32_t>(unit), 0, 0};
    }
    for (int i = 0; i < c.driveCount; ++i) {
        DriveRecord& d = c.drives[static_cast<std::size_t>(i)];
        // A missing setting is created at full volume first, so the read below finds it and 255
        // becomes the value to restore.
        if (!RegPathExists(e, UnitKey(d.unit)) || !RegPathExists(e, UnitValue(d.unit)))
            WriteDriveValue(e, d, d.unit, 255);
        // A value shorter than its 8 bytes reads as zeros where it ends.
        std::string data;
        std::uint8_t bytes[8] = {};
        if (RegGetValue(e, UnitValue(d.unit), data, sizeof bytes))
            std::memcpy(bytes, data.data(), std::min(data.size(), sizeof bytes));
        std::memcpy(&d.savedFirst, bytes, 4);
        std::memcpy(&d.savedVolume, bytes + 4, 4);
    }
}

// Takes a value from 0 to 0xFFFF and scales it to each kind of device; the saved values are left
// alone.
void ApplyRoute(Engine& e, VolumeChannel& c, RouteKind kind, std::uint32_t value) {
    VirtualMixer& card = e.host.SoundCard();
    switch (kind) {
    case RouteKind::None:
        return;
    case RouteKind::Mixer:
        for (int i = 0; i < c.mixerCount; ++i) {
            const MixerRecord& r = c.mixers[static_cast<std::size_t>(i)];
            card.SetControlValue(r.handle, r.controlId, value);
        }
        return;
    case RouteKind::Aux:
    case RouteKind::MidiOut:
    case RouteKind::WaveOut:
        // The multiplication copies the value into both words, left and right: 0x8000 becomes
        // 0x80008000, and 0xFFFF fills all 32 bits without overflow.
        for (int i = 0; i < c.deviceCount; ++i)
            card.SetDeviceVolume(DeviceKindOf(kind), c.devices[static_cast<std::size_t>(i)].id,
                                 value * 0x10001u);
        return;
    case RouteKind::Drive:
        for (int i = 0; i < c.driveCount; ++i) {
            const DriveRecord& d = c.drives[static_cast<std::size_t>(i)];
            // Drives take 0 to 255, so the high byte is used: 0x8000 gives 128. The first number
            // goes back as it was read.
            WriteDriveValue(e, d, d.savedFirst, value >> 8);
        }
        if (c.driveCount > 0)
            e.host.SoundCard().SetDiscDriveVolume(value >> 8);
        // Comes last, since the new setting must be in place when the CD audio device opens.
        if (e.hooks.CdCheckOpen)
            e.hooks.CdCheckOpen(e);
        return;
    }
}

void RestoreRoute(Engine& e, VolumeChannel& c, RouteKind kind) {
    VirtualMixer& card = e.host.SoundCard();
    switch (kind) {
    case RouteKind::None:
        return;
    case RouteKind::Mixer:
        for (int i = 0; i < c.mixerCount; ++i) {
            const MixerRecord& r = c.mixers[static_cast<std::size_t>(i)];
            card.SetControlValue(r.handle, r.controlId, r.saved);
        }
        return;
    case RouteKind::Aux:
    case RouteKind::MidiOut:
    case RouteKind::WaveOut:
        for (int i = 0; i < c.deviceCount; ++i) {
            const DeviceRecord& d = c.devices[static_cast<std::size_t>(i)];
            // The saved value goes back whole, so a left and right that differed before differ
            // again.
            card.SetDeviceVolume(DeviceKindOf(kind), d.id, d.saved);
        }
        return;
    case RouteKind::Drive:
        for (int i = 0; i < c.driveCount; ++i) {
            const DriveRecord& d = c.drives[static_cast<std::size_t>(i)];
            WriteDriveValue(e, d, d.savedFirst, d.savedVolume);
        }
        ReopenCdDevice(e, c);
        return;
    }
}

// Only mixer routes hold open handles. Zeroing them makes a second call harmless; the records and
// saved values stay, but the route must be opened again before further mixer writes.
void CloseRoute(Engine& e, VolumeChannel& c, RouteKind kind) {
    if (kind != RouteKind::Mixer)
        return;
    for (int i = 0; i < c.mixerCount; ++i) {
        MixerRecord& r = c.mixers[static_cast<std::size_t>(i)];
        if (r.handle != 0)
            e.host.SoundCard().CloseMixer(r.handle);
        r.handle = 0;
    }
}

std::int32_t LevelFromSaved(const VolumeChannel& c, RouteKind kind) {
    switch (kind) {
    case RouteKind::Mixer:
        // Scales 0 to 65535 down to 0 to 1000, rounding down: 32768 gives 500. The mask keeps the
        // product within 32 bits.
        if (c.mixerCount > 0)
            return static_cast<std::int32_t>((c.mixers[0].saved & 0xFFFF) * 1000u / 65535u);
        break;
    case RouteKind::Aux:
    case RouteKind::MidiOut:
    case RouteKind::WaveOut:
        if (c.deviceCount > 0) {
            // The louder side counts: left 0x4000 with right 0x8000 gives 500.
            std::uint32_t v = c.devices[0].saved;
            return static_cast<std::int32_t>(std::max(v & 0xFFFF, v >> 16) * 1000u / 65535u);
        }
        break;
    case RouteKind::Drive:
        // A volume of 128 gives 501. The product is 64-bit because the saved number comes from the
        // registry and may be larger than 255.
        if (c.driveCount > 0)
            return static_cast<std::int32_t>(static_cast<std::uint64_t>(c.drives[0].savedVolume) *
                                             1000u / 255u);
        break;
    case RouteKind::None:
        break;
    }
    // With no route or no record there is nothing to go by, so the level is full.
    return 1000;
}

} // namespace korva
